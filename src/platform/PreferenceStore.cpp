/*
 * Opens a SQLite file of key-value preferences, checks it, and loads every entry into an in-memory
 * hash that all reads answer from. open() creates the folder, runs quick_check, compares
 * user_version with schemaVersion, and creates the table only in a file holding nothing at all. It
 * then switches to WAL and reads every row, all on a short-lived loader connection that is gone
 * before the store exists. After that, each set or remove changes the hash at once and queues the
 * same change to a StoreWriter living on its own thread. The writer commits the change there and
 * fulfils the returned future. The destructor waits for every queued write before stopping that
 * thread.
 */
#include "platform/PreferenceStore.h"

#include "platform/JsonRows.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// Not owned. setShared stores it, and the destructor of the store it points at sets it back to
// null.
PreferenceStore* g_shared = nullptr;

// WITHOUT ROWID keys the table on key alone. The CHECK allows only the three tags of the Value
// variant. The value column has no declared type, so each row keeps the int or text it was bound
// with.
const QString schemaSql = u"CREATE TABLE preferences ("
                          "key TEXT PRIMARY KEY NOT NULL, "
                          "type TEXT NOT NULL CHECK (type IN ('text','int','list')), "
                          "value NOT NULL) WITHOUT ROWID"_s;

// Qt keeps connections in one process-wide registry by name. The random UUID keeps the loader, the
// writer and any second store from sharing a name.
QString uniqueConnectionName(QStringView purpose)
{
    return u"tallyfern-"_s + purpose + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Qt binds a null QString as SQL NULL; the schema wants every key and value present.
QString nonNull(const QString& text)
{
    // An empty but non-null QString binds as '', which satisfies NOT NULL where a null would not.
    return text.isNull() ? QString(u""_s) : text;
}

// A connection that is closed and unregistered when the scope ends.
class ScopedConnection {
public:
    // Registers the connection without opening it. The busy timeout lets SQLite wait up to 2000 ms
    // for another connection's lock before a statement fails.
    explicit ScopedConnection(const QString& filePath, QStringView purpose)
        : m_name(uniqueConnectionName(purpose))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        db.setDatabaseName(filePath);
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=2000"_s);
    }
    ~ScopedConnection()
    {
        {
            // The handle sits in an inner scope so it is destroyed before removeDatabase. A handle
            // still alive at that point keeps the connection in use.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would close and unregister the same name twice.
    Q_DISABLE_COPY_MOVE(ScopedConnection)

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

QString sqlReason(const QSqlError& error)
{
    // Prefers SQLite's own message. It falls back to Qt's text, and then to a fixed phrase when
    // both are empty.
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? u"unknown error"_s : text;
}

// Runs one statement and reads its first column, or reports why it failed.
bool scalar(const QSqlDatabase& db, const QString& sql, QVariant* value, QString* error)
{
    QSqlQuery query(db);
    // A statement that runs but returns no row also counts as a failure.
    if (!query.exec(sql) || !query.next()) {
        *error = sqlReason(query.lastError());
        return false;
    }
    *value = query.value(0);
    return true;
}

} // namespace

// Owns the writer thread's connection; every call runs on that thread, one at a time.
class StoreWriter final : public QObject {
public:
    // Only the path is kept here. The connection is made lazily in connection(), so it is created
    // on the writer thread, which is the only thread that uses it.
    explicit StoreWriter(QString filePath) : m_filePath(std::move(filePath)) {}

    ~StoreWriter() override
    {
        // The store deletes the writer on the writer thread, so the connection is closed on the
        // thread that opened it.
        m_connection.reset();
    }

    // Upserts one row, choosing the type tag from the variant's alternative. A list is stored as
    // JSON array text, which open() reads back with decodeList.
    bool write(const QString& key, const PreferenceStore::Value& value)
    {
        QSqlQuery query(connection());
        query.prepare(u"INSERT INTO preferences (key, type, value) VALUES (?, ?, ?) "
                      "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"_s);
        query.addBindValue(nonNull(key));
        if (const auto* text = std::get_if<QString>(&value)) {
            query.addBindValue(u"text"_s);
            query.addBindValue(nonNull(*text));
        } else if (const auto* number = std::get_if<qint64>(&value)) {
            query.addBindValue(u"int"_s);
            query.addBindValue(*number);
        } else {
            query.addBindValue(u"list"_s);
            query.addBindValue(JsonRows::encodeList(std::get<QStringList>(value)));
        }
        return finish(query);
    }

    // Removing a key that is not stored still succeeds, because a DELETE that matches no row is
    // not an error.
    bool remove(const QString& key)
    {
        QSqlQuery query(connection());
        query.prepare(u"DELETE FROM preferences WHERE key = ?"_s);
        query.addBindValue(nonNull(key));
        return finish(query);
    }

    QString lastError() const
    {
        // The mutex exists because finish() sets the error on the writer thread while the store's
        // owner reads it from its own thread.
        QMutexLocker lock(&m_errorMutex);
        return m_lastError;
    }

private:
    QSqlDatabase connection()
    {
        if (!m_connection)
            m_connection = std::make_unique<ScopedConnection>(m_filePath, u"writer");
        QSqlDatabase db = m_connection->database();
        // An open that failed (a full disk, say) is tried again at the next write.
        if (!db.isOpen() && db.open()) {
            // Per connection: every commit reaches the disk before its flag says so.
            QSqlQuery(db).exec(u"PRAGMA synchronous = FULL"_s);
        }
        return db;
    }

    // A single statement outside a transaction is committed on its own.
    bool finish(QSqlQuery& query)
    {
        if (query.exec())
            return true;
        // Only failures touch m_lastError. A later success leaves the previous reason in place.
        QMutexLocker lock(&m_errorMutex);
        m_lastError = sqlReason(query.lastError());
        return false;
    }

    QString m_filePath;
    std::unique_ptr<ScopedConnection> m_connection;
    mutable QMutex m_errorMutex;
    QString m_lastError;
};

std::unique_ptr<PreferenceStore> PreferenceStore::open(const QString& filePath, QString* error)
{
    QString reason;
    // Every refusal goes through this lambda. It returns nullptr, which converts to an empty
    // unique_ptr.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };

    const QFileInfo info(filePath);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath()))
        return fail(u"its folder %1 cannot be created"_s.arg(QDir::toNativeSeparators(info.absolutePath())));
    // A folder or other non-file at the path is refused before SQLite touches it.
    if (info.exists() && !info.isFile())
        return fail(u"it is not a file"_s);

    QHash<QString, Value> values;
    {
        // The loader connection is closed and unregistered when this block ends, before the store
        // and its writer connection exist.
        ScopedConnection connection(filePath, u"loader");
        QSqlDatabase db = connection.database();
        if (!db.open())
            return fail(u"it cannot be opened (%1)"_s.arg(sqlReason(db.lastError())));

        // SQLite opens any file; damage shows only when pages are read.
        QVariant value;
        if (!scalar(db, u"PRAGMA quick_check"_s, &value, &reason))
            return fail(u"it is not a readable Tallyfern store (%1)"_s.arg(reason));
        // quick_check yields the single row "ok" when it finds nothing wrong; otherwise its first
        // row names the problem.
        if (value.toString() != u"ok"_s)
            return fail(u"it is damaged (%1)"_s.arg(value.toString()));
        if (!scalar(db, u"PRAGMA user_version"_s, &value, &reason))
            return fail(u"it is not a readable Tallyfern store (%1)"_s.arg(reason));
        const int version = value.toInt();
        // A file that has never been given a layout reads as version 0.
        if (version > schemaVersion)
            return fail(u"it was written by a newer version of Tallyfern (layout %1; this version reads up to %2)"_s
                            .arg(version)
                            .arg(schemaVersion));

        if (!scalar(db, u"SELECT count(*) FROM sqlite_schema WHERE name = 'preferences'"_s, &value, &reason))
            return fail(u"it is not a readable Tallyfern store (%1)"_s.arg(reason));
        const bool hasTable = value.toInt() == 1;
        // Without the table, a file is taken as new only if it holds no schema objects at all and
        // its version is 0, as a file SQLite has just created does. Anything else belongs to some
        // other program.
        if (!hasTable) {
            if (!scalar(db, u"SELECT count(*) FROM sqlite_schema"_s, &value, &reason))
                return fail(u"it is not a readable Tallyfern store (%1)"_s.arg(reason));
            if (value.toInt() != 0 || version != 0)
                return fail(u"it is a database of another program"_s);
            QSqlQuery create(db);
            // The table and the version are set in one transaction, so a file is never left with
            // one and not the other.
            if (!db.transaction() || !create.exec(schemaSql)
                || !create.exec(u"PRAGMA user_version = %1"_s.arg(schemaVersion)) || !db.commit())
                return fail(u"it cannot be written (%1)"_s.arg(sqlReason(create.lastError())));
        }
        QSqlQuery wal(db);
        // Set only after every check has passed, so a refused file keeps its journal mode. WAL
        // mode is recorded in the file itself, which keeps it for later connections.
        if (!wal.exec(u"PRAGMA journal_mode = WAL"_s))
            return fail(u"it cannot be opened for writing (%1)"_s.arg(sqlReason(wal.lastError())));

        QSqlQuery rows(db);
        // Rows are read once in order, so Qt need not cache them for scrolling back.
        rows.setForwardOnly(true);
        if (!rows.exec(u"SELECT key, type, value FROM preferences"_s))
            return fail(u"its entries cannot be read (%1)"_s.arg(sqlReason(rows.lastError())));
        while (rows.next()) {
            const QString key = rows.value(0).toString();
            const QString type = rows.value(1).toString();
            // The CHECK leaves only three tags. Anything that is neither text nor int is read as a
            // list.
            if (type == u"text")
                values.insert(key, rows.value(2).toString());
            else if (type == u"int")
                values.insert(key, rows.value(2).toLongLong());
            else if (auto list = JsonRows::decodeList(rows.value(2).toString()))
                values.insert(key, std::move(*list));
            // A list that does not decode is left out: its reader sees the key as absent.
        }
        // next() returns false both at the end and on a read error; only lastError tells them
        // apart.
        if (rows.lastError().isValid())
            return fail(u"its entries cannot be read (%1)"_s.arg(sqlReason(rows.lastError())));
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<PreferenceStore>(new PreferenceStore(filePath, std::move(values)));
}

QString PreferenceStore::defaultFilePath()
{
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

// m_thread is a child of the store. m_writer has no parent, because moveToThread requires that,
// and the destructor deletes it explicitly.
PreferenceStore::PreferenceStore(QString filePath, QHash<QString, Value> values)
    : m_filePath(std::move(filePath))
    , m_values(std::move(values))
    , m_thread(new QThread(this))
    , m_writer(new StoreWriter(m_filePath))
{
    m_thread->setObjectName(u"PreferenceStore writer"_s);
    m_writer->moveToThread(m_thread);
    m_thread->start();
}

PreferenceStore::~PreferenceStore()
{
    // Clears the global first, so nothing reaches a store that is being torn down.
    if (g_shared == this)
        g_shared = nullptr;
    // Pending writes finish first; the connection is closed on the thread that used it.
    QMetaObject::invokeMethod(m_writer, [writer = m_writer] { delete writer; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

std::optional<QString> PreferenceStore::text(const QString& key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    // A value of another kind answers the same as an absent key; integer() and list() do the same.
    if (const auto* text = std::get_if<QString>(&*it))
        return *text;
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
    // A null value is stored as empty text, so the copy and the file agree.
    return write(key, nonNull(value));
}

QFuture<bool> PreferenceStore::setInteger(const QString& key, qint64 value)
{
    return write(key, value);
}

QFuture<bool> PreferenceStore::setList(const QString& key, const QStringList& value)
{
    return write(key, value);
}

QFuture<bool> PreferenceStore::write(const QString& key, const Value& value)
{
    // The copy keeps the new value whatever the commit later reports. Only the future's false
    // tells the caller that the file differs.
    m_values.insert(key, value);
    // QPromise cannot be copied, and the queued functor must be, so the promise is shared between
    // here and the lambda.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    // The writer lives on another thread, so this call is queued. Queued calls run in the order
    // they were posted, which keeps commits in the order the writes were made. Key and value are
    // captured by copy.
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, promise, key, value] {
        promise->addResult(writer->write(key, value));
        promise->finish();
    });
    return future;
}

QFuture<bool> PreferenceStore::remove(const QString& key)
{
    // Removes from the copy at once, like write(), whether or not the DELETE later succeeds.
    m_values.remove(key);
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, promise, key] {
        promise->addResult(writer->remove(key));
        promise->finish();
    });
    return future;
}

void PreferenceStore::flush()
{
    // The empty call is queued behind every earlier write, so returning from it means they have
    // all run.
    QMetaObject::invokeMethod(m_writer, [] {}, Qt::BlockingQueuedConnection);
}

QString PreferenceStore::lastError() const
{
    // Safe to call from any thread, because the writer guards the text with its mutex.
    return m_writer->lastError();
}
