// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/PgConnection.h"

#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QMutex>
#include <QProcessEnvironment>

#include <map>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Wraps libpq in PgConnection. Each new connection made by openAs (and open through it) or
// openAgain first scrubs the process's PG* environment under a mutex. It then silences server
// notices and sets UTC and ISO session defaults; reset() reapplies only those defaults. exec
// copies every value into a PgResult, while forEachRow hands the callback views into libpq's
// result that last only for the call. waitForNotification polls the socket until a NOTIFY arrives
// or its deadline passes. Paths set through useSystemFilesForTests join the list of allowed
// variables.
QString messageOf(pg_conn* connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

// Timestamps travel as ISO-8601 text in UTC whatever the server's own setting; a new session
// (after reset() too) starts without these.
void setSessionDefaults(pg_conn* connection)
{
    // Both settings go as one simple-query string, and the result is freed unread, so a failure
    // leaves the server's own defaults in place.
    PGresult* set = PQexec(connection, "SET TIME ZONE 'UTC'; SET datestyle = 'ISO'");
    PQclear(set);
}

// One lock guards the test paths and the rewriting of the environment, so two threads never
// interleave their qunsetenv and qputenv calls.
QMutex environmentMutex;
QString testFolder;   // guarded by environmentMutex
QString testPassFile; // guarded by environmentMutex

// The PG* variables a connection may see, and their values: none but the null device as the user's
// service file, unless a test stands in for the system's files.
std::map<QString, QString> allowedVariables()
{
#ifdef Q_OS_WIN
    // PGSERVICEFILE is always in the list, pointing the per-user service file at the null device.
    std::map<QString, QString> allowed{{u"PGSERVICEFILE"_s, u"NUL"_s}};
#else
    std::map<QString, QString> allowed{{u"PGSERVICEFILE"_s, u"/dev/null"_s}};
#endif
    // Empty test paths add nothing, so outside tests libpq uses its own default system folder and
    // the account's password file.
    if (!testFolder.isEmpty())
        allowed[u"PGSYSCONFDIR"_s] = QDir::toNativeSeparators(testFolder);
    if (!testPassFile.isEmpty())
        allowed[u"PGPASSFILE"_s] = QDir::toNativeSeparators(testPassFile);
    return allowed;
}

// Clears what the account could have put in the environment for libpq (a different host, sslmode,
// service file or password file) before a connection starts. Once the environment is as it must
// be this only reads it, so connections on other threads see no change.
void keepToSystemFiles()
{
    const QMutexLocker lock(&environmentMutex);
    const std::map<QString, QString> allowed = allowedVariables();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Each PG-prefixed name is matched case-insensitively and kept only when its upper-cased form
    // is allowed and already holds the allowed value; PGHOST is always removed, while
    // PGSERVICEFILE=/dev/null stays on Linux.
    for (const QString& name : environment.keys()) {
        if (!name.startsWith(u"PG"_s, Qt::CaseInsensitive))
            continue;
        const auto kept = allowed.find(name.toUpper());
        if (kept == allowed.end() || environment.value(name) != kept->second)
            qunsetenv(name.toLocal8Bit().constData());
    }
    // Puts back allowed variables that the first loop removed or that were never set, such as a
    // PGSERVICEFILE that held another file.
    for (const auto& [name, value] : allowed) {
        if (qEnvironmentVariable(name.toLatin1().constData()) != value)
            qputenv(name.toLatin1().constData(), value.toLocal8Bit());
    }
}

} // namespace

void PgConnection::useSystemFilesForTests(const QString& folder, const QString& passFile)
{
    {
        const QMutexLocker lock(&environmentMutex);
        testFolder = folder;
        testPassFile = passFile;
    }
    // Called after the lock above is released, since keepToSystemFiles takes the same
    // non-recursive QMutex itself.
    keepToSystemFiles();
}

PgConnection::~PgConnection()
{
    PQfinish(m_connection);
}

std::unique_ptr<PgConnection> PgConnection::open(const QString& conninfo, QString* error)
{
    // With an empty user, openAs adds no user or password keywords, so both come from conninfo or
    // libpq's files.
    return openAs(conninfo, {}, {}, error);
}

