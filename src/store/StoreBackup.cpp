// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreBackup.h"

#include "platform/PrivateFiles.h"
#include "store/SqliteConnection.h"
#include "store/StoreFile.h"
#include "text/Utf8.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Stores the reason only when the caller gave a place for it, and returns false, so each failing
// path ends in one return.
bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

// Paths in messages use the platform's own separators, backslashes on Windows.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Copies every page of `from` into `to` in one step, so the source is read inside one read
// transaction (a consistent snapshot) and the destination written inside one write transaction.
bool backUp(SqliteConnection& from, SqliteConnection& to, QString* why)
{
    // "main" names each connection's primary database; a null result means the destination could
    // not begin the copy, so its reason is read from `to`.
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup) {
        *why = QString::fromUtf8(sqlite3_errmsg(to.handle()));
        return false;
    }
    // -1 asks for all remaining pages in one call; only SQLITE_DONE means every page was copied.
    const int stepped = sqlite3_backup_step(backup, -1);
    // Finish runs whatever the step returned, so the backup object is released on every path; its
    // own code is checked as well.
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
        // The step's failure is reported when there is one; the finish's code is used only when
        // the step completed.
        const int code = stepped != SQLITE_DONE ? stepped : finished;
        *why = QString::fromUtf8(sqlite3_errstr(code));
        return false;
    }
    return true;
}

// Stops every statement of a connection once its time is up (SQLITE_INTERRUPT), and remembers it.
class TimeLimit final {
public:
    // The deadline starts at construction and covers everything run on the connection from then
    // on, not each statement apart; SQLite calls check about every 1000 virtual machine
    // instructions.
    TimeLimit(SqliteConnection& db, std::chrono::milliseconds limit) : m_db(db), m_limit(limit), m_deadline(limit)
    {
        sqlite3_progress_handler(m_db.handle(), 1000, &TimeLimit::check, this);
    }
    // Removing the handler keeps SQLite from calling check on a gone object, so a TimeLimit must
    // go before its connection, as it does when declared after it.
    ~TimeLimit() { sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr); }
    Q_DISABLE_COPY_MOVE(TimeLimit)

    bool expired() const { return m_expired; }
    QString reason() const
    {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_limit).count();
        return u"its check was stopped after %1 seconds, the time a back-up may take to be read"_s.arg(seconds);
    }

private:
    // A nonzero return makes SQLite abort the running statement with SQLITE_INTERRUPT; m_expired
    // stays set, so every later statement stops at once and callers can tell a timeout from
    // another error.
    static int check(void* context)
    {
        auto* self = static_cast<TimeLimit*>(context);
        if (self->m_deadline.hasExpired())
            self->m_expired = true;
        return self->m_expired ? 1 : 0;
    }

    SqliteConnection& m_db;
    std::chrono::milliseconds m_limit;
    QDeadlineTimer m_deadline;
    bool m_expired = false;
};

// Why the back-up cannot be restored, read on `db` under `limit`; "" when its rows may be copied.
// *version is set to its layout.
QString refusalOf(SqliteConnection& db, const TimeLimit& limit, int* version)
{
    // An interrupt surfaces as an ordinary failed statement, so an expired limit is named as the
    // reason instead of the connection's error.
    const auto unreadable = [&] {
        return limit.expired() ? limit.reason() : u"it is not a readable Tallyfern store (%1)"_s.arg(db.error());
    };
    QString value;
    // quick_check reads every page, so damage shows here before any row is used; a sound file
    // answers the single text "ok".
    if (!db.scalarText("PRAGMA quick_check", &value))
        return unreadable();
    if (value != u"ok")
        return u"it is damaged (%1)"_s.arg(value);
    if (!db.scalarText("PRAGMA user_version", &value))
        return unreadable();
    *version = value.toInt();
    if (*version > StoreFile::schemaVersion)
        return u"it was written by a newer version of Tallyfern (layout %1; this version reads up to %2)"_s
            .arg(*version)
            .arg(StoreFile::schemaVersion);
    // Version 0 is no layout: an empty schema is a bare SQLite file, any object in it another
    // program's database.
    if (*version < 1) {
        if (!db.scalarText("SELECT count(*) FROM sqlite_schema", &value))
            return unreadable();
        return value == u"0" ? u"it holds no Tallyfern store"_s : u"it is a database of another program"_s;
    }
    const QString difference = StoreFile::schemaDifference(db, *version);
    // schemaDifference also reads under the limit, so an expired limit takes precedence over
    // whatever text it returned.
    return limit.expired() ? limit.reason() : difference;
}

