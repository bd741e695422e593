// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Records on their way from this machine to another place (a lab's school server): how many still
// wait there, for the home screen's notice. A feature that hands records in provides one (through
// services/Services); a machine of its own has none.
class HandInProgress : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HandInProgress)

public:
    using QObject::QObject;

    // Records that wait to be handed in.
    virtual int waiting() const = 0;

Q_SIGNALS:
    void waitingChanged(int count);
};
