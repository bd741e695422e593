// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "store/AttemptTable.h"
#include "store/SqliteConnection.h"

#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The key of the attempt list; the triggers and the expected messages below use the same literal.
const QString list = u"studentList"_s;

// The rows of the file as they are: key, type, value (as text) and the value's bytes.
QList<QStringList> fileRows(const QString& filePath)
{
    // Reads the file through a connection of its own, so it shows what is committed on disk and
    // not the store's in-memory copy. Rows are ordered by key and values are hex-encoded, so a
    // before/after comparison matches byte for byte. A file that cannot be opened gives no rows.
    SqliteConnection db;
    QList<QStringList> rows;
    if (!db.open(filePath, SqliteConnection::Mode::ReadOnly))
        return rows;
    SqliteStatement select(db, "SELECT key, type, hex(value) FROM preferences ORDER BY key");
    while (select.step())
        rows.append({select.columnText(0), select.columnText(1), select.columnText(2)});
    return rows;
}

// The first row whose key matches, or an empty list when there is none.
QStringList rowOf(const QList<QStringList>& rows, const QString& key)
{
    for (const QStringList& row : rows)
        if (row.constFirst() == key)
            return row;
    return {};
}

} // namespace

// Checks AttemptLog: local times of records, the account stored, retakes, question sets, scores
// for the Dashboard, and that failed or damaged writes lose nothing.
class TestAttemptLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps the test's standard paths apart from the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        // A zone whose summer time is half an hour, before any time is read in this process.
        qputenv("TZ", "Australia/Lord_Howe");
#ifdef Q_OS_UNIX
        // tzset makes the C library reread TZ, so system local-time conversions in this process
        // use the zone set just above.
        tzset();
#endif
    }

    // A record's time in local time is what the system makes of it, at and around the changes
    // of its zone's offset.
    void localTime_isTheSystemsLocalTime_data()
    {
        // Each row is a UTC instant with milliseconds, read with Qt::ISODateWithMs; the last row
        // is one millisecond before the epoch, a negative time.
        QTest::addColumn<QString>("utc");
        QTest::newRow("before summer time ends") << u"2026-04-04T14:59:59.999Z"_s;
        QTest::newRow("summer time ends") << u"2026-04-04T15:00:00.000Z"_s;
        QTest::newRow("a minute after") << u"2026-04-04T15:01:00.000Z"_s;
        QTest::newRow("before summer time starts") << u"2026-10-03T15:29:59.999Z"_s;
        QTest::newRow("summer time starts") << u"2026-10-03T15:30:00.000Z"_s;
        QTest::newRow("mid-quarter") << u"2026-07-01T09:07:31.250Z"_s;
        QTest::newRow("before 1970") << u"1969-12-31T23:59:59.999Z"_s;
    }
    void localTime_isTheSystemsLocalTime()
    {
        QFETCH(QString, utc);
        // The expected value comes from Qt's own conversion to local time.
        const QDateTime system = QDateTime::fromString(utc, Qt::ISODateWithMs).toLocalTime();
        for (int i = 0; i < 2; ++i) { // asked, then kept
            const QDateTime local = AttemptLog::localTime(utc);
            QCOMPARE(local, system);
            QCOMPARE(local.date(), system.date());
            QCOMPARE(local.time(), system.time());
            // The text form stops at whole seconds, so the milliseconds of the instant are
            // dropped.
            QCOMPARE(AttemptLog::localTimeText(utc), system.toString(u"yyyy-MM-dd HH:mm:ss"_s));
        }
        // An empty text or one that is not a time gives an invalid QDateTime, not the epoch.
        QVERIFY(!AttemptLog::localTime(QString()).isValid());
        QVERIFY(!AttemptLog::localTime(u"not a time"_s).isValid());
    }

    // A retake is a record of its own: the first score stays in the first record, while the key's
    // value and the attempt list follow the key-value rules (the later score, the key twice).
    // The account a record carries is the system's, whatever the session's environment says: the
    // lab's hand-in sends this same record.
    void begin_takesTheSystemsAccountNotTheEnvironments_data()
    {
        // USER missing, empty, or naming another account; the record's account must match id -un
        // in all three cases.
        QTest::addColumn<std::optional<QByteArray>>("user");
        QTest::newRow("USER unset") << std::optional<QByteArray>();
        QTest::newRow("USER empty") << std::optional<QByteArray>("");
        QTest::newRow("USER names someone else") << std::optional<QByteArray>("someone-else");
    }
    void begin_takesTheSystemsAccountNotTheEnvironments()
    {
#ifndef Q_OS_UNIX
        QSKIP("compared with id -un, a Unix command");
#else
        QFETCH(std::optional<QByteArray>, user);
        QProcess id;
        id.start(u"id"_s, {u"-un"_s});
        // Waits up to 60 s for id to finish; a process that fails or produces no output fails the
        // test before USER is touched.
        QVERIFY(id.waitForFinished(60000));
        const QString expected = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        QVERIFY(!expected.isEmpty());

        // Both the value and whether USER was set are saved, because an unset variable and an
        // empty one are different states to restore.
        const QByteArray before = qgetenv("USER");
        const bool wasSet = qEnvironmentVariableIsSet("USER");
        if (user)
            qputenv("USER", *user);
        else
            qunsetenv("USER");
        // USER is put back right after begin and before QCOMPARE, since a failing QCOMPARE returns
        // from the function and would otherwise leave the environment changed for later tests.
        const AttemptRecord record = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"art"_s);
        if (wasSet)
            qputenv("USER", before);
        else
            qunsetenv("USER");
        QCOMPARE(record.account, expected);
