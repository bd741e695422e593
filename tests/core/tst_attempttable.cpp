// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "attempts/AttemptLog.h"
#include "store/AttemptTable.h"
#include "store/SqliteConnection.h"
#include "store/StoreFile.h"

#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every row of a table as text, values quoted as SQLite quotes them (so bytes and types show).
QStringList dump(const QString& filePath, const char* sql)
{
    // A failed open gives a one-row list rather than an empty one, so a file that cannot be read
    // never passes for an empty table.
    SqliteConnection db;
    QStringList rows;
    if (!db.open(filePath, SqliteConnection::Mode::ReadOnly))
        return {u"cannot open"_s};
    // Only column 0 of each row is read, so each query has to fold its whole row into one text
    // expression, as preferenceRows and attemptRows do.
    SqliteStatement select(db, sql);
    while (select.step())
        rows.append(select.columnText(0));
    return rows;
}

QString scalar(const QString& filePath, const char* sql)
{
    const QStringList rows = dump(filePath, sql);
    // The first row's first column, or a null QString when the query returns no rows.
    return rows.isEmpty() ? QString() : rows.constFirst();
}

// Each row becomes "key|type|storage class|hex of value", ordered by key, so a changed storage
// class or changed bytes shows up as a differing line; SQLite's hex() renders an integer through
// its text, so ('theme','int',1) dumps as "theme|int|integer|31".
const char* const preferenceRows = "SELECT key || '|' || type || '|' || typeof(value) || '|' || hex(value) "
                                   "FROM preferences ORDER BY key";

// A store of layout 1, as the program wrote it before the records: the one table, version 1.
void writeLayoutOne(const QString& filePath, const QString& rows)
{
    QVERIFY(StoreFixture::execOnFile(
        filePath, u"CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
                  "('text','int','list')), value NOT NULL) WITHOUT ROWID; PRAGMA user_version = 1; "_s +
                      rows));
}

} // namespace

