// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <optional>

struct pg_conn;
struct pg_result;

// The answer to one statement: its rows as text (NULL as a null QByteArray), or the server's
// refusal with its SQLSTATE.
class PgResult final {
public:
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QByteArray sqlState() const { return m_sqlState; }
    int rowCount() const { return int(m_rows.size()); }
    QByteArray value(int row, int column) const { return m_rows.at(row).at(column); }
    QString text(int row, int column) const { return QString::fromUtf8(value(row, column)); }

private:
    friend class PgConnection;
    bool m_ok = false;
    QString m_error;
    QByteArray m_sqlState;
    QList<QList<QByteArray>> m_rows;
};

// One row of an answer read with PgConnection::forEachRow: views of libpq's own buffer, valid only
// during the call; a NULL is a null view.
struct PgRow {
    QVarLengthArray<QByteArrayView, 24> values;
    QByteArrayView value(int column) const { return values.at(column); }
    bool isNull(int column) const { return values.at(column).isNull(); }
};

// One libpq connection, closed when it goes. Blocking: use it on a worker thread, or where a
// command-line answer is all there is to wait for. Parameters and results travel as UTF-8 text.
class PgConnection final {
public:
    ~PgConnection();
    Q_DISABLE_COPY_MOVE(PgConnection)

    // conninfo: a libpq connection string or URI ("service=lab host=... sslmode=verify-full").
    // nullptr and the reason in *error when the server cannot be reached or refuses the login.
    // What the account could change is kept out of every connection: before each one, the process
    // loses every PG* environment variable (PGHOST, PGSSLMODE, PGSERVICEFILE, PGPASSFILE, …), and
    // libpq's slot for the user's service file (~/.pg_service.conf, on Windows
    // %APPDATA%\postgresql\.pg_service.conf) names the null device, so that a service comes from
    // libpq's system-wide pg_service.conf alone. Passwords still come from the account's own
    // password file (~/.pgpass, %APPDATA%\postgresql\pgpass.conf) or a passfile the setting names.
    static std::unique_ptr<PgConnection> open(const QString& conninfo, QString* error);
    // The same as another login role, with its password (both override what conninfo holds). On a
    // refusal *sqlState is 28P01 when the server refused the password, empty otherwise.
    static std::unique_ptr<PgConnection> openAs(const QString& conninfo, const QString& user, const QString& password,
                                                QString* error, QByteArray* sqlState = nullptr);

    // For tests: folder stands in for libpq's system-wide configuration folder (its pg_service.conf
    // is the one read) and passFile for the account's password file, in every connection from now on.
    static void useSystemFilesForTests(const QString& folder, const QString& passFile);

    // Another connection with this one's parameters (the login and password included, which libpq
    // keeps), as for a second thread; nullptr and the reason in *error when it cannot connect.
    std::unique_ptr<PgConnection> openAgain(QString* error) const;

    PgResult exec(const char* sql, const QList<QByteArray>& parameters = {});
    // The same for a large answer: each row goes to `row` as it lies in libpq's buffer, without a
    // copy of each value. false and the reason in *error when the statement fails.
    bool forEachRow(const char* sql, const QList<QByteArray>& parameters, const std::function<void(const PgRow&)>& row,
                    QString* error);
    // false once the connection broke (the server went away or the network dropped).
    bool isBroken() const;
    // libpq's message about the connection's last failure (of reset(), for one).
    QString errorMessage() const;
    // Connects again with the same parameters (the password included, which libpq keeps); false
    // when the server still cannot be reached.
    bool reset();
    // The login role and whether the link is encrypted.
    QString user() const;
    bool usesTls() const;

    // Waits up to timeoutMs for a NOTIFY on a channel LISTENed to; the channel's name, or nullopt
    // after the time or when the connection broke.
    std::optional<QString> waitForNotification(int timeoutMs);

    // The form of a password the server keeps (SCRAM-SHA-256), made here so that the password
    // itself never travels in an ALTER ROLE statement; empty on failure.
    QByteArray encryptPassword(const QString& password, const QString& role);
    // text as an SQL string literal, quoted for this connection; empty on failure.
    QByteArray quoteLiteral(const QByteArray& text);

private:
    explicit PgConnection(pg_conn* connection) : m_connection(connection) {}
    pg_conn* m_connection = nullptr;
};
