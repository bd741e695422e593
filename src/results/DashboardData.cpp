// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DashboardData.h"

#include "access/AdminSession.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "results/StoreSnapshot.h"
#include "store/AttemptTable.h"
#include "store/PreferenceStore.h"
#include "text/JsonRows.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

CurrentQuestionSet currentQuestionSet(const StoreValues& values)
{
    CurrentQuestionSet set;
    const auto subject = values.constFind(PrefKey::subject);
    if (subject != values.cend()) {
        QString converted;
        if (const QString* text = PreferenceStore::textOf(*subject, converted))
            set.subject = *text;
    }
    const auto ques = values.constFind(PrefKey::ques);
    if (ques == values.cend())
        return set;
    QByteArray utf8;
    if (const auto* bytes = std::get_if<QByteArray>(&*ques))
        utf8 = *bytes;
    else if (const auto* text = std::get_if<QString>(&*ques))
        utf8 = text->toUtf8();
    if (utf8.isEmpty())
        return set;
    set.rows = JsonRows::decodeRows(QByteArrayView(utf8));
    if (set.rows)
        set.fingerprint = AttemptTable::fingerprint(utf8);
    return set;
}

DashboardData computeDashboardData(const CurrentQuestionSet& set, const AttemptScores& scores)
{
    DashboardData data;
    data.figures = computeAttemptFigures(scores.attempts);
    data.subject = set.subject;
    if (set.rows) {
        data.questions = set.rows->size();
        data.items = analyseItems(*set.rows, scores.answers);
    }
    return data;
}

QCoro::Task<DashboardData> loadDashboardData()
{
    if (!AdminSession::isOpen())
        co_return DashboardData{};
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return DashboardData{};
    // The snapshot goes to the worker whole; the last reference to it is dropped there, so a copy
    // that a later write detached is freed off the window's thread too. A large set takes a while
    // to decode and hash. Each future goes as soon as it is awaited: the last references to the
    // rows and the records are the computing worker's, and it frees them. (No temporaries inside
    // the co_await expressions: GCC 12 destroys some of those twice.)
    CurrentQuestionSet set;
    {
        QFuture<CurrentQuestionSet> found = QtConcurrent::run(currentQuestionSet, store->values());
        set = co_await found;
    }
    const qsizetype questions = set.rows ? set.rows->size() : 0;
    AttemptScores scores;
    {
        QCoro::Task<std::optional<AttemptScores>> read = AttemptLog::scores(set.fingerprint, questions);
        std::optional<AttemptScores> got = co_await std::move(read);
        if (got)
            scores = std::move(*got);
    }
    QFuture<DashboardData> work = QtConcurrent::run(computeDashboardData, std::move(set), std::move(scores));
    co_return co_await work;
}
