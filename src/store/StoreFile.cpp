// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreFile.h"

#include "platform/PrivateFiles.h"
#include "store/AttemptTable.h"
#include "store/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <map>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

StoreFile::Check refused(const QString& reason)
{
    return {StoreFile::State::Refused, reason};
}

qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// The checks proper, on a connection that cannot change the file.
StoreFile::Check checkOpenFile(const QString& filePath, const char* uriParameters)
{
    SqliteConnection db;
    if (!db.open(filePath, SqliteConnection::Mode::ReadOnly, uriParameters))
        return refused(u"it cannot be opened (%1)"_s.arg(db.error()));
    const auto unreadable = [&] { return refused(u"it is not a readable Tallyfern store (%1)"_s.arg(db.error())); };

    // SQLite opens any file; damage shows only when pages are read.
    QString value;
    if (!db.scalarText("PRAGMA quick_check", &value))
        return unreadable();
    if (value != u"ok")
        return refused(u"it is damaged (%1)"_s.arg(value));
    if (!db.scalarText("PRAGMA user_version", &value))
        return unreadable();
    const int version = value.toInt();
    if (version > StoreFile::schemaVersion)
        return refused(
            u"it was written by a newer version of Tallyfern (layout %1; this version reads up to %2)"_s.arg(version)
                .arg(StoreFile::schemaVersion));

    if (!db.scalarText("SELECT count(*) FROM sqlite_schema", &value))
        return unreadable();
    if (value == u"0" && version == 0)
        return {StoreFile::State::EmptyLayout, {}};

    // The tables' columns, not only their names: another program may well have a table "preferences".
    bool failed = false;
    const auto columnsOf = [&](const char* table) {
        QStringList columns;
        SqliteStatement info(
            db, QByteArray(QByteArray("SELECT name FROM pragma_table_info('") + table + "') ORDER BY cid").constData());
        while (info.step())
            columns.append(info.columnText(0));
        failed = failed || info.failed();
        return columns;
    };
    const bool preferences = columnsOf("preferences") == QStringList{u"key"_s, u"type"_s, u"value"_s};
    const QStringList attempts = columnsOf("attempts");
    const QStringList questionSets = columnsOf("question_sets");
    const QStringList outbox = columnsOf("outbox");
    if (failed)
        return unreadable();
    // Layout 1 is the key-value rows alone; every later one has the records' tables too, and from
    // layout 4 the outbox (an older one lacks what its upgrade makes).
    const bool recordTables =
        attempts == AttemptTable::attemptColumns() && questionSets == AttemptTable::questionSetColumns();
    const bool noRecordTables = attempts.isEmpty() && questionSets.isEmpty() && outbox.isEmpty();
    const bool outboxAsLaidOut = version >= StoreFile::outboxVersion
                                     ? outbox == QStringList{u"position"_s, u"id"_s, u"kept_json"_s}
                                     : outbox.isEmpty();
    if (preferences && version == StoreFile::firstVersion && noRecordTables)
        return {StoreFile::State::OlderLayout, {}, version};
    if (preferences && version >= StoreFile::recordsVersion && recordTables && outboxAsLaidOut)
        return {
            version == StoreFile::schemaVersion ? StoreFile::State::Store : StoreFile::State::OlderLayout, {}, version};
    return refused(u"it is a database of another program"_s);
}

// Makes the rename that put a new store in place survive a power cut.
void syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
}

// One row of sqlite_schema, less its page number.
struct SchemaEntry {
    QString type;
    QString name;
    QString table;
    QString sql;
    bool operator==(const SchemaEntry&) const = default;
};

QList<SchemaEntry> schemaOf(SqliteConnection& db, bool* readable = nullptr)
{
    QList<SchemaEntry> entries;
    // Reading sqlite_schema runs nothing of what it holds.
    SqliteStatement rows(db, "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema ORDER BY name");
    while (rows.step())
        entries.append({rows.columnText(0), rows.columnText(1), rows.columnText(2), rows.columnText(3)});
    if (readable)
        *readable = !rows.failed();
    return entries;
}

// "the trigger “x”", named as a person reading the refusal would call it.
QString describe(const SchemaEntry& entry)
{
    QString kind = entry.type;
    if (entry.type == u"table")
        kind = entry.sql.startsWith(u"CREATE VIRTUAL TABLE"_s, Qt::CaseInsensitive) ? u"virtual table"_s : u"table"_s;
    else if (entry.type == u"index")
        kind = u"index"_s;
    return u"the %1 \u201C%2\u201D"_s.arg(kind, entry.name);
}

void removeWithCompanions(const QString& path)
{
    for (const auto suffix : {u"", u"-journal", u"-wal", u"-shm"})
        QFile::remove(path + QStringView(suffix));
}

} // namespace

