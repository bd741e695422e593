// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Outbox.h"

#include "store/AttemptTable.h"
#include "store/SqliteConnection.h"

namespace Outbox {

namespace {

// Steps once, reads the failure before reset() clears it, and resets so the statement can be bound
// and run again; a statement that yields a row counts as success too.
bool run(SqliteStatement& statement)
{
    statement.step();
    const bool ok = !statement.failed();
    statement.reset();
    return ok;
}

} // namespace

Marker::Marker(SqliteConnection& db) : m_db(db) {}

Marker::~Marker() = default;

bool Marker::mark(const QString& id)
{
    // Prepared on first use: a store that never hands in never prepares them.
    if (!m_drop) {
        m_drop = std::make_unique<SqliteStatement>(m_db, "DELETE FROM outbox WHERE id = ?");
        m_add = std::make_unique<SqliteStatement>(m_db, "INSERT INTO outbox (id) VALUES (?)");
    }
    const QByteArray idUtf8 = id.toUtf8();
    m_drop->bindText(1, idUtf8);
    m_add->bindText(1, idUtf8);
    // The delete runs first so the insert does not clash on the id and takes a new position after
    // every other mark; if the delete fails, the insert is not run.
    return run(*m_drop) && run(*m_add);
}

bool keep(SqliteConnection& db, const QString& id, const QByteArray& json)
{
    // An id already in the outbox keeps its row and position; its kept_json is left as it was.
    SqliteStatement insert(db, "INSERT INTO outbox (id, kept_json) VALUES (?, ?) ON CONFLICT (id) DO NOTHING");
    const QByteArray idUtf8 = id.toUtf8();
    insert.bindText(1, idUtf8);
    insert.bindText(2, json);
    return run(insert);
}

std::optional<QList<Waiting>> oldest(SqliteConnection& db, int limit)
{
    QList<Waiting> waiting;
    const bool read = AttemptTable::readJoined(
        db, "outbox.position, outbox.id, outbox.kept_json",
        "FROM outbox LEFT JOIN attempts ON attempts.id = outbox.id ORDER BY outbox.position LIMIT " +
            QByteArray::number(limit),
        [&waiting](std::optional<AttemptRecord> record, const SqliteStatement& row, int column) {
            // `column` is the position, then the id, then kept_json; a NULL kept_json becomes an
            // empty QByteArray.
            waiting.append({row.columnInt64(column), row.columnText(column + 1), std::move(record),
                            row.columnIsNull(column + 2) ? QByteArray() : row.columnUtf8(column + 2)});
        });
    if (!read)
        return std::nullopt;
    return waiting;
}

bool remove(SqliteConnection& db, const QList<Waiting>& handedIn)
{
    if (!db.exec("BEGIN IMMEDIATE"))
        return false;
    // Marks are removed by position, not id, so a mark rewritten after `oldest` read it has a new
    // position and stays.
    SqliteStatement remove(db, "DELETE FROM outbox WHERE position = ?");
    bool ok = remove.isValid();
    // Stops at the first failed delete; the transaction is then rolled back, so either all the
    // marks go or none.
    for (qsizetype i = 0; ok && i < handedIn.size(); ++i) {
        remove.bindInt64(1, handedIn.at(i).position);
        ok = run(remove);
    }
    if (ok && db.exec("COMMIT"))
        return true;
    db.exec("ROLLBACK");
    return false;
}

int count(SqliteConnection& db)
{
    SqliteStatement select(db, "SELECT count(*) FROM outbox");
    // A step that yields no row gives -1.
    return select.step() ? int(select.columnInt64(0)) : -1;
}

} // namespace Outbox
