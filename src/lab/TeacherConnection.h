// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lab/PgConnection.h"

#include <functional>
#include <memory>
#include <mutex>

// The teacher's connection from the admin prompt's login, shared by what the admin area sends and
// reads (the import, the results, the machines), one statement at a time whichever worker thread
// sends it. Blocking: never used on the window's thread.
class TeacherConnection final {
public:
    explicit TeacherConnection(std::shared_ptr<PgConnection> connection) : m_connection(std::move(connection)) {}
    Q_DISABLE_COPY_MOVE(TeacherConnection)

    // Runs `work` on the connection; when it fails because the connection dropped since the login
    // (a restarted server, the network), connects again once and runs it again. `work` must be
    // harmless to repeat. Yields work's flag; when the connection cannot be made again, *error
    // (when given) says why instead of the dropped connection's message.
    bool run(const std::function<bool(PgConnection&)>& work, QString* error = nullptr);
    // A second connection as the teacher, for a thread of its own; nullptr and *error otherwise.
    std::unique_ptr<PgConnection> openAgain(QString* error);

private:
    std::mutex m_mutex;
    std::shared_ptr<PgConnection> m_connection;
};
