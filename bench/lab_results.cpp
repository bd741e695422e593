// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's results page on a lab machine over COUNT records on the server, beside the same
// page over COUNT records in the machine's own SQLite store, in the same run and taking turns
// (bench/lab-results.sh starts the server):
//   lab-results ADMIN_CONNINFO TEACHER_CONNINFO LAB_CONNINFO COUNT
// Reported: from making the page until its first entries are drawn (median of 7 each), the
// reading alone (AttemptLog::records from the server and from the store), and from a hand-in by
// another machine until the open page lists it (NOTIFY, the burst's wait, the new reading).
#include "AdminBench.h"
#include "BenchUtil.h"
#include "access/AdminSession.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "lab/PgConnection.h"
#include "lab/ServerAttempts.h"
#include "lab/ServerJson.h"
#include "lab/TeacherConnection.h"
#include "models/ResultListModel.h"
#include "screens/AdminResult.h"
#include "store/PreferenceStore.h"
#include "text/StudentKey.h"
#include "ui/ResultListView.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString benchFolder()
{
    return QDir(u"/dev/shm"_s).exists() ? u"/dev/shm"_s : QDir::tempPath();
}

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "lab-results: %s\n", qPrintable(why));
    std::exit(1);
}

const QStringList& classes()
{
    static const QStringList names = {u"5th"_s, u"6th"_s,  u"7th"_s,  u"8th"_s,
                                      u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s};
    return names;
}

// The i-th record, the same in the store and on the server: one in seven never submitted.
AttemptRecord recordOf(int i, const QDateTime& start)
{
    AttemptRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.rollNumber = QString::number(1000 + i);
    record.name = record.nameTyped = u"student number %1"_s.arg(i);
    record.className = classes().at(i % classes().size());
    record.subject = u"Science"_s;
    record.studentKey = joinStudentKey(record.rollNumber, record.name, record.className, record.subject);
    record.startedAt = start.addSecs(i).toString(Qt::ISODateWithMs);
    if (i % 7 != 0) {
        record.submittedAt = start.addSecs(i + 300).toString(Qt::ISODateWithMs);
        record.questionCount = 20;
        record.score = i % 21;
        record.answers = QList<qint8>(20, qint8(i % 4));
    }
    record.host = u"lab-pc-%1"_s.arg(i % 40 + 1);
    record.account = u"student"_s;
    return record;
}

void fillStore(PreferenceStore& store, int count, const QDateTime& start)
{
    for (int i = 0; i < count; ++i)
        store.writeAttempt(recordOf(i, start));
    store.flush();
}

// The same records on the server, made there in one statement by the administrator.
void fillServer(PgConnection& admin, int count, const QDateTime& start)
{
    const PgResult emptied = admin.exec("TRUNCATE tallyfern.attempts");
    if (!emptied.ok())
        fail(emptied.error());
    const PgResult made = admin.exec(
        "INSERT INTO tallyfern.attempts (id, roll_number, name, name_typed, class, subject, student_key, "
        "question_set, started_at, submitted_at, question_count, score, answers, host, account, machine) "
        "SELECT gen_random_uuid(), (1000 + i)::text, 'student number ' || i, 'student number ' || i, c, 'Science', "
        "(1000 + i)::text || '-student number ' || i || '-' || c || '-Science', '', $2::timestamptz + i * interval "
        "'1 s', CASE WHEN i % 7 <> 0 THEN $2::timestamptz + (i + 300) * interval '1 s' END, "
        "CASE WHEN i % 7 <> 0 THEN 20 ELSE 0 END, CASE WHEN i % 7 <> 0 THEN i % 21 END, "
        "CASE WHEN i % 7 <> 0 THEN to_jsonb(array_fill(i % 4, ARRAY[20])) ELSE '[]' END, "
        "'lab-pc-' || (i % 40 + 1), 'student', 'lab' || (i % 40 + 1) "
        "FROM generate_series(0, $1::integer - 1) AS i, "
        "LATERAL (SELECT (ARRAY['5th','6th','7th','8th','9th','10th','11th','12th'])[i % 8 + 1] AS c) AS classes",
        {QByteArray::number(count), start.toString(Qt::ISODateWithMs).toUtf8()});
    if (!made.ok())
        fail(made.error());
    admin.exec("VACUUM ANALYZE tallyfern.attempts");
}

