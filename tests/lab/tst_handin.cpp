// SPDX-License-Identifier: GPL-3.0-or-later
// The lab machine's side: the system-wide setting, the records the store marks to be handed in,
// those an earlier version left in its queue file, and the sender that hands them to the test
// cluster (tests/lab/test-server.sh).
#include "LabTestServer.h"
#include "StoreFixture.h"
#include "Wait.h"
#include "attempts/AttemptLog.h"
#include "lab/EarlierQueue.h"
#include "lab/HandInSender.h"
#include "lab/LabSession.h"
#include "lab/LabSetting.h"
#include "lab/PgConnection.h"
#include "store/Outbox.h"
#include "store/SqliteConnection.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

// What the teachers' role sees of a record: "<score> <submitted> <account>", or "missing".
QString onServer(const QString& id)
{
    QString error;
    const auto teacher = PgConnection::open(u"service=teacher"_s, &error);
    if (!teacher)
        return error;
    const PgResult row = teacher->exec("SELECT score, submitted_at IS NOT NULL, account FROM "
                                       "tallyfern.attempts WHERE id = $1",
                                       {id.toUtf8()});
    if (!row.ok())
        return row.error();
    if (row.rowCount() == 0)
        return u"missing"_s;
    return row.text(0, 0) + u' ' + row.text(0, 1) + u' ' + row.text(0, 2);
}

