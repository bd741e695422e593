// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/shared_pref_work.h"
#include "results/ResultStatistics.h"
#include "results/StoreSnapshot.h"

#include "StoreFixture.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

class TestResultStatistics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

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

    // Stored values as the quiz and the home screen leave them, with a few odd ones among them.
    void figures_fromAStoredTable()
    {
        StoreFixture fixture;
        PreferenceStore* store = fixture.store();
        const QList<std::pair<QString, QString>> table = {
            {u"1-ann-5th-Science"_s, u"4 / 5"_s},          // 80 %
            {u"2-bob-5th-Science"_s, u"1 / 5"_s},          // 20 %
            {u"3-cy-7th-Science"_s, u"5 / 5"_s},           // 100 %
            {u"1-ann-5th-Maths"_s, u"10 / 20"_s},          // 50 %, same student as the first
            {u"4-dee-12th-Maths"_s, u"Not Submited"_s},    // started again, not finished
            {u"5-eve-12th-Maths"_s, u"3/5"_s},             // damaged: not a score
            {u"6-fay-b-7th-social-studies"_s, u"2 / 4"_s}, // hyphens in the name and the subject
        };
        QStringList list;
        for (const auto& [key, value] : table) {
            store->setText(key, value);
            list.append(key);
        }
        list.append(u"2-bob-5th-Science"_s); // submitted twice: counts twice, as listed
        list.append(u"7-gus-6th-Science"_s); // nothing stored under it
        // Keys with fewer than three "-" (never made by the home screen): the same student, as
        // studentKeyParts reads both as roll number x, name y and no class.
        list.append(u"x-y"_s);
        list.append(u"x-y-"_s);
        QVERIFY(StoreFixture::flag(store->setList(PrefKey::studentList, list)));
        // Tests started and never submitted: in the store, not in the attempt list.
        store->setText(u"8-hal-9th-Science"_s, u"Not Submited"_s);
        store->setText(u"9-ivy-10th-Maths"_s, u"Not Submited"_s);
        // The program's own keys are no attempts, whatever they hold.
        store->setText(PrefKey::subject, u"Not Submited"_s);
        QVERIFY(StoreFixture::flag(store->setText(u"studentList.unreadable.20260101T000000Z"_s, u"Not Submited"_s)));

        const ResultFigures f = computeResultFigures(store->values());
        QCOMPARE(f.submitted, 6);
        // dee (listed from an earlier test, started again), hal and ivy: each key once.
        QCOMPARE(f.notSubmitted, 3);
        // ann (twice), bob (twice), cy, dee, eve, fay-b, gus, x-y
        QCOMPARE(f.students, 8);
        QCOMPARE(f.subjects, (QStringList{u"Maths"_s, u"Science"_s, u"social-studies"_s}));

        QCOMPARE(f.groups.size(), 4);
        const GroupFigures& maths = f.groups.at(0);
        QCOMPARE(maths.subject, u"Maths"_s);
        QCOMPARE(maths.className, u"5th"_s);
        QCOMPARE(maths.tests, 1);
        QCOMPARE(maths.averagePercent, 50.0);
        const GroupFigures& science5 = f.groups.at(1);
        QCOMPARE(science5.className, u"5th"_s);
        QCOMPARE(science5.tests, 3);
        QCOMPARE(science5.averagePercent, 40.0);
        QCOMPARE(science5.highestPercent, 80.0);
        QCOMPARE(science5.lowestPercent, 20.0);
        QCOMPARE(f.groups.at(2).className, u"7th"_s); // classes in list order within a subject
        QCOMPARE(f.groups.at(3).subject, u"social-studies"_s);
        QCOMPARE(f.groups.at(3).className, u"7th"_s);

        QCOMPARE(f.allBands, (ScoreBands{0, 0, 2, 0, 0, 2, 0, 0, 1, 1}));
        QCOMPARE(f.bands(QString()), ScoreBands{}); // every key here names its subject
        QCOMPARE(f.bands(u"Science"_s), (ScoreBands{0, 0, 2, 0, 0, 0, 0, 0, 1, 1}));
        QCOMPARE(f.bands(u"Maths"_s), (ScoreBands{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
        QCOMPARE(f.bands(u"unknown"_s), ScoreBands{});
    }

    // A retake counts as an attempt of its own: two real scores and one overwritten in the
    // key-value rows give the mean of the three, not the last score twice.
    void attemptFigures_countEveryAttemptWithItsOwnScore()
    {
        const auto attempt = [](const QString& roll, const QString& className, std::optional<int> score) {
            AttemptScore record;
            record.rollNumber = roll;
            record.name = u"pupil-"_s + roll; // a hyphen of its own, not a separator
            record.className = className;
            record.subject = u"Sci-Fi"_s;
            record.questionCount = 12;
            record.score = score;
            return record;
        };
        const ResultFigures f = computeAttemptFigures(
            {attempt(u"1"_s, u"7th"_s, 4), attempt(u"2"_s, u"7th"_s, 9), attempt(u"1"_s, u"7th"_s, 8),
             attempt(u"3"_s, u"7th"_s, std::nullopt), attempt(u"4"_s, u"Other"_s, 12)});
        QCOMPARE(f.submitted, 4);
        QCOMPARE(f.notSubmitted, 1);
        QCOMPARE(f.students, 3);
        QCOMPARE(f.subjects, QStringList{u"Sci-Fi"_s});
        QCOMPARE(f.groups.size(), 2);
        QCOMPARE(f.groups.at(0).className, u"7th"_s);
        QCOMPARE(f.groups.at(0).tests, 3);
        QVERIFY(qAbs(f.groups.at(0).averagePercent - 100.0 * 21 / 36) < 1e-9); // 58.3 %
        QCOMPARE(f.groups.at(0).highestPercent, 75.0);
        QVERIFY(qAbs(f.groups.at(0).lowestPercent - 100.0 * 4 / 12) < 1e-9);
        QCOMPARE(f.groups.at(1).className, u"Other"_s);
        QCOMPARE(f.allBands, (ScoreBands{0, 0, 0, 1, 0, 0, 1, 1, 0, 1}));
    }

    void figures_ofNoAttempts_areZero()
    {
        const ResultFigures f = computeResultFigures({});
        QCOMPARE(f.submitted, 0);
        QCOMPARE(f.notSubmitted, 0);
        QCOMPARE(f.students, 0);
        QVERIFY(f.groups.isEmpty());
        QCOMPARE(f.allBands, ScoreBands{});
    }
};

QTEST_GUILESS_MAIN(TestResultStatistics)
#include "tst_resultstatistics.moc"
