// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "access/AdminLogin.h"
#include "access/PasswordChange.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Who decides the admin password: this machine's store by default. A feature that keeps the
// password elsewhere (a lab machine: the teacher's role on the school's server) installs its own,
// so the prompt and Change Password never ask which one it is.
class AdminAuthority {
public:
    virtual ~AdminAuthority() = default;

    // What a prompt opening now checks against (this machine's: the stored form, read once);
    // nullopt when the admin area cannot open at all (no password yet, or no store).
    struct Prompt {
        QString stored;
    };
    virtual QCoro::Task<std::optional<Prompt>> openPrompt() = 0;

    struct Login {
        std::unique_ptr<AdminSession> session; // null when refused
        std::chrono::seconds nextWait{0};      // what the check after a refused one waits
        QString unanswered;                    // not empty: nobody answered the check (what to say)
    };
    // The prompt's check, slowed after wrong guesses as AdminLogin says.
    virtual QCoro::Task<Login> logIn(Prompt prompt, QString typed, AdminLogin::Wait wait) = 0;
    // The admin area that logIn opened closes.
    virtual void loggedOut() {}

    virtual QCoro::Task<PasswordChangeResult> changePassword(QString current, QString replacement) = 0;

    // Whether the admin password is made on this machine, so that the first run asks for one;
    // false where it is kept elsewhere.
    virtual bool isPasswordMadeHere() const { return true; }

    // The installed authority, or this machine's store.
    static AdminAuthority& current();
    // `authority` decides from now on (not owned); nullptr gives it back to this machine's store.
    static void install(AdminAuthority* authority);
};