std::unique_ptr<PgConnection> PgConnection::openAs(const QString& conninfo, const QString& user,
                                                   const QString& password, QString* error, QByteArray* sqlState)
{
    // Defaults first, so that the setting's own values override them: a server that does not
    // answer (a cut cable drops packets instead of refusing them) is given up after seconds, not
    // minutes, and the queue tries again. A user and password given here come last, overriding.
    keepToSystemFiles();
    const QByteArray info = conninfo.toUtf8();
    // These arrays stay alive until the connect returns, so the constData pointers stored in
    // values remain valid.
    const QByteArray userName = user.toUtf8();
    const QByteArray secret = password.toUtf8();
    // The whole setting goes as dbname; with expand_dbname set to 1 libpq expands it as a
    // connection string or URI, and its keywords override the defaults placed before it.
    QList<const char*> keywords{"connect_timeout",  "tcp_user_timeout", "keepalives_idle", "keepalives_interval",
                                "keepalives_count", "application_name", "dbname"};
    // connect_timeout is in seconds and tcp_user_timeout in milliseconds (15000 is 15 s);
    // keepalives probe after 5 s idle, then every 2 s, and give up after 3 unanswered, so a silent
    // server is dropped after roughly 5 + 2 × 3 = 11 s.
    QList<const char*> values{"10", "15000", "5", "2", "3", "tallyfern", info.constData()};
    // user and password come after dbname, so they override whatever its expansion set.
    if (!user.isEmpty()) {
        keywords << "user"
                 << "password";
        values << userName.constData() << secret.constData();
    }
    // libpq reads both arrays up to a null keyword, so each ends with nullptr.
    keywords << nullptr;
    values << nullptr;
    pg_conn* connection = PQconnectdbParams(keywords.constData(), values.constData(), 1);
    if (!connection) {
        *error = u"out of memory"_s;
        return nullptr;
    }
    // A failed start-up still returns a connection object carrying the reason; it is finished here
    // to free it.
    if (PQstatus(connection) != CONNECTION_OK) {
        *error = messageOf(connection);
        // libpq keeps no result of a failed start-up: a server that asked for the password and
        // then refused the connection refused that password.
        if (sqlState)
            *sqlState = PQconnectionUsedPassword(connection) ? QByteArray("28P01") : QByteArray();
        PQfinish(connection);
        return nullptr;
    }
    // The server's notices ("terminating connection") are not the program's to print.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // Applied to each new connection, so every timestamp read through it arrives as UTC ISO text.
    setSessionDefaults(connection);
    return std::unique_ptr<PgConnection>(new PgConnection(connection));
}

std::unique_ptr<PgConnection> PgConnection::openAgain(QString* error) const
{
    keepToSystemFiles();
    // PQconninfo lists the options of the live connection, with the service's settings already
    // expanded and the password included.
    PQconninfoOption* options = PQconninfo(m_connection);
    if (!options) {
        *error = u"out of memory"_s;
        return nullptr;
    }
    QList<const char*> keywords;
    QList<const char*> values;
    // Options without a value are left out, so libpq uses its defaults for them.
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (option->val) {
            keywords.append(option->keyword);
            values.append(option->val);
        }
    }
    keywords.append(nullptr);
    values.append(nullptr);
    // expand_dbname is 0 here, because the dbname copied from the live connection is a plain name
    // and must not be expanded again.
    pg_conn* connection = PQconnectdbParams(keywords.constData(), values.constData(), 0);
    // Freed only after the connect, since keywords and values point into options.
    PQconninfoFree(options);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        *error = connection ? messageOf(connection) : u"out of memory"_s;
        PQfinish(connection);
        return nullptr;
    }
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    setSessionDefaults(connection);
    return std::unique_ptr<PgConnection>(new PgConnection(connection));
}

bool PgConnection::forEachRow(const char* sql, const QList<QByteArray>& parameters,
                              const std::function<void(const PgRow&)>& row, QString* error)
{
    QList<const char*> values;
    values.reserve(parameters.size());
    // A null QByteArray becomes SQL NULL, while an empty but non-null one is sent as the empty
    // string.
    for (const QByteArray& parameter : parameters)
        values.append(parameter.isNull() ? nullptr : parameter.constData());
    // Parameter types are left for the server to infer, and the final 0 asks for every result
    // value as text.
    PGresult* answer =
        PQexecParams(m_connection, sql, int(values.size()), nullptr, values.constData(), nullptr, nullptr, 0);
    // Only a row-returning result counts as success; when the result carries no message, the
    // connection's own message is used instead.
    if (PQresultStatus(answer) != PGRES_TUPLES_OK) {
        *error = answer ? QString::fromUtf8(PQresultErrorMessage(answer)).trimmed() : QString();
        if (error->isEmpty())
            *error = messageOf(m_connection);
        PQclear(answer);
        return false;
    }
    const int rows = PQntuples(answer);
    const int columns = PQnfields(answer);
    // One PgRow is reused for every row and its views are overwritten each time, so a callback
    // must copy whatever it keeps.
    PgRow current;
    current.values.resize(columns);
    for (int r = 0; r < rows; ++r) {
        for (int column = 0; column < columns; ++column)
            current.values[column] = PQgetisnull(answer, r, column) ? QByteArrayView()
                                                                    : QByteArrayView(PQgetvalue(answer, r, column),
                                                                                     PQgetlength(answer, r, column));
        row(current);
    }
    PQclear(answer);
    return true;
}