// Each slot gets a fresh file in its own QTemporaryDir, so no test sees another's store.
class TestAttemptTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt's test mode sends QStandardPaths lookups to test locations rather than the user's real
    // folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void answers_roundTripThroughJson_data()
    {
        // -1 stands for a question left unanswered, and 0 to 3 for the four options.
        QTest::addColumn<QList<qint8>>("answers");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("none") << QList<qint8>{} << QByteArray("[]");
        // -1 is written as JSON null, and the other values as bare numbers with no spaces.
        QTest::newRow("each option and none") << QList<qint8>{0, 1, 2, 3, -1} << QByteArray("[0,1,2,3,null]");
        QTest::newRow("nothing chosen") << QList<qint8>{-1, -1} << QByteArray("[null,null]");
    }
    void answers_roundTripThroughJson()
    {
        QFETCH(QList<qint8>, answers);
        QFETCH(QByteArray, json);
        // Both directions are checked: the list encodes to exactly these bytes, and those bytes
        // decode back to the same list.
        QCOMPARE(AttemptTable::answersJson(answers), json);
        QCOMPARE(AttemptTable::answersFromJson(json), std::optional<QList<qint8>>(answers));
    }

    void answers_malformedJsonIsRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no end") << QByteArray("[0,1");
        // 4 is outside the options 0 to 3, so well-formed JSON is still refused here.
        QTest::newRow("option 4") << QByteArray("[4]");
        QTest::newRow("trailing comma") << QByteArray("[0,]");
        QTest::newRow("text after") << QByteArray("[0] x");
        QTest::newRow("a string") << QByteArray("[\"a\"]");
    }
    void answers_malformedJsonIsRefused()
    {
        QFETCH(QByteArray, json);
        // Every row is expected to decode to an empty optional, not to a partial list.
        QVERIFY(!AttemptTable::answersFromJson(json));
    }

    // The older layout is brought up to date at its first open: every row stays byte for byte, and
    // each entry of the attempt list becomes a record from the text under its key then.
    void layoutOne_isUpgradedKeepingEveryRowAndCarryingEachEntryOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        // The list names '1-ann-5th-maths' twice. '3-zoe-8th-maths' has a value but is not in the
        // list. 'odd' is a list whose text is not JSON. All of them must survive the upgrade
        // untouched.
        writeLayoutOne(path, uR"(INSERT INTO preferences VALUES ('theme', 'int', 1);
            INSERT INTO preferences VALUES ('admin', 'text', '$argon2id$v=19$x');
            INSERT INTO preferences VALUES ('subject', 'text', 'Sci-Fi');
            INSERT INTO preferences VALUES ('ques', 'text', '[["q","a","b","c","d","a"]]');
            INSERT INTO preferences VALUES ('studentList', 'list',
                '["1-ann-5th-maths","12-b-anne-marie-7th-Sci-Fi","1-ann-5th-maths","9-tom-6th-maths"]');
            INSERT INTO preferences VALUES ('1-ann-5th-maths', 'text', '4 / 5');
            INSERT INTO preferences VALUES ('12-b-anne-marie-7th-Sci-Fi', 'text', '12 / 12');
            INSERT INTO preferences VALUES ('9-tom-6th-maths', 'text', 'Not Submited');
            INSERT INTO preferences VALUES ('3-zoe-8th-maths', 'text', 'Not Submited');
            INSERT INTO preferences VALUES ('odd', 'list', 'not json');)"_s);
        // Taken before the first open, so the dump after the upgrade can be compared byte for
        // byte.
        const QStringList before = dump(path, preferenceRows);

        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        // AttemptLog is asked for records only after the opened store has been made the shared
        // one.
        PreferenceStore::setShared(store.get());
        QCOMPARE(dump(path, preferenceRows), before);
        // The upgrade leaves the file at the current schema version, with an outbox that is
        // present and empty.
        QCOMPARE(scalar(path, "PRAGMA user_version"), QString::number(StoreFile::schemaVersion));
        QCOMPARE(scalar(path, "SELECT count(*) FROM outbox"), u"0"_s);

        // QCoro::waitFor runs the coroutine to its end before the test goes on.
        const std::optional<QList<AttemptRecord>> records = QCoro::waitFor(AttemptLog::records(true));
        QVERIFY(records);
        // Four records: one per entry of studentList, with the repeated key counted twice. The zoe
        // key is not in the list and gets no record.
        QCOMPARE(records->size(), 4);
        const QStringList keys{u"1-ann-5th-maths"_s, u"12-b-anne-marie-7th-Sci-Fi"_s, u"1-ann-5th-maths"_s,
                               u"9-tom-6th-maths"_s};
        for (qsizetype i = 0; i < records->size(); ++i) {
            const AttemptRecord& record = records->at(i);
            QCOMPARE(record.studentKey, keys.at(i));
            QVERIFY(record.carriedOver);
            // listPosition is each entry's index in the list, from 0 to 3.
            QCOMPARE(record.listPosition, std::optional<qint64>(i));
            QVERIFY(record.startedAt.isEmpty());
            QVERIFY(record.submittedAt.isEmpty());
            QVERIFY(record.questionSet.isEmpty());
            // Ids are made during the upgrade, 36 characters long. The check at the end of this
            // block shows that the two entries of the same key get different ids.
            QCOMPARE(record.id.size(), 36);
        }
        // Both entries of the retaken key show the value the key held: the earlier score was lost
        // before the records existed.
        QCOMPARE(records->at(0).resultText(), u"4 / 5"_s);
        QCOMPARE(records->at(2).resultText(), u"4 / 5"_s);
        QCOMPARE(records->at(3).resultText(), u"Not Submited"_s);
        const AttemptRecord& hyphens = records->at(1);
        // The key splits so that the hyphens inside the name 'b-anne-marie' and the subject
        // 'Sci-Fi' are kept.
        QCOMPARE(hyphens.rollNumber, u"12"_s); // what the key alone can tell
        QCOMPARE(hyphens.name, u"b-anne-marie"_s);
        QCOMPARE(hyphens.className, u"7th"_s);
        QCOMPARE(hyphens.subject, u"Sci-Fi"_s);
        // Score and question count both come from the value '12 / 12' stored under the key.
        QCOMPARE(hyphens.score, std::optional<int>(12));
        QCOMPARE(hyphens.questionCount, 12);
        QCOMPARE(records->at(0).id == records->at(2).id, false);

        // Opened again: nothing is carried over twice.
        PreferenceStore::setShared(nullptr);
        store.reset();
        store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        // Still 4 after the second open: the carry-over happens only when the file is upgraded
        // from layout 1.
        QCOMPARE(scalar(path, "SELECT count(*) FROM attempts"), u"4"_s);
        QCOMPARE(dump(path, preferenceRows), before);
    }

    void layoutOne_withoutAttempts_isUpgradedEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        // There is no studentList, so the upgrade has no entries to carry over.
        writeLayoutOne(path, u"INSERT INTO preferences VALUES ('theme', 'int', 0)"_s);
        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        QCOMPARE(scalar(path, "SELECT count(*) FROM attempts"), u"0"_s);
        // A preference from layout 1 reads back through the upgraded store with its type kept.
        QCOMPARE(store->integer(u"theme"_s), std::optional<qint64>(0));
    }

    // A store of layout 2 gets the index of the list's order at its first open, and one of layout 2
    // or 3 the outbox, empty; every row, the records' included, stays as it was, and the records
    // are listed in the same order.
    void olderLayout_isUpgradedKeepingEveryRow_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("layout 2: no index of the list's order, no outbox") << 2;
        QTest::newRow("layout 3: no outbox") << 3;
    }
    void olderLayout_isUpgradedKeepingEveryRow()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        QString error;
        // StoreFile::create writes an empty store in the layout of the given older version, which
        // the rows below then fill.
        QVERIFY2(StoreFile::create(path, version, &error), qPrintable(error));
        // Written out of their order: two carried over, three with times (one never submitted).
        QVERIFY(StoreFixture::execOnFile(path, uR"(
            INSERT INTO preferences VALUES ('studentList', 'list', '["1-a-5th-x","2-b-5th-x","3-c-5th-x"]');
            INSERT INTO preferences VALUES ('3-c-5th-x', 'text', '4 / 4');
            INSERT INTO attempts VALUES ('e', '5', 'e', 'E', '5th', 'x', '5-e-5th-x', 'f', '2026-03-02T09:00:00.000Z',
                '2026-03-02T09:30:00.000Z', 4, 2, '[0,1,2,3]', 'h', 'u', 0, NULL);
            INSERT INTO attempts VALUES ('b', '2', 'b', 'b', '5th', 'x', '2-b-5th-x', '', NULL, NULL, 0, NULL, '[]', '',
                '', 1, 1);
            INSERT INTO attempts VALUES ('d', '4', 'd', 'D', '5th', 'x', '4-d-5th-x', 'f', '2026-03-02T09:10:00.000Z',
                NULL, 4, NULL, '[]', 'h', 'u', 0, NULL);
            INSERT INTO attempts VALUES ('a', '1', 'a', 'a', '5th', 'x', '1-a-5th-x', '', NULL, NULL, 0, NULL, '[]', '',
                '', 1, 0);
            INSERT INTO attempts VALUES ('c', '3', 'c', 'C', '5th', 'x', '3-c-5th-x', 'f', '2026-03-02T08:00:00.000Z',
                '2026-03-02T09:20:00.000Z', 4, 4, '[0,0,0,0]', 'h', 'u', 0, NULL);)"_s));
        // quote() keeps NULL apart from '' and a number apart from text, so a changed type or
        // value shows in the dump.
        const char* const attemptRows = "SELECT quote(id) || quote(started_at) || quote(submitted_at) || quote(score) "
                                        "|| quote(answers) || quote(list_position) FROM attempts ORDER BY id";
        const QStringList preferencesBefore = dump(path, preferenceRows);
        const QStringList attemptsBefore = dump(path, attemptRows);

        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        PreferenceStore::setShared(store.get());
        QCOMPARE(scalar(path, "PRAGMA user_version"), QString::number(StoreFile::schemaVersion));
        QCOMPARE(scalar(path, "SELECT count(*) FROM outbox"), u"0"_s);
        QCOMPARE(dump(path, preferenceRows), preferencesBefore);
        // The attempts rows are unchanged as well: '3-c-5th-x' in studentList makes no new record,
        // because only the upgrade from layout 1 carries entries over.
        QCOMPARE(dump(path, attemptRows), attemptsBefore);
        SqliteConnection db;
        QVERIFY(db.open(path, SqliteConnection::Mode::ReadOnly));
        // schemaDifference reports no difference between the upgraded file and the schema of the
        // current version.
        QCOMPARE(StoreFile::schemaDifference(db, StoreFile::schemaVersion), QString());
        // The list's order is read through the index, without a sort.
        SqliteStatement plan(db, "EXPLAIN QUERY PLAN SELECT * FROM attempts ORDER BY carried_over DESC, "
                                 "list_position, coalesce(submitted_at, started_at), id");
        QVERIFY(plan.step());
        QVERIFY2(plan.columnText(3).endsWith(u"USING INDEX attempts_in_list_order"_s), qPrintable(plan.columnText(3)));
        QVERIFY(!plan.step());

        // Carried over first, in list order; then by the time each entered the list.
        const auto records = QCoro::waitFor(AttemptLog::records(true));
        QVERIFY(records);
        QStringList ids;
        for (const AttemptRecord& record : *records)
            ids.append(record.id);
        QCOMPARE(ids, (QStringList{u"a"_s, u"b"_s, u"d"_s, u"c"_s, u"e"_s}));
        // The answers text '[0,1,2,3]' of 'e' comes back as the list of options.
        QCOMPARE(records->at(4).answers, (QList<qint8>{0, 1, 2, 3}));
        PreferenceStore::setShared(nullptr);
    }

    // The records come in the list's order, in pieces of the sizes asked for: the first, then the
    // others; together the same as all of them at once.
    void readInPieces_handsTheRecordsOverInOrder_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("firstPiece");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QList<int>>("sizes");
        // Even with no records the callback is called once, with an empty piece.
        QTest::newRow("none") << 0 << 3 << 2 << QList<int>{0};
        QTest::newRow("fewer than the first piece") << 2 << 3 << 2 << QList<int>{2};
        QTest::newRow("just the first piece") << 3 << 3 << 2 << QList<int>{3};
        QTest::newRow("the first piece and a short one") << 4 << 3 << 2 << QList<int>{3, 1};
        // Seven records, with a first piece of 3 and later pieces of 2, are handed over as 3, 2
        // and 2. The 4-record row gives 3 and then a short 1.
        QTest::newRow("the first piece and full ones") << 7 << 3 << 2 << QList<int>{3, 2, 2};
    }
    void readInPieces_handsTheRecordsOverInOrder()
    {
        QFETCH(int, records);
        QFETCH(int, firstPiece);
        QFETCH(int, piece);
        QFETCH(QList<int>, sizes);
        StoreFixture fixture;
        QStringList keys;
        for (int i = 0; i < records; ++i)
            keys.append(u"%1-pupil-5th-x"_s.arg(i));
        QVERIFY(StoreFixture::flag(fixture.store()->setList(u"studentList"_s, keys)));
        // The fixture turns the listed keys into attempt records, which readInPieces then reads.
        fixture.recordListedAttempts();

        SqliteConnection db;
        QVERIFY(db.open(fixture.filePath(), SqliteConnection::Mode::ReadOnly));
        QList<int> taken;
        QStringList inPieces;
        // The callback returns true to ask for the next piece.
        QVERIFY(AttemptTable::readInPieces(db, false, firstPiece, piece, [&](QList<AttemptRecord> part) {
            taken.append(int(part.size()));
            for (const AttemptRecord& record : part)
                inPieces.append(record.studentKey);
            return true;
        }));
        QCOMPARE(taken, sizes);
        // Joined together, the pieces give back every key in list order.
        QCOMPARE(inPieces, keys);

        // Stopped after the first piece: nothing more is read.
        taken.clear();
        QVERIFY(AttemptTable::readInPieces(db, false, firstPiece, piece, [&](QList<AttemptRecord> part) {
            taken.append(int(part.size()));
            return false;
        }));
        // For "none" this is {0}: the single empty piece is still handed over before the stop.
        QCOMPARE(taken, sizes.first(1));
    }

    // A layout-2 file whose records table is not ours is refused, and left as it is.
    void layoutTwo_withAnotherAttemptsTable_isRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        // The appended statements raise the file to version 2 and add an attempts table with only
        // an id column.
        writeLayoutOne(path, u"PRAGMA user_version = 2; CREATE TABLE attempts (id TEXT)"_s);
        QString error;
        QVERIFY(!PreferenceStore::open(path, &error));
        // The error names the cause rather than a bare failure.
        QVERIFY2(error.contains(u"another program"_s), qPrintable(error));
        // The refused file is not upgraded: its version stays 2.
        QCOMPARE(scalar(path, "PRAGMA user_version"), u"2"_s);
    }
};

QTEST_GUILESS_MAIN(TestAttemptTable)
#include "tst_attempttable.moc"
