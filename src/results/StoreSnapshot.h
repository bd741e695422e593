// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The store's entries taken at one moment, and what is read from them. Kept apart from
// ResultStatistics.h so that the widgets, which show the figures, never see the store.

#include "results/DashboardData.h"
#include "results/ResultStatistics.h"
#include "store/PreferenceStore.h"

#include <QHash>
#include <QString>

// The store's entries as PreferenceStore::values() holds them.
using StoreValues = QHash<QString, PreferenceStore::Value>;

// Pure and thread-safe: the subject and the question set of a snapshot of the store's entries. The
// dashboard runs it on a worker thread, on a snapshot of the store's in-memory copy (an implicitly
// shared QHash, so taking it costs the window nothing).
CurrentQuestionSet currentQuestionSet(const StoreValues& values);
