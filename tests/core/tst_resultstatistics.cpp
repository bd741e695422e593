// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultStatistics.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestResultStatistics : public QObject {
    Q_OBJECT

private slots:
    void band_putsEachScoreInItsTenth_data()
    {
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("outOf");
        QTest::addColumn<int>("band");
        QTest::newRow("0 %") << 0 << 5 << 0;
        QTest::newRow("just under 10 %") << 9 << 100 << 0;
        QTest::newRow("exactly 10 %") << 1 << 10 << 1;
        QTest::newRow("60 %") << 3 << 5 << 6;
        QTest::newRow("66.7 %") << 2 << 3 << 6;
        QTest::newRow("99.9 %") << 999 << 1000 << 9;
        QTest::newRow("100 % in the top band") << 7 << 7 << 9;
    }
    void band_putsEachScoreInItsTenth()
    {
        QFETCH(int, correct);
        QFETCH(int, outOf);
        QFETCH(int, band);
        QCOMPARE((Score{correct, outOf}.band()), band);
    }

    // A retake counts as an attempt of its own: two real scores and one overwritten in the
    // key-value rows give the mean of the three, not the last score twice. Subjects come in
    // code-point order, classes in the order of the class list, other class texts after them.
    void attemptFigures_countEveryAttemptWithItsOwnScore()
    {
        const auto attempt = [](const QString& roll, const QString& className, std::optional<int> score,
                                const QString& subject = u"Sci-Fi"_s) {
            AttemptScore record;
            record.rollNumber = roll;
            record.name = u"pupil-"_s + roll; // a hyphen of its own, not a separator
            record.className = className;
            record.subject = subject;
            record.questionCount = 12;
            record.score = score;
            return record;
        };
        const ResultFigures f = computeAttemptFigures(
            {attempt(u"1"_s, u"7th"_s, 4), attempt(u"2"_s, u"7th"_s, 9), attempt(u"1"_s, u"7th"_s, 8),
             attempt(u"3"_s, u"7th"_s, std::nullopt), attempt(u"4"_s, u"Other"_s, 12),
             attempt(u"5"_s, u"5th"_s, 6, u"art"_s), attempt(u"6"_s, u"5th"_s, 3)});
        QCOMPARE(f.submitted, 6);
        QCOMPARE(f.notSubmitted, 1);
        QCOMPARE(f.students, 5);
        QCOMPARE(f.subjects, (QStringList{u"Sci-Fi"_s, u"art"_s}));
        QCOMPARE(f.groups.size(), 4);
        QCOMPARE(f.groups.at(0).className, u"5th"_s);
        QCOMPARE(f.groups.at(1).className, u"7th"_s);
        QCOMPARE(f.groups.at(1).tests, 3);
        QVERIFY(qAbs(f.groups.at(1).averagePercent - 100.0 * 21 / 36) < 1e-9); // 58.3 %
        QCOMPARE(f.groups.at(1).highestPercent, 75.0);
        QVERIFY(qAbs(f.groups.at(1).lowestPercent - 100.0 * 4 / 12) < 1e-9);
        QCOMPARE(f.groups.at(2).className, u"Other"_s);
        QCOMPARE(f.groups.at(3).subject, u"art"_s);
        QCOMPARE(f.allBands, (ScoreBands{0, 0, 1, 1, 0, 1, 1, 1, 0, 1}));
        QCOMPARE(f.bands(u"art"_s), (ScoreBands{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
        QCOMPARE(f.bands(u"unknown"_s), ScoreBands{});
    }

    void figures_ofNoAttempts_areZero()
    {
        const ResultFigures f = computeAttemptFigures({});
        QCOMPARE(f.submitted, 0);
        QCOMPARE(f.notSubmitted, 0);
        QCOMPARE(f.students, 0);
        QVERIFY(f.groups.isEmpty());
        QCOMPARE(f.allBands, ScoreBands{});
    }
};

QTEST_GUILESS_MAIN(TestResultStatistics)
#include "tst_resultstatistics.moc"
