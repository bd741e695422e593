// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFixture.h"
#include "Wait.h"
#include "access/shared_pref_work.h"
#include "rows_reference.h"
#include "screens/QuizPage.h"
#include "ui/AppBar.h"
#include "ui/NumberGrid.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/Theme.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The student key the quiz is opened with, in the home screen's format; its store value moves from
// "Not Submited" to a score.
const QString key = u"12a-anne marie-7th-Science"_s;

// Six strings in order: question text, options A to D, answer text.
QStringList row(const QString& ques, const QString& a, const QString& b, const QString& c, const QString& d,
                const QString& ans)
{
    return {ques, a, b, c, d, ans};
}

// Questions whose options are unique across the whole quiz, the answer always option A.
QuestionRows plainRows(int count)
{
    // E.g. count 2 gives ("Question 1", "A1", "B1", "C1", "D1", "A1") and ("Question 2", "A2", …,
    // "A2"): "a" is always right, and recorded answers name their question.
    QuestionRows rows;
    for (int i = 1; i <= count; ++i) {
        const QString n = QString::number(i);
        rows.append(row(u"Question "_s + n, u"A"_s + n, u"B"_s + n, u"C"_s + n, u"D"_s + n, u"A"_s + n));
    }
    return rows;
}

// A window with a screen stack whose first screen is a stand-in for the home screen, and the quiz
// pushed on top of it, as the home screen's Submit does.
class QuizScreen final {
public:
    explicit QuizScreen(QSize size = {1280, 800})
    {
        // Zero margins let the stack fill the window, so the page is as wide as the window; the
        // grid test's 1000/5 relies on that.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new ScreenStack(&window);
        layout->addWidget(stack);
        home = new QLabel(u"home"_s);
        // A plain label stands below the quiz, so the tests can see Close return to it.
        stack->push(home);
        window.resize(size);
        window.show();
        // Keyboard tests need an active window; qFatal stops the whole run because a constructor
        // cannot report a QTest failure.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qFatal("window not active");
    }

    QuizPage* open()
    {
        // A new page each call, with the fixed key; held in a QPointer so tests can wait for the
        // stack to delete it.
        page = new QuizPage(key);
        stack->push(page);
        return page;
    }

    QWidget window;
    ScreenStack* stack = nullptr;
    QLabel* home = nullptr;
    // Becomes null once the page is deleted, which WAIT_VERIFY(!screen.page) polls for.
    QPointer<QuizPage> page;
};

