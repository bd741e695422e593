// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ItemAnalysis.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList question(const QString& text, int answer)
{
    const QStringList options{u"opt A"_s, u"opt B"_s, u"opt C"_s, u"opt D"_s};
    return QStringList{text} + options + QStringList{options.at(answer)};
}

// The options chosen, attempt by attempt, packed as the Dashboard reads them.
PackedAnswers packed(qsizetype questions, const QList<QList<qint8>>& chosen)
{
    PackedAnswers answers(questions);
    for (const QList<qint8>& attempt : chosen)
        answers.append(attempt);
    return answers;
}

} // namespace

class TestItemAnalysis : public QObject {
    Q_OBJECT

private slots:
    // Eight questions, four attempts, worked out by hand. The answers are A B C D A B C A.
    //            Q1 Q2 Q3 Q4 Q5 Q6 Q7 Q8   right answers
    //   s1:      A  B  C  A  A  B  A  A    Q1 Q2 Q3 Q5 Q6 Q8      = 6
    //   s2:      A  B  A  A  A  B  B  B    Q1 Q2 Q5 Q6            = 4
    //   s3:      A  A  D  -  A  B  D  C    Q1 Q5 Q6               = 3
    //   s4:      B  A  -  D  B  B  A  D    Q4 Q6                  = 2
    // Groups: round(27 % of 4) = 1 attempt each: upper s1, lower s4.
    void handWorkedTable_data()
    {
        QTest::addColumn<int>("q");
        QTest::addColumn<double>("facility");
        QTest::addColumn<double>("discrimination"); // upper right - lower right, over 1
        QTest::addColumn<QList<int>>("counts");     // A, B, C, D, none
        QTest::addColumn<QString>("marks");
        const QString unused = u"an option nobody chose"_s;
        QTest::newRow("Q1") << 0 << 0.75 << 1.0 << QList<int>{3, 1, 0, 0, 0} << unused;
        QTest::newRow("Q2") << 1 << 0.5 << 1.0 << QList<int>{2, 2, 0, 0, 0} << unused;
        QTest::newRow("Q3") << 2 << 0.25 << 1.0 << QList<int>{1, 0, 1, 1, 1} << unused;
        QTest::newRow("Q4 favours the weakest")
            << 3 << 0.25 << -1.0 << QList<int>{2, 0, 0, 1, 1} << u"negative discrimination; "_s + unused;
        QTest::newRow("Q5") << 4 << 0.75 << 1.0 << QList<int>{3, 1, 0, 0, 0} << unused;
        QTest::newRow("Q6 everybody right")
            << 5 << 1.0 << 0.0 << QList<int>{0, 4, 0, 0, 0} << u"almost everybody right; "_s + unused;
        QTest::newRow("Q7 nobody right") << 6 << 0.0 << 0.0 << QList<int>{2, 1, 0, 1, 0}
                                         << u"almost nobody right; "_s + unused;
        QTest::newRow("Q8 every option chosen") << 7 << 0.25 << 1.0 << QList<int>{1, 1, 1, 1, 0} << QString();
    }
    void handWorkedTable()
    {
        QFETCH(int, q);
        QFETCH(double, facility);
        QFETCH(double, discrimination);
        QFETCH(QList<int>, counts);
        QFETCH(QString, marks);
        const QList<int> answers{0, 1, 2, 3, 0, 1, 2, 0};
        QuestionRows rows;
        for (int i = 0; i < answers.size(); ++i)
            rows.append(question(u"Q%1"_s.arg(i + 1), answers.at(i)));
        const QList<QList<qint8>> chosen{
            {0, 1, 2, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 1, 1}, {0, 0, 3, -1, 0, 1, 3, 2}, {1, 0, -1, 3, 1, 1, 0, 3}};
        const ItemAnalysis analysis = analyseItems(rows, packed(rows.size(), chosen));
        QCOMPARE(analysis.attempts, 4);
        QCOMPARE(analysis.items.size(), 8);
        const ItemFigures& item = analysis.items.at(q);
        QCOMPARE(item.question, u"Q%1"_s.arg(q + 1));
        QCOMPARE(item.facility, facility);
        QVERIFY(item.discrimination);
        QCOMPARE(*item.discrimination, discrimination);
        QCOMPARE((QList<int>{item.optionCounts[0], item.optionCounts[1], item.optionCounts[2], item.optionCounts[3],
                             item.unanswered}),
                 counts);
        QCOMPARE(item.marks(), marks);
        QCOMPARE(item.flagged(), !marks.isEmpty());
    }

    // Ten attempts: groups of round(2.7) = 3, ties kept in the order given. "hard" is A, "easy" B.
    //   attempts 0-2: A B  both right      total 2
    //   attempts 3-6: C B  easy right      total 1
    //   attempts 7-8: B A  neither         total 0
    //   attempt  9:   A C  hard right      total 1
    // Ordered: 0 1 2 | 3 4 5 6 9 | 7 8; upper group 0 1 2, lower group 9 7 8.
    void groups_areTheTopAndBottom27Percent()
    {
        const QuestionRows rows{question(u"hard"_s, 0), question(u"easy"_s, 1)};
        QList<QList<qint8>> chosen;
        for (int i = 0; i < 3; ++i)
            chosen.append({0, 1});
        for (int i = 0; i < 4; ++i)
            chosen.append({2, 1});
        for (int i = 0; i < 2; ++i)
            chosen.append({1, 0});
        chosen.append({0, 2});
        const ItemAnalysis analysis = analyseItems(rows, packed(rows.size(), chosen));
        QCOMPARE(analysis.items.at(0).facility, 0.4);              // 4 of 10
        QCOMPARE(*analysis.items.at(0).discrimination, 2.0 / 3.0); // (3 - 1) / 3
        QCOMPARE(analysis.items.at(1).facility, 0.7);              // 7 of 10
        QCOMPARE(*analysis.items.at(1).discrimination, 1.0);       // (3 - 0) / 3
    }

    void fewAttempts_haveNoDiscrimination()
    {
        const ItemAnalysis none = analyseItems({question(u"q"_s, 0)}, PackedAnswers(1));
        QCOMPARE(none.attempts, 0);
        QCOMPARE(none.items.size(), 1);
        QVERIFY(!none.items.at(0).discrimination);
        const ItemAnalysis one = analyseItems({question(u"q"_s, 0)}, packed(1, {{0}}));
        QVERIFY(!one.items.at(0).discrimination);
        QCOMPARE(one.items.at(0).facility, 1.0);
        QCOMPARE(itemAnalysisText(one),
                 u"1 attempt at the current question set. Question 1: almost everybody right; an option nobody "
                 "chose."_s);
    }
};

QTEST_GUILESS_MAIN(TestItemAnalysis)
#include "tst_itemanalysis.moc"
