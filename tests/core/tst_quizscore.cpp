// SPDX-License-Identifier: GPL-3.0-or-later
// A submitted test's score from the quiz's recorded choices: the count of right answers (by the
// answer's text) and the option index each choice is recorded as (the first option of that text).
#include "questions/QuizScore.h"

#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Text = std::optional<QString>;

// Builds Questions values from optional texts, so that absent and empty options and answers can
// both be written, and checks QuizScore::of case by case through a data table. Unanswered slots
// are empty strings. The cases also fix what happens when choices and questions differ in length.
// optionText is checked on its own for an absent option.
Questions question(Text a, Text b, Text c, Text d, Text ans, qint64 marks = 1)
{
    Questions q;
    q.ques = u"Which one?"_s;
    q.a = std::move(a);
    q.b = std::move(b);
    q.c = std::move(c);
    q.d = std::move(d);
    q.ans = std::move(ans);
    q.marks = marks;
    return q;
}

// Options "A<n>" to "D<n>", the answer the first.
Questions plain(int n)
{
    const QString s = QString::number(n);
    return question(u"A"_s + s, u"B"_s + s, u"C"_s + s, u"D"_s + s, u"A"_s + s);
}

// Questions numbered 1 to count, so plainSet(3) has the answers A1, A2 and A3.
QList<Questions> plainSet(int count)
{
    QList<Questions> set;
    for (int n = 1; n <= count; ++n)
        set.append(plain(n));
    return set;
}

} // namespace