// Copies every row of the table `name` from `from` to `to`, values as they are stored.
bool copyRows(SqliteConnection& from, SqliteConnection& to, const char* name, QString* why)
{
    // Double quotes make the name an identifier in the statement text.
    const QByteArray quoted = '"' + QByteArray(name) + '"'; // names of the layout, never of the file
    const QByteArray select = "SELECT * FROM " + quoted;
    SqliteStatement rows(from, select.constData());
    if (!rows.isValid()) {
        *why = from.error();
        return false;
    }
    // One placeholder per selected column: a table of 3 columns gives "VALUES (?, ?, ?)", matching
    // since both sides were made from the same layout version.
    const int columns = sqlite3_column_count(rows.raw());
    QByteArray insert = "INSERT INTO " + quoted + " VALUES (?";
    for (int i = 1; i < columns; ++i)
        insert += ", ?";
    insert += ')';
    SqliteStatement into(to, insert.constData());
    while (rows.step()) {
        // Resets the insert so it can run again for this row; every parameter is bound anew below.
        into.reset();
        for (int i = 0; i < columns; ++i)
            sqlite3_bind_value(into.raw(), i + 1, sqlite3_column_value(rows.raw(), i));
        into.step();
        if (into.failed()) {
            *why = to.error();
            return false;
        }
    }
    // step() returns false both at the end and on an error, such as the time limit's interrupt;
    // failed() tells them apart.
    if (rows.failed()) {
        *why = from.error();
        return false;
    }
    return true;
}

} // namespace

bool StoreBackup::copyRowsIntoNewStore(const QString& source, const QString& target,
                                       std::chrono::milliseconds timeLimit, QString* error)
{
    // Checking the first bytes before opening gives an empty or non-SQLite file its own reason.
    if (const QString problem = StoreFile::headerProblem(source); !problem.isEmpty())
        return fail(error, problem);
    SqliteConnection from;
    if (!from.open(source, SqliteConnection::Mode::ReadOnly))
        return fail(error, u"it cannot be opened (%1)"_s.arg(from.error()));
    // Declared after `from`, so it is removed before `from` closes, and it covers both the checks
    // and the reads of the copy.
    const TimeLimit limit(from, timeLimit);
    int version = 0;
    if (const QString refusal = refusalOf(from, limit, &version); !refusal.isEmpty())
        return fail(error, refusal);

    QString why;
    // The new store gets the back-up's layout version, not the newest.
    if (!StoreFile::create(target, version, &why))
        return fail(error, why);
    // `to` lives only inside this lambda, so it is closed before the files are removed on failure.
    const QString copyError = [&]() -> QString {
        SqliteConnection to;
        // One transaction for all tables: rows reach the new store only if every table was copied.
        if (!to.open(target) || !to.exec("BEGIN"))
            return u"the new store cannot be written (%1)"_s.arg(to.error());
        // Only tables are copied; indexes were made by create and fill as rows go in.
        for (const StoreFile::LayoutTable& table : StoreFile::tablesOf(version)) {
            if (!copyRows(from, to, table.name, &why))
                return limit.expired() ? limit.reason() : u"its rows cannot be copied (%1)"_s.arg(why);
        }
        if (!to.exec("COMMIT"))
            return u"the new store cannot be written (%1)"_s.arg(to.error());
        return {};
    }();
    if (!copyError.isEmpty()) {
        // Removes the new store and any journal, log or index SQLite left, so a refusal leaves no
        // target.
        for (const auto suffix : {u"", u"-journal", u"-wal", u"-shm"})
            QFile::remove(target + QStringView(suffix));
        return fail(error, copyError);
    }
    return true;
}

