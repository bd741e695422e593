// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "results/AttemptReview.h"

#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAttemptReview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Right or wrong as the quiz counts it: the chosen option's text is the answer's.
    void items_pairEachAnswerWithItsQuestion_data()
    {
        // A row holds the question, four option texts, and the answer text at index 5.
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("correct");
        QTest::addColumn<bool>("right");
        // The answer "4" is the text of option 1, hence correct is 1.
        const QStringList plain{u"2+2?"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s};
        QTest::newRow("right") << plain << 1 << 1 << true;
        QTest::newRow("wrong") << plain << 3 << 1 << false;
        QTest::newRow("none chosen") << plain << -1 << 1 << false;
        // "yes" is both option 0 and option 2. correct reports 0, yet choosing 2 still counts as
        // right because its text equals the answer's.
        QTest::newRow("twin of the answer chosen")
            << QStringList{u"q"_s, u"yes"_s, u"no"_s, u"yes"_s, u"maybe"_s, u"yes"_s} << 2 << 0 << true;
        // The answer "B" matches no option, since the comparison with "b" is case-sensitive. So
        // correct is -1 and no choice can be right.
        QTest::newRow("answer is no option")
            << QStringList{u"q"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"B"_s} << 1 << -1 << false;
    }
    void items_pairEachAnswerWithItsQuestion()
    {
        QFETCH(QStringList, row);
        QFETCH(int, chosen);
        QFETCH(int, correct);
        QFETCH(bool, right);
        AttemptRecord attempt;
        attempt.answers = {qint8(chosen)};
        const QList<ReviewItem> items = reviewItems(attempt, {row});
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.at(0).question, row.at(0));
        // The options are row entries 1 to 4, leaving out the question and the answer.
        QCOMPARE(items.at(0).options, row.mid(1, 4));
        QCOMPARE(items.at(0).chosen, chosen);
        QCOMPARE(items.at(0).correct, correct);
        QCOMPARE(items.at(0).right, right);
    }

    void text_namesTheQuestionTheChoiceTheAnswerAndTheVerdict()
    {
        // Indexes become letters A to D, so chosen 3 is D and correct 1 is B. The second argument
        // is the number printed after "Q".
        ReviewItem item{u"2+2?"_s, {u"3"_s, u"4"_s, u"5"_s, u"6"_s}, 3, 1, false};
        QCOMPARE(reviewText(item, 2), u"Q 2. 2+2?\nChosen: D. 6\nCorrect: B. 4\nWrong"_s);
        // No choice (-1) prints as "none", and the verdict stays Wrong.
        item.chosen = -1;
        QCOMPARE(reviewText(item, 1), u"Q 1. 2+2?\nChosen: none\nCorrect: B. 4\nWrong"_s);
    }

    // The questions come from the set kept with the record, not from the one stored now.
    void load_showsTheQuestionsAsTheyWereAsked()
    {
        StoreFixture fixture;
        QVERIFY(StoreFixture::flag(fixture.store()->setText(
            u"ques"_s,
            u"[[\"old question\",\"a\",\"b\",\"c\",\"d\",\"b\"],[\"second\",\"a\",\"b\",\"c\",\"d\",\"a\"]]"_s)));
        // The attempt is begun, started, then submitted with answers 1 and 2 while the first
        // question set is stored.
        const AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"x"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, {1, 2}, 1)).record);
        // The stored set is replaced after submission, so the review can only show "old question"
        // if the record kept its own copy.
        QVERIFY(StoreFixture::flag(
            fixture.store()->setText(u"ques"_s, u"[[\"new question\",\"a\",\"b\",\"c\",\"d\",\"a\"]]"_s)));

        const std::optional<AttemptReview> review = QCoro::waitFor(loadAttemptReview(attempt.id));
        QVERIFY(review);
        QVERIFY(review->note.isEmpty());
        QCOMPARE(review->items.size(), 2);
        QCOMPARE(review->items.at(0).question, u"old question"_s);
        QVERIFY(review->items.at(0).right);
        // Question two's answer "a" is option 0, so choice 2 is wrong. That gives one right out of
        // two, matching "1 / 2".
        QCOMPARE(review->items.at(1).chosen, 2);
        QVERIFY(!review->items.at(1).right);
        QCOMPARE(review->attempt.resultText(), u"1 / 2"_s);

        // An unknown id gives an empty optional, not an empty review.
        QVERIFY(!QCoro::waitFor(loadAttemptReview(u"no-such-id"_s)));
    }

    void load_ofACarriedOverRecord_saysWhyThereAreNoAnswers()
    {
        StoreFixture fixture;
        fixture.store()->setText(u"1-ann-5th-x"_s, u"2 / 3"_s);
        QVERIFY(StoreFixture::flag(fixture.store()->setList(u"studentList"_s, {u"1-ann-5th-x"_s})));
        // The fixture call runs after the key and list are stored and before records are read,
        // which here yields one record.
        fixture.recordListedAttempts();
        const auto records = QCoro::waitFor(AttemptLog::records());
        QVERIFY(records && records->size() == 1);
        const std::optional<AttemptReview> review = QCoro::waitFor(loadAttemptReview(records->at(0).id));
        QVERIFY(review);
        QVERIFY(review->items.isEmpty());
        // A carried-over record has no answers to pair, so items is empty and a note explains why.
        QVERIFY(!review->note.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAttemptReview)
#include "tst_attemptreview.moc"
