// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/PreferenceStore.h"

#include "platform/PrivateFiles.h"
#include "store/AttemptTable.h"
#include "store/Outbox.h"
#include "store/SqliteConnection.h"
#include "store/StoreFile.h"
#include "text/JsonRows.h"
#include "text/StringArena.h"
#include "text/Utf8.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

PreferenceStore* g_shared = nullptr;

// The write-ahead log, in pages of the file (4 KiB each, SQLite's default). The checkpointer is
// asked to fold the log back from logPagesToFold on; a commit that finds the log already past
// logPagesToWaitFor (a checkpointer that cannot keep up with continuous writes) makes the writer
// fold it itself before it takes the next write. Between the two, and with journal_size_limit, the
// log stays under 4 MiB after every checkpoint, which matters on a nearly full disk.
constexpr int logPagesToFold = 256;
constexpr int logPagesToWaitFor = 512;
constexpr qint64 logBytesKept = 1024 * 1024;

// Keys are written so that a lone surrogate (which UTF-8 cannot hold) reads back as it was: the
// attempt list, a JSON text, keeps it as its \u escape, and the key must match it after a restart.
QByteArray keyBytes(const QString& key)
{
    return Utf8::fromUtf16KeepingSurrogates(key);
}

// An older layout brought up to date in one transaction: the key-value rows stay as they are,
// byte for byte. From layout 1, each entry of the attempt list becomes a record, carried over from
// the text under its key now (an attempt list that cannot be decoded gives no records; its row
// stays as it is). Later layouts add an index, and the outbox (empty until a lab machine writes).
bool upgrade(SqliteConnection& db, int fromVersion, const QHash<QString, PreferenceStore::Value>& values)
{
    if (!db.exec("BEGIN IMMEDIATE"))
        return false;
    const auto valueOf = [&values](const QString& key) -> std::optional<QString> {
        const auto it = values.constFind(key);
        QString converted;
        const QString* text = it == values.cend() ? nullptr : PreferenceStore::textOf(*it, converted);
        return text ? std::optional<QString>(*text) : std::nullopt;
    };
    QStringList keys;
    if (const auto it = values.constFind(u"studentList"_s); it != values.cend())
        if (const auto* list = std::get_if<QStringList>(&*it))
            keys = *list;
    // The records are carried over before the indexes are made: one sort, not one per record.
    const bool carried = fromVersion >= StoreFile::recordsVersion ||
                         (db.exec(StoreFile::upgradeSql(fromVersion, StoreFile::recordsVersion).constData()) &&
                          AttemptTable::carryOver(db, keys, valueOf));
    const int from = std::max(fromVersion, StoreFile::recordsVersion);
    if (carried && db.exec(StoreFile::upgradeSql(from, StoreFile::schemaVersion).constData()) && db.exec("COMMIT"))
        return true;
    db.exec("ROLLBACK");
    return false;
}

} // namespace

// Folds the write-ahead log back into the file on a thread and connection of its own. SQLite
// would otherwise do it inside whichever commit crosses the log's threshold, so that one write
// (a large question set, typically) would wait for 100 MB to be copied before its flag.
class StoreCheckpointer final : public QObject {
public:
    explicit StoreCheckpointer(QString filePath) : m_filePath(std::move(filePath)) {}

    // Called from the writer's thread after a commit; at most one checkpoint waits at a time.
    void request()
    {
        if (m_pending.exchange(true))
            return;
        QMetaObject::invokeMethod(this, [this] {
            m_pending = false;
            // Passive: it never blocks the writer; a busy or failed checkpoint is simply done later.
            if (!m_db.isOpen() && !m_db.open(m_filePath))
                return;
            int logPages = 0, foldedPages = 0;
            const int rc =
                sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &foldedPages);
            // A large value leaves a large log behind; once all of it is folded, give its space back
            // (this waits only for a commit in progress, and has nothing left to copy).
            if (rc == SQLITE_OK && logPages == foldedPages && logPages > 0 &&
                QFileInfo(m_filePath + u"-wal"_s).size() > logBytesKept)
                sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        });
    }

