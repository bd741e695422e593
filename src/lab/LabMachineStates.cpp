// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/LabMachineStates.h"

#include "lab/ServerAttempts.h"

using namespace Qt::StringLiterals;

// The previous source's connection to this object is dropped first, so a replaced or cleared
// source no longer signals changed().
void LabMachineStates::setServer(ServerAttempts* server)
{
    if (m_server)
        disconnect(m_server, nullptr, this, nullptr);
    m_server = server;
    if (server)
        connect(server, &AttemptSource::recordsChanged, this, &MachineStates::changed);
}

QCoro::Task<std::optional<QList<MachineState>>> LabMachineStates::read(QString* error)
{
    // Without a source, read gives no list and leaves the reason in *error; otherwise the server's
    // answer and error pass through unchanged.
    if (!m_server) {
        *error = u"the teacher is not logged in on the server"_s;
        co_return std::nullopt;
    }
    co_return co_await m_server->machines(error);
}
