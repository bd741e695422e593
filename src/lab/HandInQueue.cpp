// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/HandInQueue.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString HandInQueue::pathBeside(const QString& storeFilePath)
{
    const QFileInfo store(storeFilePath);
    return store.dir().filePath(store.completeBaseName() + u"-handin.sqlite"_s);
}

bool HandInQueue::open(const QString& filePath, Writes writes)
{
    // The sender's removals leave the log's pages for checkpoint() to fold back while it waits.
    const char* synchronous = writes == Writes::Additions
                                  ? "PRAGMA synchronous = FULL"
                                  : "PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0";
    // position orders the queue and marks a version: a record that replaces another takes a new
    // one (AUTOINCREMENT never gives a number twice), so the removal of a batch by position leaves
    // a newer version alone.
    if (!m_db.open(filePath) || !m_db.exec(synchronous) ||
        !m_db.exec("PRAGMA journal_mode = WAL;"
                   "CREATE TABLE IF NOT EXISTS queue ("
                   "  position INTEGER PRIMARY KEY AUTOINCREMENT,"
                   "  id TEXT NOT NULL UNIQUE,"
                   "  submitted INTEGER NOT NULL,"
                   "  record TEXT NOT NULL);"))
        return false;
    return carryOverEarlierTable();
}

bool HandInQueue::hasEarlierTable()
{
    SqliteStatement table(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'waiting'");
    return table.step();
}

bool HandInQueue::carryOverEarlierTable()
{
    // An earlier version kept the records in a table keyed by id, which made each removal slow:
    // they move over in their order, in one transaction. Only then does opening wait for the
    // file's write lock (the other connection may be adding records all the while), and the
    // table is looked for again under it, since another connection may have moved it first.
    if (!hasEarlierTable())
        return true;
    if (!m_db.exec("BEGIN IMMEDIATE"))
        return false;
    if (!hasEarlierTable() || m_db.exec("INSERT INTO queue (id, submitted, record) "
                                        "  SELECT id, submitted, record FROM waiting WHERE true ORDER BY queued_at "
                                        "  ON CONFLICT (id) DO NOTHING;"
                                        "DROP TABLE waiting;")) {
        return m_db.exec("COMMIT");
    }
    m_db.exec("ROLLBACK");
    return false;
}

bool HandInQueue::add(const HandInRecord& record)
{
    const QByteArray id = record.id.toUtf8();
    const QByteArray json = toServerJson(record);
    const qint64 submitted = record.isSubmitted() ? 1 : 0;
    if (!m_db.exec("BEGIN IMMEDIATE"))
        return false;
    // A started version never replaces the submitted one.
    SqliteStatement older(m_db, "DELETE FROM queue WHERE id = ?1 AND submitted <= ?2");
    older.bindText(1, id);
    older.bindInt64(2, submitted);
    older.step();
    SqliteStatement insert(m_db, "INSERT INTO queue (id, submitted, record) VALUES (?1, ?2, ?3) "
                                 "ON CONFLICT (id) DO NOTHING");
    insert.bindText(1, id);
    insert.bindInt64(2, submitted);
    insert.bindText(3, json);
    insert.step();
    if (!older.isValid() || older.failed() || !insert.isValid() || insert.failed()) {
        m_db.exec("ROLLBACK");
        return false;
    }
    return m_db.exec("COMMIT");
}

QList<HandInQueue::Waiting> HandInQueue::oldest(int limit)
{
    QList<Waiting> waiting;
    SqliteStatement select(m_db, "SELECT position, id, submitted, record FROM queue ORDER BY position LIMIT ?1");
    select.bindInt64(1, limit);
    while (select.step())
        waiting.append({select.columnInt64(0), select.columnText(1), select.columnInt64(2) != 0, select.columnUtf8(3)});
    return waiting;
}

bool HandInQueue::remove(const QList<Waiting>& handedIn)
{
    if (!m_db.exec("BEGIN IMMEDIATE"))
        return false;
    SqliteStatement remove(m_db, "DELETE FROM queue WHERE position = ?1");
    bool ok = remove.isValid();
    for (const Waiting& record : handedIn) {
        if (!ok)
            break;
        remove.reset();
        remove.bindInt64(1, record.position);
        remove.step();
        ok = !remove.failed();
    }
    if (!ok) {
        m_db.exec("ROLLBACK");
        return false;
    }
    return m_db.exec("COMMIT");
}

void HandInQueue::checkpoint()
{
    m_db.exec("PRAGMA wal_checkpoint(PASSIVE)");
}

int HandInQueue::count()
{
    SqliteStatement select(m_db, "SELECT count(*) FROM queue");
    return select.step() ? int(select.columnInt64(0)) : -1;
}
