// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// A thin owner of one sqlite3 connection and its statements. The store talks to SQLite through the C
// API because it needs what Qt Sql does not offer: the WAL hook (sqlite3_wal_hook tells the writer
// the log's size after each commit, so that the checkpoint thread folds it back before it grows),
// sqlite3_wal_checkpoint_v2 on a connection of its own, and the online backup API
// (sqlite3_backup_*), which backs up and restores the live file. Reaching those through Qt Sql's
// driver handle would link SQLite all the same. Speed is no reason either way: bench_qtsql loads
// 100,000 entries with the C API in about 0.8 of Qt Sql's time, and the store's whole open (its
// threads and typed values included) takes about as long as Qt Sql's bare load (see bench/README.md).
class SqliteConnection final {
public:
    enum class Mode { ReadWrite, ReadOnly };

    SqliteConnection() = default;
    ~SqliteConnection();
    Q_DISABLE_COPY_MOVE(SqliteConnection)

    // Opens an existing file or creates it (ReadWrite), in SQLite's defensive mode and with
    // trusted_schema off, whatever the file holds. uriParameters, when given, are SQLite's URI
    // parameters for the file ("immutable=1"). On failure returns false and sets error().
    bool open(const QString& filePath, Mode mode = Mode::ReadWrite, const char* uriParameters = nullptr);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // true when SQLite opened the file read-only although writing was asked for (a file of mode
    // 0444, a read-only disk).
    bool isReadOnly() const;

    // Runs statements without results.
    bool exec(const char* sql);

    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    // Runs a statement and reads the first column of its first row as text.
    bool scalarText(const char* sql, QString* value);

    QString error() const { return m_error; }
    sqlite3* handle() const { return m_db; }

    // Remembers the reason of the connection's last failure.
    void setErrorFromConnection();

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};

// A prepared statement, finalized when it goes.
class SqliteStatement final {
public:
    SqliteStatement(SqliteConnection& connection, const char* sql);
    ~SqliteStatement();
    Q_DISABLE_COPY_MOVE(SqliteStatement)

    bool isValid() const { return m_stmt != nullptr; }

    // Makes the statement ready to run again, its bindings cleared.
    void reset();

    void bindText(int index, const QByteArray& utf8); // the bytes must outlive step()
    void bindInt64(int index, qint64 value);
    void bindNull(int index);

    // true while a row is available; false at the end or on an error (see failed()).
    bool step();
    bool failed() const { return m_failed; }

    QString columnText(int column) const;
    QByteArray columnUtf8(int column) const;
    // The column's UTF-8 bytes as SQLite holds them, valid until the next step() or reset().
    QByteArrayView columnView(int column) const;
    qint64 columnInt64(int column) const;
    bool columnIsInteger(int column) const;
    int columnBytes(int column) const;
    bool columnIsNull(int column) const;
    sqlite3_stmt* raw() const { return m_stmt; }

private:
    SqliteConnection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};