private:
    QString m_filePath;
    SqliteConnection m_db;
    std::atomic<bool> m_pending = false;
};

// Owns the writer thread's connection; every call runs on that thread, one at a time.
class StoreWriter final : public QObject {
public:
    StoreWriter(QString filePath, StoreCheckpointer* checkpointer)
        : m_filePath(std::move(filePath)),
          m_checkpointer(checkpointer)
    {}

    // A single write, committed on its own.
    bool write(const QString& key, const PreferenceStore::Value& value)
    {
        if (!ensureOpen())
            return false;
        return upsert(key, value) || failed();
    }

    // One transaction: each write in order (its old row first moved aside when it asks for that),
    // then the record and, to be handed in, its mark in the outbox. Nothing of it is in the file
    // unless all of it is.
    bool writeTogether(const QList<PreferenceStore::Write>& writes, const AttemptRecord& record,
                       const QByteArray& questions, bool handIn)
    {
        if (!ensureOpen())
            return false;
        if (!m_db.exec("BEGIN IMMEDIATE"))
            return failed();
        bool ok = true;
        for (const PreferenceStore::Write& write : writes)
            ok = ok && (write.keepOldAs.isEmpty() || moveRow(write.key, write.keepOldAs)) &&
                 upsert(write.key, write.value);
        if (ok) {
            if (!m_attempts)
                m_attempts = std::make_unique<AttemptTable::Writer>(m_db);
            ok = m_attempts->write(record, questions);
        }
        if (ok && handIn) {
            if (!m_outbox)
                m_outbox = std::make_unique<Outbox::Marker>(m_db);
            ok = m_outbox->mark(record.id);
        }
        if (ok && m_db.exec("COMMIT"))
            return true;
        remember(m_db.error());
        m_db.exec("ROLLBACK");
        giveLogSpaceBack();
        return false;
    }

    // The connection for reads, opened if need be; nullptr when it cannot be.
    SqliteConnection* connection() { return ensureOpen() ? &m_db : nullptr; }

    bool remove(const QString& key)
    {
        if (!ensureOpen())
            return false;
        SqliteStatement& removal = prepared(m_remove, "DELETE FROM preferences WHERE key = ?");
        const QByteArray keyUtf8 = keyBytes(key);
        removal.bindText(1, keyUtf8);
        return run(removal) || failed();
    }

    QString lastError() const
    {
        QMutexLocker lock(&m_errorMutex);
        return m_lastError;
    }

