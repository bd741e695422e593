// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

// A question set that several machines share (a lab's, kept on the school's server), of which this
// machine's store holds its own copy ("ques" and "subject"). A feature that shares one provides it
// (through services/Services); a machine of its own has none, and its import writes the store alone.
class SharedQuestionSet {
public:
    virtual ~SharedQuestionSet() = default;

    // Starts a fetch of the shared set; one that differs from the stored copy replaces it.
    virtual void refresh() = 0;

    struct Published {
        bool ok = false;
        QString reason; // why it was refused
    };
    // An import: the set (as the stored JSON) and subject become the shared ones. The caller then
    // stores them here as well.
    virtual QCoro::Task<Published> publish(QByteArray questions, QString subject) = 0;

protected:
    SharedQuestionSet() = default;
    Q_DISABLE_COPY_MOVE(SharedQuestionSet)
};
