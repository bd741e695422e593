// SPDX-License-Identifier: GPL-3.0-or-later
// The store's outbox: a lab machine's record and its mark to be handed in are one transaction;
// the sender's removal leaves a mark made again meanwhile; an earlier version's queue file moves in.
#include "StoreFixture.h"
#include "attempts/AttemptLog.h"
#include "store/Outbox.h"
#include "store/SqliteConnection.h"
#if TALLYFERN_LAB_BUILT
#include "lab/EarlierQueue.h"
#endif

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QList<Outbox::Waiting> waitingIn(const QString& storePath)
{
    SqliteConnection db;
    if (!db.open(storePath))
        return {};
    return Outbox::oldest(db, 100).value_or(QList<Outbox::Waiting>{});
}

QString scalar(const QString& storePath, const char* sql)
{
    SqliteConnection db;
    QString value;
    return db.open(storePath, SqliteConnection::Mode::ReadOnly) && db.scalarText(sql, &value) ? value : u"?"_s;
}

AttemptRecord newAttempt()
{
    return AttemptLog::begin(u"7"_s, u"cy"_s, u"Cy"_s, u"6th"_s, u"art"_s);
}

} // namespace

class TestOutbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Handing in: the start and the submit each leave one mark, the submit's after the start's;
    // the record it stands for is the store's, as submitted. Not handing in: no mark.
    void writeAttempt_marksTheRecordWhileHandingIn_data()
    {
        QTest::addColumn<bool>("handingIn");
        QTest::newRow("a lab machine") << true;
        QTest::newRow("a machine of its own") << false;
    }
    void writeAttempt_marksTheRecordWhileHandingIn()
    {
        QFETCH(bool, handingIn);
        StoreFixture fixture;
        fixture.store()->setHandingIn(handingIn);
        const AttemptRecord attempt = newAttempt();
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        const QList<Outbox::Waiting> started = waitingIn(fixture.filePath());
        QCOMPARE(started.size(), handingIn ? 1 : 0);
        QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, {2, -1}, 0)).record);
        const QList<Outbox::Waiting> submitted = waitingIn(fixture.filePath());
        QCOMPARE(submitted.size(), handingIn ? 1 : 0);
        if (!handingIn)
            return;
        QCOMPARE(submitted.at(0).id, attempt.id);
        QVERIFY(submitted.at(0).position > started.at(0).position);
        QVERIFY(submitted.at(0).record);
        QCOMPARE(submitted.at(0).record->score, std::optional<int>(0));
        QCOMPARE(submitted.at(0).record->answers, (QList<qint8>{2, -1}));
        QCOMPARE(submitted.at(0).record->account, attempt.account);
    }

    // A transaction that fails at the mark takes the record with it, and one that fails at the
    // record takes the mark: neither is ever in the file without the other.
    void failedTransaction_leavesNeitherRecordNorMark_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the mark refused") << u"BEFORE INSERT ON outbox"_s;
        QTest::newRow("the record refused") << u"BEFORE INSERT ON attempts"_s;
    }
    void failedTransaction_leavesNeitherRecordNorMark()
    {
        QFETCH(QString, trigger);
        StoreFixture fixture;
        QVERIFY(
            StoreFixture::execOnFile(fixture.filePath(), u"CREATE TRIGGER fail %1 "
                                                         "BEGIN SELECT RAISE(FAIL, 'simulated'); END"_s.arg(trigger)));
        PreferenceStore* store = fixture.reopen();
        store->setHandingIn(true);
        QVERIFY(!QCoro::waitFor(AttemptLog::start(newAttempt())));
        QCOMPARE(scalar(fixture.filePath(), "SELECT count(*) FROM attempts"), u"0"_s);
        QCOMPARE(scalar(fixture.filePath(), "SELECT count(*) FROM outbox"), u"0"_s);
    }

    // The sender removes what it read; a record submitted while its started version was on the
    // way keeps its new mark, also when the started one was the newest of the batch.
    void remove_leavesAMarkMadeAgainMeanwhile_data()
    {
        QTest::addColumn<bool>("newest");
        QTest::newRow("the oldest of the batch submitted meanwhile") << false;
        QTest::newRow("the newest of the batch submitted meanwhile") << true; // its place is not reused
    }
    void remove_leavesAMarkMadeAgainMeanwhile()
    {
        QFETCH(bool, newest);
        StoreFixture fixture;
        fixture.store()->setHandingIn(true);
        const AttemptRecord other = newAttempt();
        const AttemptRecord attempt = newAttempt();
        QVERIFY(QCoro::waitFor(AttemptLog::start(newest ? other : attempt)));
        QVERIFY(QCoro::waitFor(AttemptLog::start(newest ? attempt : other)));
        SqliteConnection sender;
        QVERIFY(sender.open(fixture.filePath()));
        const std::optional<QList<Outbox::Waiting>> sent = Outbox::oldest(sender, 10);
        QVERIFY(sent && sent->size() == 2);

        QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, {1}, 1)).record);
        QVERIFY(Outbox::remove(sender, *sent));
        const QList<Outbox::Waiting> left = waitingIn(fixture.filePath());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.at(0).id, attempt.id);
        QVERIFY(left.at(0).record && left.at(0).record->isSubmitted());
        QCOMPARE(Outbox::count(sender), 1);
    }

    // The queue file of the earlier version: its records move into the outbox in its order, as
    // it held them, and the file goes; without a file nothing happens.
    void earlierQueue_movesIntoTheOutboxOnce()
    {
#if !TALLYFERN_LAB_BUILT
        QSKIP("the earlier queue's move is the lab's (TALLYFERN_LAB=OFF)");
#else
        StoreFixture fixture;
        const QString queuePath = EarlierQueue::pathBeside(fixture.filePath());
        QCOMPARE(QFileInfo(queuePath).fileName(),
                 u"%1-handin.sqlite"_s.arg(QFileInfo(fixture.filePath()).completeBaseName()));
        {
            SqliteConnection queue;
            QVERIFY(queue.open(queuePath));
            QVERIFY(
                queue.exec("PRAGMA journal_mode = WAL; CREATE TABLE queue (position INTEGER PRIMARY KEY "
                           "AUTOINCREMENT, id TEXT NOT NULL UNIQUE, submitted INTEGER NOT NULL, record TEXT NOT NULL);"
                           "INSERT INTO queue (id, submitted, record) VALUES ('b', 0, '{\"id\":\"b\"}');"
                           "INSERT INTO queue (id, submitted, record) VALUES ('a', 1, '{\"id\":\"a\"}');"));
        }
        QCOMPARE(EarlierQueue::waiting(fixture.filePath()), 2);
        QString error;
        QVERIFY2(EarlierQueue::moveIntoOutbox(fixture.filePath(), &error), qPrintable(error));
        QVERIFY(!QFile::exists(queuePath));
        const QList<Outbox::Waiting> moved = waitingIn(fixture.filePath());
        QCOMPARE(moved.size(), 2);
        QCOMPARE(moved.at(0).id, u"b"_s);
        QCOMPARE(moved.at(0).keptJson, QByteArray("{\"id\":\"b\"}"));
        QVERIFY(!moved.at(0).record);
        QCOMPARE(moved.at(1).keptJson, QByteArray("{\"id\":\"a\"}"));
        QVERIFY2(EarlierQueue::moveIntoOutbox(fixture.filePath(), &error), qPrintable(error));
        QCOMPARE(waitingIn(fixture.filePath()).size(), 2);
        QCOMPARE(EarlierQueue::waiting(fixture.filePath()), 0);
#endif
    }
};

QTEST_GUILESS_MAIN(TestOutbox)
#include "tst_outbox.moc"
