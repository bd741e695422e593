// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The store's file before the store opens it: making a new one, and checking an existing one
// without changing a byte of it or of its -wal, -shm and -journal.
class SqliteConnection;

namespace StoreFile {

// The layouts of a store, as data: each table a layout holds, by name, with the exact statement
// that makes it (sqlite_schema keeps that text). Layout N holds every table whose sinceVersion is
// at most N; PRAGMA user_version names the layout of a file. A new table is one more entry here
// (and schemaVersion raised): making a store, checking a back-up's schema and copying its rows
// all read this list. Indexes are listed apart (layoutIndexes): they hold no rows of their own.
struct LayoutTable {
    int sinceVersion;
    const char* name;
    const char* createSql;
};
inline constexpr LayoutTable layoutTables[] = {
    {1, "preferences",
     "CREATE TABLE preferences ("
     "key TEXT PRIMARY KEY NOT NULL, "
     "type TEXT NOT NULL CHECK (type IN ('text','int','list')), "
     "value NOT NULL) WITHOUT ROWID"},
    // One row per test started (store/AttemptTable.h); written at the start and at the submit.
    {2, "attempts",
     "CREATE TABLE attempts ("
     "id TEXT PRIMARY KEY NOT NULL, roll_number TEXT NOT NULL, name TEXT NOT NULL, name_typed TEXT NOT NULL, "
     "class TEXT NOT NULL, subject TEXT NOT NULL, student_key TEXT NOT NULL, question_set TEXT NOT NULL, "
     "started_at TEXT, submitted_at TEXT, question_count INTEGER NOT NULL, score INTEGER, answers TEXT NOT NULL, "
     "host TEXT NOT NULL, account TEXT NOT NULL, carried_over INTEGER NOT NULL DEFAULT 0, list_position INTEGER"
     ") WITHOUT ROWID"},
    // Each question set a record was taken on, once, so a record can be reviewed after an import.
    {2, "question_sets", "CREATE TABLE question_sets (fingerprint TEXT PRIMARY KEY NOT NULL, questions TEXT NOT NULL)"},
    // A lab machine's records still to be handed in, one mark per record (store/Outbox.h).
    // AUTOINCREMENT: a mark made again never takes the place of one that a removal may name.
    {4, "outbox",
     "CREATE TABLE outbox (position INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, kept_json TEXT)"},
};
// The indexes of the layouts, made after their tables, in the same form.
inline constexpr LayoutTable layoutIndexes[] = {
    // The results' order (AttemptTable::readInPieces): a screen's first records are read without
    // sorting every record first.
    {3, "attempts_in_list_order",
     "CREATE INDEX attempts_in_list_order ON attempts "
     "(carried_over DESC, list_position, coalesce(submitted_at, started_at), id)"},
};
// The layout this version writes: the newest it knows. A store of an older one is upgraded when
// it is opened (PreferenceStore::open).
inline constexpr int schemaVersion = 4;
inline constexpr int firstVersion = 1;
// The first layout with the records' tables.
inline constexpr int recordsVersion = 2;
// The first layout with the outbox.
inline constexpr int outboxVersion = 4;

// The tables of layout `version`, in the order they are made.
QList<LayoutTable> tablesOf(int version);
// Its indexes, in the order they are made.
QList<LayoutTable> indexesOf(int version);
// The statements that bring a store of layout `from` to layout `to` (its tables and indexes that
// are new since `from`) and set user_version, without a transaction of their own. The rows of
// the new tables are the caller's.
QByteArray upgradeSql(int from, int to);
// The statements that make layout `version` in an empty database, user_version included, without
// a transaction of their own.
QByteArray layoutSql(int version);

enum class State {
    Store,       // a store of this layout: open it
    OlderLayout, // a store of an older layout (`version`): open it, upgrading it first
    EmptyLayout, // a valid SQLite file with no table at all and version 0: write the layout into it
    Refused,     // anything else; the reason says why
};

struct Check {
    State state = State::Refused;
    QString reason;  // a sentence naming what is wrong, when refused
    int version = 0; // the file's layout, when it is a store
};

// Reads the file (which must exist) through a read-only connection that leaves every file as it
// was: an empty file, bytes that are not SQLite, damaged pages (PRAGMA quick_check), a newer
// version and another program's tables are refused.
Check check(const QString& filePath);

// Makes a new store with its layout under a temporary name beside filePath, then renames it into
// place, so that a crash never leaves a store file without its layout. On failure returns false
// and sets *error to a sentence; filePath then does not exist.
bool create(const QString& filePath, QString* error);
// The same for an older layout (a back-up's), which the store upgrades when it opens it.
bool create(const QString& filePath, int version, QString* error);

// Why the file's first bytes are not those of a store ("" when they may be): empty, or not SQLite.
QString headerProblem(const QString& filePath);

// Compares the database's sqlite_schema, entry by entry (type, name, table, statement), with what
// layout `version` makes: "" when they are the same, else a sentence naming the first entry that
// differs (a trigger, view, index or table of its own, a table made otherwise, a table missing).
QString schemaDifference(SqliteConnection& db, int version);

} // namespace StoreFile
