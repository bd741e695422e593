// SPDX-License-Identifier: GPL-3.0-or-later
// Recording an attempt's start and its submit through the program's routines (AttemptLog: one
// transaction each, on the store's writer thread), each beside a bare single-row INSERT and commit
// on a connection of its own (WAL, synchronous = FULL), in the same run and folder, taking turns.
// Two peers: the same bytes as the routine writes (the record's and those of its key-value rows:
// "Not Submited", or the score text and the whole attempt list), and the record's bytes alone.
// Median of the runs, per write. Last, the part of it that no write can save: a round trip to the
// writer thread and back (a read of no record there).
#include "BenchUtil.h"

#include "attempts/AttemptLog.h"
#include "store/AttemptTable.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"
#include "text/JsonRows.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

constexpr int rounds = 200;

// The bytes of a write, as one row of a table of three columns on a bare connection.
struct BareTable {
    SqliteConnection db;
    bool open(const QString& path)
    {
        return db.open(path) && db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                                        "CREATE TABLE t (id TEXT PRIMARY KEY NOT NULL, fields TEXT NOT NULL, "
                                        "answers TEXT NOT NULL) WITHOUT ROWID");
    }
    void insert(const QString& id, const QByteArray& fields, const QByteArray& answers)
    {
        SqliteStatement insert(db, "INSERT INTO t VALUES (?, ?, ?)");
        const QByteArray idUtf8 = id.toUtf8();
        insert.bindText(1, idUtf8);
        insert.bindText(2, fields);
        insert.bindText(3, answers);
        insert.step();
    }
};

// The record's text fields, as the attempts table holds them.
QByteArray recordFields(const AttemptRecord& record, const QString& questionSet)
{
    return (record.rollNumber + record.name + record.nameTyped + record.className + record.subject + record.studentKey +
            questionSet + record.startedAt + record.submittedAt + record.host + record.account)
        .toUtf8();
}

// A key-value row's bytes: key, kind and value.
QByteArray row(const QString& key, const char* kind, const QByteArray& value)
{
    return key.toUtf8() + kind + value;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::currentPath() + u"/bench-attempts-XXXXXX"_s);
    QString error;
    auto store = PreferenceStore::open(dir.filePath(u"preferences.sqlite"_s), &error);
    if (!store) {
        std::fprintf(stderr, "bench_attempts: %s\n", qPrintable(error));
        return 1;
    }
    PreferenceStore::setShared(store.get());
    QString ques = u"["_s;
    for (int i = 0; i < 50; ++i)
        ques += u"%1[\"Question %2\",\"a\",\"b\",\"c\",\"d\",\"a\"]"_s.arg(i ? u","_s : QString()).arg(i);
    store->setText(u"ques"_s, ques + u']');
    store->flush();
    BareTable bare;
    if (!bare.open(dir.filePath(u"bare.sqlite"_s)))
        return 1;

    const QString questionSet = AttemptTable::fingerprint(store->textUtf8(u"ques"_s).value_or(QByteArray()));

    // The routine and a bare write take turns, so that each follows a commit of the other (a commit
    // right after one on the same file costs less); the peer of a round is by turns the same bytes
    // and the record alone.
    std::vector<double> start, submit, bareStart, bareSubmit, recordStart, recordSubmit;
    for (int i = 0; i < rounds; ++i) {
        const bool sameBytes = i % 2 == 0;
        const AttemptRecord attempt = AttemptLog::begin(QString::number(i), u"student %1"_s.arg(i),
                                                        u"Student %1"_s.arg(i), u"7th"_s, u"Science"_s);
        start.push_back(bench::millisecondsOf([&] { QCoro::waitFor(AttemptLog::start(attempt)); }));
        const QByteArray startedFields = recordFields(attempt, questionSet);
        const QByteArray notSubmitted = row(attempt.studentKey, "text", "Not Submited");
        (sameBytes ? bareStart : recordStart).push_back(bench::millisecondsOf([&] {
            bare.insert(attempt.id + u"-s"_s, sameBytes ? startedFields + notSubmitted : startedFields,
                        QByteArrayLiteral("[]"));
        }));

        const QList<qint8> answers(50, 1);
        submit.push_back(bench::millisecondsOf([&] { QCoro::waitFor(AttemptLog::submit(attempt, answers, 0)); }));
        AttemptRecord submitted = attempt;
        submitted.submittedAt = AttemptTable::timeNow();
        const QByteArray submittedFields = recordFields(submitted, questionSet);
        const QByteArray answersJson = AttemptTable::answersJson(answers);
        const QByteArray valueRows =
            row(attempt.studentKey, "text", "0 / 50") +
            row(u"studentList"_s, "list",
                JsonRows::encodeListUtf8(store->list(u"studentList"_s).value_or(QStringList{})));
        (sameBytes ? bareSubmit : recordSubmit).push_back(bench::millisecondsOf([&] {
            bare.insert(attempt.id + u"-u"_s, sameBytes ? submittedFields + valueRows : submittedFields, answersJson);
        }));
    }
    // What every write pays for going to the writer thread and back: a read there of nothing.
    std::vector<double> roundTrip;
    for (int i = 0; i < rounds; ++i)
        roundTrip.push_back(bench::millisecondsOf([] { QCoro::waitFor(AttemptLog::recordById(u"none"_s)); }));
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    bench::report("record a start (record + \"Not Submited\")", median(start), "bare, the same bytes",
                  median(bareStart));
    bench::report("record a start", median(start), "bare, the record alone", median(recordStart));
    bench::report("record a submit (record, score, list)", median(submit), "bare, the same bytes", median(bareSubmit));
    bench::report("record a submit", median(submit), "bare, the record alone", median(recordSubmit));
    bench::report("to the writer thread and back, no write", median(roundTrip), "bare, the record alone",
                  median(recordStart));
    return 0;
}