template <typename T> T* child(QObject* parent, const char* name)
{
    // Found by object name anywhere below the parent, not only among direct children.
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    // A missing widget stops the run with its name rather than returning null for a test to
    // dereference.
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QRadioButton* option(QuizPage* page, int i)
{
    // Index 0 to 3 maps to options A to D.
    static const char* names[] = {"optionA", "optionB", "optionC", "optionD"};
    return child<QRadioButton>(page, names[i]);
}

QPushButton* mainButton(QuizPage* page)
{
    return child<QPushButton>(page, "mainButton");
}

QPushButton* previousButton(QuizPage* page)
{
    return child<QPushButton>(page, "previousButton");
}

NumberGrid* grid(QuizPage* page)
{
    return child<NumberGrid>(page, "numberGrid");
}

QString heading(QuizPage* page)
{
    return child<QLabel>(page, "questionHeading")->text();
}

// The checked options as "1010": A and C checked.
QString checks(QuizPage* page)
{
    QString s;
    for (int i = 0; i < 4; ++i)
        s += option(page, i)->isChecked() ? u'1' : u'0';
    return s;
}

void clickNumber(QuizPage* page, int number)
{
    NumberGrid* g = grid(page);
    // Numbers are 1-based, model rows 0-based: number 150 is row 149.
    const QModelIndex index = g->model()->index(number - 1, 0);
    // Scrolled first so the cell lies inside the viewport and its centre receives the click.
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
}

// Runs a script of actions: "a".."d" choose an option, "n" Save & Next, "p" Previous, "s" Submit,
// "3" the number button of question 3.
void play(QuizPage* page, const QStringList& script)
{
    for (const QString& step : script) {
        // A letter from a to d maps to option 0 to 3, e.g. 'c' − 'a' = 2.
        if (step.size() == 1 && step.at(0) >= u'a' && step.at(0) <= u'd') {
            QTest::mouseClick(option(page, step.at(0).unicode() - u'a'), Qt::LeftButton);
        } else if (step == u"n" || step == u"s") {
            // The accessible name is checked before the press, so a script saying "n" on the last
            // question fails instead of submitting by mistake.
            QCOMPARE(mainButton(page)->accessibleName(), step == u"n" ? u"Save & Next"_s : u"Submit"_s);
            QTest::mouseClick(mainButton(page), Qt::LeftButton);
        } else if (step == u"p") {
            // Previous is hidden on the first question, so a "p" there fails.
            QVERIFY(previousButton(page)->isVisible());
            QTest::mouseClick(previousButton(page), Qt::LeftButton);
        } else {
            bool ok = false;
            // Any other step must parse as a number; a typo fails the test and names the step.
            const int number = step.toInt(&ok);
            QVERIFY2(ok, qPrintable(step));
            clickNumber(page, number);
        }
    }
}

// The heading is visible only once questions are shown; the no-test screen never satisfies this.
bool isLoaded(QuizPage* page)
{
    return page->isVisible() && child<QLabel>(page, "questionHeading")->isVisible();
}

// Lets every started write commit or fail and every routine waiting on one run on.
void settle(PreferenceStore* store)
{
    // Several rounds, because a routine resumed in one round can start a write that only the next
    // round flushes.
    for (int i = 0; i < 10; ++i) {
        store->flush();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class TestQuizPage : public QObject {
    Q_OBJECT

private:
    // Recreated in init for each test; reopen swaps the store held inside it.
    std::unique_ptr<StoreFixture> m_fixture;

    PreferenceStore* store() const { return m_fixture->store(); }

    void storeQuestions(const QuestionRows& rows)
    {
        // The rows go in as JSON under "ques", where the quiz loads them from.
        QVERIFY(StoreFixture::flag(store()->setText(u"ques"_s, QString::fromUtf8(questionsJson(rows)))));
    }

    QuizPage* openLoaded(QuizScreen& screen)
    {
        QuizPage* page = screen.open();
        // On timeout this only warns, so the test's own checks report what went wrong.
        if (!TestWait::until([page] { return isLoaded(page); }))
            qWarning("quiz did not load");
        return page;
    }

    ScreenDialog* waitForDialog(QuizPage* page)
    {
        // Null on timeout, so callers QVERIFY the result.
        if (!TestWait::until([page] { return page->resultDialog() && page->resultDialog()->isVisible(); }))
            return nullptr;
        return page->resultDialog();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // All tests start light; the colour test switches to dark and back.
        Theme::apply(false);
    }

    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        // What the home screen stores before it opens the quiz.
        QVERIFY(StoreFixture::flag(store()->setText(key, u"Not Submited"_s)));
    }

    void cleanup() { m_fixture.reset(); }

    void loading_showsFirstQuestionWithNothingChosen()
    {
        storeQuestions({row(u"What is 2 + 2?"_s, u"3"_s, u"4"_s, u"5"_s, u"22"_s, u"4"_s),
                        row(u"Capital of France?"_s, u"Paris"_s, u"Rome"_s, u"Oslo"_s, u"Bern"_s, u"Paris"_s)});
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);

        // The heading is "Q", the 1-based number, a dot and the question text.
        QCOMPARE(heading(page), u"Q 1. What is 2 + 2?"_s);
        const QStringList texts{u"3"_s, u"4"_s, u"5"_s, u"22"_s};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(option(page, i)->accessibleName(), texts.at(i));
            // The option's text is shown by a separate label in the radio's row, while the radio
            // carries it as its accessible name.
            QCOMPARE(option(page, i)->parentWidget()->findChild<QLabel*>()->text(), texts.at(i));
            QVERIFY(option(page, i)->isEnabled());
        }
        QCOMPARE(checks(page), u"0000"_s);
        QVERIFY(!previousButton(page)->isVisible());
        // The button text doubles the ampersand to show one, since a single & marks a mnemonic;
        // the accessible name has a single one.
        QCOMPARE(mainButton(page)->text(), u"Save && Next"_s);
        QCOMPARE(mainButton(page)->accessibleName(), u"Save & Next"_s);
        QCOMPARE(grid(page)->count(), 2);
        QCOMPARE(grid(page)->highlighted(), 0);
        // One empty answer per question before anything is recorded.
        QCOMPARE(page->answers(), QStringList(2, QString()));

        // The title bar: the title and no button at all, so no way back.
        auto* bar = page->findChild<AppBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->title(), u"Tallyfern 3.0"_s);
        QVERIFY(bar->findChildren<QToolButton*>().isEmpty());

        // Save & Next with nothing chosen still moves on.
        QTest::mouseClick(mainButton(page), Qt::LeftButton);
        QCOMPARE(heading(page), u"Q 2. Capital of France?"_s);
        QVERIFY(previousButton(page)->isVisible());
        QCOMPARE(previousButton(page)->text(), u"Previous"_s);
        // On the last question the main button becomes Submit.
        QCOMPARE(mainButton(page)->text(), u"Submit"_s);
        QCOMPARE(grid(page)->highlighted(), 1);
    }

    void noStoredQuestions_showsNoTestAvailableForGood_data()
    {
        // A missing key, an empty array and text that is not JSON all lead to the same no-test
        // screen.
        QTest::addColumn<QString>("stored"); // the text under "ques"; null: absent
        QTest::newRow("absent") << QString();
        QTest::newRow("empty list") << u"[]"_s;
        QTest::newRow("undecodable") << u"{not json"_s;
    }

    void noStoredQuestions_showsNoTestAvailableForGood()
    {
        QFETCH(QString, stored);
        if (!stored.isNull())
            QVERIFY(StoreFixture::flag(store()->setText(u"ques"_s, stored)));
        // Seeded so the test can show the attempt list is left as it was.
        QVERIFY(StoreFixture::flag(store()->setList(u"studentList"_s, {u"earlier"_s})));
        const qsizetype entries = store()->size();

        QuizScreen screen;
        QuizPage* page = screen.open();
        auto* label = child<QLabel>(page, "noTestLabel");
        // Waits for the label, settles the store, then checks again so a later load cannot have
        // replaced it.
        WAIT_VERIFY(label->isVisible());
        settle(store()); // loading has finished
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), u"No Test Available"_s);
        QCOMPARE(label->font().pixelSize(), Theme::font(TextStyle::HeadlineLarge).pixelSize());
        QVERIFY(!child<QLabel>(page, "questionHeading")->isVisible());

        // Nothing to press: no visible button of any kind on the screen.
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
            QVERIFY2(!button->isVisible(), qPrintable(button->objectName()));
        // Neither the save shortcut nor Escape does anything: no dialog, and the page stays on
        // top.
        QTest::keyClick(page, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(!page->resultDialog());
        QCOMPARE(screen.stack->top(), page);

        settle(store());
        // No score is written, so the key keeps the value the home screen stored, and no entry is
        // added.
        QCOMPARE(store()->text(key), std::optional<QString>(u"Not Submited"_s));
        QCOMPARE(store()->list(u"studentList"_s), std::optional<QStringList>(QStringList{u"earlier"_s}));
        QCOMPARE(store()->size(), entries);
    }

    void recordingRules_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("checked");

        // Script steps: Save & Next, Previous and a number button leave the unrecorded choice,
        // while only Save & Next records one into the answers at the current index.
        QTest::newRow("Save & Next records the choice")
            << QStringList{u"b"_s, u"n"_s, u"p"_s} << QStringList{u"B1"_s, {}, {}} << 0 << u"0100"_s;
        QTest::newRow("choosing alone records nothing")
            << QStringList{u"c"_s} << QStringList{{}, {}, {}} << 0 << u"0010"_s;
        // n → question 2; d unrecorded; p drops it back on 1; 2 shows question 2 again with
        // nothing checked.
        QTest::newRow("Previous drops the unrecorded choice")
            << QStringList{u"n"_s, u"d"_s, u"p"_s, u"2"_s} << QStringList{{}, {}, {}} << 1 << u"0000"_s;
        QTest::newRow("a number button drops the unrecorded choice")
            << QStringList{u"a"_s, u"3"_s, u"1"_s} << QStringList{{}, {}, {}} << 0 << u"0000"_s;
        // a n p records A1 and returns; c is unrecorded; pressing 1 redraws question 1 from its
        // record, "1000".
        QTest::newRow("the number of the question on display shows the recorded choice again")
            << QStringList{u"a"_s, u"n"_s, u"p"_s, u"c"_s, u"1"_s} << QStringList{u"A1"_s, {}, {}} << 0 << u"1000"_s;
        // a n → A1; b n → B2; 1 → question 1; d unrecorded; 2 drops D and shows B2; c unrecorded;
        // p drops C and shows A1.
        QTest::newRow("Previous shows the recorded choice, not the dropped one")
            << QStringList{u"a"_s, u"n"_s, u"b"_s, u"n"_s, u"1"_s, u"d"_s, u"2"_s, u"c"_s, u"p"_s}
            << QStringList{u"A1"_s, u"B2"_s, {}} << 0 << u"1000"_s;
        QTest::newRow("recording again replaces the recorded choice")
            << QStringList{u"a"_s, u"n"_s, u"p"_s, u"d"_s, u"n"_s, u"p"_s} << QStringList{u"D1"_s, {}, {}} << 0
            << u"0001"_s;
        // b n records B1; 1 shows it again; n with B unchanged keeps B1; 1 returns to it.
        QTest::newRow("Save & Next of an unchanged question keeps its record")
            << QStringList{u"b"_s, u"n"_s, u"1"_s, u"n"_s, u"1"_s} << QStringList{u"B1"_s, {}, {}} << 0 << u"0100"_s;
        // 3 jumps; c unrecorded; 1 drops it; a n records A1; n on question 2 records nothing; 3
        // shows question 3 empty.
        QTest::newRow("jumping ahead and back with Save & Next")
            << QStringList{u"3"_s, u"c"_s, u"1"_s, u"a"_s, u"n"_s, u"n"_s, u"3"_s} << QStringList{u"A1"_s, {}, {}} << 2
            << u"0000"_s;
    }

    void recordingRules()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, recorded);
        QFETCH(int, index);
        QFETCH(QString, checked);

        storeQuestions(plainRows(3));
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        play(page, script);
        QCOMPARE(page->answers(), recorded);
        QCOMPARE(page->currentIndex(), index);
        // Both %1 markers take the same value, e.g. index 1 → "Q 2. Question 2".
        QCOMPARE(heading(page), u"Q %1. Question %1"_s.arg(index + 1));
        QCOMPARE(checks(page), checked);
        QCOMPARE(grid(page)->highlighted(), index);
        QCOMPARE(previousButton(page)->isVisible(), index != 0);
        QVERIFY(!page->resultDialog());
    }

    void score_data()
    {
        QTest::addColumn<QuestionRows>("rows");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("scoreText");

        const QuestionRows three = plainRows(3);
        QTest::newRow("all right") << three << QStringList{u"a"_s, u"n"_s, u"a"_s, u"n"_s, u"a"_s, u"s"_s}
                                   << u"3 / 3"_s;
        QTest::newRow("nothing chosen") << three << QStringList{u"n"_s, u"n"_s, u"s"_s} << u"0 / 3"_s;
        // Submit counts the shown question's choice even though Save & Next never recorded it.
        QTest::newRow("the last choice counts through Submit")
            << three << QStringList{u"3"_s, u"a"_s, u"s"_s} << u"1 / 3"_s;
        // A1 is dropped by 2; A2 is recorded; B3 is wrong and counts through Submit: 1 / 3.
        QTest::newRow("a dropped choice does not count")
            << three << QStringList{u"a"_s, u"2"_s, u"a"_s, u"n"_s, u"b"_s, u"s"_s} << u"1 / 3"_s;
        // A seventh column is ignored; every right answer counts as one.
        QTest::newRow("marks play no part") << QuestionRows{{u"q"_s, u"x"_s, u"y"_s, u"z"_s, u"w"_s, u"x"_s, u"5"_s}}
                                            << QStringList{u"a"_s, u"s"_s} << u"1 / 1"_s;

        // The answer text differs from the chosen option's text.
        const auto near = [](const QString& ans) {
            // A single question whose option A is "Iron", with only the answer text varying
            // between rows.
            return QuestionRows{row(u"Which metal?"_s, u"Iron"_s, u"Wood"_s, u"Glass"_s, u"Stone"_s, ans)};
        };
        // Scoring compares the answer with the chosen option's text exactly: case, blanks and a
        // letter all miss.
        QTest::newRow("exact text") << near(u"Iron"_s) << QStringList{u"a"_s, u"s"_s} << u"1 / 1"_s;
        QTest::newRow("case differs") << near(u"iron"_s) << QStringList{u"a"_s, u"s"_s} << u"0 / 1"_s;
        QTest::newRow("leading blank") << near(u" Iron"_s) << QStringList{u"a"_s, u"s"_s} << u"0 / 1"_s;
        QTest::newRow("trailing blank") << near(u"Iron "_s) << QStringList{u"a"_s, u"s"_s} << u"0 / 1"_s;
        QTest::newRow("answer given as a letter") << near(u"A"_s) << QStringList{u"a"_s, u"s"_s} << u"0 / 1"_s;
        // With nothing chosen the choice is empty, and an empty answer equals it, so the question
        // counts.
        QTest::newRow("empty answer matches no choice") << near(QString()) << QStringList{u"s"_s} << u"1 / 1"_s;
        QTest::newRow("empty answer against a choice") << near(QString()) << QStringList{u"a"_s, u"s"_s} << u"0 / 1"_s;

        // Choosing C, whose text "same" equals the answer, counts even though A has the same text.
        QTest::newRow("equal options both count")
            << QuestionRows{row(u"q"_s, u"same"_s, u"other"_s, u"same"_s, u"x"_s, u"same"_s)}
            << QStringList{u"c"_s, u"s"_s} << u"1 / 1"_s;
        // Question 1 has an empty answer and an empty option B; Save & Next with nothing chosen
        // records empty, which matches; question 2's "yes" does not, giving 1 / 2.
        QTest::newRow("empty option recorded by Save & Next")
            << QuestionRows{row(u"q1"_s, u"yes"_s, QString(), u"no"_s, u"maybe"_s, QString()),
                            row(u"q2"_s, u"yes"_s, QString(), u"no"_s, u"maybe"_s, u"yes"_s)}
            << QStringList{u"n"_s, u"s"_s} << u"1 / 2"_s;
    }

    void score()
    {
        QFETCH(QuestionRows, rows);
        QFETCH(QStringList, script);
        QFETCH(QString, scoreText);

        storeQuestions(rows);
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        play(page, script);
        ScreenDialog* dialog = waitForDialog(page);
        QVERIFY(dialog);
        QCOMPARE(child<QLabel>(dialog, "scoreLabel")->text(), scoreText);
        // The score text itself replaces "Not Submited" under the key.
        WAIT_COMPARE(store()->text(key), std::optional<QString>(scoreText));
    }

    void singleQuestion_offersSubmitAndNoPrevious()
    {
        storeQuestions({row(u"Only one"_s, u"w"_s, u"x"_s, u"y"_s, u"z"_s, u"y"_s)});
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        QVERIFY(!previousButton(page)->isVisible());
        QCOMPARE(mainButton(page)->text(), u"Submit"_s);
        QCOMPARE(mainButton(page)->accessibleName(), u"Submit"_s);
        QCOMPARE(grid(page)->count(), 1);
        // Option C is "y", the answer: 1 / 1.
        play(page, {u"c"_s, u"s"_s});
        ScreenDialog* dialog = waitForDialog(page);
        QVERIFY(dialog);
        QCOMPARE(child<QLabel>(dialog, "scoreLabel")->text(), u"1 / 1"_s);
    }

    void equalOptions_showBothSelected()
    {
        storeQuestions({row(u"q"_s, u"same"_s, u"other"_s, u"same"_s, u"x"_s, u"same"_s), plainRows(1).first()});
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        QTest::mouseClick(option(page, 2), Qt::LeftButton);
        // The choice is held as text, so every option with that text shows checked: A and C.
        QCOMPARE(checks(page), u"1010"_s);
        QCOMPARE(page->currentChoice(), u"same"_s);
        // Choosing the other of the pair, or the same one again, changes nothing.
        QTest::mouseClick(option(page, 0), Qt::LeftButton);
        QCOMPARE(checks(page), u"1010"_s);
        QTest::mouseClick(option(page, 0), Qt::LeftButton);
        QCOMPARE(checks(page), u"1010"_s);
        QTest::mouseClick(option(page, 1), Qt::LeftButton);
        // B's text differs, so the pair clears and only B is checked.
        QCOMPARE(checks(page), u"0100"_s);
    }

    void emptyOption_isSelectedWithoutAChoice()
    {
        storeQuestions({row(u"q1"_s, u"yes"_s, QString(), u"no"_s, QString(), u"no"_s), plainRows(1).first()});
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        // With nothing chosen the choice text is empty, so the two options with empty text, B and
        // D, show checked.
        QCOMPARE(checks(page), u"0101"_s);
        QTest::mouseClick(option(page, 0), Qt::LeftButton);
        QCOMPARE(checks(page), u"1000"_s);
        QTest::mouseClick(option(page, 3), Qt::LeftButton);
        // Clicking D chooses the empty text, which checks B as well.
        QCOMPARE(checks(page), u"0101"_s);
        QTest::mouseClick(mainButton(page), Qt::LeftButton);
        QCOMPARE(page->answers().first(), QString());
        QCOMPARE(checks(page), u"0000"_s); // the second question has no empty option
    }

    void clickOnTheOptionText_choosesIt()
    {
        storeQuestions(plainRows(2));
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        auto* label = child<QWidget>(page, "optionCRow")->findChild<QLabel*>();
        // Clicking the option's text label chooses the option, as clicking the radio does.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(label->width() / 2, label->height() / 2));
        QCOMPARE(checks(page), u"0010"_s);
        QCOMPARE(page->currentChoice(), u"C1"_s);
    }

    void submit_storesScoreAppendsKeyAndCloseReturnsHome()
    {
        storeQuestions(plainRows(3));
        QVERIFY(StoreFixture::flag(store()->setList(u"studentList"_s, {u"earlier"_s})));
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        // A1 right, B2 wrong, A3 right: 2 / 3.
        play(page, {u"a"_s, u"n"_s, u"b"_s, u"n"_s, u"a"_s, u"s"_s});

        ScreenDialog* dialog = waitForDialog(page);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), u"resultDialog"_s);
        QCOMPARE(dialog->windowTitle(), u"Your Result Is Here"_s);
        QVERIFY(dialog->isModal());
        auto* score = child<QLabel>(dialog, "scoreLabel");
        QCOMPARE(score->text(), u"2 / 3"_s);
        QCOMPARE(score->font().pixelSize(), Theme::font(TextStyle::DisplayLarge).pixelSize());
        QVERIFY(dialog->findChild<QLabel*>(u"captionLabel"_s));
        QCOMPARE(child<QLabel>(dialog, "captionLabel")->text(), u"Obtain / Out of"_s);
        QCOMPARE(child<QLabel>(dialog, "captionLabel")->font().pixelSize(),
                 Theme::font(TextStyle::BodySmall).pixelSize());
        // The score sits above the caption without overlapping it.
        QVERIFY(score->geometry().bottom() <= child<QLabel>(dialog, "captionLabel")->geometry().top());
        auto* close = child<QPushButton>(dialog, "closeButton");
        QCOMPARE(close->text(), u"Close"_s);

        // Escape does not close it, and the screen stays beneath until Close.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QCOMPARE(screen.stack->top(), page);

        settle(store());
        QCOMPARE(store()->text(key), std::optional<QString>(u"2 / 3"_s));
        // The key is appended after the list's existing entries.
        QCOMPARE(store()->list(u"studentList"_s), std::optional<QStringList>(QStringList{u"earlier"_s, key}));

        // Guards the dialog so the wait below can see it deleted.
        QPointer<ScreenDialog> dialogGuard(dialog);
        QTest::mouseClick(close, Qt::LeftButton);
        // Close pops the quiz at once; the page and dialog are deleted later, hence the waits.
        QCOMPARE(screen.stack->top(), screen.home);
        QCOMPARE(screen.stack->screenCount(), 1);
        WAIT_VERIFY(!screen.page);
        WAIT_VERIFY(!dialogGuard);

        // The values survive a new run.
        settle(store());
        // Reopening reads the settled values back from disk.
        m_fixture->reopen();
        QCOMPARE(store()->text(key), std::optional<QString>(u"2 / 3"_s));
        QCOMPARE(store()->list(u"studentList"_s), std::optional<QStringList>(QStringList{u"earlier"_s, key}));
    }

    void twoFinishedTests_underOneKey_storeTheLaterScoreAndListTheKeyTwice()
    {
        storeQuestions(plainRows(2));
        QuizScreen screen;
        QuizPage* first = openLoaded(screen);
        play(first, {u"a"_s, u"n"_s, u"a"_s, u"s"_s});
        QVERIFY(waitForDialog(first));
        QTest::mouseClick(child<QPushButton>(first->resultDialog(), "closeButton"), Qt::LeftButton);
        WAIT_VERIFY(!screen.page);
        settle(store());
        // The first finished test lists the key once.
        QCOMPARE(store()->list(u"studentList"_s), std::optional<QStringList>(QStringList{key}));

        // The home screen's Submit again: "Not Submited", then a fresh quiz with fresh state.
        QVERIFY(StoreFixture::flag(store()->setText(key, u"Not Submited"_s)));
        QuizPage* second = openLoaded(screen);
        // The second page starts with empty answers; nothing carries over from the first.
        QCOMPARE(second->answers(), QStringList(2, QString()));
        QCOMPARE(checks(second), u"0000"_s);
        // B1 wrong, A2 right: 1 / 2, which replaces the earlier 2 / 2.
        play(second, {u"b"_s, u"n"_s, u"a"_s, u"s"_s});
        ScreenDialog* dialog = waitForDialog(second);
        QVERIFY(dialog);
        QCOMPARE(child<QLabel>(dialog, "scoreLabel")->text(), u"1 / 2"_s);
        QTest::mouseClick(child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        WAIT_VERIFY(!screen.page);

        settle(store());
        m_fixture->reopen();
        QCOMPARE(store()->text(key), std::optional<QString>(u"1 / 2"_s));
        // The score is replaced, but the attempt list gets the key a second time.
        QCOMPARE(store()->list(u"studentList"_s), std::optional<QStringList>(QStringList{key, key}));
    }

    void failedScoreWrite_leavesAttemptListUntouched_andShowsTheDialog()
    {
        storeQuestions(plainRows(2));
        QVERIFY(StoreFixture::flag(store()->setList(u"studentList"_s, {u"earlier"_s})));
        // Every commit from here on fails, the score write among them.
        m_fixture->makeCommitsFail();
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        play(page, {u"a"_s, u"n"_s, u"s"_s});
        ScreenDialog* dialog = waitForDialog(page);
        QVERIFY(dialog);
        // A1 right, question 2 empty: the dialog still shows 1 / 2 though the write failed.
        QCOMPARE(child<QLabel>(dialog, "scoreLabel")->text(), u"1 / 2"_s);

        settle(store());
        // The key is appended only after the score is stored, so the failed write leaves the list
        // unchanged.
        QCOMPARE(store()->list(u"studentList"_s), std::optional<QStringList>(QStringList{u"earlier"_s}));
        QTest::mouseClick(child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        QCOMPARE(screen.stack->top(), screen.home);
        settle(store());
        QCOMPARE(store()->list(u"studentList"_s), std::optional<QStringList>(QStringList{u"earlier"_s}));
    }

    void keyboardAlone_answersTheWholeTest()
    {
        storeQuestions(plainRows(4));
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        // Once loaded, the focus starts on option A.
        WAIT_VERIFY2(option(page, 0)->hasFocus(),
                     QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");

        // Question 1: arrows move among the options, Space chooses, Ctrl+Enter saves.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(option(page, 1)->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(option(page, 2)->hasFocus());
        QCOMPARE(checks(page), u"0000"_s); // moving the focus chooses nothing
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(checks(page), u"0010"_s);
        // Ctrl+Return is Save & Next, here recording C1 and moving to question 2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(page->currentIndex(), 1);
        QCOMPARE(page->answers().at(0), u"C1"_s);
        // The next question starts at its first option, not at the old position.
        QVERIFY(option(page, 0)->hasFocus());

        // Question 2: Down, Enter chooses; Tab leaves the options for Previous, then the main button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(option(page, 1)->hasFocus());
        // Plain Return on a focused option chooses it, as Space does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(checks(page), u"0100"_s);
        // The four options are one tab stop, as a radio group is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), previousButton(page));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(mainButton(page)->hasFocus());
        // Return on the focused main button presses it, recording B2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(page->currentIndex(), 2);
        QCOMPARE(page->answers().at(1), u"B2"_s);

        // The number grid: Tab into it, arrows, Enter goes to the focused number.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(grid(page)->hasFocus());
        QCOMPARE(grid(page)->currentIndex().row(), 2); // the focus starts on the question on display
        QTest::keyClick(grid(page), Qt::Key_Right);
        // Right moves from row 2 to row 3, and Space opens question 4.
        QTest::keyClick(grid(page), Qt::Key_Space);
        QCOMPARE(page->currentIndex(), 3);
        QCOMPARE(mainButton(page)->text(), u"Submit"_s);
        QTest::keyClick(grid(page), Qt::Key_Home);
        QTest::keyClick(grid(page), Qt::Key_Return);
        QCOMPARE(page->currentIndex(), 0);
        // Home then Return goes to question 1, which shows its recorded C1 again.
        QCOMPARE(checks(page), u"0010"_s);

        // Back to the last question by Save & Next from the keyboard, answer it and submit.
        QTest::keyClick(grid(page), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(grid(page), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QTest::keyClick(grid(page), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(page->currentIndex(), 3);
        option(page, 3)->setFocus(Qt::TabFocusReason);
        // Three Ups move the focus from D to A without choosing anything.
        QTest::keyClick(option(page, 3), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QVERIFY2(option(page, 0)->hasFocus(), qPrintable(QApplication::focusWidget()->objectName()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        // On the last question Ctrl+Return submits; C1, B2 and an empty third are wrong, A4 right:
        // 1 / 4.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);

        ScreenDialog* dialog = waitForDialog(page);
        QVERIFY(dialog);
        QCOMPARE(child<QLabel>(dialog, "scoreLabel")->text(), u"1 / 4"_s);
        auto* close = child<QPushButton>(dialog, "closeButton");
        // The dialog gives Close the focus, so Return alone dismisses it and returns home.
        WAIT_VERIFY(close->hasFocus());
        QTest::keyClick(close, Qt::Key_Return);
        QCOMPARE(screen.stack->top(), screen.home);
    }

    void numberGrid_takesAFifthOfTheWidthAndFlowsOntoRows()
    {
        storeQuestions(plainRows(200));
        QuizScreen screen({1000, 700});
        QuizPage* page = openLoaded(screen);
        NumberGrid* g = grid(page);
        // The grid is a fifth of the window width: 1000 / 5 = 200.
        QCOMPARE(g->width(), 1000 / 5);
        // The grid sits right of the question area.
        QVERIFY(g->geometry().left() >= child<QScrollArea>(page, "questionArea")->geometry().right());
        const QRect first = g->visualRect(g->model()->index(0, 0));
        const QRect second = g->visualRect(g->model()->index(1, 0));
        QCOMPARE(second.top(), first.top());
        QVERIFY(second.left() > first.left());
        // Cells per row is the viewport width over the fixed cell width; the cell at index perRow
        // opens the second row.
        const int perRow = g->viewport()->width() / NumberGrid::cellWidth;
        QVERIFY(perRow >= 2);
        QVERIFY(g->visualRect(g->model()->index(perRow, 0)).top() > first.top());
        // Cells show 1-based numbers: row 199 reads "200".
        QCOMPARE(g->model()->index(199, 0).data().toString(), u"200"_s);

        // The grid resizes with the window.
        screen.window.resize(1500, 700);
        // 1500 / 5 = 300 once the resize has been laid out.
        WAIT_COMPARE(g->width(), 300);

        // Going to a far question scrolls its number into sight.
        clickNumber(page, 150);
        QCOMPARE(page->currentIndex(), 149);
        // Going to question 150 scrolls its cell fully into the viewport.
        QVERIFY(g->viewport()->rect().contains(g->visualRect(g->model()->index(149, 0))));
    }

    void numberGrid_fillsTheQuestionOnDisplayWithThePrimaryColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void numberGrid_fillsTheQuestionOnDisplayWithThePrimaryColour()
    {
        QFETCH(bool, dark);
        Theme::apply(dark);
        storeQuestions(plainRows(5));
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        clickNumber(page, 3);
        NumberGrid* g = grid(page);
        const QImage image = g->viewport()->grab().toImage();
        // Samples 12 px inside each cell's left edge, on its vertical centre.
        const auto fillAt = [&](int row) {
            const QRect r = g->visualRect(g->model()->index(row, 0));
            // Inside the button, left of its number.
            return image.pixelColor(r.left() + 12, r.center().y());
        };
        // Only the shown question's cell, row 2 after clicking 3, is filled with the primary
        // colour of the current theme.
        QCOMPARE(fillAt(2).rgb(), Theme::color(ColorRole::Primary, dark).rgb());
        QVERIFY(fillAt(0).rgb() != Theme::color(ColorRole::Primary, dark).rgb());
        QVERIFY(fillAt(4).rgb() != Theme::color(ColorRole::Primary, dark).rgb());
        // Restored so later tests run light again.
        Theme::apply(false);
    }

    void numberGrid_modelIsSound()
    {
        NumberGrid g;
        // The tester checks the model's invariants on every change below and reports breaches as
        // QTest failures.
        QAbstractItemModelTester tester(g.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        g.setCount(2000);
        g.setHighlighted(5);
        g.setHighlighted(1999);
        // Rows run 0 to 1999, so 2000 is past the end and clears the highlight.
        g.setHighlighted(2000); // beyond the end: nothing highlighted
        QCOMPARE(g.highlighted(), -1);
        // Shrinking to 3 rows must also keep the model consistent.
        g.setCount(3);
        QCOMPARE(g.model()->rowCount(), 3);
        // Each row's accessible text names its 1-based question.
        QCOMPARE(g.model()->index(2, 0).data(Qt::AccessibleTextRole).toString(), u"Question 3"_s);
    }

    void longQuiz_buildsNoWidgetPerQuestion()
    {
        storeQuestions(plainRows(2000));
        QuizScreen screen;
        QuizPage* page = openLoaded(screen);
        QCOMPARE(grid(page)->count(), 2000);
        // The grid is one view, not a button per question, so the widget count stays small even
        // with 2000 questions.
        QVERIFY(page->findChildren<QWidget*>().size() < 60);
        // The last number opens question 2000 and offers Submit.
        clickNumber(page, 2000);
        QCOMPARE(heading(page), u"Q 2000. Question 2000"_s);
        QCOMPARE(mainButton(page)->text(), u"Submit"_s);
    }

    void longTexts_wrapWithoutOverlapping_andTheQuestionScrolls()
    {
        // About 500 characters, long enough to wrap on a 900-wide window.
        const QString paragraph = u"This is a long text that goes on and on, "_s.repeated(12);
        storeQuestions(
            {row(paragraph + u"?"_s, paragraph + u"A"_s, u"short"_s, paragraph + u"C"_s, QString(), u"short"_s),
             plainRows(1).first()});
        QuizScreen screen({900, 500});
        QuizPage* page = openLoaded(screen);
        const int lineHeight = child<QLabel>(page, "questionHeading")->fontMetrics().height();
        // Waits until the heading has wrapped to more than three lines.
        WAIT_VERIFY(child<QLabel>(page, "questionHeading")->height() > 3 * lineHeight);
        auto* area = child<QScrollArea>(page, "questionArea");
        QWidget* contents = area->widget();

        QList<QWidget*> column{child<QLabel>(page, "questionHeading"), child<QWidget>(page, "optionARow"),
                               child<QWidget>(page, "optionBRow"),     child<QWidget>(page, "optionCRow"),
                               child<QWidget>(page, "optionDRow"),     mainButton(page)};
        // Each widget's top-left is mapped into the contents, and the one above must end before
        // the next one begins.
        for (qsizetype i = 1; i < column.size(); ++i) {
            const QRect above = column.at(i - 1)->geometry();
            const QRect below = QRect(column.at(i)->mapTo(contents, QPoint(0, 0)), column.at(i)->size());
            QVERIFY2(QRect(column.at(i - 1)->mapTo(contents, QPoint(0, 0)), above.size()).bottom() < below.top(),
                     qPrintable(column.at(i)->objectName()));
        }
        // The long texts wrap onto several lines and stay inside the visible width.
        auto* optionLabel = child<QWidget>(page, "optionARow")->findChild<QLabel*>();
        QVERIFY(optionLabel->height() > 2 * optionLabel->fontMetrics().height());
        // The contents are never wider than the viewport, so long texts wrap instead of scrolling
        // sideways.
        QVERIFY(contents->width() <= area->viewport()->width());
        QCOMPARE(option(page, 0)->accessibleName(), paragraph + u"A"_s);

        // Taller than the window: the question side scrolls to the buttons.
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        // Focused, then scrolled to: the button lies below the window's lower edge.
        mainButton(page)->setFocus(Qt::TabFocusReason);
        area->ensureWidgetVisible(mainButton(page));
        QVERIFY(area->verticalScrollBar()->value() > 0);
        QTest::mouseClick(mainButton(page), Qt::LeftButton);
        QCOMPARE(page->currentIndex(), 1);
        QCOMPARE(area->verticalScrollBar()->value(), 0); // the next question starts at its top
    }
};

QTEST_MAIN(TestQuizPage)
#include "tst_quizpage.moc"
