// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "access/AdminAuthority.h"

class LabSession;

// On a lab machine the teacher's role on the school's server decides: the server checks the typed
// password (nothing of it is kept here), and the teacher's connection stays open in the session
// while the admin area is.
class LabAdminAuthority final : public AdminAuthority {
public:
    explicit LabAdminAuthority(LabSession* session) : m_session(session) {}

    QCoro::Task<std::optional<Prompt>> openPrompt() override;
    QCoro::Task<Login> logIn(Prompt prompt, QString typed, AdminLogin::Wait wait) override;
    void loggedOut() override;
    QCoro::Task<PasswordChangeResult> changePassword(QString current, QString replacement) override;
    // The teacher logs in with the server's password; none is made here.
    bool isPasswordMadeHere() const override { return false; }

private:
    LabSession* m_session;
};
