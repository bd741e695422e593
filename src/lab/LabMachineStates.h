// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/MachineStates.h"

#include <QPointer>

class ServerAttempts;

// Every lab machine's state for the Dashboard, read from the server over the source of the
// teacher's login (ServerAttempts): readable while the teacher is logged in, and worth reading again
// whenever attempts arrive there. The session keeps one for the whole run.
class LabMachineStates final : public MachineStates {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabMachineStates)

public:
    using MachineStates::MachineStates;

    // The source of the teacher's login; nullptr when the admin area closes.
    void setServer(ServerAttempts* server);

    bool isReadable() const override { return !m_server.isNull(); }
    QCoro::Task<std::optional<QList<MachineState>>> read(QString* error) override;

private:
    QPointer<ServerAttempts> m_server;
};
