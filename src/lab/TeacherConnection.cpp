// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/TeacherConnection.h"

bool TeacherConnection::run(const std::function<bool(PgConnection&)>& work, QString* error)
{
    // The lock covers the first try, the reset and the retry, so no other thread's statement can
    // run between them.
    const std::lock_guard lock(m_mutex);
    if (work(*m_connection))
        return true;
    // A failure on a healthy connection is work's own failure and is not repeated.
    if (!m_connection->isBroken())
        return false;
    if (!m_connection->reset()) {
        if (error)
            *error = m_connection->errorMessage();
        return false;
    }
    return work(*m_connection);
}

std::unique_ptr<PgConnection> TeacherConnection::openAgain(QString* error)
{
    const std::lock_guard lock(m_mutex);
    return m_connection->openAgain(error);
}