class TestQuizScore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void of_countsRightAnswersAndRecordsOptionIndexes_data()
    {
        QTest::addColumn<QList<Questions>>("questions");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("correct");
        QTest::addColumn<QList<int>>("indexes");

        // Each right choice is option a, so every index is 0.
        QTest::newRow("all right") << plainSet(3) << QStringList{u"A1"_s, u"A2"_s, u"A3"_s} << 3 << QList<int>{0, 0, 0};
        // B1, D2 and C3 are options b, d and c, recorded as 1, 3 and 2.
        QTest::newRow("none right") << plainSet(3) << QStringList{u"B1"_s, u"D2"_s, u"C3"_s} << 0
                                    << QList<int>{1, 3, 2};
        QTest::newRow("some right") << plainSet(4) << QStringList{u"A1"_s, u"C2"_s, u"A3"_s, u"B4"_s} << 2
                                    << QList<int>{0, 2, 0, 1};
        // Empty choices record -1 and count wrong, since each answer is non-empty.
        QTest::newRow("nothing recorded") << plainSet(3) << QStringList(3, QString()) << 0 << QList<int>{-1, -1, -1};
        QTest::newRow("one unanswered between answers")
            << plainSet(3) << QStringList{u"A1"_s, QString(), u"A3"_s} << 2 << QList<int>{0, -1, 0};
        QTest::newRow("no questions") << QList<Questions>{} << QStringList{} << 0 << QList<int>{};

        // The answer's text decides, exactly.
        const auto metal = [](const Text& ans) {
            return QList<Questions>{question(u"Iron"_s, u"Wood"_s, u"Glass"_s, u"Stone"_s, ans)};
        };
        // Against the answer iron, a difference of case, a leading or trailing blank, or the
        // letter in place of the text each make the choice wrong. The index still records option
        // a, since it is found by the choice's text alone.
        QTest::newRow("case differs") << metal(u"iron"_s) << QStringList{u"Iron"_s} << 0 << QList<int>{0};
        QTest::newRow("leading blank") << metal(u" Iron"_s) << QStringList{u"Iron"_s} << 0 << QList<int>{0};
        QTest::newRow("trailing blank") << metal(u"Iron "_s) << QStringList{u"Iron"_s} << 0 << QList<int>{0};
        QTest::newRow("answer given as a letter") << metal(u"A"_s) << QStringList{u"Iron"_s} << 0 << QList<int>{0};
        // A question worth 5 marks still adds one to correct, because the score counts questions,
        // not marks. The choice z is option c, so index 2.
        QTest::newRow("marks play no part") << QList<Questions>{question(u"x"_s, u"y"_s, u"z"_s, u"w"_s, u"z"_s, 5)}
                                            << QStringList{u"z"_s} << 1 << QList<int>{2};

        // No choice is the empty text: it is recorded as -1 and matches only an empty answer.
        QTest::newRow("unanswered, empty answer") << metal(QString()) << QStringList{QString()} << 1 << QList<int>{-1};
        // An absent answer counts as empty, so an empty choice matches it.
        QTest::newRow("unanswered, absent answer")
            << metal(std::nullopt) << QStringList{QString()} << 1 << QList<int>{-1};
        QTest::newRow("a choice against an empty answer")
            << metal(QString()) << QStringList{u"Iron"_s} << 0 << QList<int>{0};
        // An empty choice is never recorded as the empty option b, so both rows record -1. The
        // first is wrong against yes and the second right against the empty answer, so correct is
        // 1.
        QTest::newRow("empty option chosen")
            << QList<Questions>{question(u"yes"_s, QString(), u"no"_s, u"maybe"_s, u"yes"_s),
                                question(u"yes"_s, QString(), u"no"_s, u"maybe"_s, QString())}
            << QStringList{QString(), QString()} << 1 << QList<int>{-1, -1};
        QTest::newRow("absent option chosen")
            << QList<Questions>{question(u"yes"_s, std::nullopt, u"no"_s, u"maybe"_s, std::nullopt)}
            << QStringList{QString()} << 1 << QList<int>{-1};

        // Options of equal text: the choice is the text, so the first of them is recorded.
        QTest::newRow("the answer's text twice, the second chosen")
            << QList<Questions>{question(u"same"_s, u"other"_s, u"same"_s, u"x"_s, u"same"_s)} << QStringList{u"same"_s}
            << 1 << QList<int>{0};
        // The text twice is options b and d; the first, b, is recorded as 1.
        QTest::newRow("a wrong text twice")
            << QList<Questions>{question(u"right"_s, u"twice"_s, u"x"_s, u"twice"_s, u"right"_s)}
            << QStringList{u"twice"_s} << 0 << QList<int>{1};
        // x is option d, so 3 is recorded, even though the answer's text appears twice.
        QTest::newRow("the answer's text twice, another chosen")
            << QList<Questions>{question(u"same"_s, u"other"_s, u"same"_s, u"x"_s, u"same"_s)} << QStringList{u"x"_s}
            << 0 << QList<int>{3};

        // Choices and questions of different lengths (the quiz keeps one choice per question).
        QTest::newRow("fewer choices than questions: the rest wrong, even an empty answer")
            << QList<Questions>{plain(1), question(u"a"_s, u"b"_s, u"c"_s, u"d"_s, QString())} << QStringList{u"A1"_s}
            << 1 << QList<int>{0, -1};
        // indexes holds one entry per question, not per choice. A missing choice scores wrong even
        // against an empty answer, and an extra choice such as A2 is ignored.
        QTest::newRow("more choices than questions: the rest ignored")
            << plainSet(1) << QStringList{u"A1"_s, u"A2"_s} << 1 << QList<int>{0};
        // Gold is both the answer and the choice, so it counts right, yet no option holds it, so
        // the index is -1.
        QTest::newRow("a choice no option has") << metal(u"Gold"_s) << QStringList{u"Gold"_s} << 1 << QList<int>{-1};
    }

    void of_countsRightAnswersAndRecordsOptionIndexes()
    {
        QFETCH(QList<Questions>, questions);
        QFETCH(QStringList, choices);
        QFETCH(int, correct);
        QFETCH(QList<int>, indexes);

        // of pairs choices with questions by position. correct counts matches, and answerIndexes
        // holds one qint8 per question.
        const QuizScore score = QuizScore::of(questions, choices);
        QCOMPARE(score.correct, correct);
        QList<int> recorded;
        // Copying the qint8 indexes into a QList<int> lets QCOMPARE match the int column.
        for (const qint8 index : score.answerIndexes)
            recorded.append(index);
        QCOMPARE(recorded, indexes);
    }

    void optionText_isEachOptionInTurn_anAbsentOneEmpty()
    {
        // Option b is absent and c is empty; optionText gives an empty QString for both.
        const Questions q = question(u"first"_s, std::nullopt, QString(), u"last"_s, u"first"_s);
        QCOMPARE(q.optionText(0), u"first"_s);
        QCOMPARE(q.optionText(1), QString());
        QCOMPARE(q.optionText(2), QString());
        QCOMPARE(q.optionText(3), u"last"_s);
    }
};

QTEST_GUILESS_MAIN(TestQuizScore)
#include "tst_quizscore.moc"
