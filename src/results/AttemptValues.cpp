// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/AttemptValues.h"

#include "shared_pref_work.h"

QCoro::Task<QList<AttemptValue>> readAttemptValues(std::optional<QStringList> keys)
{
    // Not a conditional expression: GCC 12 destroys a co_await's result twice inside one.
    QStringList list;
    if (keys)
        list = std::move(*keys);
    else
        list = co_await getStudentlList();
    QList<AttemptValue> attempts;
    attempts.reserve(list.size());
    for (const QString& key : list) {
        std::optional<QString> value = co_await getStudentMarks(key);
        attempts.append({key, value.value_or(QString())});
    }
    co_return attempts;
}