// The page, made and shown, until it has drawn its first entries (as the results page's own
// benchmark measures it); then it is left to read the rest before it goes, outside the time.
double openPage()
{
    QElapsedTimer clock;
    clock.start();
    auto page = std::make_unique<AdminResults>();
    page->resize(1280, 800);
    page->show();
    QElapsedTimer guard;
    guard.start();
    while (page->model()->rowCount() == 0 && !page->isLoaded() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (page->model()->rowCount() == 0)
        fail(u"the page showed no entries"_s);
    page->listView()->viewport()->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    while (!page->isLoaded() && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return ms;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The administrator's session, as the prompt opens one, over a throw-away store.
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    Theme::apply(false);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        fail(u"usage: lab-results ADMIN_CONNINFO TEACHER_CONNINFO LAB_CONNINFO COUNT"_s);
    const int count = args.at(4).toInt();
    const QTemporaryDir login(benchFolder() + u"/tallyfern-login-XXXXXX"_s);
    const std::unique_ptr<AdminSession> session = bench::openAdminSession(login.filePath(u"preferences.sqlite"_s));

    QString error;
    const std::unique_ptr<PgConnection> admin = PgConnection::open(args.at(1), &error);
    if (!admin)
        fail(error);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    fillServer(*admin, count, start);

    QTemporaryDir dir(benchFolder() + u"/tallyfern-bench-XXXXXX"_s);
    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(dir.filePath(u"preferences.sqlite"_s), &error);
    if (!store)
        fail(error);
    PreferenceStore::setShared(store.get());
    fillStore(*store, count, start);

    std::shared_ptr<PgConnection> teacher = PgConnection::open(args.at(2), &error);
    if (!teacher)
        fail(error);
    ServerAttempts server(std::make_shared<TeacherConnection>(std::move(teacher)));

    // Taking turns, so that both see the same load on the machine.
    std::vector<double> localPage, serverPage, localRead, serverRead;
    qsizetype localRows = 0, serverRows = 0;
    for (int round = 0; round < 7; ++round) {
        AttemptLog::setSource(nullptr);
        localPage.push_back(openPage());
        localRead.push_back(bench::millisecondsOf([&] { localRows = QCoro::waitFor(AttemptLog::records())->size(); }));
        AttemptLog::setSource(&server);
        serverPage.push_back(openPage());
        serverRead.push_back(bench::millisecondsOf([&] {
            const auto records = QCoro::waitFor(AttemptLog::records());
            if (!records)
                fail(server.error());
            serverRows = records->size();
        }));
    }
    if (localRows != count || serverRows != count)
        fail(u"read %1 records from the store and %2 from the server, not %3"_s.arg(localRows)
                 .arg(serverRows)
                 .arg(count));

    // Live: another machine hands one record in while the page is open.
    const std::unique_ptr<PgConnection> machine = PgConnection::open(args.at(3), &error);
    if (!machine)
        fail(error);
    std::vector<double> live;
    {
        AdminResults page;
        page.resize(1280, 800);
        page.show();
        QElapsedTimer guard;
        guard.start();
        while ((!page.isLoaded() || !server.isListening()) && guard.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int round = 0; round < 5; ++round) {
            AttemptRecord record = recordOf(count + round, QDateTime::currentDateTimeUtc());
            record.nameTyped = record.name;
            record.submittedAt = record.startedAt;
            record.questionCount = 20;
            record.score = 7;
            record.answers = QList<qint8>(20, 1);
            record.host = u"lab-pc-41"_s;
            record.account = u"student"_s;
            const qsizetype before = page.fullList().size();
            QElapsedTimer clock;
            clock.start();
            const PgResult handed =
                machine->exec("SELECT tallyfern.hand_in_attempt($1::jsonb)", {ServerJson::of(record)});
            if (!handed.ok())
                fail(handed.error());
            while (page.fullList().size() == before && clock.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            page.listView()->viewport()->repaint();
            live.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    AttemptLog::setSource(nullptr);
    PreferenceStore::setShared(nullptr);

    std::printf("teacher's results page, %d records (median of 7 each, taking turns)\n", count);
    bench::report("server: open until first entries drawn", median(serverPage), "own SQLite store", median(localPage));
    bench::report("server: the records read alone", median(serverRead), "own SQLite store", median(localRead));
    std::printf("%-44s %10.2f ms   (of which %d ms the burst's wait; median of 5)\n",
                "hand-in by another machine until listed", median(live), ServerAttempts::burstMs);
    return 0;
}
