// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "attempts/AttemptLog.h"
#include "store/AttemptRecord.h"
#include "store/SqliteConnection.h"

#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every row of a table as text, values quoted as SQLite quotes them (so bytes and types show).
QStringList dump(const QString& filePath, const char* sql)
{
    // dump opens its own read-only connection, so it reads what the file holds on disk rather than
    // anything the store under test has in memory. If opening fails it returns the single row
    // "cannot open", so a comparison of two dumps fails instead of matching two empty lists.
    SqliteConnection db;
    QStringList rows;
    if (!db.open(filePath, SqliteConnection::Mode::ReadOnly))
        return {u"cannot open"_s};
    SqliteStatement select(db, sql);
    // Only the first column of each row is kept, so the queries passed in fold everything into one
    // column.
    while (select.step())
        rows.append(select.columnText(0));
    return rows;
}

QString scalar(const QString& filePath, const char* sql)
{
    const QStringList rows = dump(filePath, sql);
    // Gives the first row, or a null QString when the query yields no rows.
    return rows.isEmpty() ? QString() : rows.constFirst();
}

// Each row joins the key, the declared type, SQLite's storage type of the value and the hex of its
// bytes. An integer 1 and the text '1' therefore dump differently, and any changed byte shows.
// Ordering by key makes two dumps comparable line for line.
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

class TestAttemptRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends QStandardPaths to test locations, so nothing here touches the user's real
    // files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void answers_roundTripThroughJson_data()
    {
        // -1 stands for no option chosen and is written as JSON null. Options 0 to 3 are written
        // as plain numbers.
        QTest::addColumn<QList<qint8>>("answers");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("none") << QList<qint8>{} << QByteArray("[]");
        QTest::newRow("each option and none") << QList<qint8>{0, 1, 2, 3, -1} << QByteArray("[0,1,2,3,null]");
        QTest::newRow("nothing chosen") << QList<qint8>{-1, -1} << QByteArray("[null,null]");
    }
    void answers_roundTripThroughJson()
    {
        QFETCH(QList<qint8>, answers);
        QFETCH(QByteArray, json);
        // Both directions are checked: encoding must give exactly these bytes, and decoding them
        // must give the same list back.
        QCOMPARE(AttemptTable::answersJson(answers), json);
        QCOMPARE(AttemptTable::answersFromJson(json), std::optional<QList<qint8>>(answers));
    }

    void answers_malformedJsonIsRefused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no end") << QByteArray("[0,1");
        // Only options 0 to 3 and null are accepted, so 4 is refused even though it is a valid
        // JSON number.
        QTest::newRow("option 4") << QByteArray("[4]");
        QTest::newRow("trailing comma") << QByteArray("[0,]");
        QTest::newRow("text after") << QByteArray("[0] x");
        QTest::newRow("a string") << QByteArray("[\"a\"]");
    }
    void answers_malformedJsonIsRefused()
    {
        QFETCH(QByteArray, json);
        // A refusal is an empty optional, not an empty list, so "[]" and bad input stay
        // distinguishable.
        QVERIFY(!AttemptTable::answersFromJson(json));
    }

    void scoreText_isReadBackOnlyInTheFormTheQuizWrites_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("correct"); // -1: no score
        QTest::addColumn<int>("outOf");
        QTest::newRow("score") << u"12 / 20"_s << 12 << 20;
        QTest::newRow("zero") << u"0 / 1"_s << 0 << 1;
        // "Not Submited" is spelled exactly as the quiz stores it, and it carries no score.
        QTest::newRow("not submitted") << u"Not Submited"_s << -1 << 0;
        // These rows show that only the exact "c / n" form with 0 ≤ c ≤ n and n > 0 gives a score.
        // 0 / 0, 6 / 5 and a leading blank all give none.
        QTest::newRow("no questions") << u"0 / 0"_s << -1 << 0;
        QTest::newRow("more than all") << u"6 / 5"_s << -1 << 0;
        QTest::newRow("blank around") << u" 3 / 5"_s << -1 << 0;
        QTest::newRow("empty") << QString() << -1 << 0;
    }
    void scoreText_isReadBackOnlyInTheFormTheQuizWrites()
    {
        QFETCH(QString, text);
        QFETCH(int, correct);
        QFETCH(int, outOf);
        const auto score = AttemptTable::scoreOfText(text);
        // outOf is only compared when a score is expected, so rows with -1 leave it at 0.
        QCOMPARE(score.has_value(), correct >= 0);
        if (score)
            QCOMPARE(*score, std::pair(correct, outOf));
    }

    // The older layout is brought up to date at its first open: every row stays byte for byte, and
    // each entry of the attempt list becomes a record from the text under its key then.
    void layoutOne_isUpgradedKeepingEveryRowAndCarryingEachEntryOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        // The list names '1-ann-5th-maths' twice. '3-zoe-8th-maths' has a value but is not in the
        // list, and 'odd' is a list whose text is not JSON. None of this stops the upgrade.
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
        // The snapshot is taken before the store first opens the file, so the comparison below
        // covers the upgrade itself.
        const QStringList before = dump(path, preferenceRows);

        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        // records is awaited only after this store is made shared, and the shared pointer is
        // cleared before the store is destroyed.
        PreferenceStore::setShared(store.get());
        QCOMPARE(dump(path, preferenceRows), before);
        QCOMPARE(scalar(path, "PRAGMA user_version"), u"2"_s);

        const std::optional<QList<AttemptRecord>> records = QCoro::waitFor(AttemptLog::records(true));
        QVERIFY(records);
        // Four records, one per list entry with the repeat counted twice. The key that is not in
        // the list gives none.
        QCOMPARE(records->size(), 4);
        const QStringList keys{u"1-ann-5th-maths"_s, u"12-b-anne-marie-7th-Sci-Fi"_s, u"1-ann-5th-maths"_s,
                               u"9-tom-6th-maths"_s};
        for (qsizetype i = 0; i < records->size(); ++i) {
            const AttemptRecord& record = records->at(i);
            QCOMPARE(record.studentKey, keys.at(i));
            QVERIFY(record.carriedOver);
            // listPosition is the entry's index in the old list, so 0 to 3 here.
            QCOMPARE(record.listPosition, std::optional<qint64>(i));
            // Layout 1 kept no times or question sets, so carried-over records have these fields
            // empty.
            QVERIFY(record.startedAt.isEmpty());
            QVERIFY(record.submittedAt.isEmpty());
            QVERIFY(record.questionSet.isEmpty());
            QCOMPARE(record.id.size(), 36);
        }
        // Both entries of the retaken key show the value the key held: the earlier score was lost
        // before the records existed.
        QCOMPARE(records->at(0).resultText(), u"4 / 5"_s);
        QCOMPARE(records->at(2).resultText(), u"4 / 5"_s);
        QCOMPARE(records->at(3).resultText(), u"Not Submited"_s);
        const AttemptRecord& hyphens = records->at(1);
        // Traced from '12-b-anne-marie-7th-Sci-Fi': roll "12" comes first and class "7th" sits
        // before the subject. The name keeps its inner hyphens, and so does the subject "Sci-Fi".
        // The score 12 of 12 comes from the value '12 / 12'.
        QCOMPARE(hyphens.rollNumber, u"12"_s); // what the key alone can tell
        QCOMPARE(hyphens.name, u"b-anne-marie"_s);
        QCOMPARE(hyphens.className, u"7th"_s);
        QCOMPARE(hyphens.subject, u"Sci-Fi"_s);
        QCOMPARE(hyphens.score, std::optional<int>(12));
        QCOMPARE(hyphens.questionCount, 12);
        // Repeated entries of one key still get distinct ids.
        QCOMPARE(records->at(0).id == records->at(2).id, false);

        // Opened again: nothing is carried over twice.
        PreferenceStore::setShared(nullptr);
        store.reset();
        store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        // The file is already at version 2, so a second open adds no records, and the preferences
        // stay byte for byte as before.
        QCOMPARE(scalar(path, "SELECT count(*) FROM attempts"), u"4"_s);
        QCOMPARE(dump(path, preferenceRows), before);
    }

    // A layout-1 file with no attempt list still gains an empty attempts table. Its other
    // preferences stay readable, here theme as integer 0.
    void layoutOne_withoutAttempts_isUpgradedEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        writeLayoutOne(path, u"INSERT INTO preferences VALUES ('theme', 'int', 0)"_s);
        QString error;
        auto store = PreferenceStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        QCOMPARE(scalar(path, "SELECT count(*) FROM attempts"), u"0"_s);
        QCOMPARE(store->integer(u"theme"_s), std::optional<qint64>(0));
    }

    // A layout-2 file whose records table is not ours is refused, and left as it is.
    void layoutTwo_withAnotherAttemptsTable_isRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"preferences.sqlite"_s);
        // The version is raised to 2 and an attempts table with a single id column is added. The
        // open must fail with a message naming another program and leave user_version at 2.
        writeLayoutOne(path, u"PRAGMA user_version = 2; CREATE TABLE attempts (id TEXT)"_s);
        QString error;
        QVERIFY(!PreferenceStore::open(path, &error));
        QVERIFY2(error.contains(u"another program"_s), qPrintable(error));
        QCOMPARE(scalar(path, "PRAGMA user_version"), u"2"_s);
    }
};

QTEST_GUILESS_MAIN(TestAttemptRecord)
#include "tst_attemptrecord.moc"