#endif
    }

    void retake_keepsEachAttemptsOwnScore()
    {
        StoreFixture fixture;
        // Both attempts use the name "ann" and the same roll, class and subject, so they share one
        // student key; only the typed name differs.
        const AttemptRecord first = AttemptLog::begin(u"7"_s, u"ann"_s, u" Ann"_s, u"5th"_s, u"maths"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(first)));
        const AttemptLog::Recorded one = QCoro::waitFor(AttemptLog::submit(first, {0, 1, -1}, 1));
        QVERIFY(one.score && one.list && one.record);
        const AttemptRecord second = AttemptLog::begin(u"7"_s, u"ann"_s, u"ANN"_s, u"5th"_s, u"maths"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(second)));
        QVERIFY(QCoro::waitFor(AttemptLog::submit(second, {2, 2, 2}, 3)).record);

        // The key's value holds the later score, "3 / 3", and the list holds the key twice, while
        // each record below keeps its own score.
        QCOMPARE(fixture.store()->text(first.studentKey), u"3 / 3"_s);
        QCOMPARE(fixture.store()->list(list), QStringList({first.studentKey, first.studentKey}));
        const auto records = QCoro::waitFor(AttemptLog::records(true));
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        QCOMPARE(records->at(0).id, first.id);
        QCOMPARE(records->at(0).resultText(), u"1 / 3"_s);
        QCOMPARE(records->at(0).answers, (QList<qint8>{0, 1, -1}));
        // The typed name is kept exactly as entered, leading space and case included.
        QCOMPARE(records->at(0).nameTyped, u" Ann"_s);
        QCOMPARE(records->at(1).id, second.id);
        QCOMPARE(records->at(1).resultText(), u"3 / 3"_s);
        QCOMPARE(records->at(1).nameTyped, u"ANN"_s);
        // Records come back in the order they were made, and their times agree with that order.
        QVERIFY(records->at(1).submittedAt >= records->at(0).submittedAt);
        QVERIFY(records->at(0).startedAt <= records->at(0).submittedAt);
    }

    // Someone starting a test under another student's key overwrites the key's value, as before,
    // but not the record of that student's score.
    void startOverASubmittedKey_leavesTheScoreInItsRecord()
    {
        StoreFixture fixture;
        const AttemptRecord earnest = AttemptLog::begin(u"3"_s, u"mia"_s, u"Mia"_s, u"9th"_s, u"art"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(earnest)));
        // Twelve answers of 0 with a score of 12.
        QVERIFY(QCoro::waitFor(AttemptLog::submit(earnest, QList<qint8>(12, 0), 12)).record);
        const AttemptRecord other = AttemptLog::begin(u"3"_s, u"mia"_s, u"mia"_s, u"9th"_s, u"art"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(other)));

        // Starting again over a submitted key sets its value back to the stored "Not Submited"
        // text, spelled as the store holds it.
        QCOMPARE(fixture.store()->text(earnest.studentKey), u"Not Submited"_s);
        const auto records = QCoro::waitFor(AttemptLog::records());
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        QCOMPARE(records->at(0).id, earnest.id);
        QCOMPARE(records->at(0).resultText(), u"12 / 12"_s);
        QCOMPARE(records->at(1).id, other.id);
        QCOMPARE(records->at(1).resultText(), u"Not Submited"_s);
        // The new record is unsubmitted, while the first one still reads "12 / 12".
        QVERIFY(!records->at(1).isSubmitted());
    }

    // The parts stay apart in the record whatever they hold; the key is made from them as before.
    void hyphensInTheParts_stayApartInTheRecord()
    {
        StoreFixture fixture;
        const AttemptRecord attempt =
            AttemptLog::begin(u"12-b"_s, u"anne-marie"_s, u"Anne-Marie "_s, u"7th"_s, u"Sci-Fi"_s);
        // The key joins the parts with "-", so hyphens inside the parts give a key with more
        // pieces.
        QCOMPARE(attempt.studentKey, u"12-b-anne-marie-7th-Sci-Fi"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        // Reopening the store makes the record below come from the file and not from memory.
        fixture.reopen();
        const auto record = QCoro::waitFor(AttemptLog::recordById(attempt.id));
        QVERIFY(record);
        QCOMPARE(record->rollNumber, u"12-b"_s);
        QCOMPARE(record->name, u"anne-marie"_s);
        QCOMPARE(record->nameTyped, u"Anne-Marie "_s);
        QCOMPARE(record->className, u"7th"_s);
        QCOMPARE(record->subject, u"Sci-Fi"_s);
        QCOMPARE(record->studentKey, attempt.studentKey);
    }

    // The start records the question set it is taken on; the submit, the answers; a submitted
    // record is never changed again.
    void submittedRecord_neverChanges()
    {
        StoreFixture fixture;
        // A two-question set stored under "ques"; the start records its fingerprint and its
        // question count.
        const QByteArray ques = R"([["q1","a","b","c","d","a"],["q2","a","b","c","d","b"]])";
        QVERIFY(StoreFixture::flag(fixture.store()->setTextUtf8(u"ques"_s, ques)));
        // An empty subject is accepted.
        const AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"bo"_s, u"Bo"_s, u"6th"_s, QString());
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        auto started = QCoro::waitFor(AttemptLog::recordById(attempt.id));
        QVERIFY(started);
        QCOMPARE(started->questionSet, AttemptTable::fingerprint(ques));
        QCOMPARE(started->questionCount, 2);
        QVERIFY(!started->score);
        // The full set text can be read back by its fingerprint.
        QCOMPARE(QCoro::waitFor(AttemptLog::questionSet(started->questionSet)), std::optional<QByteArray>(ques));

        QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, {0, 1}, 2)).record);
        // A second submit on the same record; its result is not checked, but the record must keep
        // the first answers and score.
        QCoro::waitFor(AttemptLog::submit(attempt, {3, 3}, 0));
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt))); // a repeated start changes nothing either
        const auto submitted = QCoro::waitFor(AttemptLog::recordById(attempt.id));
        QVERIFY(submitted);
        QCOMPARE(submitted->score, std::optional<int>(2));
        QCOMPARE(submitted->answers, (QList<qint8>{0, 1}));
        QCOMPARE(submitted->startedAt, attempt.startedAt);
        QCOMPARE(submitted->questionSet, AttemptTable::fingerprint(ques));
        // Neither the second submit nor the repeated start added a record.
        QCOMPARE(QCoro::waitFor(AttemptLog::records())->size(), 1);
    }

    // What the Dashboard reads: every record's student, subject and score, and the answers of the
    // submitted ones taken on the set asked for, packed for its questions (cut or filled with none).
    void scores_packTheAnswersOfTheSubmittedRecordsOnOneSet()
    {
        StoreFixture fixture;
        // Two question sets: the current one has two questions, the earlier one has one.
        const QByteArray current = "[[\"q1\",\"a\",\"b\",\"c\",\"d\",\"a\"],[\"q2\",\"a\",\"b\",\"c\",\"d\",\"b\"]]";
        const QByteArray earlier = "[[\"old\",\"a\",\"b\",\"c\",\"d\",\"a\"]]";
        // Each attempt uses the roll "1-A" and the subject "Sci-Fi", both with hyphens. It is
        // submitted only when a score is given, so a nullopt score leaves it started and
        // unsubmitted.
        const auto take = [](const QString& name, const QList<qint8>& answers, std::optional<int> score) {
            const AttemptRecord attempt = AttemptLog::begin(u"1-A"_s, name, name, u"5th"_s, u"Sci-Fi"_s);
            QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
            if (score)
                QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, answers, *score)).record);
        };
        // "old" is taken while the earlier set is stored, and the other three after the current
        // set replaces it.
        QVERIFY(StoreFixture::flag(fixture.store()->setTextUtf8(u"ques"_s, earlier)));
        take(u"old"_s, {1}, 0);
        QVERIFY(StoreFixture::flag(fixture.store()->setTextUtf8(u"ques"_s, current)));
        take(u"ann"_s, {0, 1}, 2);
        take(u"bob"_s, {3, -1, 2}, 0);   // one answer more than the set has
        take(u"cy"_s, {}, std::nullopt); // started, never submitted

        const std::optional<AttemptScores> scores =
            QCoro::waitFor(AttemptLog::scores(AttemptTable::fingerprint(current), 2));
        QVERIFY(scores);
        // Every record appears among the scores, whatever its set or whether it was submitted.
        QCOMPARE(scores->attempts.size(), 4);
        // Rows come in the table's order; each row's fields stay together.
        QMap<QString, AttemptScore> byName;
        for (const AttemptScore& attempt : scores->attempts)
            byName.insert(attempt.name, attempt);
        QCOMPARE(byName.keys(), (QStringList{u"ann"_s, u"bob"_s, u"cy"_s, u"old"_s}));
        QCOMPARE(byName[u"ann"_s].rollNumber, u"1-A"_s);
        QCOMPARE(byName[u"ann"_s].className, u"5th"_s);
        QCOMPARE(byName[u"ann"_s].subject, u"Sci-Fi"_s);
        QCOMPARE(byName[u"ann"_s].score, std::optional<int>(2));
        QCOMPARE(byName[u"ann"_s].questionCount, 2);
        // bob's count is 3, his number of answers, although the set has two questions.
        QCOMPARE(byName[u"bob"_s].questionCount, 3);
        QCOMPARE(byName[u"cy"_s].score, std::nullopt);
        QCOMPARE(byName[u"old"_s].score, std::optional<int>(0));

        const PackedAnswers& answers = scores->answers;
        QCOMPARE(answers.questions(), 2);
        // Only submitted records on the asked-for set are packed.
        QCOMPARE(answers.attempts(), 2); // ann and bob: cy has no answers, old another set
        QList<QList<qint8>> packed;
        for (qsizetype a = 0; a < answers.attempts(); ++a)
            packed.append({answers.at(a, 0), answers.at(a, 1)});
        // Sorted, because the packed rows' order is not asserted.
        std::sort(packed.begin(), packed.end());
        QCOMPARE(packed, (QList<QList<qint8>>{{0, 1}, {3, -1}}));
    }

    void failedCommit_isReportedForTheRecord()
    {
        StoreFixture fixture;
        // Every commit from now on fails, so both calls below must report failure and nothing may
        // reach the file.
        fixture.makeCommitsFail();
        const AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"bo"_s, u"Bo"_s, u"6th"_s, u"x"_s);
        QVERIFY(!QCoro::waitFor(AttemptLog::start(attempt)));
        const AttemptLog::Recorded recorded = QCoro::waitFor(AttemptLog::submit(attempt, {0}, 1));
        QVERIFY(!recorded.record);
        QVERIFY(!recorded.score);
        QVERIFY(!recorded.list);
        fixture.reopen();
        // After a reopen the file holds no record from either call.
        QCOMPARE(QCoro::waitFor(AttemptLog::records())->size(), 0);
    }

    void submit_storesTheScoreAndAppendsTheKeyDuplicatesKept()
    {
        StoreFixture fixture;
        const AttemptRecord anne = AttemptLog::begin(u"12a"_s, u"anne"_s, u"Anne"_s, u"7th"_s, u"science"_s);
        const AttemptRecord bo = AttemptLog::begin(u"1"_s, u"bo"_s, u"Bo"_s, u"5th"_s, u"maths"_s);
        const AttemptLog::Recorded first = QCoro::waitFor(AttemptLog::submit(anne, {0, 1, 2, 3, -1}, 3));
        QVERIFY(first.score && first.list && first.record);
        QVERIFY(QCoro::waitFor(AttemptLog::submit(bo, {-1, -1}, 0)).list);
        QVERIFY(
            QCoro::waitFor(AttemptLog::submit(AttemptLog::beginForKey(anne.studentKey), QList<qint8>(5, 0), 5)).list);

        fixture.reopen();
        // The list keeps every key in submit order, duplicates included.
        QCOMPARE(QCoro::waitFor(getStudentlList()), (QStringList{anne.studentKey, bo.studentKey, anne.studentKey}));
        QCOMPARE(QCoro::waitFor(getStudentMarks(anne.studentKey)), std::optional<QString>(u"5 / 5"_s));
        QCOMPARE(QCoro::waitFor(getStudentMarks(bo.studentKey)), std::optional<QString>(u"0 / 2"_s));
        // A key that was never recorded reads as an empty text, not nullopt.
        QCOMPARE(QCoro::waitFor(getStudentMarks(u"9-x-5th-y"_s)), std::optional<QString>(QString()));
        QVERIFY(QCoro::waitFor(AttemptLog::unreadable()).keys.isEmpty());
    }

    // Submits made before the one before them is committed extend the list it leaves, in order.
    void submitsMadeTogether_eachExtendTheList()
    {
        StoreFixture fixture;
        QStringList keys;
        // All four submits are created before any is awaited, so each must extend the list left by
        // the one before it.
        std::vector<QCoro::Task<AttemptLog::Recorded>> submits;
        for (int i = 0; i < 4; ++i) {
            const AttemptRecord attempt = AttemptLog::begin(QString::number(i), u"s"_s, u"S"_s, u"5th"_s, u"x"_s);
            keys.append(attempt.studentKey);
            submits.push_back(AttemptLog::submit(attempt, {0}, 1));
        }
        for (QCoro::Task<AttemptLog::Recorded>& submit : submits)
            QVERIFY(QCoro::waitFor(std::move(submit)).list);
        // All four keys in creation order, both in memory and, after the reopen, on file.
        QCOMPARE(fixture.store()->list(list), keys);
        QCOMPARE(fixture.reopen()->list(list), keys);
    }

    // Whichever of its writes fails, a start or a submit leaves the store's copy and its file as
    // they were: no "Not Submited" without its record, no score or list entry without its record,
    // no record without them.
    void failedTransaction_changesNeitherTheCopyNorTheFile_data()
    {
        // Each row adds a trigger that fails one write: the trigger text follows "CREATE TRIGGER
        // fail", and RAISE(FAIL) aborts the statement it fires on.
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("start, the record") << false << u"BEFORE INSERT ON attempts"_s;
        // Matches on the stored value text, so only the write of "Not Submited" fails.
        QTest::newRow("start, Not Submited")
            << false << u"BEFORE UPDATE ON preferences WHEN NEW.value = 'Not Submited'"_s;
        QTest::newRow("submit, the record") << true << u"BEFORE UPDATE ON attempts"_s;
        QTest::newRow("submit, the score") << true << u"BEFORE UPDATE ON preferences WHEN NEW.value = '2 / 2'"_s;
        QTest::newRow("submit, the list") << true << u"BEFORE UPDATE ON preferences WHEN NEW.key = 'studentList'"_s;
    }
    void failedTransaction_changesNeitherTheCopyNorTheFile()
    {
        QFETCH(bool, submitting);
        QFETCH(QString, trigger);
        StoreFixture fixture;
        // The earlier attempt leaves the key and the list already in the table, so the second
        // attempt's writes to them are UPDATEs that the preferences triggers catch.
        const AttemptRecord earlier = AttemptLog::begin(u"3"_s, u"mia"_s, u"Mia"_s, u"9th"_s, u"art"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(earlier)));
        QVERIFY(QCoro::waitFor(AttemptLog::submit(earlier, {1}, 1)).record);
        const AttemptRecord attempt = AttemptLog::beginForKey(earlier.studentKey);
        // When the submit is tested, its start runs before the trigger exists, so only the
        // submit's writes can fail.
        if (submitting)
            QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        // Pending writes go to the file first, because the trigger is added through a separate
        // connection.
        fixture.store()->flush();
        QVERIFY(
            StoreFixture::execOnFile(fixture.filePath(), u"CREATE TRIGGER fail %1 "
                                                         "BEGIN SELECT RAISE(FAIL, 'simulated'); END"_s.arg(trigger)));
        // The reopened store is the one whose in-memory copy is checked below.
        PreferenceStore* store = fixture.reopen();
        // The state before the call: the file's rows, the store's copies of the key and list, its
        // revision, and the records.
        const QList<QStringList> rowsBefore = fileRows(fixture.filePath());
        const std::optional<QString> valueBefore = store->text(attempt.studentKey);
        const std::optional<QStringList> listBefore = store->list(list);
        const quint64 revisionBefore = store->revision();
        const auto recordsBefore = QCoro::waitFor(AttemptLog::records(true));
        QVERIFY(recordsBefore);

        if (submitting) {
            const AttemptLog::Recorded recorded = QCoro::waitFor(AttemptLog::submit(attempt, {0, 1}, 2));
            QVERIFY(!recorded.score && !recorded.list && !recorded.record);
        } else {
            QVERIFY(!QCoro::waitFor(AttemptLog::start(attempt)));
        }
        // An unchanged revision shows the store's in-memory copy was not touched.
        QCOMPARE(store->revision(), revisionBefore);
        QCOMPARE(store->text(attempt.studentKey), valueBefore);
        QCOMPARE(store->list(list), listBefore);
        QCOMPARE(fileRows(fixture.filePath()), rowsBefore);
        const auto recordsAfter = QCoro::waitFor(AttemptLog::records(true));
        QVERIFY(recordsAfter);
        QCOMPARE(recordsAfter->size(), recordsBefore->size());
        // Id, submit time and answers are compared record by record.
        for (qsizetype i = 0; i < recordsAfter->size(); ++i) {
            QCOMPARE(recordsAfter->at(i).id, recordsBefore->at(i).id);
            QCOMPARE(recordsAfter->at(i).submittedAt, recordsBefore->at(i).submittedAt);
            QCOMPARE(recordsAfter->at(i).answers, recordsBefore->at(i).answers);
        }
    }

    // A cut list (the end of the file lost, say) reads as no attempts; the next recorded attempt
    // must not write over it.
    void submit_keepsAnUnreadableListUnderAKeyOfItsOwn_data()
    {
        // Three damaged list texts: a cut-off array, an array of numbers, and text that is not
        // JSON.
        QTest::addColumn<QString>("damaged");
        QTest::newRow("cut off") << u"[\"1-a-5th-x\",\"2-b-5"_s;
        QTest::newRow("not an array of texts") << u"[1,2]"_s;
        QTest::newRow("not JSON") << u"\u00E9t\u00E9"_s;
    }

    void submit_keepsAnUnreadableListUnderAKeyOfItsOwn()
    {
        QFETCH(QString, damaged);
        StoreFixture fixture;
        fixture.store()->flush();
        // Writes the damaged row directly into the file, with the kind 'list', after a flush so
        // the store's own writes are already there.
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(), u"INSERT INTO preferences VALUES ('studentList', "
                                                             "'list', '%1')"_s.arg(damaged)));
        fixture.reopen();
        // The damaged row as it is on file, kept to compare with the moved copy later.
        const QStringList before = rowOf(fileRows(fixture.filePath()), list);
        // The damaged list reads as no attempts, and its key is reported as unreadable.
        QCOMPARE(QCoro::waitFor(getStudentlList()), QStringList{});
        AttemptLog::Unreadable unreadable = QCoro::waitFor(AttemptLog::unreadable());
        QCOMPARE(unreadable.keys, QStringList{list});
        // The message names the file, with native separators, and the key the old list is kept
        // under.
        QCOMPARE(AttemptLog::unreadableMessage(unreadable),
                 u"Earlier attempts could not be read and are not listed. They are kept unchanged in %1 under the "
                 "key \"studentList\"."_s.arg(QDir::toNativeSeparators(fixture.filePath())));

        const QString key = u"3-c-5th-x"_s;
        const AttemptLog::Recorded recorded = QCoro::waitFor(AttemptLog::submit(AttemptLog::beginForKey(key), {0}, 1));
        // The submit writes the score and a new list even though the old list could not be read.
        QVERIFY(recorded.score && recorded.list);

        fixture.reopen();
        QCOMPARE(QCoro::waitFor(getStudentlList()), QStringList{key});
        unreadable = QCoro::waitFor(AttemptLog::unreadable());
        QCOMPARE(unreadable.keys.size(), 1);
        const QString kept = unreadable.keys.constFirst();
        // The old list is moved to a key starting with "studentList.unreadable." that contains no
        // "-", unlike student keys, which are joined with "-".
        QVERIFY2(kept.startsWith(u"studentList.unreadable."_s) && !kept.contains(u'-'), qPrintable(kept));
        // The kept row is the old one, byte for byte, kind included.
        QStringList keptRow = rowOf(fileRows(fixture.filePath()), kept);
        QVERIFY(!keptRow.isEmpty());
        // Giving the kept row the old key back lets the whole row, kind and hex bytes included, be
        // compared with the original.
        keptRow[0] = list;
        QCOMPARE(keptRow, before);
        QVERIFY(AttemptLog::unreadableMessage(unreadable).contains(u"under the key \""_s + kept + u"\"."_s));

        // Later attempts extend the new list as usual; the kept one stays.
        QVERIFY(QCoro::waitFor(AttemptLog::submit(AttemptLog::beginForKey(key), {-1}, 0)).list);
        QCOMPARE(QCoro::waitFor(getStudentlList()), (QStringList{key, key}));
        // Later submits leave the kept row in place.
        QVERIFY(!rowOf(fileRows(fixture.filePath()), kept).isEmpty());
    }

    // The move, the new list, the score and the record fail together; the unreadable list stays
    // where it is, marked, and the next submit tries the move again.
    void submit_failedMoveLosesNothing()
    {
        StoreFixture fixture;
        fixture.store()->flush();
        // A list cut off inside its first string.
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(),
                                         u"INSERT INTO preferences VALUES ('studentList', 'list', '[\"cut')"_s));
        fixture.reopen();
        const QStringList before = rowOf(fileRows(fixture.filePath()), list);
        // Fails any update that changes a row's key. The test expects the move to fail with this
        // trigger, so the move must be such an update.
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(), u"CREATE TRIGGER fail_move BEFORE UPDATE ON preferences "
                                                             "WHEN NEW.key <> OLD.key "
                                                             "BEGIN SELECT RAISE(FAIL, 'simulated'); END"_s));
        PreferenceStore* store = fixture.reopen();
        const AttemptRecord attempt = AttemptLog::beginForKey(u"3-c-5th-x"_s);
        const AttemptLog::Recorded recorded = QCoro::waitFor(AttemptLog::submit(attempt, {0}, 1));
        // The move failing brings down the score, the new list and the record with it.
        QVERIFY(!recorded.score && !recorded.list && !recorded.record);
        QVERIFY(!store->contains(attempt.studentKey));
        QCOMPARE(store->list(list), std::nullopt);
        // The list still reads as nothing and is still reported as unreadable.
        QVERIFY(store->unreadableKeys().contains(list));
        store->flush();
        QList<QStringList> rows = fileRows(fixture.filePath());
        // After a flush, the damaged row is unchanged on file, the new key was not written, and no
        // row was created under a "studentList." key.
        QCOMPARE(rowOf(rows, list), before);
        QVERIFY(rowOf(rows, attempt.studentKey).isEmpty());
        for (const QStringList& row : rows)
            QVERIFY2(!row.constFirst().startsWith(u"studentList."_s), qPrintable(row.constFirst()));
        QCOMPARE(QCoro::waitFor(AttemptLog::records())->size(), 0);

        // The next attempt of the run tries the move again; still nothing lost.
        QVERIFY(!QCoro::waitFor(AttemptLog::submit(AttemptLog::beginForKey(u"4-d-5th-x"_s), {0}, 0)).list);
        QCOMPARE(store->list(list), std::nullopt);
        store->flush();
        QCOMPARE(rowOf(fileRows(fixture.filePath()), list), before);
    }
};

QTEST_GUILESS_MAIN(TestAttemptLog)
#include "tst_attemptlog.moc"
