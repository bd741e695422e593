// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/AttemptValues.h"

#include "shared_pref_work.h"

QCoro::Task<QList<AttemptValue>> readAttemptValues(std::optional<QStringList> keys)
{
    const QStringList list = keys ? std::move(*keys) : co_await getStudentlList();
    QList<AttemptValue> attempts;
    attempts.reserve(list.size());
    for (const QString& key : list) {
        std::optional<QString> value = co_await getStudentMarks(key);
        attempts.append({key, value.value_or(QString())});
    }
    co_return attempts;
}
