// SPDX-License-Identifier: GPL-3.0-or-later
// The lab machine's side: the system-wide setting, the queue of records that wait, and the sender
// that hands them to the test cluster (tests/lab/test-server.sh).
#include "LabTestServer.h"
#include "Wait.h"
#include "lab/HandInQueue.h"
#include "lab/HandInSender.h"
#include "lab/LabSetting.h"
#include "lab/PgConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

HandInRecord record(int score = -1)
{
    HandInRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.rollNumber = u"12"_s;
    record.name = u"bo"_s;
    record.nameTyped = u"Bo"_s;
    record.className = u"5th"_s;
    record.subject = u"art"_s;
    record.studentKey = u"12-bo-5th-art"_s;
    record.questionSet = u"cd34"_s;
    record.startedAt = u"2026-03-02T09:00:00.000Z"_s;
    record.questionCount = 2;
    record.answers = {1, std::nullopt};
    record.host = u"lab-pc-07"_s;
    record.account = u"pupil"_s;
    if (score >= 0) {
        record.submittedAt = u"2026-03-02T09:01:00.000Z"_s;
        record.score = score;
    }
    return record;
}

QStringList ids(const QList<HandInQueue::Waiting>& waiting)
{
    QStringList ids;
    for (const HandInQueue::Waiting& record : waiting)
        ids << record.id + (record.submitted ? u" submitted"_s : u" started"_s);
    return ids;
}

// What the teachers' role sees of a record: "<score> <submitted>", or "missing".
QString onServer(const QString& id)
{
    QString error;
    const auto teacher = PgConnection::open(u"service=teacher"_s, &error);
    if (!teacher)
        return error;
    const PgResult row = teacher->exec("SELECT score, submitted_at IS NOT NULL, count(*) OVER () FROM "
                                       "tallyfern.attempts WHERE id = $1",
                                       {id.toUtf8()});
    if (!row.ok())
        return row.error();
    if (row.rowCount() == 0)
        return u"missing"_s;
    return row.text(0, 0) + u' ' + row.text(0, 1);
}

