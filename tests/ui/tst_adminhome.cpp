// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/PasswordChange.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "attempts/AttemptLog.h"
#include "screens/AdminHome.h"
#include "screens/AdminPage.h"
#include "screens/AdminQuestions.h"
#include "screens/AdminResult.h"
#include "screens/LabMachinesPanel.h"
#include "screens/MyApp.h"
#include "store/PreferenceStore.h"
#include "ui/ChangePasswordDialog.h"
#include "ui/DropDown.h"
#include "ui/FormField.h"
#include "ui/ProgressSpinner.h"
#include "ui/ScoreChart.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/Snackbar.h"
#include "ui/Theme.h"

#include "AdminSessionFixture.h"
#include "FakeFeatures.h"
#include "ScriptedChooser.h"
#include "StoreFixture.h"
#include "UiSupport.h"
#include "Wait.h"
#include "attempts/AttemptLog.h"

#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// Exercises the admin dashboard page through Qt Test: each test seeds a fresh StoreFixture store,
// opens an AdminHome in a new main window and checks what the page shows, writes or refuses. init
// builds the store, window, scripted file chooser and temporary directory before every test, and
// cleanup releases the window and store after it. The admin session made in initTestCase is made
// again whenever a test has closed it. File choices come from m_chooser's scripted answer, and the
// page's asynchronous work is awaited with the WAIT_ macros or QCoro::waitFor before results are
// compared. Two tests delete the page under an open dialog and check that no queued work reaches
// it afterwards.
class TestAdminHome : public QObject {
    Q_OBJECT

private:
    // The admin session the page's routines need; made in initTestCase and replaced in init only
    // when a test has closed it, so later tests start with an open session again.
    std::unique_ptr<AdminSessionFixture> m_session;
    // A fresh preference store per test, released in cleanup; its store() is where tests seed
    // attempts, subject, questions and the admin password hash.
    std::unique_ptr<StoreFixture> m_store;
    // Owns the page once it is set as central widget, so resetting the window in cleanup deletes
    // the page too.
    std::unique_ptr<QMainWindow> m_window;
    // Points at a child of the window and is not owned here; cleanup clears it before the window
    // goes, so it never outlives it.
    ScriptedChooser* m_chooser = nullptr; // the window's
    // A new temporary directory per test, made in init; the previous one is replaced, and so
    // removed, there rather than in cleanup.
    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir& files() { return *m_dir; }

    // A store at `path` that holds the one subject, as a back-up to restore; false (and why, as a
    // warning) when it cannot be made.
    static bool makeStoreOfSubject(const QString& path, const QString& subject)
    {
        QString error;
        auto other = PreferenceStore::open(path, &error);
        if (!other) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        // The write's result, passed through StoreFixture::flag, is what the caller's QVERIFY
        // checks.
        return StoreFixture::flag(other->setText(PrefKey::subject, subject));
    }

    // Shows a page without waiting for its figures, for tests that look at the spinner, the
    // machines panel or the locked session before or while it loads.
    AdminHome* openPage()
    {
        auto* page = new AdminHome;
        // setCentralWidget gives the window ownership of the page.
        m_window->setCentralWidget(page);
        m_window->show();
        return page;
    }

    // Shows a page and waits until its figures are loaded; callers check the result for null
    // before use.
    AdminHome* openLoadedPage() { return UiTest::showLoaded<AdminHome>(*m_window); }

    QString valueOf(AdminHome* page, const QString& name) const
    {
        auto* label = page->findChild<QLabel*>(name);
        // A missing label gives a placeholder naming it, so QCOMPARE fails with a readable value
        // instead of dereferencing null.
        return label ? label->text() : u"(no %1)"_s.arg(name);
    }

    void storeAttempts(const QList<std::pair<QString, QString>>& attempts)
    {
        // Each key gets its score text, and the student list is then set to exactly these keys in
        // the given order.
        QStringList keys;
        for (const auto& [key, value] : attempts) {
            m_store->store()->setText(key, value);
            keys.append(key);
        }
        // QVERIFY returns from this helper on failure; the calling test goes on, so its later
        // comparisons fail as well.
        QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, keys)));
        m_store->recordListedAttempts();
    }

    // Types key by key into the field's line edit, so the dialog receives real key events rather
    // than a direct setText.
    void typePassword(FormField* field, const QString& text) { QTest::keyClicks(field->lineEdit(), text); }

