// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The store's file before the store opens it: making a new one, and checking an existing one
// without changing a byte of it or of its -wal, -shm and -journal.
namespace StoreFile {

// The layout of a store (PRAGMA user_version): 1 is the key-value table alone, 2 adds the attempt
// records (AttemptTable::schemaSql). A store of layout 1 is upgraded when it is opened.
inline constexpr int schemaVersion = 2;
inline constexpr int firstVersion = 1;
inline constexpr const char* preferencesSql = "CREATE TABLE preferences ("
                                              "key TEXT PRIMARY KEY NOT NULL, "
                                              "type TEXT NOT NULL CHECK (type IN ('text','int','list')), "
                                              "value NOT NULL) WITHOUT ROWID";
// Every statement of the current layout, for a new file.
QByteArray schemaSql();

enum class State {
    Store,       // a store of this layout: open it
    OlderLayout, // a store of layout 1: open it, upgrading it first
    EmptyLayout, // a valid SQLite file with no table at all and version 0: write the layout into it
    Refused,     // anything else; the reason says why
};

struct Check {
    State state = State::Refused;
    QString reason; // a sentence naming what is wrong, when refused
};

// Reads the file (which must exist) through a read-only connection that leaves every file as it
// was: an empty file, bytes that are not SQLite, damaged pages (PRAGMA quick_check), a newer
// version and another program's tables are refused.
Check check(const QString& filePath);

// Makes a new store with its layout under a temporary name beside filePath, then renames it into
// place, so that a crash never leaves a store file without its layout. On failure returns false
// and sets *error to a sentence; filePath then does not exist.
bool create(const QString& filePath, QString* error);

} // namespace StoreFile
