// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/AttemptValues.h"

#include "access/AdminSession.h"
#include "access/shared_pref_work.h"
#include "store/PreferenceStore.h"

QCoro::Task<StoreValues> storeSnapshot()
{
    // Without an open admin session no store is fetched, and every value later looked up in the
    // empty snapshot reads as empty text.
    if (!AdminSession::isOpen())
        co_return StoreValues{};
    PreferenceStore* store = co_await getPreferenceStore();
    co_return store ? store->values() : StoreValues{};
}

QList<AttemptValue> attemptValues(const StoreValues& values, const QStringList& keys)
{
    QList<AttemptValue> attempts;
    attempts.reserve(keys.size());
    for (const QString& key : keys) {
        QString value;
        if (const auto it = values.constFind(key); it != values.cend()) {
            QString converted;
            // When textOf returns null, value stays empty. Otherwise the text is copied at once,
            // while `converted`, which textOf is handed as storage, is still in scope.
            if (const QString* text = PreferenceStore::textOf(*it, converted))
                value = *text;
        }
        attempts.append({key, std::move(value)});
    }
    return attempts;
}