void writeSystemSetting(const QString& folder, const QByteArray& text)
{
    QDir(folder).mkpath(u"Tallyfern"_s);
    QFile file(folder + u"/Tallyfern/Tallyfern.conf"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

int outboxCount(const QString& storePath)
{
    SqliteConnection db;
    return db.open(storePath, SqliteConnection::Mode::ReadOnly) ? Outbox::count(db) : -1;
}

// A record as the queue file of the earlier version held it, in that version's JSON.
QByteArray earlierJson(const QString& id, int score)
{
    return u"{\"account\":\"pupil\",\"answers\":[1,null],\"carried_over\":false,\"class\":\"5th\","
           "\"host\":\"lab-pc-07\",\"id\":\"%1\",\"name\":\"bo\",\"name_typed\":\"Bo\",\"question_count\":2,"
           "\"question_set\":\"cd34\",\"roll_number\":\"12\",\"score\":%2,\"started_at\":\"2026-03-02T09:00:00.000Z\","
           "\"student_key\":\"12-bo-5th-art\",\"subject\":\"art\",\"submitted_at\":%3}"_s
               .arg(id, score < 0 ? u"null"_s : QString::number(score),
                    score < 0 ? u"null"_s : u"\"2026-03-02T09:01:00.000Z\""_s)
               .toUtf8();
}

// The queue file beside the store as the earlier version left it, holding these records.
bool writeEarlierQueue(const QString& storePath, const QList<std::pair<QString, int>>& records)
{
    SqliteConnection queue;
    if (!queue.open(EarlierQueue::pathBeside(storePath)) ||
        !queue.exec("PRAGMA journal_mode = WAL; CREATE TABLE queue (position INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "id TEXT NOT NULL UNIQUE, submitted INTEGER NOT NULL, record TEXT NOT NULL)"))
        return false;
    SqliteStatement insert(queue, "INSERT INTO queue (id, submitted, record) VALUES (?1, ?2, ?3)");
    for (const auto& [id, score] : records) {
        const QByteArray idUtf8 = id.toUtf8();
        const QByteArray json = earlierJson(id, score);
        insert.reset();
        insert.bindText(1, idUtf8);
        insert.bindInt64(2, score >= 0 ? 1 : 0);
        insert.bindText(3, json);
        insert.step();
        if (insert.failed())
            return false;
    }
    return true;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

class TestHandIn : public QObject {
    Q_OBJECT

private:
    std::optional<StoreFixture> m_store;

    // Starts and submits a test as the quiz does; the record.
    AttemptRecord takeTest(int score, bool submit = true)
    {
        const AttemptRecord attempt = AttemptLog::begin(newId().left(8), u"bo"_s, u"Bo"_s, u"5th"_s, u"art"_s);
        if (!QCoro::waitFor(AttemptLog::start(attempt)))
            return {};
        if (submit && !QCoro::waitFor(AttemptLog::submit(attempt, {qint8(score % 4), -1}, score % 2)).record)
            return {};
        return attempt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        LabTestServer::use();
    }
    void init() { m_store.emplace(); }
    void cleanup()
    {
        m_store.reset();
        PreferenceStore::setShared(nullptr);
        // The sessions' fetches of the question set ran on the pool's threads: they end here, and
        // what libpq's TLS library keeps per thread goes with them.
        QThreadPool::globalInstance()->waitForDone();
    }

    // Every record the store writes while the session runs reaches the server, the submitted
    // version of each; the outbox is empty once the server has them all.
    void sender_handsInEveryRecordOnce()
    {
        QString error;
        const std::unique_ptr<LabSession> lab = LabSession::start({u"service=lab1"_s, {}}, m_store->store(), &error);
        QVERIFY2(lab, qPrintable(error));
        QList<std::pair<QString, QString>> expected; // id, what the server holds of it
        for (int i = 0; i < 30; ++i) {
            const bool submitted = i % 2 == 0;
            const AttemptRecord record = takeTest(i, submitted);
            QVERIFY(!record.id.isEmpty());
            expected.append(
                {record.id, submitted ? u"%1 t %2"_s.arg(i % 2).arg(record.account) : u" f %1"_s.arg(record.account)});
        }
        for (const auto& [id, held] : std::as_const(expected))
            WAIT_COMPARE(onServer(id), held);
        WAIT_COMPARE(outboxCount(m_store->filePath()), 0);
        WAIT_COMPARE(lab->waiting(), 0);
    }

    void unreachableServer_keepsRecordsUntilTheNextStart()
    {
        QTemporaryDir nowhere;
        AttemptRecord waiting;
        {
            QString error;
            const std::unique_ptr<LabSession> lab = LabSession::start(
                {u"host=%1 port=1 dbname=tallyfern"_s.arg(nowhere.path()), {}}, m_store->store(), &error);
            QVERIFY2(lab, qPrintable(error));
            std::optional<bool> reachable;
            connect(lab->sender(), &HandInSender::reachableChanged, this, [&reachable](bool now) { reachable = now; });
            waiting = takeTest(3);
            WAIT_VERIFY(reachable.has_value());
            QCOMPARE(*reachable, false);
            WAIT_COMPARE(lab->waiting(), 1);
        }
        QCOMPARE(outboxCount(m_store->filePath()), 1);
        QCOMPARE(onServer(waiting.id), u"missing"_s);

        PreferenceStore* store = m_store->reopen(); // the program's next start
        QString error;
        const std::unique_ptr<LabSession> next = LabSession::start({u"service=lab1"_s, {}}, store, &error);
        QVERIFY2(next, qPrintable(error));
        WAIT_COMPARE(onServer(waiting.id), u"1 t %1"_s.arg(waiting.account));
        WAIT_COMPARE(outboxCount(m_store->filePath()), 0);
    }

    // The records an earlier version left in its queue file beside the store move into the
    // store's outbox at the next start, and go as that version wrote them; the file is gone.
    void earlierQueue_recordsMoveIntoTheOutboxAndGo()
    {
        const QString started = newId();
        const QString submitted = newId();
        QVERIFY(writeEarlierQueue(m_store->filePath(), {{submitted, 1}, {started, -1}}));
        QString error;
        const std::unique_ptr<LabSession> lab = LabSession::start({u"service=lab1"_s, {}}, m_store->store(), &error);
        QVERIFY2(lab, qPrintable(error));
        QVERIFY(!QFile::exists(EarlierQueue::pathBeside(m_store->filePath())));
        WAIT_COMPARE(onServer(submitted), u"1 t pupil"_s);
        WAIT_COMPARE(onServer(started), u" f pupil"_s);
        WAIT_COMPARE(outboxCount(m_store->filePath()), 0);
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
