// SPDX-License-Identifier: GPL-3.0-or-later
// The lab server's hand-in path, timed against a running server (bench/lab-server.sh starts one):
//   lab-handin clients CONNINFO_TEMPLATE CLIENTS ROUNDS FOLDER
//       CLIENTS lab machines at once (CONNINFO_TEMPLATE's %1 is the machine's number), each
//       handing in ROUNDS attempts one after another: the time from the hand-in (the record and its
//       outbox mark committed in the machine's store, as PreferenceStore::writeAttempt commits them)
//       until it is committed on the server, median and 99th percentile, and the records per
//       second of them all.
//   lab-handin backlog CONNINFO ADMIN_CONNINFO COUNT FOLDER
//       COUNT records waiting in the outbox (as after a cut) sent by the sender, beside one COPY of
//       the same rows into a table of the same columns as the administrator; five rounds taking
//       turns, the median of each.
#include "lab/HandInSender.h"
#include "lab/PgConnection.h"
#include "lab/ServerJson.h"
#include "store/AttemptTable.h"
#include "store/Outbox.h"
#include "store/SqliteConnection.h"
#include "store/StoreFile.h"
#include "text/StudentKey.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

AttemptRecord record(int machine, int round)
{
    AttemptRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.rollNumber = QString::number(round);
    record.name = record.nameTyped = u"student %1"_s.arg(round);
    record.className = u"7th"_s;
    record.subject = u"science"_s;
    record.studentKey = joinStudentKey(record.rollNumber, record.name, record.className, record.subject);
    record.startedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    record.submittedAt = record.startedAt;
    record.questionCount = 20;
    record.score = round % 21;
    record.questionSet = u"bench"_s; // no question list to keep
    record.answers = QList<qint8>(20, 1);
    record.host = u"lab-pc-%1"_s.arg(machine);
    record.account = u"student"_s;
    return record;
}

// A machine's store file, written as the program writes a lab machine's record: the record and its
// mark in one transaction.
class MachineStore final {
public:
    MachineStore(const QString& path, const char* synchronous)
    {
        QString error;
        StoreFile::create(path, &error);
        m_db.open(path);
        m_db.exec(synchronous);
        m_writer = std::make_unique<AttemptTable::Writer>(m_db);
        m_marker = std::make_unique<Outbox::Marker>(m_db);
    }

    bool write(const AttemptRecord& record)
    {
        const bool ok = m_db.exec("BEGIN IMMEDIATE") && m_writer->write(record, {}) && m_marker->mark(record.id);
        if (ok && m_db.exec("COMMIT"))
            return true;
        m_db.exec("ROLLBACK");
        return false;
    }

private:
    SqliteConnection m_db;
    std::unique_ptr<AttemptTable::Writer> m_writer;
    std::unique_ptr<Outbox::Marker> m_marker;
};

double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

