// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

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

// Where a store's own copy goes before it is replaced: beside it,
// "<file>.before-restore-YYYYMMDD-HHMMSS.sqlite" (a number added if that name is taken).
QString safetyCopyPath(const QString& storeFile, const QDateTime& when);

} // namespace StoreBackup
