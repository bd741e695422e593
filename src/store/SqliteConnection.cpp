// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SqliteConnection.h"

#include "text/Utf8.h"

#include <QByteArray>
#include <QUrl>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

SqliteConnection::~SqliteConnection()
{
    close();
}

bool SqliteConnection::open(const QString& filePath, Mode mode, const char* uriParameters)
{
    close();
    int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // SQLite takes file names as UTF-8 on every platform (on Windows it turns them into UTF-16
    // itself); QFile::encodeName would give the ANSI code page there.
    QByteArray name = filePath.toUtf8();
    if (uriParameters) {
        // file:///… with the path percent-encoded, so that a '?' or '#' in it stays part of it.
        name = QUrl::fromLocalFile(filePath).toEncoded() + '?' + uriParameters;
        flags |= SQLITE_OPEN_URI;
    }
    const int rc = sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A file is data, never code: no writes to the schema or SQLite's own tables by SQL, and no
    // function with side effects run from a trigger or view the file holds.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(m_db, 2000);
    return true;
}

bool SqliteConnection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void SqliteConnection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

int SqliteConnection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool SqliteConnection::exec(const char* sql)
{
    if (!m_db) {
        m_error = u"the file is not open"_s;
        return false;
    }
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        setErrorFromConnection();
        return false;
    }
    return true;
}

bool SqliteConnection::scalarText(const char* sql, QString* value)
{
    SqliteStatement statement(*this, sql);
    if (!statement.step())
        return false;
    *value = statement.columnText(0);
    return true;
}

void SqliteConnection::setErrorFromConnection()
{
    m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"the file is not open"_s;
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql) : m_connection(connection)
{
    if (!connection.handle()) {
        m_failed = true;
        return;
    }
    if (sqlite3_prepare_v2(connection.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        connection.setErrorFromConnection();
        m_stmt = nullptr;
        m_failed = true;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::reset()
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_failed = false;
}

void SqliteStatement::bindText(int index, const QByteArray& utf8)
{
    if (m_stmt)
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
}

void SqliteStatement::bindNull(int index)
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, index);
}

bool SqliteStatement::step()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_connection.setErrorFromConnection();
        m_failed = true;
    }
    return false;
}

QString SqliteStatement::columnText(int column) const
{
    // ASCII (most of what a store holds: scores, numbers, the theme) is widened straight from
    // SQLite's bytes. Any other text goes through SQLite's own conversion, which decides how bytes
    // that are not UTF-8, and U+FFFE and U+FFFF, read: a text reads the same either way.
    const auto* bytes = sqlite3_column_text(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    if (bytes && Utf8::asciiPrefix(bytes, bytes + size) == size)
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes), size);
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, column));
    return QString::fromUtf16(text, sqlite3_column_bytes16(m_stmt, column) / 2);
}

QByteArray SqliteStatement::columnUtf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QByteArray(text, sqlite3_column_bytes(m_stmt, column));
}

QByteArrayView SqliteStatement::columnView(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_stmt, column));
}

qint64 SqliteStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

bool SqliteStatement::columnIsInteger(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

int SqliteStatement::columnBytes(int column) const
{
    return sqlite3_column_bytes(m_stmt, column);
}

bool SqliteStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