    // Called after a write's flag has been given: when the checkpointer has fallen behind, the log
    // is folded back and emptied here, before the next write can make it longer.
    void keepLogSmall()
    {
        if (!m_logIsBehind || !m_db.isOpen())
            return;
        m_logIsBehind = false;
        sqlite3_wal_checkpoint_v2(m_db.handle(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        m_logPages = 0;
    }

private:
    // An open that failed (a full disk, say) is tried again at the next write.
    bool ensureOpen()
    {
        if (m_db.isOpen())
            return true;
        // synchronous is per connection: every commit reaches the disk before its flag says so.
        // The log is folded back by the checkpointer instead of inside a commit, and shrunk
        // after a large value has passed through it.
        if (m_db.open(m_filePath) && m_db.exec("PRAGMA synchronous = FULL; PRAGMA journal_size_limit = 1048576")) {
            sqlite3_wal_hook(m_db.handle(), &StoreWriter::afterCommit, this);
            return true;
        }
        remember(m_db.error());
        m_db.close();
        return false;
    }

    // The connection's statements are prepared once and reused.
    SqliteStatement& prepared(std::unique_ptr<SqliteStatement>& slot, const char* sql)
    {
        if (slot && slot->isValid())
            slot->reset();
        else
            slot = std::make_unique<SqliteStatement>(m_db, sql);
        return *slot;
    }

    // Binds the row of `key` and runs the statement (outside a transaction it commits on its own).
    bool upsert(const QString& key, const PreferenceStore::Value& value)
    {
        SqliteStatement& upsert =
            prepared(m_upsert, "INSERT INTO preferences (key, type, value) VALUES (?, ?, ?) "
                               "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
        const QByteArray keyUtf8 = keyBytes(key);
        QByteArray valueBytes;
        upsert.bindText(1, keyUtf8);
        if (const auto* text = std::get_if<QString>(&value)) {
            valueBytes = text->toUtf8();
            upsert.bindText(2, QByteArrayLiteral("text"));
            upsert.bindText(3, valueBytes);
        } else if (const auto* utf8 = std::get_if<QByteArray>(&value)) {
            upsert.bindText(2, QByteArrayLiteral("text"));
            upsert.bindText(3, *utf8);
        } else if (const auto* number = std::get_if<qint64>(&value)) {
            upsert.bindText(2, QByteArrayLiteral("int"));
            upsert.bindInt64(3, *number);
        } else if (const auto* list = std::get_if<QStringList>(&value)) {
            valueBytes = JsonRows::encodeListUtf8(*list);
            upsert.bindText(2, QByteArrayLiteral("list"));
            upsert.bindText(3, valueBytes);
        } else {
            upsert.reset();
            return false; // an unreadable value is only ever loaded, never written
        }
        return run(upsert);
    }

    // The row of `from`, exactly as it is, goes under `to`.
    bool moveRow(const QString& from, const QString& to)
    {
        SqliteStatement move(m_db, "UPDATE preferences SET key = ? WHERE key = ?");
        const QByteArray toBytes = keyBytes(to);
        const QByteArray fromBytes = keyBytes(from);
        move.bindText(1, toBytes);
        move.bindText(2, fromBytes);
        return run(move);
    }

    static bool run(SqliteStatement& statement)
    {
        statement.step();
        const bool ok = !statement.failed();
        statement.reset(); // lets go of the bound bytes and of the statement's read of the file
        return ok;
    }

    // After a failed write: remembers why and yields false.
    bool failed()
    {
        remember(m_db.error());
        giveLogSpaceBack();
        return false;
    }

    // On a full disk the write-ahead log cannot grow and is not folded back until a checkpoint;
    // one after a failed write gives its space back, so that later writes can succeed once there
    // is room.
    void giveLogSpaceBack() { m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

    void remember(const QString& error)
    {
        QMutexLocker lock(&m_errorMutex);
        m_lastError = error;
    }

    // Replaces SQLite's automatic checkpoint of this connection (see logPagesToFold). Folding the
    // log on the checkpointer's thread costs the writer nothing, unless the log was already long
    // before this commit: then the checkpointer is not keeping up.
    static int afterCommit(void* context, sqlite3*, const char*, int pagesInLog)
    {
        auto* self = static_cast<StoreWriter*>(context);
        if (pagesInLog >= logPagesToFold)
            self->m_checkpointer->request();
        if (self->m_logPages >= logPagesToWaitFor && pagesInLog > self->m_logPages)
            self->m_logIsBehind = true;
        self->m_logPages = pagesInLog;
        if (pagesInLog > self->m_largestLogPages.load(std::memory_order_relaxed))
            self->m_largestLogPages.store(pagesInLog, std::memory_order_relaxed);
        return SQLITE_OK;
    }

    QString m_filePath;
    StoreCheckpointer* m_checkpointer;
    SqliteConnection m_db;
    std::unique_ptr<SqliteStatement> m_upsert; // after m_db: finalized before it closes
    std::unique_ptr<SqliteStatement> m_remove;
    std::unique_ptr<AttemptTable::Writer> m_attempts;
    std::unique_ptr<Outbox::Marker> m_outbox;
    mutable QMutex m_errorMutex;
    QString m_lastError;
    int m_logPages = 0; // pages in the log after the last commit
    bool m_logIsBehind = false;

public:
    // Written on the writer's thread, read on any.
    std::atomic<int> m_largestLogPages = 0;
};

std::unique_ptr<PreferenceStore> PreferenceStore::open(const QString& filePath, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };

    const QFileInfo info(filePath);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    if (!PrivateFiles::makeFolder(info.absolutePath()))
        return fail(u"its folder %1 cannot be created"_s.arg(folder));
    QString why;
    if (!info.exists()) {
        if (!StoreFile::create(filePath, &why))
            return fail(why);
    } else if (!info.isFile()) {
        return fail(u"it is not a file"_s);
    }

    // Everything is checked through a connection that cannot change the file before one that can
    // is opened: a file that is refused is left exactly as it was, its log and index included.
    const StoreFile::Check check = StoreFile::check(filePath);
    if (check.state == StoreFile::State::Refused)
        return fail(check.reason);

    SqliteConnection db;
    if (!db.open(filePath))
        return fail(u"it cannot be opened (%1)"_s.arg(db.error()));
    // SQLite quietly opens a file it cannot write read-only; every write would then fail.
    if (db.isReadOnly())
        return fail(u"it cannot be written: the file or its disk is read-only"_s);
    if (check.state == StoreFile::State::EmptyLayout) {
        const QByteArray create = "BEGIN; " + StoreFile::layoutSql(StoreFile::schemaVersion) + "; COMMIT";
        if (!db.exec(create.constData()))
            return fail(u"it cannot be written (%1)"_s.arg(db.error()));
    }
    QString value;
    if (!db.scalarText("PRAGMA journal_mode = WAL", &value)) {
        if (!QFileInfo(info.absolutePath()).isWritable())
            return fail(u"its folder %1 is read-only"_s.arg(folder));
        return fail(u"it cannot be opened for writing (%1)"_s.arg(db.error()));
    }

    // Fold a log left by an earlier run into the file, so it starts small (a failure is harmless).
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");

    QHash<QString, Value> values;
    // Sized for every row at once (counting them reads no row): the table is never rebuilt while
    // it fills.
    if (QString count; db.scalarText("SELECT count(*) FROM preferences", &count))
        values.reserve(count.toLongLong());
    QSet<QString> undecodable;
    // ASCII keys and texts (nearly all: student keys, scores, numbers) are widened into shared
    // blocks, and a short text that repeats ("7 / 10") shares the first one's: no allocation per
    // entry. Any other text is read as before.
    StringArena asciiTexts;
    const auto isAscii = [](QByteArrayView bytes) {
        const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
        return Utf8::asciiPrefix(begin, begin + bytes.size()) == bytes.size();
    };
    SqliteStatement rows(db, "SELECT key, type, value FROM preferences");
    while (rows.step()) {
        // The key and the kind are read from SQLite's own bytes, without a copy of their own, and
        // each value is made in its place in the table.
        const QByteArrayView keyBytes = rows.columnView(0);
        QString key = isAscii(keyBytes) ? asciiTexts.fromValidUtf8(keyBytes.data(), keyBytes.size())
                                        : Utf8::toUtf16KeepingSurrogates(keyBytes);
        const QByteArrayView type = rows.columnView(1);
        if (type == "text") {
            const QByteArrayView text = rows.columnView(2);
            // Large texts (the question set) stay UTF-8, as the file has them: no UTF-16 copy.
            if (text.size() >= largeTextBytes)
                values.emplace(std::move(key), text.toByteArray());
            else if (isAscii(text))
                values.emplace(std::move(key), asciiTexts.fromValidUtf8(text.data(), text.size()));
            else
                values.emplace(std::move(key), rows.columnText(2));
        } else if (type == "int" && rows.columnIsInteger(2)) {
            values.emplace(std::move(key), rows.columnInt64(2));
        } else if (auto list = type == "list" ? JsonRows::decodeList(rows.columnView(2)) : std::nullopt) {
            values.emplace(std::move(key), std::move(*list));
        } else {
            // Kept as found: it reads as absent, but the key is there and its text is not lost;
            // a writer can see that it would overwrite something.
            undecodable.insert(key);
            values.emplace(std::move(key), Unreadable{rows.columnUtf8(2)});
        }
    }
    if (rows.failed())
        return fail(u"its entries cannot be read (%1)"_s.arg(db.error()));
    rows.reset();
    if (check.state == StoreFile::State::OlderLayout && !upgrade(db, check.version, values))
        return fail(u"its layout cannot be brought up to date (%1)"_s.arg(db.error()));
    auto store = std::unique_ptr<PreferenceStore>(new PreferenceStore(filePath, std::move(values)));
    store->m_unreadable = std::move(undecodable);
    return store;
}

QString PreferenceStore::defaultFilePath()
{
#ifdef TALLYFERN_TEST_DATA_FOLDER
    // Builds with tests only: a test that starts the program names a folder of its own, on Windows
    // too, where the user's folder comes from the system and no variable moves it. Shipped builds
    // have no such way to point the program at another store.
    const QString testFolder = qEnvironmentVariable(TALLYFERN_TEST_DATA_FOLDER);
    if (!testFolder.isEmpty())
        return testFolder + u"/preferences.sqlite"_s;
#endif
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/preferences.sqlite"_s;
}

PreferenceStore* PreferenceStore::shared()
{
    return g_shared;
}

void PreferenceStore::setShared(PreferenceStore* store)
{
    g_shared = store;
}

PreferenceStore::PreferenceStore(QString filePath, QHash<QString, Value> values)
    : m_filePath(std::move(filePath)),
      m_values(std::move(values)),
      m_thread(new QThread(this)),
      m_checkpointThread(new QThread(this)),
      m_checkpointer(new StoreCheckpointer(m_filePath)),
      m_writer(new StoreWriter(m_filePath, m_checkpointer))
{
    m_thread->setObjectName(u"PreferenceStore writer"_s);
    m_checkpointThread->setObjectName(u"PreferenceStore checkpoint"_s);
    m_writer->moveToThread(m_thread);
    m_checkpointer->moveToThread(m_checkpointThread);
    m_thread->start();
    m_checkpointThread->start();
}

PreferenceStore::~PreferenceStore()
{
    if (g_shared == this)
        g_shared = nullptr;
    // Pending writes finish first; the connection is closed on the thread that used it.
    QMetaObject::invokeMethod(
        m_writer, [writer = m_writer] { delete writer; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // What those writes left for this thread (writeAttempt's copy and flag) is delivered now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QMetaObject::invokeMethod(
        m_checkpointer, [checkpointer = m_checkpointer] { delete checkpointer; }, Qt::BlockingQueuedConnection);
    m_checkpointThread->quit();
    m_checkpointThread->wait();
}

const QString* PreferenceStore::textOf(const Value& value, QString& converted)
{
    if (const auto* text = std::get_if<QString>(&value))
        return text;
    if (const auto* utf8 = std::get_if<QByteArray>(&value)) {
        converted = QString::fromUtf8(*utf8);
        return &converted;
    }
    return nullptr;
}

std::optional<QString> PreferenceStore::text(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    QString converted;
    if (const QString* text = textOf(*it, converted))
        return *text;
    return std::nullopt;
}

std::optional<QByteArray> PreferenceStore::textUtf8(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    if (const auto* utf8 = std::get_if<QByteArray>(&*it))
        return *utf8;
    if (const auto* text = std::get_if<QString>(&*it))
        return text->toUtf8();
    return std::nullopt;
}

std::optional<qint64> PreferenceStore::integer(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    if (const auto* number = std::get_if<qint64>(&*it))
        return *number;
    return std::nullopt;
}

std::optional<QStringList> PreferenceStore::list(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    if (const auto* list = std::get_if<QStringList>(&*it))
        return *list;
    return std::nullopt;
}

QFuture<bool> PreferenceStore::setText(const QString& key, const QString& value)
{
    return write(key, value);
}

QFuture<bool> PreferenceStore::setTextUtf8(const QString& key, const QByteArray& utf8)
{
    return write(key, utf8);
}

QFuture<bool> PreferenceStore::setInteger(const QString& key, qint64 value)
{
    return write(key, value);
}

QFuture<bool> PreferenceStore::setList(const QString& key, const QStringList& value)
{
    return write(key, value);
}

void PreferenceStore::noteDuringRestore(const QString& key, std::optional<Value> value)
{
    if (m_changesDuringRestore)
        m_changesDuringRestore->append({key, std::move(value)});
}

void PreferenceStore::markOverwritten(const QString& key)
{
    for (const std::shared_ptr<PendingWrites>& pending : std::as_const(m_pendingWrites))
        for (const Write& write : std::as_const(pending->writes))
            if (write.key == key)
                pending->overwritten.insert(key);
}

QFuture<bool> PreferenceStore::write(const QString& key, const Value& value)
{
    markOverwritten(key);
    m_unreadable.remove(key);
    m_values.insert(key, value);
    noteDuringRestore(key, value);
    ++m_revision;
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, promise, key, value] {
        promise->addResult(writer->write(key, value));
        promise->finish();
        writer->keepLogSmall();
    });
    return future;
}

QFuture<bool> PreferenceStore::remove(const QString& key)
{
    markOverwritten(key);
    m_unreadable.remove(key);
    m_values.remove(key);
    noteDuringRestore(key, std::nullopt);
    ++m_revision;
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, promise, key] {
        promise->addResult(writer->remove(key));
        promise->finish();
        writer->keepLogSmall();
    });
    return future;
}

