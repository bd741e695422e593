// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptRecord.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// Where AttemptLog reads the records from in place of this run's store: on a lab machine, the
// school's server while the teacher is logged in there. A floor above installs one
// (AttemptLog::setSource), so that the results page, the Dashboard and the review read every
// machine's records without knowing where they come from, and this floor knows nothing of a server.
class AttemptSource : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttemptSource)

public:
    using QObject::QObject;

    // As AttemptLog's readers of the same names; nullopt when the records cannot be read (error()
    // says why) or, for the last two, when there is no such record or set. `limit` > 0 reads only
    // the first that many records in the results' order (what a page shows first), 0 every one.
    virtual QCoro::Task<std::optional<QList<AttemptRecord>>> records(bool withAnswers, qsizetype limit) = 0;
    virtual QCoro::Task<std::optional<AttemptRecord>> recordById(QString id) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> questionSet(QString fingerprint) = 0;

    // Why the last read failed, for the page to say; empty after one that worked.
    QString error() const { return m_error; }

Q_SIGNALS:
    // New or completed records arrived: a page that shows them reads them again. A burst of them
    // (a class submitting at once) comes as one.
    void recordsChanged();

protected:
    void setError(const QString& error) { m_error = error; }

private:
    QString m_error;
};
