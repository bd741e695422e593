// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "access/AdminSession.h"

#include <memory>

// An admin session opened the way the password prompt opens one: a password stored in a
// throw-away store of its own and checked by AdminLogin. The store of the run is put back
// afterwards. The session is independent of any store, so a test case opens one in
// initTestCase() and holds it while its tests use their own stores; close() ends it.
class AdminSessionFixture final {
public:
    AdminSessionFixture();
    ~AdminSessionFixture();
    Q_DISABLE_COPY_MOVE(AdminSessionFixture)

    bool isOpen() const { return m_session != nullptr; }
    void close() { m_session.reset(); }

private:
    std::unique_ptr<AdminSession> m_session;
};
