// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptSource.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QList>
#include <QPromise>

#include <memory>
#include <optional>

// A records' source that the test answers by hand, for the readers that follow a source (the
// results' and the Dashboard's feeds): each reading it is asked for waits until answer(). It counts
// what it was asked, so that a test sees how many readings a reader made. Installed with
// AttemptLog::setSource for as long as a test needs it; every reading asked must be answered
// before it goes.
class HeldSource final : public AttemptSource {
public:
    using Records = std::optional<QList<AttemptRecord>>;

    // The `limit` of each reading asked for, in order (0: every record).
    QList<qsizetype> asked;

    // The readings asked for and not answered yet.
    qsizetype waiting() const { return m_answers.size(); }

    // Answers the oldest reading waiting: `records`, or none with `error` as the reason.
    void answer(Records records, const QString& error = {})
    {
        setError(error);
        const std::shared_ptr<QPromise<Records>> promise = m_answers.takeFirst();
        promise->addResult(std::move(records));
        promise->finish();
    }

    QCoro::Task<Records> records(bool, qsizetype limit) override
    {
        asked.append(limit);
        auto promise = std::make_shared<QPromise<Records>>();
        promise->start();
        m_answers.append(promise);
        QFuture<Records> answered = promise->future();
        co_return co_await answered;
    }
    QCoro::Task<std::optional<AttemptRecord>> recordById(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> questionSet(QString) override { co_return std::nullopt; }

private:
    QList<std::shared_ptr<QPromise<Records>>> m_answers;
};
