// SPDX-License-Identifier: GPL-3.0-or-later
// The score text "3 / 5": the one form the quiz writes, and the one reader of it.
#include "record/ScoreText.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Checks that ScoreText::parse accepts only the "N / M" shape that ScoreText::of writes, and that
// the two agree, so a stored result reads back as the pair it was written from.
class TestScoreText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_readsOnlyTheQuizsScoreTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("correct"); // -1: no score
        // In a refused row outOf is never compared: the test stops after the has_value check when
        // parse yields nothing, so 0 is only filler.
        QTest::addColumn<int>("outOf");

        QTest::newRow("plain") << u"3 / 5"_s << 3 << 5;
        QTest::newRow("none right") << u"0 / 10"_s << 0 << 10;
        QTest::newRow("all right") << u"12 / 12"_s << 12 << 12;
        QTest::newRow("leading zeros") << u"03 / 05"_s << 3 << 5;
        // The marker kept for a started attempt with no result yet must read as no score, like any
        // other text that is not a score.
        QTest::newRow("Not Submited") << u"Not Submited"_s << -1 << 0;
        QTest::newRow("empty") << QString() << -1 << 0;
        QTest::newRow("NA") << u"NA"_s << -1 << 0;
        QTest::newRow("no spaces") << u"3/5"_s << -1 << 0;
        QTest::newRow("two spaces") << u"3  / 5"_s << -1 << 0;
        QTest::newRow("leading blank") << u" 3 / 5"_s << -1 << 0;
        QTest::newRow("trailing blank") << u"3 / 5 "_s << -1 << 0;
        QTest::newRow("trailing text") << u"3 / 5 pts"_s << -1 << 0;
        // Shape alone is not enough: more right answers than questions, and a score out of zero
        // questions, are also refused.
        QTest::newRow("more right than asked") << u"6 / 5"_s << -1 << 0;
        QTest::newRow("no questions") << u"0 / 0"_s << -1 << 0;
        QTest::newRow("negative") << u"-1 / 5"_s << -1 << 0;
        QTest::newRow("plus sign") << u"+1 / 5"_s << -1 << 0;
        QTest::newRow("decimal") << u"2.5 / 5"_s << -1 << 0;
        QTest::newRow("full-width digits") << u"３ / ５"_s << -1 << 0;
        QTest::newRow("Arabic-Indic digits") << u"٣ / ٥"_s << -1 << 0;
        // A number too large for int is refused rather than wrapped; the largest-int row shows the
        // full int range is still accepted.
        QTest::newRow("beyond int") << u"1 / 99999999999"_s << -1 << 0;
        QTest::newRow("missing denominator") << u"3 / "_s << -1 << 0;
        QTest::newRow("only the slash") << u" / "_s << -1 << 0;
        QTest::newRow("largest int") << u"2147483647 / 2147483647"_s << 2147483647 << 2147483647;
    }
    void parse_readsOnlyTheQuizsScoreTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, correct);
        QFETCH(int, outOf);
        const std::optional<std::pair<int, int>> score = ScoreText::parse(text);
        // A correct of -1 expects no value and any other expects one, so one pair of columns
        // serves both kinds of row.
        QCOMPARE(score.has_value(), correct >= 0);
        if (score)
            QCOMPARE(*score, std::pair(correct, outOf));
    }

    void of_isReadBackAsItWasWritten_data()
    {
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("outOf");
        QTest::newRow("none right") << 0 << 1;
        QTest::newRow("some") << 12 << 20;
        QTest::newRow("all") << 7 << 7;
    }
    void of_isReadBackAsItWasWritten()
    {
        QFETCH(int, correct);
        QFETCH(int, outOf);
        const QString text = ScoreText::of(correct, outOf);
        // of must write single spaces around the slash, the only spacing parse accepts, as the
        // no-spaces, two-spaces and blank rows show.
        QCOMPARE(text, u"%1 / %2"_s.arg(correct).arg(outOf));
        // Round trip: parsing what of wrote gives back the same pair.
        QCOMPARE(ScoreText::parse(text), std::optional(std::pair(correct, outOf)));
    }
};

QTEST_GUILESS_MAIN(TestScoreText)
#include "tst_scoretext.moc"
