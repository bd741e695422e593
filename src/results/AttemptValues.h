// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/StoreSnapshot.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

// The store of this run's entries as they are now (its in-memory copy, implicitly shared: taking it
// copies nothing); empty when there is no store or no open AdminSession. What the dashboard, the export and the printed
// report hand to their worker thread, so that the window reads no value itself.
QCoro::Task<StoreValues> storeSnapshot();

// Every key's entry, in order, duplicates kept, with the text stored under it in the snapshot; a
// value that is not a text (or is absent) is the empty text. Pure and thread-safe.
QList<AttemptValue> attemptValues(const StoreValues& values, const QStringList& keys);
