// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Proof that the administrator password was given: the admin area is open while one lives. Only
// AdminLogin makes one, for a password that matched; the admin screen holds it and drops it when
// it closes. Every routine that reads or writes what only the administrator may see (the
// Dashboard's figures, back-up, restore, the password change, the import, the results' values)
// asks isOpen() first and refuses when no session lives.
class AdminSession final {
public:
    ~AdminSession();
    Q_DISABLE_COPY_MOVE(AdminSession)

    // Whether a session lives now (the user-interface thread asks, before starting any work).
    static bool isOpen();

private:
    AdminSession();
    friend class AdminLogin;
};