int clients(const QString& conninfoTemplate, int clientCount, int rounds, const QString& folder)
{
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clientCount));
    std::vector<std::thread> threads;
    QElapsedTimer wall;
    wall.start();
    for (int c = 0; c < clientCount; ++c) {
        threads.emplace_back([&, c] {
            const QString storePath = folder + u"/machine%1.sqlite"_s.arg(c + 1);
            MachineStore store(storePath, "PRAGMA synchronous = FULL");
            HandInSender sender(storePath, conninfoTemplate.arg(c + 1), u"lab-pc-%1"_s.arg(c + 1));
            sender.start();
            sender.waitUntilEmpty(); // connected and reported before the clock runs
            for (int r = 0; r < rounds; ++r) {
                QElapsedTimer one;
                one.start();
                store.write(record(c + 1, r));
                sender.wake();
                sender.waitUntilEmpty();
                latencies[size_t(c)].push_back(double(one.nsecsElapsed()) / 1e6);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::vector<double> all;
    for (const auto& one : latencies)
        all.insert(all.end(), one.begin(), one.end());
    std::printf("tallyfern hand-in, %d clients x %d: median %.2f ms, p99 %.2f ms, %.0f records/s\n", clientCount,
                rounds, percentile(all, 0.5), percentile(all, 0.99), double(all.size()) / seconds);
    return 0;
}

// The same rows as COPY's text format: one line per record, tab-separated, \N for NULL.
QByteArray copyRows(const QList<AttemptRecord>& records)
{
    QByteArray rows;
    for (const AttemptRecord& r : records) {
        const QJsonObject object = QJsonDocument::fromJson(ServerJson::of(r)).object();
        QStringList cells;
        for (const char* column :
             {"id", "roll_number", "name", "name_typed", "class", "subject", "student_key", "question_set",
              "started_at", "submitted_at", "question_count", "score", "answers", "host", "account", "carried_over"}) {
            const QJsonValue value = object.value(QLatin1StringView(column));
            if (value.isNull())
                cells << u"\\N"_s;
            else if (value.isArray())
                cells << QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
            else if (value.isBool())
                cells << (value.toBool() ? u"t"_s : u"f"_s);
            else
                cells << value.toVariant().toString();
        }
        rows += cells.join(u'\t').toUtf8() + '\n';
    }
    return rows;
}

// One COPY of the rows into a fresh table like attempts, on the administrator's connection; its
// time in ms, or a negative number when it failed.
double copyOnce(PGconn* admin, const QList<AttemptRecord>& records)
{
    PQclear(PQexec(admin, "SET client_min_messages = warning; DROP TABLE IF EXISTS bench_copy; "
                          "CREATE TABLE bench_copy (LIKE tallyfern.attempts INCLUDING DEFAULTS INCLUDING CONSTRAINTS "
                          "INCLUDING INDEXES)"));
    const QByteArray rows = copyRows(records);
    QElapsedTimer copied;
    copied.start();
    PQclear(PQexec(admin, "COPY bench_copy (id, roll_number, name, name_typed, class, subject, student_key, "
                          "question_set, started_at, submitted_at, question_count, score, answers, host, account, "
                          "carried_over) FROM STDIN"));
    PQputCopyData(admin, rows.constData(), int(rows.size()));
    PQputCopyEnd(admin, nullptr);
    PGresult* result = PQgetResult(admin);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    const double ms = double(copied.nsecsElapsed()) / 1e6;
    return ok ? ms : -1;
}

// The sender taking turns with its peer, each on new records every round: the machine is shared,
// so one run of each says little.
int backlog(const QString& conninfo, const QString& adminConninfo, int count, const QString& folder)
{
    constexpr int rounds = 5;
    PGconn* admin = PQconnectdb(adminConninfo.toUtf8().constData());
    std::vector<double> senderMs;
    std::vector<double> copyMs;
    for (int round = 0; round < rounds; ++round) {
        const QString storePath = folder + u"/backlog%1.sqlite"_s.arg(round);
        QList<AttemptRecord> records;
        {
            // Filled without waiting for the disk at each record: the fill is not timed.
            MachineStore store(storePath, "PRAGMA synchronous = NORMAL");
            for (int i = 0; i < count; ++i) {
                records.append(record(1, i));
                store.write(records.last());
            }
        }
        // Both go into an empty table.
        PQclear(PQexec(admin, "TRUNCATE tallyfern.attempts"));
        QElapsedTimer sent;
        sent.start();
        {
            HandInSender sender(storePath, conninfo, u"lab-pc-1"_s);
            sender.start();
            sender.waitUntilEmpty();
            // Taken before the sender stops: its thread's ending (the log folded back) is no part
            // of the hand-in.
            senderMs.push_back(double(sent.nsecsElapsed()) / 1e6);
        }
        // Every record there: a sender that lost some would look fast.
        PGresult* held = PQexec(admin, "SELECT count(*) FROM tallyfern.attempts");
        const QByteArray onServer = PQntuples(held) == 1 ? QByteArray(PQgetvalue(held, 0, 0)) : QByteArray("none");
        PQclear(held);
        if (onServer != QByteArray::number(count)) {
            std::printf("SENT BUT NOT ON THE SERVER: %s of %d records there\n", onServer.constData(), count);
            PQfinish(admin);
            return 1;
        }

        for (AttemptRecord& r : records)
            r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const double copied = copyOnce(admin, records);
        if (copied < 0) {
            std::printf("COPY FAILED: %s\n", PQerrorMessage(admin));
            PQfinish(admin);
            return 1;
        }
        copyMs.push_back(copied);
    }
    PQfinish(admin);
    const auto [senderMin, senderMax] = std::minmax_element(senderMs.begin(), senderMs.end());
    const auto [copyMin, copyMax] = std::minmax_element(copyMs.begin(), copyMs.end());
    const double sender = percentile(senderMs, 0.5);
    const double copy = percentile(copyMs, 0.5);
    std::printf("%d waiting records sent: median %.1f ms (%.0f-%.0f); one COPY of the same rows: median %.1f ms "
                "(%.0f-%.0f); %d rounds taking turns: %.2fx\n",
                count, sender, *senderMin, *senderMax, copy, *copyMin, *copyMax, rounds, sender / copy);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == u"clients")
        return clients(args[2], args[3].toInt(), args[4].toInt(), args[5]);
    if (args.size() == 6 && args[1] == u"backlog")
        return backlog(args[2], args[3], args[4].toInt(), args[5]);
    std::fprintf(stderr, "usage: lab-handin clients CONNINFO_TEMPLATE CLIENTS ROUNDS FOLDER\n"
                         "       lab-handin backlog CONNINFO ADMIN_CONNINFO COUNT FOLDER\n");
    return 2;
}
