// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "access/shared_pref_work.h"
#include "questions/utils.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests of the shared preference routines, run against a fixture's store or, in one test, with no
// store set at all.
class TestSharedPrefWork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode makes QStandardPaths return test locations, so no real user data is touched.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Every getter returns its default on an empty store, and the size check at the end shows that
    // reading writes nothing back.
    void emptyStore_yieldsEveryDefault()
    {
        StoreFixture fixture;
        QCOMPARE(QCoro::waitFor(getSubject()), QString());
        QCOMPARE(QCoro::waitFor(getQuestionsFromSharedPref()), std::optional<QuestionRows>(QuestionRows{}));
        QCOMPARE(QCoro::waitFor(getStudentlList()), QStringList{});
        // With a store, an absent mark reads as an empty string, not nullopt; nullopt is kept for
        // the case with no store, tested below.
        QCOMPARE(QCoro::waitFor(getStudentMarks(u"1-a-5th-x"_s)), std::optional<QString>(QString()));
        QCOMPARE(QCoro::waitFor(setThemeFromHistory()), -1);
        QCOMPARE(QCoro::waitFor(isPasswordCreated()), false);
        QCOMPARE(fixture.store()->size(), 0);
    }

    void noStore_yieldsDefaultsAndFalseFlags()
    {
        // Clearing the shared store puts every routine on its no-store path: readers give nullopt
        // or a default, writers report false.
        PreferenceStore::setShared(nullptr);
        QCOMPARE(QCoro::waitFor(getSubject()), QString());
        QCOMPARE(QCoro::waitFor(getStudentMarks(u"k"_s)), std::nullopt);
        QCOMPARE(QCoro::waitFor(getQuestionsFromSharedPref()), std::nullopt);
        QCOMPARE(QCoro::waitFor(saveSharedPref(u"k"_s, u"v"_s)), false);
        QCOMPARE(QCoro::waitFor(saveStudentlList({u"k"_s})), false);
        QCOMPARE(QCoro::waitFor(isPasswordCreated()), false);
    }

    void isPasswordCreated_dependsOnPresenceAlone()
    {
        StoreFixture fixture;
        // Only the key's presence counts, so even an empty text value means a password exists.
        QVERIFY(StoreFixture::flag(fixture.store()->setText(u"admin"_s, QString())));
        QCOMPARE(QCoro::waitFor(isPasswordCreated()), true);
    }

    // Whatever "admin" holds in the file, even a value that cannot be read as its kind, a password
    // exists: the first-run dialog must never let anyone set a new one over it.
    void isPasswordCreated_forAValueOfAnyKind_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("valueSql");
        QTest::newRow("int") << u"int"_s << u"5"_s;
        QTest::newRow("list") << u"list"_s << u"'[\"x\"]'"_s;
        QTest::newRow("list that does not decode") << u"list"_s << u"'[\"x\",'"_s;
        QTest::newRow("int that is no integer") << u"int"_s << u"'abc'"_s;
        QTest::newRow("empty text") << u"text"_s << u"''"_s;
    }
    void isPasswordCreated_forAValueOfAnyKind()
    {
        QFETCH(QString, type);
        QFETCH(QString, valueSql);
        StoreFixture fixture;
        // A row is written and flushed first so the file exists with its table before the raw
        // insert below.
        QVERIFY(StoreFixture::flag(fixture.store()->setText(u"other"_s, u"x"_s)));
        fixture.store()->flush();
        // The raw SQL goes around the typed setters, so the type and value can be ones the store
        // itself would never write.
        QVERIFY(StoreFixture::execOnFile(fixture.filePath(),
                                         u"INSERT INTO preferences VALUES ('admin', '%1', %2)"_s.arg(type, valueSql)));
        // Reopening makes the store load the file with the planted row.
        fixture.reopen();
        QCOMPARE(QCoro::waitFor(isPasswordCreated()), true);
    }

    // A JSON null in a stored row is an absent field of that question; the rest of the set stays.
    void storedNullCell_givesAnAbsentField()
    {
        StoreFixture fixture;
        fixture.store()->setText(u"ques"_s,
                                 u"[[\"q\",null,\"\",\"c\",\"d\",null],[\"q2\",\"1\",\"2\",\"3\",\"4\",\"1\"]]"_s);
        // Each inner array maps by position to ques, a, b, the next two options, then ans. Row 0's
        // nulls at positions one and six give nullopt for a and ans, while its "" stays an empty
        // string.
        const QList<Questions> questions = QCoro::waitFor(converToListOfQuestions());
        QCOMPARE(questions.size(), 2);
        QCOMPARE(questions[0].ques, std::optional<QString>(u"q"_s));
        QCOMPARE(questions[0].a, std::nullopt);
        QCOMPARE(questions[0].b, std::optional<QString>(u""_s));
        QCOMPARE(questions[0].ans, std::nullopt);
        QCOMPARE(questions[1].ans, std::optional<QString>(u"1"_s));
    }

    void valueNotWaitedFor_isReadAtOnce()
    {
        StoreFixture fixture;
        // The read right after shows the value is in the store at once, and the flush and reopen
        // show that it also reaches the file.
        saveSharedPref(u"12a-anne-7th-science"_s, u"Not Submited"_s); // started, not awaited
        QCOMPARE(QCoro::waitFor(getStudentMarks(u"12a-anne-7th-science"_s)), std::optional<QString>(u"Not Submited"_s));
        fixture.store()->flush();
        fixture.reopen();
        QCOMPARE(QCoro::waitFor(getStudentMarks(u"12a-anne-7th-science"_s)), std::optional<QString>(u"Not Submited"_s));
    }

    void attemptList_isACopyUntilWrittenBack()
    {
        StoreFixture fixture;
        // Duplicates are kept: a list of "a", "a" comes back unchanged.
        QVERIFY(QCoro::waitFor(saveStudentlList({u"a"_s, u"a"_s})));
        QStringList list = QCoro::waitFor(getStudentlList());
        // Appending to the returned list leaves the stored one as it was, as the next read shows.
        // Only saveStudentlList writes it back.
        list.append(u"b"_s);
        QCOMPARE(QCoro::waitFor(getStudentlList()), (QStringList{u"a"_s, u"a"_s}));
        QVERIFY(QCoro::waitFor(saveStudentlList(list)));
        QCOMPARE(fixture.reopen()->list(u"studentList"_s), std::optional<QStringList>(list));
    }

    void theme_isStoredAsAnInteger()
    {
        StoreFixture fixture;
        // The theme reads back as 1 both from memory and, after the flush and reopen, from the
        // file.
        QCoro::waitFor(saveTheme(1));
        QCOMPARE(QCoro::waitFor(setThemeFromHistory()), 1);
        fixture.store()->flush();
        fixture.reopen();
        QCOMPARE(QCoro::waitFor(setThemeFromHistory()), 1);
    }

    void wrongKinds_readAsAbsent()
    {
        StoreFixture fixture;
        // Each key gets a value of a kind its getter does not expect. Each getter then returns its
        // default rather than converting the value.
        fixture.store()->setInteger(u"subject"_s, 3);
        fixture.store()->setText(u"theme"_s, u"1"_s);
        fixture.store()->setText(u"studentList"_s, u"a"_s);
        QCOMPARE(QCoro::waitFor(getSubject()), QString());
        QCOMPARE(QCoro::waitFor(setThemeFromHistory()), -1);
        QCOMPARE(QCoro::waitFor(getStudentlList()), QStringList{});
    }

    void storedQuestionList_mustBeArraysOfStrings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("decodes");
        // Only a JSON array of arrays of strings decodes, and an empty array counts. An object,
        // number cells, a flat array of strings, cut-off JSON and text after the array all give
        // nullopt.
        QTest::newRow("empty array") << u"[]"_s << true;
        QTest::newRow("rows") << u"[[\"q\",\"1\",\"2\",\"3\",\"4\",\"1\"]]"_s << true;
        QTest::newRow("not json") << u"[[\"q\""_s << false;
        QTest::newRow("object") << u"{\"q\":1}"_s << false;
        QTest::newRow("numbers") << u"[[1,2,3,4,5,6]]"_s << false;
        QTest::newRow("flat strings") << u"[\"q\",\"a\"]"_s << false;
        QTest::newRow("trailing garbage") << u"[] x"_s << false;
    }
    void storedQuestionList_mustBeArraysOfStrings()
    {
        QFETCH(QString, stored);
        QFETCH(bool, decodes);
        StoreFixture fixture;
        fixture.store()->setText(u"ques"_s, stored);
        // has_value tells a decoded list, even an empty one, from a refusal.
        QCOMPARE(QCoro::waitFor(getQuestionsFromSharedPref()).has_value(), decodes);
    }
};

QTEST_GUILESS_MAIN(TestSharedPrefWork)
#include "tst_shared_pref_work.moc"
