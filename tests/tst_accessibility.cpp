// SPDX-License-Identifier: GPL-3.0-or-later
// Walks every screen and dialog of the program as a keyboard and screen-reader user meets them,
// and fails on a control that a screen reader could not name or that the keyboard cannot reach.
#include "MyApp.h"
#include "StoreFixture.h"
#include "platform/JsonRows.h"
#include "platform/PasswordHash.h"
#include "ui/ScreenStack.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The visible widgets of `window` (a top-level) that the keyboard can focus.
QList<QWidget*> focusableControls(QWidget* window)
{
    // Every widget under the window is a candidate, taken in findChildren order rather than tab
    // order; the checks below drop the ones a keyboard user never lands on.
    QList<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A widget inside a nested top-level, such as a dialog parented to this window, is left
        // for that window's own check. Hidden or disabled widgets cannot take focus, so they are
        // not counted.
        if (w->window() != window || !w->isVisible() || !w->isEnabled())
            continue;
        // A widget without the Tab bit in its focus policy can only be clicked, or takes no focus
        // at all. A widget with a focus proxy passes its focus on, so the proxy is checked in its
        // place.
        if ((w->focusPolicy() & Qt::TabFocus) == 0 || w->focusProxy())
            continue;
        controls.append(w);
    }
    return controls;
}

// Builds the label used in failure messages, the class name then the object name in quotes, e.g.
// QLineEdit "passwordField"; a widget with no object name shows as "".
QString describe(QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + u" \""_s + w->objectName() + u'"';
}

// Every focusable control has a name and a role a screen reader can announce.
QStringList unnamedControls(QWidget* window)
{
    QStringList problems;
    for (QWidget* w : focusableControls(window)) {
        // With no interface there is nothing a screen reader could ask, so that widget's name and
        // role checks are skipped after the report.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface) {
            problems << describe(w) + u": no accessible interface"_s;
            continue;
        }
        // The name is trimmed, so a name made only of blanks counts as missing.
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            problems << describe(w) + u": no accessible name"_s;
        // NoRole and Client are what a bare widget or container reports; neither tells the user
        // what kind of control has focus.
        if (iface->role() == QAccessible::NoRole || iface->role() == QAccessible::Client)
            problems << describe(w) + u": no meaningful role"_s;
    }
    return problems;
}

// Tab from the focused control round the whole window; every control must be reached. Radio
// buttons of one group share one stop (the arrow keys move among them), so one of a group counts.
QStringList unreachableControls(QWidget* window)
{
    QSet<QWidget*> reached;
    // The walk stops when focus returns to this widget, so callers first put focus on a known
    // control (see focusIn) to give the walk a defined start.
    QWidget* start = QApplication::focusWidget();
    // The 400 presses bound a walk whose tab chain never comes back to start; whatever was not
    // reached by then is reported below.
    for (int i = 0; i < 400; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus)
            reached.insert(focus);
        // With no focus widget the key goes to the window itself, so the chain can still begin.
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
        // i > 0 skips the first pass, where focus is still on start because no Tab has been
        // pressed yet.
        if (i > 0 && QApplication::focusWidget() == start)
            break;
    }
    QStringList problems;
    bool radioReached = false;
    QList<QRadioButton*> radios;
    for (QWidget* w : focusableControls(window)) {
        // Radio buttons are gathered apart: a group takes a single Tab stop, so requiring each
        // button would fail a correct form. All radios of the window are treated as one group
        // here.
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            radios << radio;
            radioReached = radioReached || reached.contains(w);
            continue;
        }
        if (!reached.contains(w))
            problems << describe(w) + u": not reachable with Tab"_s;
    }
    // Reported only when the window has radio buttons and not one of them was reached.
    if (!radios.isEmpty() && !radioReached)
        problems << u"no option of the question is reachable with Tab"_s;
    return problems;
}

// Gives the visible top-level dialog with this object name, or nullptr. Callers poll it both to
// wait for a dialog to open and, negated, to wait for it to close.
QDialog* openDialog(const char* objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w);
            dialog && dialog->isVisible() && dialog->objectName() == QLatin1StringView(objectName))
            return dialog;
    }
    return nullptr;
}

