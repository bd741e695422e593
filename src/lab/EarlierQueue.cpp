// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/EarlierQueue.h"

#include "store/Outbox.h"
#include "store/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

using namespace Qt::StringLiterals;

namespace EarlierQueue {

namespace {

struct Kept {
    QString id;
    QByteArray json;
};

// A file without a queue table is treated as holding no records, both when moving and when
// counting.
bool hasQueueTable(SqliteConnection& queue)
{
    SqliteStatement table(queue, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'queue'");
    return table.step();
}

} // namespace

// Same directory, last suffix replaced: "exam.sqlite" gives "exam-handin.sqlite", and "a.b.sqlite"
// gives "a.b-handin.sqlite".
QString pathBeside(const QString& storeFilePath)
{
    const QFileInfo store(storeFilePath);
    return store.dir().filePath(store.completeBaseName() + u"-handin.sqlite"_s);
}

bool moveIntoOutbox(const QString& storeFilePath, QString* error)
{
    const QString path = pathBeside(storeFilePath);
    if (!QFile::exists(path))
        return true;
    // Every row is read and the queue connection closed, at the end of this block, before the
    // store is opened for writing.
    QList<Kept> kept;
    {
        SqliteConnection queue;
        if (!queue.open(path)) {
            *error = queue.error();
            return false;
        }
        if (hasQueueTable(queue)) {
            SqliteStatement rows(queue, "SELECT id, record FROM queue ORDER BY position");
            while (rows.step())
                kept.append({rows.columnText(0), rows.columnUtf8(1)});
            // The loop ends both at the last row and on an error; this check tells them apart.
            if (!rows.isValid() || rows.failed()) {
                *error = queue.error();
                return false;
            }
        }
    }
    SqliteConnection store;
    // BEGIN IMMEDIATE takes the write lock before any row is kept, and the single COMMIT makes the
    // rows land in the outbox all together or not at all.
    bool moved = store.open(storeFilePath) && store.exec("PRAGMA synchronous = FULL") && store.exec("BEGIN IMMEDIATE");
    for (qsizetype i = 0; moved && i < kept.size(); ++i)
        moved = Outbox::keep(store, kept.at(i).id, kept.at(i).json);
    // The error text is taken before ROLLBACK runs, and the queue file is left in place, so
    // nothing it holds is lost.
    if (!moved || !store.exec("COMMIT")) {
        *error = store.error();
        store.exec("ROLLBACK");
        return false;
    }
    store.close();
    // The queue's side files go first and the database file last; the empty suffix is the file
    // itself.
    for (const auto suffix : {u"-wal", u"-shm", u"-journal", u""})
        QFile::remove(path + QStringView(suffix));
    if (QFile::exists(path)) {
        *error = u"%1 cannot be removed"_s.arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// Returns the number of queued rows: 0 when there is no file or no queue table, -1 when the file
// cannot be opened or counted.
int waiting(const QString& storeFilePath)
{
    const QString path = pathBeside(storeFilePath);
    if (!QFile::exists(path))
        return 0;
    SqliteConnection queue;
    if (!queue.open(path, SqliteConnection::Mode::ReadOnly))
        return -1;
    if (!hasQueueTable(queue))
        return 0;
    SqliteStatement count(queue, "SELECT count(*) FROM queue");
    return count.step() ? int(count.columnInt64(0)) : -1;
}

} // namespace EarlierQueue
