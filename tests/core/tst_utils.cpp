// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "questions/utils.h"
#include "rows_reference.h"

#include <QSet>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Tests the question-record helpers: equality, hashing and text form of Questions, conversion of
// rows or of the stored "ques" text into records, the student key and the details read back from
// it, lower-casing with the final-sigma rule, and the class list. The conversions are coroutines,
// each run to completion here with QCoro::waitFor. The store tests use a StoreFixture per test,
// which relies on initTestCase having turned on Qt's test mode for standard paths first. sample()
// is one fully filled record that the equality, hash and text tests measure against.
Questions sample()
{
    return Questions{.ques = u"2 + 2?"_s, .a = u"3"_s, .b = u"4"_s, .c = u"5"_s, .d = u"6"_s, .ans = u"4"_s};
}

} // namespace

class TestUtils : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so the fixtures' stores never open the
    // user's real files; it must be set before any fixture is made.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void questions_equalityAndHash()
    {
        Questions other = sample();
        QCOMPARE(sample(), other);
        QCOMPARE(qHash(sample()), qHash(other));
        // Text is compared exactly: a trailing space alone makes the records differ.
        other.ans = u"4 "_s;
        QVERIFY(sample() != other);
        other = sample();
        // An absent option differs from any present one.
        other.d = std::nullopt;
        QVERIFY(sample() != other);
        Questions emptyText = sample();
        emptyText.d = QString();
        QVERIFY(emptyText != other); // empty and absent differ

        // The hash is the exclusive-or of the fields', so swapping two equal-hash fields keeps it.
        const size_t expected = qHash(u"2 + 2?"_s) ^ qHash(u"3"_s) ^ qHash(u"4"_s) ^ qHash(u"5"_s) ^ qHash(u"6"_s) ^
                                qHash(u"4"_s) ^ qHash(qint64(1));
        // Because b and ans are both "4", their two hashes cancel, so the expected value comes
        // down to the question, "3", "5", "6" and the marks of 1.
        QCOMPARE(qHash(sample()), expected);
        // Two equal records collapse to one entry in the set.
        QSet<Questions> set{sample(), sample()};
        QCOMPARE(set.size(), 1);
    }

    void questions_textForm()
    {
        QCOMPARE(sample().toString(), u"Questions(ques: 2 + 2?, a: 3, b: 4, c: 5, d: 6, ans: 4, marks: 1)"_s);
        // A default record prints each absent field as null and still shows marks as 1.
        QCOMPARE(Questions{}.toString(),
                 u"Questions(ques: null, a: null, b: null, c: null, d: null, ans: null, marks: 1)"_s);
    }

    void conversion_takesTheFirstSixCellsExactly()
    {
        // The first row has eight cells and keeps its padding and case; the cells past the sixth
        // must be ignored.
        const QuestionRows rows{
            {u" Capital of France? "_s, u"Paris"_s, u"paris"_s, u""_s, u"Lyon"_s, u"Paris"_s, u"extra"_s, u"more"_s},
            {u"q2"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s}};
        const QList<Questions> records = QCoro::waitFor(converToListOfQuestions(rows));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0], (Questions{.ques = u" Capital of France? "_s,
                                        .a = u"Paris"_s,
                                        .b = u"paris"_s,
                                        .c = QString(u""_s),
                                        .d = u"Lyon"_s,
                                        .ans = u"Paris"_s,
                                        .marks = 1}));
        // An empty cell becomes a present, empty option, not an absent one.
        QVERIFY(records[0].c.has_value());
        QCOMPARE(records[1].ans, std::optional<QString>(u"a"_s));
    }

    void conversion_fromTheStoreEqualsConversionOfTheRows()
    {
        StoreFixture fixture;
        QCOMPARE(QCoro::waitFor(converToListOfQuestions()), QList<Questions>{});
        // The first row holds a quote, a CR LF and a seventh cell, so the stored path must agree
        // with the rows path on all three.
        const QuestionRows rows{{u"q \"1\"\r\n"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"a"_s, u"7"_s},
                                {u"q2"_s, u"é"_s, u"b"_s, u"c"_s, u"d"_s, u"x"_s}};
        // questionsJson writes the rows in the stored JSON form under "ques".
        fixture.store()->setText(u"ques"_s, QString::fromUtf8(questionsJson(rows)));
        QCOMPARE(QCoro::waitFor(converToListOfQuestions()), QCoro::waitFor(converToListOfQuestions(rows)));
        fixture.store()->setText(u"ques"_s, u"[]"_s);
        QCOMPARE(QCoro::waitFor(converToListOfQuestions()), QList<Questions>{});
    }

    void conversion_ofAnUndecodableStoreIsEmpty()
    {
        StoreFixture fixture;
        // A row of two cells, one of them a number, cannot be decoded; the result is empty rather
        // than partial.
        fixture.store()->setText(u"ques"_s, u"[[\"only\", 1]]"_s);
        QCOMPARE(QCoro::waitFor(converToListOfQuestions()), QList<Questions>{});
        // A number stored where text is expected also yields an empty list.
        fixture.store()->setInteger(u"ques"_s, 1);
        QCOMPARE(QCoro::waitFor(converToListOfQuestions()), QList<Questions>{});
    }

    void studentKey_joinsAsGiven()
    {
        // The arguments come as class, name, roll, subject, but the key joins them as
        // roll-name-class-subject.
        QCOMPARE(getStudentDetailsAsKey(u"7th"_s, u"anne marie"_s, u"12a"_s, u"Science"_s),
                 u"12a-anne marie-7th-Science"_s);
        // Spaces are kept, and a null subject leaves an empty last piece after the final hyphen.
        QCOMPARE(getStudentDetailsAsKey(u"5th"_s, u" A "_s, u" 1 "_s, QString()), u" 1 - A -5th-"_s);
    }

    void details_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("details");
        QTest::newRow("typical") << u"12a-anne marie-7th-Science"_s
                                 << u"Name: ANNE MARIE\nRollnumber: 12a\nClass: 7th\nSubject: Science\n"_s;
        QTest::newRow("no subject") << u"3-bo-5th-"_s << u"Name: BO\nRollnumber: 3\nClass: 5th\nSubject: \n"_s;
        QTest::newRow("blank name") << u"3--12th-Maths"_s << u"Name: \nRollnumber: 3\nClass: 12th\nSubject: Maths\n"_s;
        // Upper-casing can lengthen the name: ß becomes SS.
        QTest::newRow("sharp s upper-cases to SS")
            << u"1-straße-6th-x"_s << u"Name: STRASSE\nRollnumber: 1\nClass: 6th\nSubject: x\n"_s;
        QTest::newRow("hyphenated name") << u"4-anne-marie-9th-History"_s
                                         << u"Name: ANNE-MARIE\nRollnumber: 4\nClass: 9th\nSubject: History\n"_s;
        QTest::newRow("hyphenated subject")
            << u"4-li-10th-Social-Science"_s << u"Name: LI\nRollnumber: 4\nClass: 10th\nSubject: Social-Science\n"_s;
        // The roll number is the first piece and the class is the piece that names one, so every
        // piece between them becomes the name.
        QTest::newRow("hyphenated roll number")
            << u"12-b-li-8th-Art"_s << u"Name: B-LI\nRollnumber: 12\nClass: 8th\nSubject: Art\n"_s;
        // With no piece naming a class, the pieces are taken by position and the rest are joined
        // again as the subject.
        QTest::newRow("no class piece") << u"a-b-c-d-e"_s << u"Name: B\nRollnumber: a\nClass: c\nSubject: d-e\n"_s;
        // With too few pieces, class and subject come out empty.
        QTest::newRow("too few pieces") << u"a-b"_s << u"Name: B\nRollnumber: a\nClass: \nSubject: \n"_s;
    }
    void details()
    {
        QFETCH(QString, key);
        QFETCH(QString, details);
        QCOMPARE(getStudentDetailsFromKey(key), details);
    }

    // Unicode's final-sigma rule, which QString::toLower leaves out: a capital sigma with a cased
    // letter before it and none after it (case-ignorable characters between do not count).
    void toLowerCase_appliesTheFinalSigmaRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        QTest::newRow("word in capitals") << u"ΟΔΟΣ"_s << u"οδος"_s;
        QTest::newRow("capitalised word") << u"Οδος"_s << u"οδος"_s;
        QTest::newRow("sigma inside a word") << u"ΑΣΑ"_s << u"ασα"_s;
        QTest::newRow("sigma alone") << u"Σ"_s << u"σ"_s;
        QTest::newRow("sigma starting a word") << u"ΣΑ"_s << u"σα"_s;
        QTest::newRow("end of each word") << u"ΟΔΟΣ ΚΑΙ ΠΟΛΙΣ"_s << u"οδος και πολις"_s;
        QTest::newRow("before a full stop") << u"ΟΔΟΣ."_s << u"οδος."_s;
        QTest::newRow("before a hyphen") << u"ΟΔΟΣ-2"_s << u"οδος-2"_s;
        QTest::newRow("apostrophe, then a letter") << u"ΑΣ'Α"_s << u"ασ'α"_s;
        // Ά is a cased letter, so the Σ after it is final: ς.
        QTest::newRow("accent before it") << u"ΆΣ"_s << u"άς"_s;
        // A combining mark is case-ignorable, so Σ still counts as last in the word.
        QTest::newRow("combining mark after it") << u"ΑΣ́"_s << u"ας́"_s;
        QTest::newRow("combining mark, then a letter") << u"ΑΣ́Α"_s << u"ασ́α"_s;
        // A digit is not cased, so no word ends here and σ stays.
        QTest::newRow("after a digit only") << u"1Σ"_s << u"1σ"_s;
        // The cased letter before Σ is a surrogate pair and must be read as one character; it is
        // lower-cased as well.
        QTest::newRow("after a letter beyond the BMP") << u"𐐀Σ"_s << u"𐐨ς"_s;
        QTest::newRow("before a letter beyond the BMP") << u"ΑΣ𐐀"_s << u"ασ𐐨"_s;
        // A Latin letter after Σ is cased, so it is not final.
        QTest::newRow("Latin after it") << u"ΑΣA"_s << u"ασa"_s;
        QTest::newRow("small sigma stays") << u"Οδοσ"_s << u"οδοσ"_s;
        QTest::newRow("no sigma: as QString::toLower") << u"İSTANBUL 12A"_s << u"İSTANBUL 12A"_s.toLower();
        QTest::newRow("empty") << u""_s << u""_s;
    }
    void toLowerCase_appliesTheFinalSigmaRule()
    {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        QCOMPARE(toLowerCase(text), lower);
    }

    // What the home screen does before making the key, under a locale whose own rule for I differs.
    void toLowerCase_ignoresTheLocale()
    {
        // Turkish maps İ differently, which is where a locale-aware lower-casing would show.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        const QString lower = toLowerCase(u"İSTANBUL ΟΔΟΣ"_s);
        // The default locale is restored before the check, because a failing QCOMPARE returns at
        // once and would leave Turkish in place for later tests.
        QLocale::setDefault(QLocale::c());
        // İ becomes i followed by a combining dot above, the locale-free Unicode mapping, and the
        // Greek sigma is still final.
        QCOMPARE(lower, u"i̇stanbul οδος"_s);
    }

    void classList_runsFromFifthToTwelfth()
    {
        QCOMPARE(classList(),
                 (QStringList{u"5th"_s, u"6th"_s, u"7th"_s, u"8th"_s, u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s}));
    }
};

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
