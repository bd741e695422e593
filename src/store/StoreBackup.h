// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>

// Copies of a store's SQLite file made with SQLite's online backup API: the copy is a consistent
// snapshot of the committed data even while another connection keeps writing. Every function opens
// connections of its own, so it may run on any thread.
namespace StoreBackup {

// Writes a copy of the database at `source` to `target`, through a temporary file beside `target`
// that is renamed over it at the end: a failure leaves `target` as it was and no half file. The
// copy is a single file (rollback journal), whatever the source's journal mode. On failure returns
// false and sets *error to a sentence that names the reason.
bool copyDatabase(const QString& source, const QString& target, QString* error);

// Replaces the whole content of the database at `target` with that of `source`, in one write
// transaction of `target`'s: when anything fails part-way, SQLite rolls it back and `target` holds
// exactly what it held. Waits up to `busyTimeoutMs` for other connections' locks.
bool copyInto(const QString& source, const QString& target, int busyTimeoutMs, QString* error);

// Puts the rows of `keys` in the table preferences of `target` as `source` holds them: each key
// that `source` lacks is removed from `target`. One transaction of `target`'s.
bool carryRows(const QString& source, const QString& target, const QStringList& keys, QString* error);

// Reads the back-up at `source` as data and nothing else, and writes its rows into a new store
// made at `target` (which must not exist) in the back-up's layout. `source` is opened read-only
// (defensive, trusted_schema off) and refused unless it passes PRAGMA quick_check, names a layout
// this version knows, and holds exactly the schema that layout makes (StoreFile::schemaDifference).
// Every statement on `source` is stopped once `timeLimit` has passed. On refusal returns false,
// sets *error to the reason ("it holds the trigger …") and leaves no `target`.
bool copyRowsIntoNewStore(const QString& source, const QString& target, std::chrono::milliseconds timeLimit,
                          QString* error);

// Where a store's own copy goes before it is replaced: beside it,
// "<file>.before-restore-YYYYMMDD-HHMMSS.sqlite" (a number added if that name is taken).
QString safetyCopyPath(const QString& storeFile, const QDateTime& when);

} // namespace StoreBackup
