// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/AttemptValues.h"

#include "access/AdminSession.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "store/PreferenceStore.h"

QCoro::Task<QList<AttemptValue>> readAttemptValues(std::optional<QStringList> keys)
{
    // Not a conditional expression: GCC 12 destroys a co_await's result twice inside one.
    QStringList list;
    if (keys)
        list = std::move(*keys);
    else
        list = co_await AttemptLog::keys();
    QList<AttemptValue> attempts;
    attempts.reserve(list.size());
    // AttemptLog::scoreText for each key, without a coroutine per key: 100,000 of them cost the window
    // a tenth of a second.
    PreferenceStore* store = co_await getPreferenceStore();
    for (const QString& key : std::as_const(list))
        attempts.append({key, store ? store->text(key).value_or(QString()) : QString()});
    co_return attempts;
}

QCoro::Task<StoreValues> storeSnapshot()
{
    if (!AdminSession::isOpen())
        co_return StoreValues{};
    PreferenceStore* store = co_await getPreferenceStore();
    co_return store ? store->values() : StoreValues{};
}

QCoro::Task<RevisedSnapshot> revisedStoreSnapshot()
{
    if (!AdminSession::isOpen())
        co_return RevisedSnapshot{};
    PreferenceStore* store = co_await getPreferenceStore();
    if (!store)
        co_return RevisedSnapshot{};
    co_return RevisedSnapshot{store->values(), store->revision()};
}

QCoro::Task<std::optional<quint64>> storeRevision()
{
    PreferenceStore* store = co_await getPreferenceStore();
    co_return store ? std::optional<quint64>(store->revision()) : std::nullopt;
}

QList<AttemptValue> attemptValues(const StoreValues& values, const QStringList& keys)
{
    QList<AttemptValue> attempts;
    attempts.reserve(keys.size());
    for (const QString& key : keys) {
        QString value;
        if (const auto it = values.constFind(key); it != values.cend()) {
            QString converted;
            if (const QString* text = PreferenceStore::textOf(*it, converted))
                value = *text;
        }
        attempts.append({key, std::move(value)});
    }
    return attempts;
}