void writeSystemSetting(const QString& folder, const QByteArray& text)
{
    QDir(folder).mkpath(u"Tallyfern"_s);
    QFile file(folder + u"/Tallyfern/Tallyfern.conf"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestHandIn : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_queuePath;

private Q_SLOTS:
    void initTestCase() { LabTestServer::use(); }

    void init() { m_queuePath = m_dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + u".sqlite"_s); }

    void queue_keepsOneVersionPerId_data()
    {
        QTest::addColumn<bool>("submittedFirst");
        QTest::newRow("started, then submitted") << false;
        QTest::newRow("submitted, then started again") << true;
    }

    void queue_keepsOneVersionPerId()
    {
        QFETCH(bool, submittedFirst);
        HandInQueue queue;
        QVERIFY2(queue.open(m_queuePath), qPrintable(queue.error()));
        HandInRecord started = record();
        HandInRecord submitted = started;
        submitted.submittedAt = u"2026-03-02T09:01:00.000Z"_s;
        submitted.score = 1;
        QVERIFY(queue.add(submittedFirst ? submitted : started));
        QVERIFY(queue.add(submittedFirst ? started : submitted));

        HandInQueue reopened; // what the file holds, not what one connection remembers
        QVERIFY(reopened.open(m_queuePath));
        QCOMPARE(ids(reopened.oldest(10)), QStringList{started.id + u" submitted"_s});
        QVERIFY(reopened.oldest(10).constFirst().json.contains("\"score\":1"));
    }

    void queue_removesOnlyTheVersionHandedIn_data()
    {
        QTest::addColumn<bool>("newest");
        QTest::newRow("the oldest of the batch submitted meanwhile") << false;
        QTest::newRow("the newest of the batch submitted meanwhile") << true; // its place is not reused
    }

    void queue_removesOnlyTheVersionHandedIn()
    {
        QFETCH(bool, newest);
        HandInQueue queue;
        QVERIFY(queue.open(m_queuePath));
        const HandInRecord other = record(2);
        const HandInRecord started = record();
        QVERIFY(queue.add(newest ? other : started));
        QVERIFY(queue.add(newest ? started : other));
        const QList<HandInQueue::Waiting> sent = queue.oldest(10);
        QCOMPARE(sent.size(), 2);

        // The test was submitted while its started version was on the way.
        HandInRecord submitted = started;
        submitted.submittedAt = u"2026-03-02T09:01:00.000Z"_s;
        submitted.score = 0;
        QVERIFY(queue.add(submitted));
        QVERIFY(queue.remove(sent));
        QCOMPARE(ids(queue.oldest(10)), QStringList{started.id + u" submitted"_s});
        QCOMPARE(queue.count(), 1);
    }

    void queue_carriesOverTheRecordsOfTheEarlierTable()
    {
        const HandInRecord first = record(1);
        const HandInRecord second = record();
        {
            // The file as the earlier version left it: records keyed by id, ordered by queued_at.
            SqliteConnection earlier;
            QVERIFY(earlier.open(m_queuePath));
            QVERIFY(earlier.exec("CREATE TABLE waiting (id TEXT PRIMARY KEY NOT NULL, submitted INTEGER NOT NULL,"
                                 " record TEXT NOT NULL, queued_at TEXT NOT NULL) WITHOUT ROWID"));
            SqliteStatement insert(earlier, "INSERT INTO waiting VALUES (?1, ?2, ?3, ?4)");
            for (const auto& [queued, waiting] :
                 {std::pair{"2026-03-02T09:05:00.000Z", &second}, std::pair{"2026-03-02T09:00:00.000Z", &first}}) {
                const QByteArray id = waiting->id.toUtf8();
                const QByteArray json = toServerJson(*waiting);
                const QByteArray queuedAt(queued);
                insert.reset();
                insert.bindText(1, id);
                insert.bindInt64(2, waiting->isSubmitted() ? 1 : 0);
                insert.bindText(3, json);
                insert.bindText(4, queuedAt);
                insert.step();
                QVERIFY(!insert.failed());
            }
        }
        HandInQueue queue;
        QVERIFY2(queue.open(m_queuePath), qPrintable(queue.error()));
        QCOMPARE(ids(queue.oldest(10)), (QStringList{first.id + u" submitted"_s, second.id + u" started"_s}));
        QCOMPARE(queue.oldest(10).constFirst().json, toServerJson(first));

        HandInQueue again; // a second opening finds nothing more to carry over
        QVERIFY2(again.open(m_queuePath), qPrintable(again.error()));
        QCOMPARE(again.count(), 2);
    }

    void sender_handsInEveryRecordOnce()
    {
        HandInQueue queue;
        QVERIFY(queue.open(m_queuePath));
        HandInSender sender(m_queuePath, u"service=lab1"_s, u"lab-pc-07"_s);
        sender.start();
        QList<HandInRecord> records;
        for (int i = 0; i < 30; ++i) {
            records.append(record());
            QVERIFY(queue.add(records.last()));
            sender.wake();
            if (i % 2 == 0) {
                records.last().submittedAt = u"2026-03-02T09:01:00.000Z"_s;
                records.last().score = i % 3;
                QVERIFY(queue.add(records.last()));
                sender.wake();
            }
        }
        QVERIFY(sender.waitUntilEmpty(QDeadlineTimer(120000)));
        QCOMPARE(queue.count(), 0);
        for (const HandInRecord& handedIn : std::as_const(records))
            QCOMPARE(onServer(handedIn.id), handedIn.score ? u"%1 t"_s.arg(*handedIn.score) : u" f"_s);
    }

    void unreachableServer_keepsRecordsUntilTheNextStart()
    {
        HandInQueue queue;
        QVERIFY(queue.open(m_queuePath));
        const HandInRecord waiting = record(1);
        {
            // No server behind this socket.
            HandInSender sender(m_queuePath, u"host=%1 port=1 dbname=tallyfern"_s.arg(m_dir.path()), u"pc"_s);
            std::optional<bool> reachable;
            connect(&sender, &HandInSender::reachableChanged, this, [&reachable](bool now) { reachable = now; });
            sender.start();
            QVERIFY(queue.add(waiting));
            sender.wake();
            WAIT_VERIFY(reachable.has_value());
            QCOMPARE(*reachable, false);
            QVERIFY(!sender.waitUntilEmpty(QDeadlineTimer(300)));
        }
        QCOMPARE(queue.count(), 1);
        QCOMPARE(onServer(waiting.id), u"missing"_s);

        HandInSender next(m_queuePath, u"service=lab1"_s, u"pc"_s); // the program's next start
        next.start();
        QVERIFY(next.waitUntilEmpty(QDeadlineTimer(120000)));
        QCOMPARE(onServer(waiting.id), u"1 t"_s);
    }

    void setting_comesFromTheSystemScopeOnly()
    {
#ifdef Q_OS_WIN
        QSKIP("the system scope is the registry on Windows, which tst_labsetting writes and reads back");
#endif
        QTemporaryDir system;
        QTemporaryDir user;
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(user.path()));
        QVERIFY(!LabSetting::read().isSet());

        writeSystemSetting(user.path(), "[Server]\nconnection=service=elsewhere\n");
        QVERIFY2(!LabSetting::read().isSet(), "a user's own settings file pointed the machine at a server");

        writeSystemSetting(system.path(),
                           "[Server]\nconnection=\"service=lab1 sslmode=verify-full\"\nteacher=ms_rahman\n");
        const LabSetting setting = LabSetting::read();
        QCOMPARE(setting.connection, u"service=lab1 sslmode=verify-full"_s);
        QCOMPARE(setting.teacher, u"ms_rahman"_s);
    }
};

QTEST_GUILESS_MAIN(TestHandIn)
#include "tst_handin.moc"