namespace StoreFile {

QList<LayoutTable> tablesOf(int version)
{
    QList<LayoutTable> tables;
    for (const LayoutTable& table : layoutTables) {
        if (table.sinceVersion <= version)
            tables.append(table);
    }
    return tables;
}

QList<LayoutTable> indexesOf(int version)
{
    QList<LayoutTable> indexes;
    for (const LayoutTable& index : layoutIndexes) {
        if (index.sinceVersion <= version)
            indexes.append(index);
    }
    return indexes;
}

QByteArray upgradeSql(int from, int to)
{
    QByteArray sql;
    for (const QList<LayoutTable>& entries : {tablesOf(to), indexesOf(to)}) {
        for (const LayoutTable& entry : entries) {
            if (entry.sinceVersion > from)
                sql += QByteArray(entry.createSql) + "; ";
        }
    }
    return sql + "PRAGMA user_version = " + QByteArray::number(to);
}

QByteArray layoutSql(int version)
{
    return upgradeSql(0, version);
}

QString schemaDifference(SqliteConnection& db, int version)
{
    SqliteConnection made;
    if (!made.open(u":memory:"_s) || !made.exec(layoutSql(version).constData()))
        return u"its layout cannot be compared (%1)"_s.arg(made.error());
    std::map<QString, SchemaEntry> expected;
    for (SchemaEntry& entry : schemaOf(made))
        expected.emplace(entry.name, std::move(entry));
    bool readable = true;
    const QList<SchemaEntry> found = schemaOf(db, &readable);
    if (!readable)
        return u"it is not a readable Tallyfern store (%1)"_s.arg(db.error());
    for (const SchemaEntry& entry : found) {
        const auto it = expected.find(entry.name);
        if (it == expected.end())
            return u"it holds %1, which a Tallyfern store never holds"_s.arg(describe(entry));
        if (it->second.type != entry.type)
            return u"it holds %1, which a Tallyfern store never holds"_s.arg(describe(entry));
        if (it->second != entry)
            return u"it holds %1, which is not made as Tallyfern makes it"_s.arg(describe(entry));
        expected.erase(it);
    }
    if (!expected.empty())
        return u"it lacks %1 of its layout"_s.arg(describe(expected.begin()->second));
    return {};
}

QString headerProblem(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return u"it cannot be read (%1)"_s.arg(file.errorString());
    const QByteArray header = file.read(16);
    if (header.isEmpty())
        return u"it is empty (0 bytes): a Tallyfern store always holds its layout, so the file has been "
               "cut short or overwritten"_s;
    if (header != QByteArrayView("SQLite format 3\0", 16))
        return u"it is not a readable Tallyfern store (file is not a database)"_s;
    return {};
}

Check check(const QString& filePath)
{
    if (const QString problem = headerProblem(filePath); !problem.isEmpty())
        return refused(problem);

    // Every way of reading that SQLite offers may write somewhere; pick the one that does not.
    // Without a write-ahead log to read, the file alone is the database: "immutable" takes no lock
    // and creates nothing. A log with its index (-shm) is read with the index left as it is. A log
    // without its index needs one to be made: it is removed again if the file is refused.
    // A rollback journal is never replayed by a read-only connection; the file is then refused.
    // A log of its 32-byte header alone (a writer killed before its first frame) holds nothing,
    // and its index may be one a read-only connection cannot use.
    constexpr qint64 logHeaderBytes = 32;
    const QString shm = filePath + u"-shm"_s;
    const bool logHasFrames = sizeOf(filePath + u"-wal"_s) > logHeaderBytes;
    const bool hadIndex = QFile::exists(shm);
    const char* parameters = "immutable=1";
    if (logHasFrames)
        parameters = hadIndex ? "mode=ro&readonly_shm=1" : "mode=ro";
    else if (sizeOf(filePath + u"-journal"_s) > 0)
        parameters = "mode=ro";
    const Check result = checkOpenFile(filePath, parameters);
    if (result.state == State::Refused && logHasFrames && !hadIndex)
        QFile::remove(shm);
    return result;
}

bool create(const QString& filePath, QString* error)
{
    return create(filePath, schemaVersion, error);
}

bool create(const QString& filePath, int version, QString* error)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    const QString temporary = filePath + u".new"_s;
    removeWithCompanions(temporary); // left by a start that was killed while making it
    if (!QFileInfo(folder).isWritable()) {
        *error = u"its folder %1 is read-only"_s.arg(QDir::toNativeSeparators(folder));
        return false;
    }
    {
        // The layout is committed in rollback mode, then the file switches to the write-ahead log;
        // closing the only connection folds that log back and removes it.
        SqliteConnection db;
        // Made here with the owner's rights alone; SQLite's -wal and -shm copy them.
        if (!PrivateFiles::createFile(temporary)) {
            *error = u"it cannot be created in %1"_s.arg(QDir::toNativeSeparators(folder));
            return false;
        }
        const QByteArray sql =
            "PRAGMA synchronous = FULL; BEGIN; " + layoutSql(version) + "; COMMIT; PRAGMA journal_mode = WAL";
        if (!db.open(temporary) || !db.exec(sql.constData())) {
            *error = u"it cannot be created in %1 (%2)"_s.arg(QDir::toNativeSeparators(folder), db.error());
            db.close();
            removeWithCompanions(temporary);
            return false;
        }
    }
    if (!QFile::rename(temporary, filePath)) {
        *error = u"it cannot be created in %1 (the new file cannot be moved into place)"_s.arg(
            QDir::toNativeSeparators(folder));
        removeWithCompanions(temporary);
        return false;
    }
    removeWithCompanions(temporary);
    syncFolder(folder);
    return true;
}

} // namespace StoreFile