QFuture<bool> PreferenceStore::writeAttempt(const AttemptRecord& record, QList<Write> alongside)
{
    const QByteArray questions = textUtf8(u"ques"_s).value_or(QByteArray());
    auto pending = std::make_shared<PendingWrites>();
    for (const Write& write : std::as_const(alongside)) {
        const auto it = write.keepOldAs.isEmpty() ? m_values.cend() : m_values.constFind(write.key);
        pending->keptValues.append(it == m_values.cend() ? std::nullopt : std::optional<Value>(*it));
    }
    pending->writes = std::move(alongside);
    m_pendingWrites.append(pending);
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        m_writer, [this, writer = m_writer, promise, record, questions, pending, handIn = m_handingIn] {
            const bool committed = writer->writeTogether(pending->writes, record, questions, handIn);
            // The copy changes and then the flag is given, both on the store's thread: whoever awaits
            // the flag reads the copy as the file now holds it.
            QMetaObject::invokeMethod(this, [this, promise, pending, committed, handIn] {
                m_pendingWrites.removeOne(pending);
                if (committed)
                    takeCommitted(*pending);
                if (committed && handIn)
                    Q_EMIT handInWaiting();
                promise->addResult(committed);
                promise->finish();
            });
            writer->keepLogSmall();
        });
    return future;
}

void PreferenceStore::takeCommitted(const PendingWrites& pending)
{
    for (qsizetype i = 0; i < pending.writes.size(); ++i) {
        const Write& write = pending.writes.at(i);
        if (const std::optional<Value>& kept = pending.keptValues.at(i)) {
            m_values.insert(write.keepOldAs, *kept);
            if (std::holds_alternative<Unreadable>(*kept))
                m_unreadable.insert(write.keepOldAs);
        }
        if (pending.overwritten.contains(write.key))
            continue; // the later write is the copy's value, and the file's once committed
        m_values.insert(write.key, write.value);
        m_unreadable.remove(write.key);
    }
    ++m_revision;
}

void PreferenceStore::onWriterConnection(std::function<void(SqliteConnection*)> job)
{
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, job = std::move(job)] { job(writer->connection()); });
}

void PreferenceStore::flush()
{
    QMetaObject::invokeMethod(
        m_writer, [] {}, Qt::BlockingQueuedConnection);
}

int PreferenceStore::largestLogPages() const
{
    return m_writer->m_largestLogPages.load(std::memory_order_relaxed);
}

QString PreferenceStore::lastError() const
{
    return m_writer->lastError();
}