PgResult PgConnection::exec(const char* sql, const QList<QByteArray>& parameters)
{
    QList<const char*> values;
    values.reserve(parameters.size());
    for (const QByteArray& parameter : parameters)
        values.append(parameter.isNull() ? nullptr : parameter.constData());
    PGresult* answer =
        PQexecParams(m_connection, sql, int(values.size()), nullptr, values.constData(), nullptr, nullptr, 0);
    PgResult result;
    const ExecStatusType status = PQresultStatus(answer);
    // Statements that return no rows (PGRES_COMMAND_OK) count as success here as well.
    result.m_ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
    if (!result.m_ok) {
        result.m_error = answer ? QString::fromUtf8(PQresultErrorMessage(answer)).trimmed() : messageOf(m_connection);
        if (result.m_error.isEmpty())
            result.m_error = messageOf(m_connection);
        // The SQLSTATE comes only from a result; when libpq returned none, m_sqlState stays empty.
        if (const char* state = answer ? PQresultErrorField(answer, PG_DIAG_SQLSTATE) : nullptr)
            result.m_sqlState = state;
    } else {
        const int rows = PQntuples(answer);
        const int columns = PQnfields(answer);
        result.m_rows.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            QList<QByteArray> values(columns);
            for (int column = 0; column < columns; ++column) {
                // NULL cells keep the default null QByteArray, while empty values become empty,
                // non-null arrays.
                if (!PQgetisnull(answer, row, column))
                    values[column] = QByteArray(PQgetvalue(answer, row, column), PQgetlength(answer, row, column));
            }
            result.m_rows.append(values);
        }
    }
    PQclear(answer);
    return result;
}

bool PgConnection::isBroken() const
{
    return PQstatus(m_connection) != CONNECTION_OK;
}

QString PgConnection::errorMessage() const
{
    return messageOf(m_connection);
}

bool PgConnection::reset()
{
    // PQreset reconnects with the stored parameters; the environment is not scrubbed again on this
    // path.
    PQreset(m_connection);
    if (isBroken())
        return false;
    // A fresh server session has lost the earlier SET values, so they are applied again.
    setSessionDefaults(m_connection);
    return true;
}

QString PgConnection::user() const
{
    return QString::fromUtf8(PQuser(m_connection));
}

bool PgConnection::usesTls() const
{
    return PQsslInUse(m_connection) == 1;
}

std::optional<QString> PgConnection::waitForNotification(int timeoutMs)
{
    // One deadline covers the whole wait, across every pass of the loop.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (!PQconsumeInput(m_connection))
            return std::nullopt;
        // Notifications already buffered are returned before any waiting, one per call.
        if (PGnotify* notification = PQnotifies(m_connection)) {
            QString channel = QString::fromUtf8(notification->relname);
            PQfreemem(notification);
            return channel;
        }
        const qint64 left = deadline.remainingTime();
        // remainingTime is 0 once the deadline has passed; a negative timeoutMs gives a deadline
        // that never expires, whose -1 makes poll wait without limit.
        if (left == 0)
            return std::nullopt;
#ifdef Q_OS_WIN
        // poll's result is not checked: the next PQconsumeInput reports whether data came or the
        // socket failed.
        WSAPOLLFD poller{SOCKET(PQsocket(m_connection)), POLLRDNORM, 0};
        WSAPoll(&poller, 1, int(left));
#else
        pollfd poller{PQsocket(m_connection), POLLIN, 0};
        ::poll(&poller, 1, int(left));
#endif
    }
}

QByteArray PgConnection::quoteLiteral(const QByteArray& text)
{
    // The returned literal includes its surrounding quotes, escaped for this connection's encoding
    // and settings.
    char* quoted = PQescapeLiteral(m_connection, text.constData(), size_t(text.size()));
    if (!quoted)
        return {};
    QByteArray result(quoted);
    PQfreemem(quoted);
    return result;
}

QByteArray PgConnection::encryptPassword(const QString& password, const QString& role)
{
    // libpq computes the verifier locally; the toUtf8 temporaries live until the call ends.
    char* encrypted =
        PQencryptPasswordConn(m_connection, password.toUtf8().constData(), role.toUtf8().constData(), "scram-sha-256");
    if (!encrypted)
        return {};
    QByteArray result(encrypted);
    PQfreemem(encrypted);
    return result;
}
