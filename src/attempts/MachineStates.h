// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// What a machine that hands its records in last reported about itself, and whether it is
// connected now.
struct MachineState {
    QString machine; // its login role
    QString host;
    int waiting = 0;    // records waiting on it at that report
    QString lastHandIn; // UTC, ISO-8601 with 'Z'; "" before its first hand-in
    QString reportedAt; // the same
    bool connected = false;
};

// The states of the machines that hand their records in to one place (a lab's school server), as
// the Dashboard shows them. A feature that has them provides one (through services/Services); a
// machine of its own has none.
class MachineStates : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MachineStates)

public:
    using QObject::QObject;

    // Whether they can be read now (on a lab machine: while the teacher is logged in on the server).
    virtual bool isReadable() const = 0;
    // Every machine that ever reported, by name; nullopt and why in *error when unreadable.
    virtual QCoro::Task<std::optional<QList<MachineState>>> read(QString* error) = 0;

Q_SIGNALS:
    // Records arrived: the states are worth reading again.
    void changed();
};
