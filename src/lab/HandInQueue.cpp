// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/HandInQueue.h"

#include <QDateTime>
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
    const char* synchronous = writes == Writes::Additions ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL";
    return m_db.open(filePath) && m_db.exec(synchronous) &&
           m_db.exec("PRAGMA journal_mode = WAL;"
                     "CREATE TABLE IF NOT EXISTS waiting ("
                     "  id TEXT PRIMARY KEY NOT NULL,"
                     "  submitted INTEGER NOT NULL,"
                     "  record TEXT NOT NULL,"
                     "  queued_at TEXT NOT NULL) WITHOUT ROWID;"
                     "CREATE INDEX IF NOT EXISTS waiting_queued_at ON waiting (queued_at);");
}

bool HandInQueue::add(const HandInRecord& record)
{
    SqliteStatement insert(m_db, "INSERT INTO waiting (id, submitted, record, queued_at) VALUES (?1, ?2, ?3, ?4) "
                                 "ON CONFLICT (id) DO UPDATE SET submitted = excluded.submitted, "
                                 "record = excluded.record WHERE excluded.submitted >= waiting.submitted");
    const QByteArray id = record.id.toUtf8();
    const QByteArray json = toServerJson(record);
    const QByteArray queuedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
    insert.bindText(1, id);
    insert.bindInt64(2, record.isSubmitted() ? 1 : 0);
    insert.bindText(3, json);
    insert.bindText(4, queuedAt);
    insert.step();
    return insert.isValid() && !insert.failed();
}

QList<HandInQueue::Waiting> HandInQueue::oldest(int limit)
{
    QList<Waiting> waiting;
    SqliteStatement select(m_db, "SELECT id, submitted, record FROM waiting ORDER BY queued_at LIMIT ?1");
    select.bindInt64(1, limit);
    while (select.step())
        waiting.append({select.columnText(0), select.columnInt64(1) != 0, select.columnUtf8(2)});
    return waiting;
}

bool HandInQueue::remove(const QList<Waiting>& handedIn)
{
    if (!m_db.exec("BEGIN IMMEDIATE"))
        return false;
    SqliteStatement remove(m_db, "DELETE FROM waiting WHERE id = ?1 AND submitted = ?2");
    bool ok = remove.isValid();
    for (const Waiting& record : handedIn) {
        if (!ok)
            break;
        const QByteArray id = record.id.toUtf8();
        remove.reset();
        remove.bindText(1, id);
        remove.bindInt64(2, record.submitted ? 1 : 0);
        remove.step();
        ok = !remove.failed();
    }
    if (!ok) {
        m_db.exec("ROLLBACK");
        return false;
    }
    return m_db.exec("COMMIT");
}

int HandInQueue::count()
{
    SqliteStatement select(m_db, "SELECT count(*) FROM waiting");
    return select.step() ? int(select.columnInt64(0)) : -1;
}