// Finds a descendant by object name, typed as T; the result is nullptr when there is none or it is
// not a T.
template <class T = QWidget> T* child(QWidget* root, const char* objectName)
{
    return root->findChild<T*>(QString::fromLatin1(objectName));
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private:
    // Activates the window and puts the focus on `first`, as a user's first Tab or click would.
    void focusIn(QWidget* window, QWidget* first)
    {
        window->activateWindow();
        // A failing QVERIFY returns from focusIn only, which is why each caller checks
        // QTest::currentTestFailed() right after calling it.
        QVERIFY(QTest::qWaitForWindowActive(window));
        first->setFocus(Qt::TabFocusReason);
        // Focus moves through events, so QTRY_COMPARE keeps running the event loop until the focus
        // widget becomes `first`.
        QTRY_COMPARE(QApplication::focusWidget(), first);
    }

    // Runs the title, focusable, name-and-role and Tab checks in that order. A failure returns
    // from checkWindow only, so the caller has to test currentTestFailed() afterwards.
    void checkWindow(QWidget* window, const char* what)
    {
        // A null window means the screen or dialog never appeared; `what` then becomes the whole
        // failure message.
        QVERIFY2(window, what);
        QVERIFY2(!window->windowTitle().isEmpty(), qPrintable(QString::fromLatin1(what) + u": no title"_s));
        // With no focusable control the name and Tab checks would pass on nothing, so an empty
        // window is refused before them.
        QVERIFY2(!focusableControls(window).isEmpty(), what);
        const QStringList unnamed = unnamedControls(window);
        QVERIFY2(unnamed.isEmpty(), qPrintable(QString::fromLatin1(what) + u":\n  "_s + unnamed.join(u"\n  ")));
        // The Tab walk runs last because it moves the focus around the window.
        const QStringList unreachable = unreachableControls(window);
        QVERIFY2(unreachable.isEmpty(), qPrintable(QString::fromLatin1(what) + u":\n  "_s + unreachable.join(u"\n  ")));
    }

private Q_SLOTS:
    // Test mode makes QStandardPaths return test locations, so the store this test writes does not
    // land in the user's own folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // One test covers the whole program in the order a user meets it, since each screen can only
    // be reached through the one before it.
    void everyScreenAndDialog_isNamedAndReachable()
    {
        StoreFixture fixture;
        fixture.store()->setText(u"subject"_s, u"Science"_s);
        // Two questions are stored as JSON rows of six cells each, the last cell repeating one of
        // the four before it.
        fixture.store()->setText(u"ques"_s,
                                 QString::fromUtf8(JsonRows::encodeRowsUtf8(
                                     {{u"2 + 2?"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"4"_s},
                                      {u"Red planet?"_s, u"Mars"_s, u"Venus"_s, u"Earth"_s, u"Moon"_s, u"Mars"_s}})));
        // A student list with one entry, and a text stored under that entry's key.
        fixture.store()->setList(u"studentList"_s, {u"1-ann-5th-Science"_s});
        fixture.store()->setText(u"1-ann-5th-Science"_s, u"1 / 2"_s);

        // The window is built only after the store is seeded, so the values above are already
        // there when it starts.
        MyApp window;
        // A fixed size keeps the layout that every check sees the same from one run to the next.
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The first start: create the administrator password.
        QDialog* createPassword = nullptr;
        // The extra parentheses keep the assignment inside the condition from drawing a warning;
        // QTRY_VERIFY retries it until the dialog is shown.
        QTRY_VERIFY((createPassword = openDialog("createPasswordDialog")));
        focusIn(createPassword, child(createPassword, "passwordField"));
        // Stops the walk here, because every later screen depends on this step having passed.
        if (QTest::currentTestFailed())
            return;
        checkWindow(createPassword, "Create Admin Password");
        if (QTest::currentTestFailed())
            return;
        QTest::keyClicks(child<QLineEdit>(createPassword, "passwordField"), u"pw"_s);
        QTest::keyClicks(child<QLineEdit>(createPassword, "confirmField"), u"pw"_s);
        QTest::mouseClick(child<QAbstractButton>(createPassword, "saveButton"), Qt::LeftButton);
        // Saving the password may take long, hence the 30 s wait for the dialog to close.
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog("createPasswordDialog"), 30000);

        // The home screen and its form.
        focusIn(&window, child(&window, "nameField"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "home screen");
        if (QTest::currentTestFailed())
            return;
        QTest::keyClicks(child(&window, "nameField"), u"Ann"_s);
        QTest::keyClicks(child(&window, "rollNumberField"), u"1"_s);
        // The class is chosen through setCurrentIndex, so no popup is opened for it.
        child<QComboBox>(&window, "classBox")->setCurrentIndex(0);
        QTest::mouseClick(child<QAbstractButton>(&window, "submitButton"), Qt::LeftButton);

        // The quiz, and its result dialog.
        QTRY_VERIFY(child(&window, "quizPage") && child(&window, "questionHeading") &&
                    child(&window, "questionHeading")->isVisible());
        focusIn(&window, child(&window, "mainButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "quiz screen");
        if (QTest::currentTestFailed())
            return;
        // Two questions are seeded, and two presses of mainButton with no option chosen are
        // expected to lead to the result dialog.
        QTest::mouseClick(child<QAbstractButton>(&window, "mainButton"), Qt::LeftButton);
        QTest::mouseClick(child<QAbstractButton>(&window, "mainButton"), Qt::LeftButton);
        QDialog* result = nullptr;
        QTRY_VERIFY((result = openDialog("resultDialog")));
        focusIn(result, child(result, "closeButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(result, "result dialog");
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(child<QAbstractButton>(result, "closeButton"), Qt::LeftButton);
        // Closing the result dialog must bring the stack back to a single screen before the
        // settings button is pressed.
        QTRY_COMPARE(window.screens()->screenCount(), 1);

        // The admin area: its prompt, then each page of the frame.
        QTest::mouseClick(child<QAbstractButton>(&window, "settingsButton"), Qt::LeftButton);
        QDialog* prompt = nullptr;
        QTRY_VERIFY((prompt = openDialog("passwordDialog")));
        focusIn(prompt, child(prompt, "passwordField"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(prompt, "password prompt");
        if (QTest::currentTestFailed())
            return;
        QTest::keyClicks(child<QLineEdit>(prompt, "passwordField"), u"pw"_s);
        QTest::keyClick(child<QLineEdit>(prompt, "passwordField"), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!openDialog("passwordDialog"), 30000); // Argon2id under the sanitizers
        // The admin area counts as open once its home page exists.
        QTRY_VERIFY(child(&window, "adminHome"));
        focusIn(&window, child(&window, "menuButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "admin frame, Home");
        if (QTest::currentTestFailed())
            return;

        // The Questions page is only checked once it is visible, because the frame swaps pages
        // rather than opening new windows.
        QTest::mouseClick(child<QAbstractButton>(&window, "questionsDestination"), Qt::LeftButton);
        QTRY_VERIFY(child(&window, "adminQuestions") && child(&window, "adminQuestions")->isVisible());
        focusIn(&window, child(&window, "menuButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "admin frame, Questions");
        if (QTest::currentTestFailed())
            return;

        // The import dialog is opened from the Questions page, the only page this test visits that
        // has the button.
        QTest::mouseClick(child<QAbstractButton>(&window, "importButton"), Qt::LeftButton);
        QDialog* import = nullptr;
        QTRY_VERIFY((import = openDialog("importDialog")));
        focusIn(import, child(import, "uploadButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(import, "import dialog");
        if (QTest::currentTestFailed())
            return;
        import->done(QDialog::Rejected); // the scrim click is tested with the page
        // The dialog is closed before the next page, so openDialog cannot mistake it for a later
        // one.
        QTRY_VERIFY(!openDialog("importDialog"));

        // Results is the last page of the frame; after its check the walk is done.
        QTest::mouseClick(child<QAbstractButton>(&window, "resultsDestination"), Qt::LeftButton);
        QTRY_VERIFY(child(&window, "adminResults") && child(&window, "adminResults")->isVisible());
        focusIn(&window, child(&window, "menuButton"));
        if (QTest::currentTestFailed())
            return;
        checkWindow(&window, "admin frame, Results");
        if (QTest::currentTestFailed())
            return;
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
