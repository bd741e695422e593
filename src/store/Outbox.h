// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class SqliteConnection;
class SqliteStatement;

// What a lab machine has still to hand in: the table "outbox" of the store's file, one mark per
// record id. The mark is written in the transaction that writes the record (PreferenceStore's
// writeAttempt), so a record and its mark are in the file together or not at all; the lab's
// sender reads the marks through a connection of its own and removes those the server has.
namespace Outbox {

struct Waiting {
    qint64 position = 0; // the mark's place; a later write of its record gives it a new one
    QString id;
    // The record as the store holds it now, with its answers; none when it is not there.
    std::optional<AttemptRecord> record;
    // Instead of a record: the record as an earlier version's queue file kept it for the server.
    QByteArray keptJson;
};

// Marks records on one connection, its statements prepared once, inside the caller's transaction.
class Marker final {
public:
    explicit Marker(SqliteConnection& db);
    ~Marker();
    Q_DISABLE_COPY_MOVE(Marker)

    // The record's earlier mark, if any, gives way to one after every other: a removal of what
    // was read before this leaves it waiting.
    bool mark(const QString& id);

private:
    SqliteConnection& m_db;
    std::unique_ptr<SqliteStatement> m_drop;
    std::unique_ptr<SqliteStatement> m_add;
};

// Keeps a record as an earlier version's queue file held it (its JSON for the server), inside the
// caller's transaction; an id marked already keeps its mark.
bool keep(SqliteConnection& db, const QString& id, const QByteArray& json);

// The oldest marks with what they stand for, at most `limit`, read in one snapshot; none when the
// table cannot be read.
std::optional<QList<Waiting>> oldest(SqliteConnection& db, int limit);
// Drops the marks the server now has, in one transaction; a newer mark of the same id stays.
bool remove(SqliteConnection& db, const QList<Waiting>& handedIn);
// -1 when the table cannot be read.
int count(SqliteConnection& db);

} // namespace Outbox
