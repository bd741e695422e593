// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DashboardData.h"

#include "access/AdminSession.h"
#include "access/shared_pref_work.h"
#include "results/StoreSnapshot.h"
#include "store/AttemptRecord.h"
#include "store/PreferenceStore.h"
#include "text/JsonRows.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

DashboardData computeDashboardData(const StoreValues& values, const QList<AttemptRecord>& attempts)
{
    DashboardData data;
    data.figures = computeAttemptFigures(attempts);
    const auto subject = values.constFind(PrefKey::subject);
    if (subject != values.cend()) {
        QString converted;
        if (const QString* text = PreferenceStore::textOf(*subject, converted))
            data.subject = *text;
    }
    const auto ques = values.constFind(PrefKey::ques);
    if (ques != values.cend()) {
        QByteArray utf8;
        if (const auto* bytes = std::get_if<QByteArray>(&*ques))
            utf8 = *bytes;
        else if (const auto* text = std::get_if<QString>(&*ques))
            utf8 = text->toUtf8();
        if (!utf8.isEmpty()) {
            if (const std::optional<QuestionRows> rows = JsonRows::decodeRows(QByteArrayView(utf8))) {
                data.questions = rows->size();
                // The attempts taken on this very set: their fingerprint is this text's.
                const QString current = AttemptTable::fingerprint(utf8);
                QList<QList<qint8>> answers;
                for (const AttemptRecord& attempt : attempts)
                    if (attempt.score && attempt.questionSet == current)
                        answers.append(attempt.answers);
                data.items = analyseItems(*rows, answers);
            }
        }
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
    std::optional<QList<AttemptRecord>> attempts = co_await AttemptLog::records(true);
    store = co_await getPreferenceStore(); // the store of the run, after the wait
    if (!store)
        co_return DashboardData{};
    // The snapshot goes to the worker whole; the last reference to it is dropped there, so a copy
    // that a later write detached is freed off the window's thread too.
    QFuture<DashboardData> work = QtConcurrent::run(computeDashboardData, store->values(),
                                                    attempts ? std::move(*attempts) : QList<AttemptRecord>{});
    co_return co_await work;
}
