// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DashboardData.h"

#include "platform/JsonRows.h"
#include "platform/PreferenceStore.h"
#include "results/AttemptValues.h"
#include "shared_pref_work.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {

DashboardData compute(const QList<AttemptValue>& attempts, const QString& subject, const QByteArray& ques)
{
    DashboardData data;
    data.figures = computeResultFigures(attempts);
    data.subject = subject;
    if (!ques.isEmpty()) {
        if (const std::optional<QuestionRows> rows = JsonRows::decodeRows(QByteArrayView(ques)))
            data.questions = rows->size();
    }
    return data;
}

} // namespace

QCoro::Task<DashboardData> loadDashboardData()
{
    const QList<AttemptValue> attempts = co_await readAttemptValues();
    const QString subject = co_await getSubject();
    // The question list's UTF-8 as the store holds it (shared, not copied): decoding a large set
    // takes a while, so it is counted on the worker thread too.
    QByteArray ques;
    if (PreferenceStore* store = co_await getPreferenceStore())
        ques = store->textUtf8(PrefKey::ques).value_or(QByteArray());
    QFuture<DashboardData> work = QtConcurrent::run(compute, attempts, subject, ques);
    co_return co_await work;
}
