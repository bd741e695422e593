// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/StoreSnapshot.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

#include <optional>

// Every entry of the attempt list (or the given keys), in order, duplicates kept, with the text
// stored under each; a value that cannot be read is the empty text. Read on the calling thread.
QCoro::Task<QList<AttemptValue>> readAttemptValues(std::optional<QStringList> keys = std::nullopt);

// The store of this run's entries as they are now (its in-memory copy, implicitly shared: taking it
// copies nothing); empty when there is no store or no open AdminSession. What the dashboard, the export and the printed
// report hand to their worker thread, so that the window reads no value itself.
QCoro::Task<StoreValues> storeSnapshot();

// A snapshot with the store's revision when it was taken; no revision when there is no store.
struct RevisedSnapshot {
    StoreValues values;
    std::optional<quint64> revision;
};
QCoro::Task<RevisedSnapshot> revisedStoreSnapshot();
// The store's revision now (PreferenceStore::revision); none when there is no store.
QCoro::Task<std::optional<quint64>> storeRevision();

// The same as readAttemptValues, from a snapshot: pure and thread-safe.
QList<AttemptValue> attemptValues(const StoreValues& values, const QStringList& keys);