bool StoreBackup::carryRows(const QString& source, const QString& target, const QStringList& keys, QString* error)
{
    // With no keys, neither file is opened.
    if (keys.isEmpty())
        return true;
    SqliteConnection from;
    if (!from.open(source, SqliteConnection::Mode::ReadOnly))
        return fail(error, u"%1 cannot be read (%2)"_s.arg(shown(source), from.error()));
    SqliteConnection to;
    // BEGIN IMMEDIATE takes the write lock at once, so all keys' changes commit together or not at
    // all.
    if (!to.open(target) || !to.exec("BEGIN IMMEDIATE"))
        return fail(error, u"%1 cannot be written (%2)"_s.arg(shown(target), to.error()));
    SqliteStatement read(from, "SELECT type, value FROM preferences WHERE key = ?");
    SqliteStatement removal(to, "DELETE FROM preferences WHERE key = ?");
    SqliteStatement insert(to, "INSERT INTO preferences (key, type, value) VALUES (?, ?, ?)");
    for (const QString& key : keys) {
        const QByteArray keyUtf8 = Utf8::fromUtf16KeepingSurrogates(key);
        read.reset();
        removal.reset();
        read.bindText(1, keyUtf8);
        removal.bindText(1, keyUtf8);
        // The removal runs for every key: a key the source lacks ends absent, and a present key is
        // deleted before its reinsertion, so the primary key never collides.
        removal.step();
        bool ok = !removal.failed();
        // read.step() is false both when the source lacks the key and on an error; read.failed()
        // below separates them.
        if (ok && read.step()) {
            insert.reset();
            insert.bindText(1, keyUtf8);
            sqlite3_bind_value(insert.raw(), 2, sqlite3_column_value(read.raw(), 0));
            sqlite3_bind_value(insert.raw(), 3, sqlite3_column_value(read.raw(), 1));
            insert.step();
            ok = !insert.failed();
        }
        // A failure undoes every key already carried, leaving the target as it was.
        if (!ok || read.failed()) {
            const QString why = read.failed() ? from.error() : to.error();
            to.exec("ROLLBACK");
            return fail(error, u"%1 cannot be written (%2)"_s.arg(shown(target), why));
        }
    }
    if (!to.exec("COMMIT"))
        return fail(error, u"%1 cannot be written (%2)"_s.arg(shown(target), to.error()));
    return true;
}

bool StoreBackup::copyDatabase(const QString& source, const QString& target, QString* error)
{
    if (!QFileInfo(source).isFile())
        return fail(error, u"%1 does not exist"_s.arg(shown(source)));
    if (QFileInfo(target).isDir())
        return fail(error, u"%1 is a folder"_s.arg(shown(target)));
    if (const QString link = PrivateFiles::linkRefusal(target); !link.isEmpty())
        return fail(error, link);
    SqliteConnection from;
    if (!from.open(source, SqliteConnection::Mode::ReadOnly))
        return fail(error, u"%1 cannot be read (%2)"_s.arg(shown(source), from.error()));
    // The read waits up to 5000 ms for a lock held by another connection instead of failing at
    // once.
    sqlite3_busy_timeout(from.handle(), 5000);
    // Written under a new name of its own (0600), then renamed over the target.
    const QString part = PrivateFiles::createBeside(target);
    if (part.isEmpty())
        return fail(error, u"%1 cannot be written"_s.arg(shown(target)));
    const auto removePart = [&] {
        QFile::remove(part);
        QFile::remove(part + u"-journal"_s);
    };

    SqliteConnection to;
    if (!to.open(part)) {
        removePart();
        return fail(error, u"%1 cannot be written (%2)"_s.arg(shown(target), to.error()));
    }
    QString why;
    // The part gets a consistent snapshot of the source's committed data.
    if (!backUp(from, to, &why)) {
        to.close();
        removePart();
        return fail(error, u"the copy to %1 failed (%2)"_s.arg(shown(target), why));
    }
    // The copied header keeps the source's journal mode; a backup is one self-contained file.
    if (!to.exec("PRAGMA journal_mode = DELETE")) {
        why = to.error();
        to.close();
        removePart();
        return fail(error, u"the copy to %1 failed (%2)"_s.arg(shown(target), why));
    }
    // The part is closed before the rename so its connection's last writes are done.
    to.close();
    if (!PrivateFiles::renameOver(part, target, &why)) {
        removePart();
        return fail(error, u"%1 cannot be written (%2)"_s.arg(shown(target), why));
    }
    return true;
}

// Unlike copyDatabase, no temporary file is used: the backup writes straight into the target
// inside one transaction of its own.
bool StoreBackup::copyInto(const QString& source, const QString& target, int busyTimeoutMs, QString* error)
{
    SqliteConnection from;
    if (!from.open(source, SqliteConnection::Mode::ReadOnly))
        return fail(error, u"%1 cannot be read (%2)"_s.arg(shown(source), from.error()));
    SqliteConnection to;
    if (!to.open(target))
        return fail(error, u"%1 cannot be opened (%2)"_s.arg(shown(target), to.error()));
    // The wait applies to the target's locks, which live connections may hold.
    sqlite3_busy_timeout(to.handle(), busyTimeoutMs);
    QString why;
    if (!backUp(from, to, &why))
        return fail(error, u"%1 could not be replaced (%2)"_s.arg(shown(target), why));
    return true;
}

QString StoreBackup::safetyCopyPath(const QString& storeFile, const QDateTime& when)
{
    const QString base = storeFile + u".before-restore-"_s + when.toString(u"yyyyMMdd-HHmmss"_s);
    QString path = base + u".sqlite"_s;
    // The first taken name is followed by "-2", then "-3", until a name is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + u'-' + QString::number(n) + u".sqlite"_s;
    return path;
}
