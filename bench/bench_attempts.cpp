// SPDX-License-Identifier: GPL-3.0-or-later
// Recording an attempt's start and its submit through the program's routines (AttemptLog), each
// beside a bare single-row INSERT and commit of the same bytes on a connection of its own (WAL,
// synchronous = FULL), in the same run and folder, taking turns. Median of the runs, per write.
#include "BenchUtil.h"

#include "attempts/AttemptLog.h"
#include "store/AttemptRecord.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {

constexpr int rounds = 200;

// The record's bytes, as one row of a table of the same columns on a bare connection.
struct BareTable {
    SqliteConnection db;
    bool open(const QString& path)
    {
        return db.open(path) && db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; "
                                        "CREATE TABLE t (id TEXT PRIMARY KEY NOT NULL, fields TEXT NOT NULL, "
                                        "answers TEXT NOT NULL) WITHOUT ROWID");
    }
    void insert(const AttemptRecord& record)
    {
        SqliteStatement insert(db, "INSERT INTO t VALUES (?, ?, ?)");
        const QByteArray id = record.id.toUtf8();
        const QByteArray fields = (record.rollNumber + record.name + record.nameTyped + record.className +
                                   record.subject + record.studentKey + record.startedAt + record.host + record.account)
                                      .toUtf8();
        const QByteArray answers = AttemptTable::answersJson(record.answers);
        insert.bindText(1, id);
        insert.bindText(2, fields);
        insert.bindText(3, answers);
        insert.step();
    }
};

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

    std::vector<double> start, submit, bareStart, bareSubmit;
    for (int i = 0; i < rounds; ++i) {
        const AttemptRecord attempt = AttemptLog::begin(QString::number(i), u"student %1"_s.arg(i),
                                                        u"Student %1"_s.arg(i), u"7th"_s, u"Science"_s);
        start.push_back(bench::millisecondsOf([&] { QCoro::waitFor(AttemptLog::start(attempt)); }));
        AttemptRecord startedBare = attempt;
        startedBare.id += u"-s"_s;
        bareStart.push_back(bench::millisecondsOf([&] { bare.insert(startedBare); }));
        QList<qint8> answers(50, 1);
        submit.push_back(bench::millisecondsOf([&] { QCoro::waitFor(AttemptLog::submit(attempt, answers, 0)); }));
        AttemptRecord submittedBare = attempt;
        submittedBare.answers = answers;
        bareSubmit.push_back(bench::millisecondsOf([&] { bare.insert(submittedBare); }));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    bench::report("record a start (record + \"Not Submited\")", median(start), "bare INSERT + commit",
                  median(bareStart));
    bench::report("record a submit (record, score, list)", median(submit), "bare INSERT + commit", median(bareSubmit));
    return 0;
}