private slots:
    void initTestCase()
    {
        // Lowest hashing costs keep the many hash and verify calls in these tests fast.
        PasswordHash::useLowestCostsForTests();
        // Test mode points QStandardPaths at test locations, so nothing written lands in the
        // user's real folders.
        QStandardPaths::setTestModeEnabled(true);
        // Light theme for all tests; the restore test that turns the app dark applies light again
        // at its end.
        Theme::apply(false);
        m_session = std::make_unique<AdminSessionFixture>();
    }
    void init()
    {
        // withoutASession closes the session; making a new one here keeps that from reaching the
        // tests after it.
        if (!m_session->isOpen())
            m_session = std::make_unique<AdminSessionFixture>();
        m_store = std::make_unique<StoreFixture>();
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(1100, 720);
        // Replaces the window's file chooser with a scripted one whose answer each test sets.
        m_chooser = ScriptedChooser::installOn(m_window.get());
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // Cleared first, because the chooser is a child of the window deleted on the next line.
        m_chooser = nullptr;
        m_window.reset();
        m_store.reset();
    }

    // The machines' states from the services: a panel of their rows, read again when they change;
    // a read that fails keeps the rows and says why.
    void machinesPanel_showsTheMachineStatesOfTheServices()
    {
        // The fake's states list, reads counter, readable flag and failure text are all driven
        // directly by the test.
        FakeMachineStates states;
        const QString handedIn = u"2026-03-02T08:15:00.000Z"_s;
        const QString reported = u"2026-03-02T08:16:30.000Z"_s;
        const QString earlier = u"2026-03-01T12:00:00.000Z"_s;
        // Each entry holds lab, machine, a count, the handed-in time, the last report time and the
        // connected flag; the panel puts the status third and the handed-in time before the count,
        // as the expected rows show.
        states.states = {{u"lab1"_s, u"pc-01"_s, 2, handedIn, reported, true},
                         {u"lab2"_s, u"pc-02"_s, 0, QString(), earlier, false}};
        // Held in a named local so the fake stays installed until the test returns.
        const ServicesInstalled installed({.machines = &states});
        AdminHome* page = openPage();
        LabMachinesPanel* panel = page->machinesPanel();
        QVERIFY(panel);
        // The rows arrive asynchronously, so the test waits for isLoaded before reading the table.
        WAIT_VERIFY(panel->isLoaded());
        QTableWidget* table = panel->table();
        // Collects every column's text of one row, for whole-row comparisons.
        const auto rowOf = [table](int row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells.append(table->item(row, column)->text());
            return cells;
        };
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(rowOf(0), (QStringList{u"lab1"_s, u"pc-01"_s, u"Connected"_s, AttemptLog::localTimeText(handedIn),
                                        u"2"_s, AttemptLog::localTimeText(reported)}));
        // An empty handed-in time shows as Never and a false flag as Offline; times go through
        // AttemptLog::localTimeText, so the expected text follows the machine's time zone.
        QCOMPARE(rowOf(1), (QStringList{u"lab2"_s, u"pc-02"_s, u"Offline"_s, u"Never"_s, u"0"_s,
                                        AttemptLog::localTimeText(earlier)}));
        QVERIFY(!panel->note()->isVisible());

        // The read count is remembered so that one changed signal can be shown to cause exactly
        // one more read.
        const int reads = states.reads;
        states.states.removeLast();
        Q_EMIT states.changed();
        WAIT_COMPARE(table->rowCount(), 1);
        QCOMPARE(states.reads, reads + 1);

        // From here a read fails; the panel should show the reason in its note and keep the row it
        // had.
        states.failure = u"server closed the connection unexpectedly"_s;
        Q_EMIT states.changed();
        WAIT_VERIFY(panel->note()->isVisible());
        QCOMPARE(
            panel->note()->text(),
            u"The machines' state could not be read from the school's server: server closed the connection unexpectedly"_s);
        // The failed read left the earlier row in place.
        QCOMPARE(table->rowCount(), 1);
    }

    // No panel where there are no machine states, nor while they cannot be read.
    void machinesPanel_onlyWhileTheStatesCanBeRead()
    {
        // With no machine-state service installed, the page has no panel at all.
        QVERIFY(!openPage()->machinesPanel());
        FakeMachineStates states;
        // A service that reports itself unreadable is treated like none: no panel, not even as a
        // hidden child, and no read attempted.
        states.readable = false;
        const ServicesInstalled installed({.machines = &states});
        AdminHome* page = openPage();
        QVERIFY(!page->machinesPanel());
        QVERIFY(!page->findChild<LabMachinesPanel*>());
        QCOMPARE(states.reads, 0);
    }

    void keepsItsTitle()
    {
        AdminHome* page = openPage();
        QCOMPARE(page->titleLabel()->text(), u"Dashboard"_s);
        // The title uses the theme's DisplayLarge pixel size.
        QCOMPARE(page->titleLabel()->font().pixelSize(), Theme::font(TextStyle::DisplayLarge).pixelSize());
        // Buttons are found by accessible name, the text a screen reader announces; each name must
        // be on at least one button.
        for (const QString& name : {u"Back Up"_s, u"Restore"_s, u"Change Password"_s}) {
            bool found = false;
            for (QPushButton* b : page->findChildren<QPushButton*>())
                found = found || b->accessibleName() == name;
            QVERIFY2(found, qPrintable(name));
        }
    }

    void showsASpinnerUntilTheFiguresAreThere()
    {
        // One stored attempt gives the worker thread something to compute.
        storeAttempts({{u"1-a-5th-Science"_s, u"1 / 2"_s}});
        auto* page = new AdminHome;
        // Until the worker thread's figures are there, the page shows the spinner alone.
        QVERIFY(page->spinner()->isVisibleTo(page));
        QVERIFY(!page->groupTable()->isVisibleTo(page));
        m_window->setCentralWidget(page);
        m_window->show();
        // Once loaded, the spinner is hidden and the group table takes its place.
        WAIT_VERIFY(page->isLoaded());
        QVERIFY(!page->spinner()->isVisible());
        QVERIFY(page->groupTable()->isVisible());
    }

    // The item analysis covers the attempts at the current question set only, and its table says
    // what it marks to a screen reader too.
    void itemAnalysis_ofTheCurrentQuestionSet()
    {
        // Starts and submits one attempt with the given answer indices and score, against
        // whichever question set is stored at that moment.
        const auto take = [](const QList<qint8>& answers, int score) {
            const AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"Maths"_s);
            QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
            QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, answers, score)).record);
        };
        // Each question row is the question, four options and the right option's text; this
        // one-question set is what the first attempt is taken against.
        QVERIFY(StoreFixture::flag(
            m_store->store()->setText(PrefKey::ques, u"[[\"old\",\"a\",\"b\",\"c\",\"d\",\"a\"]]"_s)));
        take({1}, 0); // on the earlier set: not counted
        QVERIFY(StoreFixture::flag(m_store->store()->setText(
            PrefKey::ques,
            u"[[\"2+2?\",\"3\",\"4\",\"5\",\"6\",\"4\"],[\"Sky?\",\"red\",\"blue\",\"green\",\"grey\",\"blue\"]]"_s)));
        // Option indices count from zero, so 1 is the second option: "4" and "blue", both right,
        // for a score of 2.
        take({1, 1}, 2);
        // Right on the first, wrong on the second: question 1 is right in 2 of 2 attempts (100 %),
        // question 2 in 1 of 2 (50 %).
        take({1, 0}, 1);
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        QTableWidget* table = page->itemTable();
        QCOMPARE(table->accessibleName(), u"Item analysis"_s);
        QCOMPARE(table->rowCount(), 2);
        // The question text sits between FSI and PDI after its number.
        QCOMPARE(table->item(0, 0)->text(), u"1. \u20682+2?\u2069"_s);
        QCOMPARE(table->item(0, 1)->text(), u"100 %"_s);
        QCOMPARE(table->item(1, 1)->text(), u"50 %"_s);
        QCOMPARE(table->item(1, 2)->text(), u"1.00"_s); // upper right, lower wrong
        QCOMPARE(table->item(1, 3)->text(), u"1"_s);    // red
        // Column 8 holds the notes: at 100 % almost everybody is right, and no attempt chose the
        // first, third or fourth option of question 1.
        QCOMPARE(table->item(0, 8)->text(), u"almost everybody right; an option nobody chose"_s);
        // The accessible description repeats the attempt count and each question's notes, so the
        // table's findings reach a screen reader.
        QCOMPARE(table->accessibleDescription(),
                 u"2 attempts at the current question set. Question 1: almost everybody right; an option nobody "
                 "chose. Question 2: an option nobody chose."_s);
        QCOMPARE(valueOf(page, u"itemAnalysisNote"_s), u"2 attempts at the current question set."_s);
    }

    // A set of more questions than the page adds in one step: every row is filled, the last too.
    void itemAnalysis_ofALargeSet_fillsEveryRow()
    {
        QStringList rows;
        QList<qint8> answers;
        // 250 questions with "b", index 1, right; q % 2 is 1 for odd q and 0 for even q, so odd
        // questions are answered right and even ones wrong, for a score of 125.
        for (int q = 1; q <= 250; ++q) {
            rows.append(u"[\"Q%1\",\"a\",\"b\",\"c\",\"d\",\"b\"]"_s.arg(q));
            answers.append(qint8(q % 2)); // B, right, for the odd ones
        }
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::ques, u'[' + rows.join(u',') + u']')));
        const AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, u"5th"_s, u"Maths"_s);
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, answers, 125)).record);
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        QTableWidget* table = page->itemTable();
        QCOMPARE(table->rowCount(), 250);
        // Rows checked at the start, on both sides of row 100 and at the very end, so every part
        // of a stepwise fill is covered.
        for (const int row : {0, 99, 100, 249}) {
            QVERIFY2(table->item(row, 0), qPrintable(QString::number(row)));
            // %1 appears twice, so both the number and the text carry row + 1: row 99 expects
            // "100. Q100" with the isolates.
            QCOMPARE(table->item(row, 0)->text(), u"%1. \u2068Q%1\u2069"_s.arg(row + 1));
            // Even rows hold odd-numbered questions, answered right (100 %); odd rows hold even
            // ones (0 %).
            QCOMPARE(table->item(row, 1)->text(), row % 2 == 0 ? u"100 %"_s : u"0 %"_s);
        }
        QVERIFY(table->isVisible());
    }

    void showsTheStoredFigures()
    {
        // Three submitted scores and one entry marked "Not Submited", spelt as the store holds it.
        storeAttempts({{u"1-ann-5th-Science"_s, u"4 / 5"_s},
                       {u"2-bob-5th-Science"_s, u"1 / 5"_s},
                       {u"1-ann-5th-Maths"_s, u"Not Submited"_s},
                       {u"3-cy-8th-Maths"_s, u"10 / 10"_s}});
        // This started but unsubmitted attempt and the "Not Submited" entry are the two that the
        // not-submitted figure below expects.
        QVERIFY(QCoro::waitFor(AttemptLog::start(AttemptLog::beginForKey(u"4-dee-9th-Maths"_s)))); // never submitted
        // subjectValue and subjectNote below come from this subject and the two-question set that
        // follows.
        m_store->store()->setText(PrefKey::subject, u"Maths"_s);
        QVERIFY(StoreFixture::flag(m_store->store()->setText(
            PrefKey::ques, u"[[\"q\",\"a\",\"b\",\"c\",\"d\",\"a\"],[\"r\",\"a\",\"b\",\"c\",\"d\",\"b\"]]"_s)));
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        QCOMPARE(valueOf(page, u"submittedValue"_s), u"3"_s);
        QCOMPARE(valueOf(page, u"studentsValue"_s), u"3"_s);
        QCOMPARE(valueOf(page, u"notSubmittedValue"_s), u"2"_s);
        QCOMPARE(valueOf(page, u"subjectValue"_s), u"\u2068Maths\u2069"_s);
        QCOMPARE(valueOf(page, u"subjectNote"_s), u"2 questions"_s);

        QTableWidget* table = page->groupTable();
        // The Maths 5th entry has no score and so no row; Maths 8th is expected before Science
        // 5th.
        QCOMPARE(table->rowCount(), 2);
        const auto row = [&](int r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells.append(table->item(r, c)->text());
            return cells;
        };
        QCOMPARE(row(0), (QStringList{u"\u2068Maths\u2069"_s, u"\u20688th\u2069"_s, u"1"_s, u"100 %"_s, u"100 %"_s,
                                      u"100 %"_s}));
        // Science 5th has two scores, 4/5 = 80 % and 1/5 = 20 %; the three percentage cells are 50
        // %, their mean, then 80 % and 20 %.
        QCOMPARE(row(1), (QStringList{u"\u2068Science\u2069"_s, u"\u20685th\u2069"_s, u"2"_s, u"50 %"_s, u"80 %"_s,
                                      u"20 %"_s}));
    }

    // A subject, a class or a question may hold direction marks (here a right-to-left override):
    // each is drawn isolated (FSI … PDI), so that the mark cannot turn round the text after it, and
    // a screen reader is given the text itself.
    void storeTexts_areDrawnIsolated_andReadAsTheyAre()
    {
        // U+202E starts a right-to-left override; it is placed at the start of the subject, the
        // end of the class and inside the question.
        const QString subject = u"\u202Eevil"_s;
        const QString className = u"7th\u202E"_s;
        const QString question = u"Which \u202Eone?"_s;
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::subject, subject)));
        QVERIFY(StoreFixture::flag(
            m_store->store()->setText(PrefKey::ques, u"[[\"%1\",\"a\",\"b\",\"c\",\"d\",\"a\"]]"_s.arg(question))));
        const AttemptRecord attempt = AttemptLog::begin(u"1"_s, u"ann"_s, u"Ann"_s, className, subject);
        QVERIFY(QCoro::waitFor(AttemptLog::start(attempt)));
        QVERIFY(QCoro::waitFor(AttemptLog::submit(attempt, {0}, 1)).record);
        AdminHome* page = openLoadedPage();
        QVERIFY(page);

        // The drawn label is the raw subject between FSI and PDI, so the override ends at PDI.
        QCOMPARE(valueOf(page, u"subjectValue"_s), u"\u2068\u202Eevil\u2069"_s);
        // Reads the Name that Qt's accessible table interface gives a cell, or a placeholder when
        // there is no such cell.
        const auto accessibleCell = [](QTableWidget* table, int row, int column) {
            QAccessibleInterface* cell =
                QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(row, column);
            return cell ? cell->text(QAccessible::Name) : u"(no cell)"_s;
        };
        QTableWidget* groups = page->groupTable();
        QCOMPARE(groups->item(0, 0)->text(), u"\u2068\u202Eevil\u2069"_s);
        QCOMPARE(groups->item(0, 1)->text(), u"\u20687th\u202E\u2069"_s);
        // Screen readers get the raw text, without the isolates.
        QCOMPARE(accessibleCell(groups, 0, 0), subject);
        QCOMPARE(accessibleCell(groups, 0, 1), className);

        DropDown* box = page->subjectBox();
        // Index 0 is the All subjects entry, so the first subject is at index 1.
        QCOMPARE(box->itemText(1), u"\u2068\u202Eevil\u2069"_s);
        QCOMPARE(box->itemData(1, Qt::AccessibleTextRole).toString(), subject);
        QCOMPARE(box->itemData(1).toString(), subject); // what the chart is chosen by

        QTableWidget* items = page->itemTable();
        QCOMPARE(items->item(0, 0)->text(), u"1. \u2068Which \u202Eone?\u2069"_s);
        // The accessible name keeps the number prefix and drops the isolates.
        QCOMPARE(accessibleCell(items, 0, 0), u"1. "_s + question);
    }

    void subjectDropDown_switchesTheChartAndItsTextAlternative()
    {
        // Scores of 80 %, 20 %, 100 % and 50 %, the last under no subject.
        storeAttempts({{u"1-a-5th-Science"_s, u"4 / 5"_s},
                       {u"2-b-5th-Science"_s, u"1 / 5"_s},
                       {u"3-c-8th-Maths"_s, u"10 / 10"_s},
                       {u"4-d-6th"_s, u"2 / 4"_s}}); // a key that names no subject
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        DropDown* box = page->subjectBox();
        // Four entries: All subjects, (no subject), Maths and Science.
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentText(), u"All subjects"_s);
        // The empty subject sorts first in the group table as well, shown as "(no subject)".
        QCOMPARE(page->groupTable()->item(0, 0)->text(), u"(no subject)"_s);
        // Ten bands of 10 %: 20 % falls in band 2, 50 % in band 5, 80 % in band 8 and 100 % in
        // band 9, the last band taking its upper end.
        QCOMPARE(page->chart()->bands(), (ScoreBands{0, 0, 1, 0, 0, 1, 0, 0, 1, 1}));
        const QString all = page->chart()->view()->accessibleDescription();
        // The chart's accessible description gives a count for each band, written "tests" for zero
        // as well.
        QVERIFY2(all.contains(u"20–30 %: 1 test;"_s), qPrintable(all));
        QVERIFY2(all.contains(u"90–100 %: 1 test"_s), qPrintable(all));
        QVERIFY2(all.contains(u"0–10 %: 0 tests"_s), qPrintable(all));

        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down); // the empty subject sorts first
        QCOMPARE(box->currentText(), u"(no subject)"_s);
        // Only the 50 % score has no subject, so band 5 alone holds one.
        QCOMPARE(page->chart()->bands(), (ScoreBands{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
        QTest::keyClick(box, Qt::Key_Down); // Maths (subjects in order)
        QCOMPARE(box->currentText(), u"\u2068Maths\u2069"_s);
        // Maths holds only the 10 / 10 score, in band 9.
        QCOMPARE(page->chart()->bands(), (ScoreBands{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
        QVERIFY(page->chart()->view()->accessibleDescription().contains(u"20–30 %: 0 tests"_s));
        QCOMPARE(page->chart()->view()->accessibleName(), u"Score distribution"_s);
    }

    void backUp_writesTheChosenFile()
    {
        storeAttempts({{u"1-a-5th-Science"_s, u"4 / 5"_s}});
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        QString suggested;
        const QString target = files().filePath(u"copy.sqlite"_s);
        // Records the suggested file name and answers a save request with the target; any other
        // kind of request gets an empty path.
        m_chooser->answer = [&](ScriptedChooser::Kind kind, const FileChooser::Request& request) {
            suggested = QFileInfo(request.suggestedPath).fileName();
            return kind == ScriptedChooser::Kind::Save ? target : QString();
        };
        QSignalSpy finished(page, &AdminHome::backUpFinished);
        page->findChild<QPushButton*>(u"backUpButton"_s)->click();
        WAIT_COMPARE(finished.size(), 1);
        // The signal's first argument is the error text, empty on success.
        QCOMPARE(finished.at(0).at(0).toString(), QString());
        // The suggested name carries today's date in yyyy-MM-dd form, so the check builds it the
        // same way.
        QCOMPARE(suggested, u"tallyfern-backup-%1.sqlite"_s.arg(QDate::currentDate().toString(u"yyyy-MM-dd"_s)));
        QString error;
        // Opening the written copy as a store shows it is a readable database holding the attempt.
        auto copy = PreferenceStore::open(target, &error);
        QVERIFY2(copy, qPrintable(error));
        QCOMPARE(copy->text(u"1-a-5th-Science"_s), std::optional<QString>(u"4 / 5"_s));
        QVERIFY(Snackbar::current(page)->text().startsWith(u"Backed up to"_s));
    }

    void restore_ofADamagedFile_isRefusedWithItsReason()
    {
        storeAttempts({{u"1-a-5th-Science"_s, u"4 / 5"_s}});
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        const QString file = files().filePath(u"bad.sqlite"_s);
        // A file of 8192 identical bytes: present, but not a readable database.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, '\x42'));
        f.close();
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return file; };
        page->findChild<QPushButton*>(u"restoreButton"_s)->click();
        // The refusal appears asynchronously, in the same restoreDialog a good file gets, under
        // its own title.
        WAIT_VERIFY(page->restoreDialog() && page->restoreDialog()->isVisible());
        QCOMPARE(page->restoreDialog()->windowTitle(), u"Cannot Restore"_s);
        QVERIFY(page->restoreDialog()->findChild<QLabel*>(u"restoreReason"_s)->text().contains(u"not a readable"_s));
        page->restoreDialog()->findChild<QPushButton*>(u"okButton"_s)->click();
        // After OK the dialog is gone and the page still shows the one attempt it had.
        WAIT_VERIFY(!page->restoreDialog());
        QCOMPARE(valueOf(page, u"submittedValue"_s), u"1"_s);
    }

    void restore_ofAGoodFile_asksThenShowsTheRestoredData()
    {
        const QString file = files().filePath(u"good.sqlite"_s);
        {
            QString error;
            auto other = PreferenceStore::open(file, &error);
            QVERIFY(other);
            other->setText(u"9-z-12th-History"_s, u"1 / 4"_s);
            other->setText(u"8-y-12th-History"_s, u"3 / 4"_s);
            other->setList(PrefKey::studentList, {u"9-z-12th-History"_s, u"8-y-12th-History"_s});
            // The back-up holds its own admin hash, so the test can show the restore leaves it
            // out.
            other->setText(PrefKey::admin, u"$argon2id$learnt-by-students"_s);
            QVERIFY(StoreFixture::flag(other->setText(PrefKey::subject, u"History"_s)));
        }
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::admin, u"$argon2id$in-use"_s)));
        // Records the attempts listed in the back-up file, not in the test's own store.
        StoreFixture::recordListedAttempts(file);
        storeAttempts({{u"1-a-5th-Science"_s, u"4 / 5"_s}});
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return file; };
        page->findChild<QPushButton*>(u"restoreButton"_s)->click();
        WAIT_VERIFY(page->restoreDialog() && page->restoreDialog()->isVisible());
        QCOMPARE(page->restoreDialog()->windowTitle(), u"Restore Back-up?"_s);
        const QString summary = page->restoreDialog()->findChild<QLabel*>(u"restoreSummary"_s)->text();
        // Two results, the isolated subject, and 0 questions because no question set was written
        // to the back-up.
        QVERIFY2(summary.contains(u"2 results, the subject “\u2068History\u2069” and 0 questions"_s),
                 qPrintable(summary));
        QVERIFY2(summary.contains(u"The administrator password stays the one in use now"_s), qPrintable(summary));

        // figuresShown is awaited as the sign that the page has redrawn from the restored data.
        QSignalSpy shown(page, &AdminHome::figuresShown);
        page->restoreDialog()->findChild<QPushButton*>(u"replaceButton"_s)->click();
        WAIT_COMPARE(shown.size(), 1);
        QCOMPARE(valueOf(page, u"submittedValue"_s), u"2"_s);
        QCOMPARE(valueOf(page, u"subjectValue"_s), u"\u2068History\u2069"_s);
        QCOMPARE(page->groupTable()->item(0, 0)->text(), u"\u2068History\u2069"_s);
        QVERIFY(Snackbar::current(page)->text().startsWith(u"Restored."_s));
        // The hash in use before the restore is still the stored one.
        QCOMPARE(m_store->store()->text(PrefKey::admin), std::optional<QString>(u"$argon2id$in-use"_s));
    }

    // The whole window after a restore: the restored file's theme is shown, and every page of the
    // admin frame reads the restored entries (the unreadable attempt list it holds included).
    void restore_showsTheRestoredThemeAndDataOnEveryPage()
    {
        // One hash stored in both files, so the same password logs in before and after the
        // restore.
        const QString password = PasswordHash::hash(u"teacher"_s);
        const QString file = files().filePath(u"dark.sqlite"_s);
        {
            QString error;
            auto other = PreferenceStore::open(file, &error);
            QVERIFY2(other, qPrintable(error));
            other->setInteger(PrefKey::theme, 1);
            other->setText(PrefKey::admin, password);
            other->setText(u"9-zoe-12th-History"_s, u"3 / 4"_s);
            other->setList(PrefKey::studentList, {u"9-zoe-12th-History"_s});
            other->setText(PrefKey::ques, u"[[\"When?\",\"a\",\"b\",\"c\",\"d\",\"a\"]]"_s);
            QVERIFY(StoreFixture::flag(other->setText(PrefKey::subject, u"History"_s)));
        }
        StoreFixture::recordListedAttempts(file);
        // Writes a list row straight into the back-up's preferences table with a cut-off JSON
        // array as its value, so that list cannot be read.
        QVERIFY(StoreFixture::execOnFile(file, u"INSERT INTO preferences (key, type, value) VALUES "
                                               u"('studentList.unreadable.20260101T000000Z', 'list', '[\"cut')"_s));
        // The live store is light (0) and the back-up dark (1), so a theme change after the
        // restore can be seen.
        m_store->store()->setInteger(PrefKey::theme, 0);
        m_store->store()->setText(PrefKey::admin, password);
        storeAttempts({{u"1-a-5th-Science"_s, u"4 / 5"_s}});

        // The test's own window goes first; MyApp shows a window of its own.
        m_window.reset();
        MyApp app;
        app.show();
        // Before the restore the app follows the live store's light theme.
        WAIT_COMPARE(app.themeMode(), ThemeMode::Light);
        auto* admin = new AdminPage;
        app.screens()->push(admin);
        // The admin frame must be logged into with the shared password before its dashboard
        // appears.
        QVERIFY(UiTest::logIn(admin, u"teacher"_s));
        auto* home = qobject_cast<AdminHome*>(admin->currentPage());
        QVERIFY(home);
        WAIT_VERIFY(home->isLoaded());
        // This window gets its own scripted chooser, since m_chooser belonged to the window just
        // deleted.
        ScriptedChooser::installOn(&app)->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) {
            return file;
        };
        home->findChild<QPushButton*>(u"restoreButton"_s)->click();
        WAIT_VERIFY(home->restoreDialog() && home->restoreDialog()->isVisible());
        QSignalSpy shown(home, &AdminHome::figuresShown);
        home->restoreDialog()->findChild<QPushButton*>(u"replaceButton"_s)->click();
        WAIT_COMPARE(shown.size(), 1);

        WAIT_COMPARE(app.themeMode(), ThemeMode::Dark);
        QVERIFY(Theme::isDarkShown());
        // The application palette now uses the dark Surface colour for windows.
        QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::color(ColorRole::Surface, true));
        QCOMPARE(valueOf(home, u"subjectValue"_s), u"\u2068History\u2069"_s);
        QCOMPARE(valueOf(home, u"subjectNote"_s), u"1 question"_s);
        QCOMPARE(valueOf(home, u"submittedValue"_s), u"1"_s);

        // Destination 1 is the questions page and 2 the results page, as the casts check.
        admin->selectDestination(1);
        auto* questions = qobject_cast<AdminQuestions*>(admin->currentPage());
        QVERIFY(questions);
        // The question list is awaited, since the page reads the restored set asynchronously.
        WAIT_COMPARE(questions->listedQuestions().size(), 1);
        QCOMPARE(questions->listedQuestions().at(0).ques, std::optional<QString>(u"When?"_s));
        WAIT_VERIFY2(questions->subjectLabel()->text().contains(u"History"_s),
                     qPrintable(questions->subjectLabel()->text()));

        admin->selectDestination(2);
        auto* results = qobject_cast<AdminResults*>(admin->currentPage());
        QVERIFY(results);
        WAIT_VERIFY(results->isLoaded());
        QCOMPARE(results->fullList(), QStringList{u"9-zoe-12th-History"_s});
        // The cut-off list row copied from the back-up makes the unreadable-attempts note show.
        QVERIFY(results->findChild<QLabel*>(u"unreadableAttemptsNote"_s)->isVisibleTo(results));
        // Puts the light theme back for the tests that run after this one.
        Theme::apply(false);
    }

    void restore_cancelled_changesNothing()
    {
        const QString file = files().filePath(u"good.sqlite"_s);
        // A readable back-up whose subject differs from the live one, so any restore would show in
        // getSubject.
        QVERIFY(makeStoreOfSubject(file, u"History"_s));
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::subject, u"Maths"_s)));
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return file; };
        page->findChild<QPushButton*>(u"restoreButton"_s)->click();
        WAIT_VERIFY(page->restoreDialog() && page->restoreDialog()->isVisible());
        page->restoreDialog()->findChild<QPushButton*>(u"cancelButton"_s)->click();
        WAIT_VERIFY(!page->restoreDialog());
        // getSubject reads the live store; Maths means nothing was copied in.
        QCOMPARE(QCoro::waitFor(getSubject()), u"Maths"_s);
        // The Restore button is usable again once the dialog has closed.
        QVERIFY(page->findChild<QPushButton*>(u"restoreButton"_s)->isEnabled());
    }

    void changePassword_checksLikeTheFirstRunDialog()
    {
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::admin, PasswordHash::hash(u"old secret"_s))));
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        page->findChild<QPushButton*>(u"changePasswordButton"_s)->click();
        ChangePasswordDialog* dialog = page->changePasswordDialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), u"Change Password"_s);
        // All three fields hide what is typed.
        for (FormField* field : {dialog->currentField(), dialog->newField(), dialog->confirmField()})
            QCOMPARE(field->lineEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog->confirmField()->lineEdit()->placeholderText(), u"Confirm Your Password"_s);

        // A confirmation that differs: the first-run dialog's message, nothing checked or stored.
        typePassword(dialog->currentField(), u"old secret"_s);
        typePassword(dialog->newField(), u"new secret"_s);
        typePassword(dialog->confirmField(), u"New secret"_s);
        // Compared without waiting: the mismatch message is set during the click itself.
        dialog->findChild<QPushButton*>(u"saveButton"_s)->click();
        QCOMPARE(dialog->confirmField()->message(), u"Provide Same Password"_s);
        QVERIFY(dialog->isVisible());

        // A wrong current password: refused under its field.
        dialog->currentField()->setText(u"wrong"_s);
        dialog->confirmField()->setText(u"new secret"_s);
        // Return in the confirmation field submits as the save button does.
        QTest::keyClick(dialog->confirmField()->lineEdit(), Qt::Key_Return);
        // The current-password check runs asynchronously, hence the wait; the mismatch message is
        // cleared because the confirmation now matches.
        WAIT_COMPARE(dialog->currentField()->message(), u"Incorrect Password"_s);
        QVERIFY(dialog->confirmField()->message().isEmpty());
        // The stored hash still verifies against the old password.
        QVERIFY(PasswordHash::verify(QCoro::waitFor(getAdminPassword()).value_or(QString()), u"old secret"_s));

        // The right one: stored, closed, said so.
        QPointer<ChangePasswordDialog> guard(dialog);
        dialog->currentField()->setText(u"old secret"_s);
        dialog->findChild<QPushButton*>(u"saveButton"_s)->click();
        WAIT_VERIFY(!guard || !guard->isVisible());
        // The new hash is read through a reopened store.
        const QString stored = m_store->reopen()->text(PrefKey::admin).value_or(QString());
        QVERIFY(PasswordHash::verify(stored, u"new secret"_s));
        QCOMPARE(Snackbar::current(page)->text(), u"Password changed"_s);
    }

    void changePassword_cancel_keepsThePassword()
    {
        const QString form = PasswordHash::hash(u"old secret"_s);
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::admin, form)));
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        // Opens the dialog directly rather than through its button.
        page->openChangePassword();
        QPointer<ChangePasswordDialog> dialog = page->changePasswordDialog();
        typePassword(dialog->currentField(), u"old secret"_s);
        typePassword(dialog->newField(), u"x secret"_s);
        typePassword(dialog->confirmField(), u"x secret"_s);
        dialog->findChild<QPushButton*>(u"cancelButton"_s)->click();
        // Cancelling deletes the dialog, which turns the QPointer null.
        WAIT_VERIFY(!dialog);
        // The stored hash is the very same string as before, not merely one that verifies.
        QCOMPARE(QCoro::waitFor(getAdminPassword()), std::optional<QString>(form));
    }

    // A new password of fewer than 8 characters: the message under the new password, in the
    // field's own style, beside the confirmation's; nothing checked or stored.
    void changePassword_refusesAShortNewPassword_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one letter") << u"a"_s << false;
        QTest::newRow("seven") << u"1234567"_s << false;
        // Six digits and one emoji: seven characters but eight UTF-16 units, and still refused, so
        // the length counts characters rather than QString units.
        QTest::newRow("seven, one of them outside the BMP") << u"123456\U0001F600"_s << false;
        QTest::newRow("eight") << u"12345678"_s << true;
        // Eight characters, two of them accented, and accepted.
        QTest::newRow("eight, accented") << u"pässwörd"_s << true;
    }
    void changePassword_refusesAShortNewPassword()
    {
        QFETCH(QString, replacement);
        QFETCH(bool, accepted);
        const QString form = PasswordHash::hash(u"old secret"_s);
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::admin, form)));
        AdminHome* page = openLoadedPage();
        QVERIFY(page);
        page->openChangePassword();
        QPointer<ChangePasswordDialog> dialog = page->changePasswordDialog();
        QVERIFY(dialog);
        dialog->currentField()->setText(u"old secret"_s);
        dialog->newField()->setText(replacement);
        dialog->confirmField()->setText(replacement + u"!"_s); // differs too: both messages show
        dialog->findChild<QPushButton*>(u"saveButton"_s)->click();
        // Empty and short replacements get the length message; eight characters get none.
        QCOMPARE(dialog->newField()->message(), accepted ? QString() : u"Use at least 8 characters"_s);
        // The message label is visible only when there is a message.
        QCOMPARE(dialog->newField()->messageLabel()->isVisibleTo(dialog), !accepted);
        QCOMPARE(dialog->confirmField()->message(), u"Provide Same Password"_s);

        // The confirmation now matches, so only the length rule can still refuse.
        dialog->confirmField()->setText(replacement);
        dialog->findChild<QPushButton*>(u"saveButton"_s)->click();
        if (accepted) {
            WAIT_VERIFY(!dialog);
            QVERIFY(PasswordHash::verify(m_store->reopen()->text(PrefKey::admin).value_or(QString()), replacement));
        } else {
            QCOMPARE(dialog->newField()->message(), u"Use at least 8 characters"_s);
            // Only the length message remains; the mismatch one is cleared.
            QVERIFY(dialog->confirmField()->message().isEmpty());
            QVERIFY(dialog->isVisible());
            // The stored hash is unchanged.
            QCOMPARE(m_store->reopen()->text(PrefKey::admin), std::optional<QString>(form));
        }
    }

    // The page deleted while one of its file dialogs is open (the side bar's other tab pressed
    // from the accessibility bus meanwhile): nothing runs on once the dialog returns, and nothing
    // is written or restored.
    void pageDeletedUnderItsFileDialog_resumesNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Back Up") << u"backUpButton"_s;
        QTest::newRow("Restore") << u"restoreButton"_s;
    }
    void pageDeletedUnderItsFileDialog_resumesNothing()
    {
        QFETCH(QString, button);
        const QString file = files().filePath(u"chosen.sqlite"_s);
        QVERIFY(makeStoreOfSubject(file, u"History"_s));
        // The chosen file's bytes before the click, so a back-up written over it or a change by a
        // restore would show.
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::subject, u"Maths"_s)));
        QPointer<AdminHome> page = openLoadedPage();
        QVERIFY(page);
        QSignalSpy backedUp(page.data(), &AdminHome::backUpFinished);
        QSignalSpy restored(page.data(), &AdminHome::restoreFinished);
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return file; };
        // Runs while the chooser is open, so the page is deleted before the chooser hands back its
        // answer.
        m_chooser->whileOpen = [&] { delete page.data(); };
        page->findChild<QPushButton*>(button)->click();
        // The page is gone as soon as the click returns.
        QVERIFY(page.isNull());
        // The chooser was asked exactly once.
        QCOMPARE(m_chooser->asked.size(), 1);
        // Whatever was still queued runs now: none of it may touch the page or the files.
        UiTest::settle();
        QCOMPARE(backedUp.size(), 0);
        QCOMPARE(restored.size(), 0);
        // No dialog is left visible on screen.
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<QDialog*>(top) || !top->isVisible(), qPrintable(top->windowTitle()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // The live subject is unchanged, so no restore ran.
        QCOMPARE(QCoro::waitFor(getSubject()), u"Maths"_s);
    }

    // The page deleted under its own dialogs: the restore's confirmation and Change Password go
    // with it, and their buttons' work never runs.
    void pageDeletedUnderItsDialog_takesTheDialogAlong_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("restore's confirmation") << u"restore"_s;
        QTest::newRow("Change Password") << u"password"_s;
        QTest::newRow("Change Password, while saving") << u"saving"_s;
    }
    void pageDeletedUnderItsDialog_takesTheDialogAlong()
    {
        QFETCH(QString, which);
        const QString file = files().filePath(u"good.sqlite"_s);
        QVERIFY(makeStoreOfSubject(file, u"History"_s));
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::subject, u"Maths"_s)));
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::admin, PasswordHash::hash(u"old secret"_s))));
        QPointer<AdminHome> page = openLoadedPage();
        QVERIFY(page);
        // Watches whichever dialog the row opens, to see it deleted along with the page.
        QPointer<QDialog> dialog;
        if (which == u"restore") {
            m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return file; };
            page->findChild<QPushButton*>(u"restoreButton"_s)->click();
            WAIT_VERIFY(page->restoreDialog() && page->restoreDialog()->isVisible());
            dialog = page->restoreDialog();
        } else {
            page->openChangePassword();
            auto* change = page->changePasswordDialog();
            dialog = change;
            change->currentField()->setText(u"old secret"_s);
            change->newField()->setText(u"new secret"_s);
            change->confirmField()->setText(u"new secret"_s);
            // With a correct current password and matching new ones, Save starts the check, so the
            // deletion lands while it is running.
            if (which == u"saving")
                change->findChild<QPushButton*>(u"saveButton"_s)->click(); // the check runs on a worker
        }
        QVERIFY(dialog);
        delete page.data();
        // The dialog is deleted together with the page, before any queued work runs.
        QVERIFY(dialog.isNull());
        // Lets queued work run; the live subject must still be unchanged afterwards.
        UiTest::settle();
        QCOMPARE(QCoro::waitFor(getSubject()), u"Maths"_s);
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<QDialog*>(top) || !top->isVisible(), qPrintable(top->windowTitle()));
    }

    // Without an admin session (no prompt passed) the page's routines read and write nothing.
    void withoutASession_readsAndWritesNothing()
    {
        storeAttempts({{u"1-a-5th-Science"_s, u"4 / 5"_s}});
        QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::admin, PasswordHash::hash(u"old secret"_s))));
        // The page then runs without a session; init makes a new one for the next test.
        m_session->close();
        QVERIFY(!AdminSession::isOpen());
        AdminHome* page = openPage();
        WAIT_VERIFY(page->isLoaded());
        // Without a session the page reads no attempts, so it shows 0 even though one is stored.
        QCOMPARE(valueOf(page, u"submittedValue"_s), u"0"_s);

        const QString target = files().filePath(u"copy.sqlite"_s);
        m_chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return target; };
        QSignalSpy backedUp(page, &AdminHome::backUpFinished);
        page->findChild<QPushButton*>(u"backUpButton"_s)->click();
        WAIT_COMPARE(backedUp.size(), 1);
        // The back-up reports an error mentioning the lock, and no file appears at the chosen
        // path.
        QVERIFY(backedUp.at(0).at(0).toString().contains(u"locked"_s));
        QVERIFY(!QFileInfo::exists(target));

        // Called directly, changeAdminPassword also returns Locked without a session, and the
        // stored hash still verifies the old password.
        QCOMPARE(QCoro::waitFor(changeAdminPassword(u"old secret"_s, u"new secret"_s)), PasswordChangeResult::Locked);
        QVERIFY(PasswordHash::verify(m_store->store()->text(PrefKey::admin).value_or(QString()), u"old secret"_s));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot in order,
// with init before and cleanup after each test.
QTEST_MAIN(TestAdminHome)
#include "tst_adminhome.moc"
