// SPDX-License-Identifier: GPL-3.0-or-later
// The admin screen: the password prompt, the frame with its side bar, the pages it makes.

#include "ScriptedChooser.h"
#include "StoreFixture.h"
#include "UiSupport.h"
#include "Wait.h"
#include "access/AdminAuthority.h"
#include "access/AdminSession.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "screens/AdminHome.h"
#include "screens/AdminPage.h"
#include "screens/AdminQuestions.h"
#include "screens/AdminResult.h"
#include "screens/ImportDialog.h"
#include "ui/AppBar.h"
#include "ui/ChangePasswordDialog.h"
#include "ui/FormField.h"
#include "ui/NavigationRail.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace {

// A password kept elsewhere (as a lab machine keeps the teacher's on the server): the prompt and
// Change Password do what it answers, and read nothing of the store's own password.
class ElsewhereAuthority final : public AdminAuthority {
public:
    // Each call counts one opening and answers with an empty Prompt, so the dialog appears even
    // though the store holds no password; the last test expects exactly one opening.
    QCoro::Task<std::optional<Prompt>> openPrompt() override
    {
        ++prompts;
        co_return Prompt{};
    }
    // Typing "nobody there" answers at once with no session and a message the prompt shows as it
    // stands. Any other text goes to AdminLogin::checkWith, so the usual refusal and the wait
    // handed in still apply; only the session and the next wait come back, with no message of its
    // own.
    QCoro::Task<Login> logIn(Prompt, QString typed, AdminLogin::Wait wait) override
    {
        if (typed == u"nobody there"_s)
            co_return Login{nullptr, {}, u"Nobody answers"_s};
        // An exact comparison: only "kept elsewhere" passes, and nothing is read from the store.
        AdminLogin::Verify verify = [](QString t) -> QCoro::Task<bool> { co_return t == u"kept elsewhere"_s; };
        AdminLogin::Outcome outcome = co_await AdminLogin::checkWith(std::move(verify), std::move(typed), wait);
        co_return Login{std::move(outcome.session), outcome.nextWait, {}};
    }
    // Counted so the test can tell that logging out reaches the authority only once the page is
    // gone.
    void loggedOut() override { ++logouts; }
    // Records each current/replacement pair and always answers WrongCurrent. This shows that
    // ChangePasswordDialog::change passes the call on to the authority and does not settle it
    // against the store.
    QCoro::Task<PasswordChangeResult> changePassword(QString current, QString replacement) override
    {
        changes.append({current, replacement});
        co_return PasswordChangeResult::WrongCurrent;
    }

    // Read back by installedAuthority_decidesThePromptAndThePasswordChange; starts at zero for
    // each installed object.
    int prompts = 0;
    int logouts = 0;
    QList<QStringList> changes;
};

} // namespace

// Each test runs against a fresh store fixture and a fresh window that init builds and cleanup
// tears down. The admin page is always pushed on top of a plain first screen, so "went back" can
// be checked as that screen being on top again.
class TestAdminPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noStoredPassword_returnsToFirstScreenWithoutPrompt();
    void noStore_returnsToFirstScreenWithoutPrompt();
    void prompt_opensWithFocusInHiddenField();
    void wrongPassword_isRefusedAndPromptStays_data();
    void wrongPassword_isRefusedAndPromptStays();
    void wrongTries_thenRightOne_opensFrame();
    void dashboard_showsNothingOfTheStoreUntilPasswordPassed();
    void emptyStoredPassword_acceptsEmptyEntry();
    void submitTwice_closesPromptOnce();
    void frame_refusesInputWhilePromptIsShown();
    void cancel_returnsHome_andNextOpeningAsksAgain();
    void logout_returnsHome_andNextOpeningStartsAtHomeNarrow();
    void menuButton_switchesRailNarrowWideAndBack();
    void destination_selectedAfterAnother_makesPageAfresh();
    void destination_selectedAgain_keepsPage();
    void rail_isKeyboardNavigableAndAccessible();
    void promptOpen_accessibilityTreeHoldsNoAdminControl();
    void manyWrongPasswords_slowTheCheck_andThePromptSaysHowLong();
    void olderStoredForm_opensAndIsHashedAgain();
    void anotherPageTab_whileADialogIsOpen_neverResumesIntoTheOldPage_data();
    void anotherPageTab_whileADialogIsOpen_neverResumesIntoTheOldPage();
    void installedAuthority_decidesThePromptAndThePasswordChange();

private:
    void storePassword(const QString& password);
    AdminPage* openAdmin();
    static QLabel* passwordMessage(ScreenDialog* dialog);
    // A click that goes the whole way a user's click goes: through the window system, so window
    // modality applies.
    static void clickThroughWindow(QWidget* widget);
    static void keyThroughWindow(QWidget* anyInWindow, Qt::Key key);

    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<QMainWindow> m_window;
    ScreenStack* m_stack = nullptr;
    QWidget* m_home = nullptr;
};

void TestAdminPage::initTestCase()
{
    // Hashing at the lowest costs keeps every login in these tests quick; olderStoredForm turns
    // this off for its own run and a scope guard turns it back on.
    PasswordHash::useLowestCostsForTests();
    // Qt's test mode points the standard locations at test directories, so nothing the tests write
    // lands in a user's own files.
    QStandardPaths::setTestModeEnabled(true);
    Theme::apply(false);
}

void TestAdminPage::init()
{
    m_store = std::make_unique<StoreFixture>();
    m_window = std::make_unique<QMainWindow>();
    m_window->resize(1100, 720);
    // The stack and the first screen become children of the window through setCentralWidget, so
    // they are destroyed together with it.
    m_stack = new ScreenStack;
    m_home = new QWidget;
    // Named so a stray screen can be told apart from this one when a comparison fails.
    m_home->setObjectName(u"firstScreen"_s);
    m_stack->push(m_home);
    m_window->setCentralWidget(m_stack);
    m_window->show();
    // Clicks and keys sent through the window handle need an exposed window to be delivered.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAdminPage::cleanup()
{
    // The window goes first, taking the stack, the admin page and any dialog with it, so no page
    // outlives the store it reads from.
    m_window.reset();
    // Only the raw pointers are cleared here; the widgets they named died with the window.
    m_stack = nullptr;
    m_home = nullptr;
    m_store.reset();
}

void TestAdminPage::storePassword(const QString& password)
{
    QVERIFY(UiTest::storeAdminPassword(m_store->store(), password));
}

AdminPage* TestAdminPage::openAdmin()
{
    // The page is given no password and no store; once pushed, it decides for itself whether to
    // show the prompt or take itself off the stack. Tests that expect it to go hold the returned
    // pointer in a QPointer.
    auto* page = new AdminPage;
    m_stack->push(page);
    return page;
}

QLabel* TestAdminPage::passwordMessage(ScreenDialog* dialog)
{
    // A null dialog gives a null label rather than a crash, which matters where a QPointer to a
    // closed dialog is passed in.
    return dialog ? dialog->findChild<QLabel*>(u"passwordFieldMessage"_s) : nullptr;
}

void TestAdminPage::clickThroughWindow(QWidget* widget)
{
    QWidget* window = widget->window();
    // The widget's centre is mapped into window coordinates and the click goes to the QWindow. A
    // window-modal dialog then blocks it exactly as it would block a user's click.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

void TestAdminPage::keyThroughWindow(QWidget* anyInWindow, Qt::Key key)
{
    // The key goes to the window, not to a chosen widget, so it lands wherever the window's focus
    // and modality send it.
    QTest::keyClick(anyInWindow->window()->windowHandle(), key);
}

void TestAdminPage::noStoredPassword_returnsToFirstScreenWithoutPrompt()
{
    // With no password stored, the page removes itself without prompting; the QPointer turns null
    // once it is deleted.
    QPointer<AdminPage> page = openAdmin();
    WAIT_VERIFY(page.isNull());
    QCOMPARE(m_stack->screenCount(), 1);
    QCOMPARE(m_stack->top(), m_home);
    // Every top-level widget is checked, so a hidden prompt is allowed but a visible one is not.
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<QDialog*>(top) || !top->isVisible(), "no prompt without a stored password");
}

void TestAdminPage::noStore_returnsToFirstScreenWithoutPrompt()
{
    storePassword(u"secret"_s);
    // A password exists, but no shared store is set, so the page has nothing to read it from.
    PreferenceStore::setShared(nullptr);
    QPointer<AdminPage> page = openAdmin();
    WAIT_VERIFY(page.isNull());
    QCOMPARE(m_stack->top(), m_home);
    // Put back so cleanup and the later tests read the fixture's store again.
    PreferenceStore::setShared(m_store->store());
}

void TestAdminPage::prompt_opensWithFocusInHiddenField()
{
    storePassword(u"secret"_s);
    AdminPage* page = openAdmin();
    // The prompt is shown asynchronously after the push, hence the wait.
    ScreenDialog* dialog = UiTest::waitForPrompt(page);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), u"Password?"_s);
    // Window-modal, so it blocks the admin window beneath it; frame_refusesInputWhilePromptIsShown
    // relies on this.
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QLineEdit* edit = UiTest::passwordEdit(dialog);
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QCOMPARE(edit->placeholderText(), u"Enter Your Password"_s);
    // Looks for a visible label that names the field as its buddy, which is what gives the field
    // its accessible name.
    bool labelled = false;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        labelled = labelled || (l->buddy() == edit && l->text() == u"Password"_s);
    QVERIFY2(labelled, "the field is named by its visible label");
    // Focus arrives only after the dialog is shown, so it is waited for rather than checked at
    // once.
    WAIT_COMPARE(QApplication::focusWidget(), edit);
    QVERIFY(passwordMessage(dialog)->isHidden());

    // Typing alone checks nothing.
    QTest::keyClicks(edit, u"wrong"_s);
    QVERIFY(passwordMessage(dialog)->isHidden());
    // Nothing of the frame is behind it: the title alone, to open at Home with the narrow side bar.
    QVERIFY(!page->isUnlocked());
    QCOMPARE(page->currentPage(), nullptr);
    QCOMPARE(page->findChild<AppBar*>(u"appBar"_s)->title(), u"Admin Panel"_s);
    // Index 0 is Home; together with the narrow rail this is the state the frame will open in.
    QCOMPARE(page->selectedIndex(), 0);
    QVERIFY(!page->isRailWide());
}

void TestAdminPage::wrongPassword_isRefusedAndPromptStays_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("useEnter");

    // A Qt null string stands for an empty entry here; QLineEdit::setText with it leaves the field
    // empty.
    QTest::newRow("empty entry, non-empty password") << u"secret"_s << QString() << true;
    QTest::newRow("differs in case") << u"Secret"_s << u"secret"_s << false;
    QTest::newRow("trailing blank") << u"secret"_s << u"secret "_s << true;
    QTest::newRow("leading blank") << u"secret"_s << u" secret"_s << false;
    QTest::newRow("a prefix") << u"secret"_s << u"secre"_s << true;
    QTest::newRow("one character") << u"secret"_s << u"s"_s << false;
    // "secret" repeated 400 times makes a 2,400-character entry that begins with the right
    // password.
    QTest::newRow("very long") << u"secret"_s << QString(u"secret"_s).repeated(400) << true;
    // The stored password is empty and a single space is typed: a blank entry is not trimmed down
    // to empty.
    QTest::newRow("blank entry, empty password") << QString() << u" "_s << false;
    // A precomposed letter against the base letter plus a combining mark. They look the same, but
    // no Unicode normalisation is applied to make them equal.
    QTest::newRow("non-ASCII look-alike") << u"pässword"_s << u"pa\u0308ssword"_s << true;
}

void TestAdminPage::wrongPassword_isRefusedAndPromptStays()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, useEnter);
    storePassword(stored);
    AdminPage* page = openAdmin();
    ScreenDialog* dialog = UiTest::waitForPrompt(page);
    QLineEdit* edit = UiTest::passwordEdit(dialog);
    QVERIFY(edit);
    // Typing goes by Enter or by the Submit button, alternating across rows, so both ways of
    // submitting are refused alike.
    edit->setText(typed); // keyClicks of 2,400 characters would take long; the check reads the text
    if (useEnter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        QTest::mouseClick(dialog->findChild<QPushButton*>(u"submitButton"_s), Qt::LeftButton);
    // The check runs asynchronously, so the message is waited for.
    WAIT_COMPARE(passwordMessage(dialog)->text(), u"Incorrect Password"_s);
    QVERIFY(passwordMessage(dialog)->isVisible());
    QVERIFY(dialog->isVisible());
    // A refusal keeps the typed text in the field rather than clearing it.
    QCOMPARE(edit->text(), typed);
    // The page stays on top; a refusal never sends the user back.
    QCOMPARE(m_stack->top(), page);
}

void TestAdminPage::wrongTries_thenRightOne_opensFrame()
{
    storePassword(u"secret"_s);
    AdminPage* page = openAdmin();
    QPointer<ScreenDialog> dialog = UiTest::waitForPrompt(page);
    QLineEdit* edit = UiTest::passwordEdit(dialog);
    QVERIFY(edit);
    for (const QString& wrong : {u"one"_s, u"two"_s, u"three"_s}) {
        // The field and the message are both cleared each round, so the wait below sees a fresh
        // "Incorrect Password" rather than the previous round's.
        edit->clear();
        passwordMessage(dialog)->clear();
        QTest::keyClicks(edit, wrong);
        QTest::keyClick(edit, Qt::Key_Return);
        WAIT_COMPARE(passwordMessage(dialog)->text(), u"Incorrect Password"_s);
    }
    edit->clear();
    QTest::keyClicks(edit, u"secret"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"submitButton"_s), Qt::LeftButton);
    // Either outcome counts as closed: the dialog may be deleted or only hidden.
    WAIT_VERIFY(dialog.isNull() || !dialog->isVisible());
    QCOMPARE(m_stack->top(), page);
    auto* home = qobject_cast<AdminHome*>(page->currentPage());
    QVERIFY(home);
    QCOMPARE(home->titleLabel()->text(), u"Dashboard"_s);
    QCOMPARE(home->titleLabel()->font().pixelSize(), Theme::font(TextStyle::DisplayLarge).pixelSize());
    // The Dashboard title sits near the page's top-left corner, within 40 pixels each way.
    QVERIFY(home->titleLabel()->geometry().top() < 40 && home->titleLabel()->geometry().left() < 40);
    QVERIFY(!page->isRailWide());
    // After login the rail is narrow and its current index is Home (0).
    QCOMPARE(page->findChild<NavigationRail*>(u"navigationRail"_s)->currentIndex(), 0);
}

void TestAdminPage::dashboard_showsNothingOfTheStoreUntilPasswordPassed()
{
    storePassword(u"secret"_s);
    // A saved attempt and a one-name student list give the Dashboard something it could show if it
    // ran too early.
    QVERIFY(StoreFixture::flag(m_store->store()->setText(u"7-ann-6th-Science"_s, u"3 / 5"_s)));
    QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, {u"7-ann-6th-Science"_s})));
    m_store->recordListedAttempts();
    AdminPage* page = openAdmin();
    QPointer<ScreenDialog> dialog = UiTest::waitForPrompt(page);
    QVERIFY(dialog);

    // Behind the prompt: no page, no side bar, no button, no figure, nor any other control.
    QVERIFY(!page->findChild<AdminHome*>());
    QVERIFY(!page->findChild<NavigationRail*>());
    // Any widget outside the prompt's window must take no focus, so Tab cannot reach any part of
    // the frame.
    for (QWidget* w : page->findChildren<QWidget*>())
        QVERIFY2(w->window() == dialog || w->focusPolicy() == Qt::NoFocus,
                 qPrintable(u"behind the prompt: "_s + QString::fromLatin1(w->metaObject()->className()) + u' ' +
                            w->objectName()));
    // No session exists until the password passes.
    QVERIFY(!AdminSession::isOpen());

    QVERIFY(UiTest::logIn(page, u"secret"_s));
    QVERIFY(AdminSession::isOpen());
    auto* home = qobject_cast<AdminHome*>(page->currentPage());
    QVERIFY(home);
    // The Dashboard reads the store after it opens, so its figures are checked only once it
    // reports being loaded.
    WAIT_VERIFY(home->isLoaded());
    QVERIFY(home->findChild<QWidget*>(u"dashboardFigures"_s)->isVisible());
    // The one listed student gives a submitted count of 1.
    QCOMPARE(home->findChild<QLabel*>(u"submittedValue"_s)->text(), u"1"_s);
    for (const char* name : {"backUpButton", "restoreButton", "changePasswordButton"})
        QVERIFY2(home->findChild<QPushButton*>(QString::fromLatin1(name))->isVisible(), name);
}

void TestAdminPage::emptyStoredPassword_acceptsEmptyEntry()
{
    // An empty stored password is accepted by an empty entry only; the "blank entry" row above
    // refuses a single space.
    storePassword(QString());
    AdminPage* page = openAdmin();
    QVERIFY(UiTest::logIn(page, QString()));
    QCOMPARE(m_stack->top(), page);
    QVERIFY(qobject_cast<AdminHome*>(page->currentPage()));
}

void TestAdminPage::submitTwice_closesPromptOnce()
{
    storePassword(u"secret"_s);
    AdminPage* page = openAdmin();
    QPointer<ScreenDialog> dialog = UiTest::waitForPrompt(page);
    QLineEdit* edit = UiTest::passwordEdit(dialog);
    QVERIFY(edit);
    // The spy is set up before any submit, so it counts every time the dialog finishes.
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QTest::keyClicks(edit, u"secret"_s);
    // Enter and Submit while the first check still runs on its worker thread.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"submitButton"_s), Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_Return);
    WAIT_VERIFY(dialog.isNull());
    // Three submits close the dialog exactly once, and only the page is added to the stack: two
    // screens in all.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_stack->top(), page);
    QCOMPARE(m_stack->screenCount(), 2);
}

void TestAdminPage::frame_refusesInputWhilePromptIsShown()
{
    storePassword(u"secret"_s);
    AdminPage* page = openAdmin();
    QPointer<ScreenDialog> dialog = UiTest::waitForPrompt(page);
    QVERIFY(dialog);
    // Where the menu button, the side bar's "Results" and logout stand once the frame is built.
    const int bar = AppBar::barHeight;
    const QPoint menuAt(bar / 2, bar / 2);
    const QPoint logoutAt(page->width() - bar / 2, bar / 2);
    const QPoint resultsAt(NavigationRail::narrowWidth / 2, bar + 200);
    // Each click goes through the window handle, so the window-modal prompt blocks it; the last
    // one hits the middle of the page.
    for (const QPoint& at : {menuAt, resultsAt, logoutAt, QPoint(page->width() / 2, page->height() / 2)})
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, page->mapTo(m_window.get(), at));
    keyThroughWindow(page, Qt::Key_Tab);
    keyThroughWindow(page, Qt::Key_Space);
    // Escape is sent straight to the dialog and to its field; the checks below show it neither
    // closes the prompt nor leaves the page.
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    QTest::keyClick(UiTest::passwordEdit(dialog), Qt::Key_Escape);
    UiTest::settle(); // let anything those events started run before looking

    // After all of that input the prompt is still open, the rail is narrow, Home is selected, no
    // page exists and focus is still in the field.
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(m_stack->top(), page);
    QVERIFY(!page->isRailWide());
    QCOMPARE(page->selectedIndex(), 0);
    QCOMPARE(page->currentPage(), nullptr);
    QCOMPARE(QApplication::focusWidget(), UiTest::passwordEdit(dialog));

    // The same clicks reach the frame once the prompt is passed.
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    QToolButton* menu = page->findChild<QToolButton*>(u"menuButton"_s);
    RailDestination* results = page->findChild<NavigationRail*>(u"navigationRail"_s)->destination(2);
    QVERIFY(menu && results);
    // Confirms that menuAt really falls on the menu button once the frame is laid out, so the
    // clicks made earlier were aimed at a real control.
    WAIT_VERIFY(menu->geometry().contains(menu->parentWidget()->mapFrom(page, menuAt)));
    clickThroughWindow(menu);
    WAIT_VERIFY(page->isRailWide());
    clickThroughWindow(results);
    WAIT_COMPARE(page->selectedIndex(), 2);
}

void TestAdminPage::cancel_returnsHome_andNextOpeningAsksAgain()
{
    storePassword(u"secret"_s);
    QPointer<AdminPage> page = openAdmin();
    ScreenDialog* dialog = UiTest::waitForPrompt(page);
    QVERIFY(dialog);
    // A partly typed password is left in the field before Cancel.
    QTest::keyClicks(UiTest::passwordEdit(dialog), u"secr"_s);
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"cancelButton"_s), Qt::LeftButton);
    WAIT_VERIFY(page.isNull());
    QCOMPARE(m_stack->top(), m_home);
    QCOMPARE(m_stack->screenCount(), 1);

    AdminPage* again = openAdmin();
    ScreenDialog* second = UiTest::waitForPrompt(again);
    QVERIFY(second);
    // The next opening is a new prompt with an empty field; nothing typed before carries over.
    QVERIFY(UiTest::passwordEdit(second)->text().isEmpty());
}

void TestAdminPage::logout_returnsHome_andNextOpeningStartsAtHomeNarrow()
{
    storePassword(u"secret"_s);
    QPointer<AdminPage> page = openAdmin();
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    QToolButton* logout = page->findChild<QToolButton*>(u"logoutButton"_s);
    QToolButton* menu = page->findChild<QToolButton*>(u"menuButton"_s);
    QCOMPARE(logout->toolTip(), u"Logout"_s);
    QCOMPARE(logout->accessibleName(), u"Logout"_s);
    QCOMPARE(menu->accessibleName(), u"Menu"_s);
    QCOMPARE(page->findChild<AppBar*>(u"appBar"_s)->title(), u"Admin Panel"_s);
    // The menu button is in the left half of the bar and logout in the right half.
    QVERIFY(menu->geometry().center().x() < page->width() / 2);
    QVERIFY(logout->mapTo(page, QPoint()).x() > page->width() / 2);

    // The rail is made wide and Results is selected before logout, so the next opening can show
    // that neither state carries over.
    QTest::mouseClick(menu, Qt::LeftButton);
    QTest::mouseClick(page->findChild<NavigationRail*>(u"navigationRail"_s)->destination(2), Qt::LeftButton);
    QTest::mouseClick(logout, Qt::LeftButton);
    WAIT_VERIFY(page.isNull());
    QCOMPARE(m_stack->top(), m_home);
    // Logging out keeps the stored password.
    QVERIFY(m_store->store()->contains(PrefKey::admin));

    AdminPage* again = openAdmin();
    QVERIFY(UiTest::waitForPrompt(again));
    QCOMPARE(again->selectedIndex(), 0);
    QVERIFY(!again->isRailWide());
    QVERIFY(UiTest::logIn(again, u"secret"_s));
    QVERIFY(qobject_cast<AdminHome*>(again->currentPage()));
}

void TestAdminPage::menuButton_switchesRailNarrowWideAndBack()
{
    storePassword(u"secret"_s);
    AdminPage* page = openAdmin();
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    NavigationRail* rail = page->findChild<NavigationRail*>(u"navigationRail"_s);
    QToolButton* menu = page->findChild<QToolButton*>(u"menuButton"_s);

    // Narrow layout: the label starts at or below the icon's bottom and reaches further left than
    // the icon, as a centred label wider than its icon does.
    const auto labelUnderIcon = [](RailDestination* d) {
        return d->labelRect().top() >= d->iconRect().bottom() && d->labelRect().left() < d->iconRect().left();
    };
    // Wide layout: the label starts to the right of the icon, and the two centres differ by less
    // than half the icon's height.
    const auto labelBesideIcon = [](RailDestination* d) {
        return d->labelRect().left() > d->iconRect().right() &&
               d->labelRect().center().y() - d->iconRect().center().y() < d->iconRect().height() / 2;
    };

    // Two full rounds of narrow, then wide, then narrow, so switching back restores the first
    // layout each time and not just once.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(!page->isRailWide());
        WAIT_COMPARE(rail->width(), NavigationRail::narrowWidth);
        for (int i = 0; i < rail->count(); ++i)
            QVERIFY2(labelUnderIcon(rail->destination(i)), "narrow: label under the icon");
        // The page begins exactly where the rail ends, so it moves when the rail widens.
        WAIT_COMPARE(page->currentPage()->mapTo(page, QPoint()).x(), NavigationRail::narrowWidth);

        QTest::mouseClick(menu, Qt::LeftButton);
        QVERIFY(page->isRailWide());
        WAIT_COMPARE(rail->width(), NavigationRail::wideWidth);
        for (int i = 0; i < rail->count(); ++i)
            QVERIFY2(labelBesideIcon(rail->destination(i)), "wide: label beside the icon");
        // In the wide layout the page likewise starts at the rail's wide width.
        WAIT_COMPARE(page->currentPage()->mapTo(page, QPoint()).x(), NavigationRail::wideWidth);

        QTest::mouseClick(menu, Qt::LeftButton);
    }
    QVERIFY(!page->isRailWide());
    WAIT_COMPARE(rail->width(), NavigationRail::narrowWidth);
    // Switching the rail's width selects nothing; Home stays selected.
    QCOMPARE(page->selectedIndex(), 0);
}

void TestAdminPage::destination_selectedAfterAnother_makesPageAfresh()
{
    storePassword(u"secret"_s);
    AdminPage* page = openAdmin();
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    NavigationRail* rail = page->findChild<NavigationRail*>(u"navigationRail"_s);
    QCOMPARE(rail->destination(0)->text(), u"Home"_s);
    QCOMPARE(rail->destination(1)->text(), u"Questions"_s);
    QCOMPARE(rail->destination(2)->text(), u"Results"_s);

    QTest::mouseClick(rail->destination(1), Qt::LeftButton);
    QPointer<QWidget> firstQuestions = page->currentPage();
    QVERIFY(qobject_cast<AdminQuestions*>(firstQuestions.data()));
    QVERIFY(rail->destination(1)->isChecked());
    QVERIFY(!rail->destination(0)->isChecked());

    QTest::mouseClick(rail->destination(0), Qt::LeftButton);
    QVERIFY(qobject_cast<AdminHome*>(page->currentPage()));
    // Leaving a destination deletes its page, so the QPointer turns null.
    QVERIFY(firstQuestions.isNull());

    QTest::mouseClick(rail->destination(1), Qt::LeftButton);
    QVERIFY(qobject_cast<AdminQuestions*>(page->currentPage()));
    QCOMPARE(page->selectedIndex(), 1);

    // Results made afresh reads the attempt list again and starts with an empty search.
    QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, {u"1-a-5th-x"_s})));
    m_store->recordListedAttempts();
    QTest::mouseClick(rail->destination(2), Qt::LeftButton);
    auto* results = qobject_cast<AdminResults*>(page->currentPage());
    QVERIFY(results);
    WAIT_COMPARE(results->shownList(), QStringList{u"1-a-5th-x"_s});
    // A search is typed and then left unsubmitted; the new Results page must not carry it over.
    QTest::keyClicks(results->searchEdit(), u"zzz"_s);
    QTest::mouseClick(rail->destination(0), Qt::LeftButton);
    QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, {u"1-a-5th-x"_s, u"2-b-6th-x"_s})));
    m_store->recordListedAttempts();
    QTest::mouseClick(rail->destination(2), Qt::LeftButton);
    results = qobject_cast<AdminResults*>(page->currentPage());
    QVERIFY(results);
    // The second list has two names, so two entries show that the list was read again.
    WAIT_COMPARE(results->shownList().size(), 2);
    QVERIFY(results->searchEdit()->text().isEmpty());
}

void TestAdminPage::destination_selectedAgain_keepsPage()
{
    storePassword(u"secret"_s);
    QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, {u"1-anne-5th-x"_s, u"2-bob-6th-x"_s})));
    m_store->recordListedAttempts();
    AdminPage* page = openAdmin();
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    NavigationRail* rail = page->findChild<NavigationRail*>(u"navigationRail"_s);
    QPointer<QWidget> home = page->currentPage();
    QTest::mouseClick(rail->destination(0), Qt::LeftButton);
    // Selecting the destination already shown keeps its page, with no rebuild.
    QCOMPARE(page->currentPage(), home.data());

    QTest::mouseClick(rail->destination(2), Qt::LeftButton);
    QPointer<AdminResults> results = qobject_cast<AdminResults*>(page->currentPage());
    QVERIFY(results);
    WAIT_VERIFY(results->isLoaded());
    QTest::keyClicks(results->searchEdit(), u"anne"_s);
    QTest::keyClick(results->searchEdit(), Qt::Key_Return);
    // Enter filters the list down to the one matching name.
    QCOMPARE(results->shownList(), QStringList{u"1-anne-5th-x"_s});

    QTest::mouseClick(rail->destination(2), Qt::LeftButton);
    QVERIFY(results);
    // Pressing Results again keeps the same page, with its search text and filtered list.
    QCOMPARE(page->currentPage(), results.data());
    QCOMPARE(results->searchEdit()->text(), u"anne"_s);
    QCOMPARE(results->shownList(), QStringList{u"1-anne-5th-x"_s});
    QVERIFY(rail->destination(2)->isChecked());
}

void TestAdminPage::rail_isKeyboardNavigableAndAccessible()
{
    storePassword(u"secret"_s);
    AdminPage* page = openAdmin();
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    NavigationRail* rail = page->findChild<NavigationRail*>(u"navigationRail"_s);
    RailDestination* home = rail->destination(0);
    // After login, keyboard focus starts on the Home destination.
    WAIT_COMPARE(m_window->focusWidget(), home);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));

    // Down moves focus to the next destination without selecting it.
    QTest::keyClick(home, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), rail->destination(1));
    QCOMPARE(page->selectedIndex(), 0); // moving the focus selects nothing
    // End jumps to the last destination; Return then selects it.
    QTest::keyClick(rail->destination(1), Qt::Key_End);
    QCOMPARE(QApplication::focusWidget(), rail->destination(2));
    QTest::keyClick(rail->destination(2), Qt::Key_Return);
    QCOMPARE(page->selectedIndex(), 2);
    QVERIFY(qobject_cast<AdminResults*>(page->currentPage()));
    // Up returns focus to Questions, and Space selects it just as Return does.
    QTest::keyClick(rail->destination(2), Qt::Key_Up);
    QTest::keyClick(rail->destination(1), Qt::Key_Space);
    QCOMPARE(page->selectedIndex(), 1);

    QAccessibleInterface* results = QAccessible::queryAccessibleInterface(rail->destination(2));
    QVERIFY(results);
    QCOMPARE(results->text(QAccessible::Name), u"Results"_s);
    // Page tabs of one tab list: the current destination is the selected tab, none is a check box.
    QCOMPARE(results->role(), QAccessible::PageTab);
    QCOMPARE(QAccessible::queryAccessibleInterface(rail)->role(), QAccessible::PageTabList);
    // Results is selectable but not selected now that Questions is current, and it is not
    // checkable.
    QVERIFY(results->state().selectable);
    QVERIFY(!results->state().selected);
    QVERIFY(!results->state().checkable);
    QAccessibleInterface* questions = QAccessible::queryAccessibleInterface(rail->destination(1));
    QVERIFY(questions->state().selected);
}

namespace {

// Every accessible object under `root`, depth first, as a screen reader or a script on the
// accessibility bus walks them.
void collectAccessible(QAccessibleInterface* root, QList<QAccessibleInterface*>& into, int depth = 0)
{
    // Stops at 60 levels, so a tree that loops back on itself cannot recurse without end.
    if (!root || depth > 60)
        return;
    into.append(root);
    for (int i = 0; i < root->childCount(); ++i)
        collectAccessible(root->child(i), into, depth + 1);
}

bool isInside(QObject* object, QObject* ancestor)
{
    // The object itself counts as inside. A null ancestor matches nothing, since the loop stops at
    // the first null parent.
    for (QObject* o = object; o; o = o->parent())
        if (o == ancestor)
            return true;
    return false;
}

// Presses `widget` the way assistive technology does: its default accessibility action.
void pressByAccessibility(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // Fails the test and returns from this helper if the widget offers no accessibility actions.
    QVERIFY(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

// What the accessibility bus offers while "Password?" is open: the prompt's own controls, and not
// one control of the admin frame, its pages or their buttons.
void TestAdminPage::promptOpen_accessibilityTreeHoldsNoAdminControl()
{
    storePassword(u"secret"_s);
    QVERIFY(StoreFixture::flag(m_store->store()->setList(PrefKey::studentList, {u"7-ann-6th-Science"_s})));
    AdminPage* page = openAdmin();
    QPointer<ScreenDialog> dialog = UiTest::waitForPrompt(page);
    QVERIFY(dialog);
    // Every visible name the frame, its pages and their buttons use; seeing any of them outside
    // the prompt is a failure.
    const QStringList adminNames = {
        u"Menu"_s,    u"Logout"_s,         u"Navigation"_s,      u"Home"_s,   u"Questions"_s, u"Results"_s,
        u"Back Up"_s, u"Restore"_s,        u"Change Password"_s, u"Import"_s, u"Add"_s,       u"Export"_s,
        u"Print"_s,   u"Search Student"_s, u"Dashboard"_s};
    // Walks the whole tree from the application and skips objects inside the dialog. It reports
    // any object that is focusable, carries an admin name, or lies in the page and has an action,
    // giving its class and name for the failure message.
    const auto controlsOutsidePrompt = [&] {
        QList<QAccessibleInterface*> all;
        collectAccessible(QAccessible::queryAccessibleInterface(qApp), all);
        QStringList found;
        for (QAccessibleInterface* iface : std::as_const(all)) {
            QObject* object = iface->object();
            if (!object || isInside(object, dialog))
                continue;
            const QString name = iface->text(QAccessible::Name);
            const bool actionable = iface->actionInterface() && !iface->actionInterface()->actionNames().isEmpty() &&
                                    isInside(object, page);
            if (adminNames.contains(name) || actionable || iface->state().focusable)
                found << QString::fromLatin1(object->metaObject()->className()) + u" \""_s + name + u'"';
        }
        return found;
    };
    const QStringList behind = controlsOutsidePrompt();
    QVERIFY2(behind.isEmpty(), qPrintable(behind.join(u", "_s)));

    // The same walk finds the frame once the password is given: it would have seen it above.
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    // After login the dialog may be gone. A cleared pointer makes isInside match nothing, so this
    // walk skips no object.
    dialog.clear();
    WAIT_VERIFY(page->findChild<QPushButton*>(u"backUpButton"_s));
    const QStringList after = controlsOutsidePrompt();
    // Finding these names now shows the walk can see the frame, so the empty result before login
    // meant something.
    for (const QString& name : {u"Logout"_s, u"Results"_s, u"Back Up"_s})
        QVERIFY2(after.join(u'|').contains(u'"' + name + u'"'),
                 qPrintable(name + u" missing in "_s + after.join(u", "_s)));
}

void TestAdminPage::manyWrongPasswords_slowTheCheck_andThePromptSaysHowLong()
{
    storePassword(u"secret"_s);
    // Five wrong passwords in a row already, from an earlier run.
    QVERIFY(StoreFixture::flag(m_store->store()->setInteger(PrefKey::wrongPasswords, 5)));
    AdminPage* page = openAdmin();
    QList<qint64> waited;
    QStringList shownWhileWaiting;
    // Replaces the real sleep: it records how many seconds the check would wait and what the
    // prompt says at that moment, then returns at once.
    page->setLoginWait([&](std::chrono::seconds s) -> QCoro::Task<> {
        waited.append(s.count());
        shownWhileWaiting.append(passwordMessage(page->passwordDialog())->text());
        co_return;
    });
    ScreenDialog* dialog = UiTest::waitForPrompt(page);
    QLineEdit* edit = UiTest::passwordEdit(dialog);
    QVERIFY(edit);

    QTest::keyClicks(edit, u"guess"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    // Trace: five earlier misses make this try wait 1 second; the miss raises the count to 6, and
    // the message announces a 2-second wait for the next try.
    WAIT_COMPARE(passwordMessage(dialog)->text(), u"Incorrect Password. The next try waits 2 seconds."_s);
    QCOMPARE(waited, QList<qint64>{1});
    QCOMPARE(shownWhileWaiting, QStringList{u"Too many wrong passwords: checking in 1 second"_s});
    QVERIFY(passwordMessage(dialog)->isVisible());
    QCOMPARE(m_store->store()->integer(PrefKey::wrongPasswords), std::optional<qint64>(6));

    // A new prompt (Cancel, then Settings again) keeps the count.
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"cancelButton"_s), Qt::LeftButton);
    WAIT_COMPARE(m_stack->top(), m_home);
    // A new page needs its own wait hook, since the hook was set on the page that was just closed.
    page = openAdmin();
    page->setLoginWait([&](std::chrono::seconds s) -> QCoro::Task<> {
        waited.append(s.count());
        shownWhileWaiting.append(passwordMessage(page->passwordDialog())->text());
        co_return;
    });
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    // The count of 6 carried into the new prompt gives the 2-second wait before the right password
    // passed.
    QCOMPARE(waited, (QList<qint64>{1, 2}));
    QCOMPARE(shownWhileWaiting.last(), u"Too many wrong passwords: checking in 2 seconds"_s);
    QVERIFY(page->isUnlocked());
    // The store is reopened so the reset to 0 is seen as saved, not just held in memory.
    QCOMPARE(m_store->reopen()->integer(PrefKey::wrongPasswords), std::optional<qint64>(0));
}

// A password stored before the length rule and the present costs still opens the admin area, and
// is stored again in the present form.
// The one login here at the shipped costs, the whole way: the prompt, the check of an older form,
// and the new form made as a shipped build makes it.
void TestAdminPage::olderStoredForm_opensAndIsHashedAgain()
{
    // This test runs at the shipped costs; the guard brings back the lowest costs on every exit,
    // failed checks included.
    PasswordHash::useLowestCostsForTests(false);
    const auto lowestAgain = qScopeGuard([] { PasswordHash::useLowestCostsForTests(); });
    // What PasswordHash stored before: libsodium's interactive costs, and a three-letter password.
    char older[crypto_pwhash_STRBYTES];
    // libsodium must be initialised before hashing; 1, meaning it was already initialised, is also
    // accepted.
    QVERIFY(sodium_init() >= 0);
    // "abc" is hashed with libsodium's interactive limits, and the result is written as the stored
    // admin password.
    QCOMPARE(crypto_pwhash_str(older, "abc", 3, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::admin, QString::fromLatin1(older))));
    AdminPage* page = openAdmin();
    QVERIFY(UiTest::logIn(page, u"abc"_s));
    QVERIFY(page->isUnlocked());
    // Read from the reopened store, so the re-hash is seen as saved.
    const QString now = m_store->reopen()->text(PrefKey::admin).value_or(QString());
    QVERIFY(now != QString::fromLatin1(older));
    // The new encoding carries the shipped cost parameters, which shows it was made at full cost
    // and not at the test costs.
    QVERIFY2(now.contains(u"$m=262144,t=2,p=1$"_s), qPrintable(now));
    QVERIFY(!PasswordHash::needsRehash(now));
    // The new form still verifies the same three-letter password.
    QVERIFY(PasswordHash::verify(now, u"abc"_s));
}

// The crash this guards against: the page deleted under one of its file or print dialogs, as a
// page tab pressed from the accessibility bus did. That press is refused now while the dialog is
// open; the page goes by another tab selected from code instead. When the dialog returns nothing
// runs on into the old page: no write, no message, no crash.
void TestAdminPage::anotherPageTab_whileADialogIsOpen_neverResumesIntoTheOldPage_data()
{
    // The page to open, the button whose dialog is used, and the rail tab selected from code while
    // that dialog is open.
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("otherTab");
    QTest::newRow("Back Up's file dialog") << 0 << u"backUpButton"_s << 2;
    QTest::newRow("Restore's file dialog") << 0 << u"restoreButton"_s << 1;
    QTest::newRow("the import's file dialog") << 1 << u"uploadButton"_s << 0;
    QTest::newRow("Export's file dialog") << 2 << u"exportButton"_s << 0;
    QTest::newRow("the print dialog") << 2 << u"printButton"_s << 1;
}

void TestAdminPage::anotherPageTab_whileADialogIsOpen_neverResumesIntoTheOldPage()
{
    QFETCH(int, pageIndex);
    QFETCH(QString, button);
    QFETCH(int, otherTab);
    storePassword(u"secret"_s);
    // "Maths" is the value a restore or an import would change; the last check reads it back.
    QVERIFY(StoreFixture::flag(m_store->store()->setText(PrefKey::subject, u"Maths"_s)));
    QTemporaryDir files;
    // An import reads the bundled CSV. Every other case is pointed at a path in an empty temporary
    // directory that a back-up or export would create.
    const QString chosen =
        button == u"uploadButton" ? QFINDTESTDATA("data/import-three.csv") : files.filePath(u"chosen.file"_s);
    // A restore is given a real store file whose subject is "History", so an accidental restore
    // would show.
    if (button == u"restoreButton") {
        QString error;
        auto other = PreferenceStore::open(chosen, &error);
        QVERIFY2(other, qPrintable(error));
        QVERIFY(StoreFixture::flag(other->setText(PrefKey::subject, u"History"_s)));
    }
    // True for restore and import, false for back-up and export, so a written file would flip it.
    const bool existedBefore = QFileInfo::exists(chosen);

    AdminPage* page = openAdmin();
    QVERIFY(UiTest::logIn(page, u"secret"_s));
    page->selectDestination(pageIndex);
    QPointer<QWidget> oldPage = page->currentPage();
    QVERIFY(oldPage);
    QWidget* pressIn = oldPage;
    // The import button lives in the Import dialog, which gets a subject "Physics" that an
    // accidental import would store.
    if (button == u"uploadButton") {
        ImportDialog* import = qobject_cast<AdminQuestions*>(oldPage.data())->openImportDialog();
        import->subjectField()->setText(u"Physics"_s);
        pressIn = import;
    }
    QPushButton* press = pressIn->findChild<QPushButton*>(button);
    QVERIFY(press);

    ScriptedChooser* chooser = ScriptedChooser::installOn(m_window.get());
    // Every file request is answered with the chosen path, and the print dialog is answered too.
    chooser->answer = [&](ScriptedChooser::Kind, const FileChooser::Request&) { return chosen; };
    chooser->printAnswer = true;
    RailDestination* other = page->findChild<NavigationRail*>(u"navigationRail"_s)->destination(otherTab);
    // Runs while the dialog is open: the accessibility press on another tab must leave the old
    // page in place, and only the selection from code takes it away.
    chooser->whileOpen = [&] {
        pressByAccessibility(other);
        QCOMPARE(page->currentPage(), oldPage.data()); // refused behind the dialog
        page->selectDestination(otherTab);
    };
    pressByAccessibility(press); // Qt's push buttons animate the click: it lands a moment later

    // The chooser was asked exactly once, and by then the old page has been deleted.
    WAIT_COMPARE(chooser->asked.size(), 1);
    QVERIFY(oldPage.isNull());
    QCOMPARE(page->selectedIndex(), otherTab);
    UiTest::settle();
    // An unchanged file state means no back-up and no export was written.
    QCOMPARE(QFileInfo::exists(chosen), existedBefore); // no back-up, no export written
    // "Maths" rather than "History" or "Physics" means nothing was restored or imported.
    QCOMPARE(QCoro::waitFor(getSubject()), u"Maths"_s); // nothing restored, nothing imported
    QCOMPARE(m_stack->top(), page);
    QVERIFY(page->currentPage());
}

// Defines main, which runs each private slot of TestAdminPage; the definition below it is still a
// slot and runs like the others.
QTEST_MAIN(TestAdminPage)
void TestAdminPage::installedAuthority_decidesThePromptAndThePasswordChange()
{
    // No password in the store: on its own the page would go back at once.
    ElsewhereAuthority elsewhere;
    // Installed process-wide; the guard uninstalls it on every exit, so later tests see no
    // authority.
    AdminAuthority::install(&elsewhere);
    const auto uninstall = qScopeGuard([] { AdminAuthority::install(nullptr); });
    // No password is stored, so only the installed authority can make a prompt appear.
    QPointer<AdminPage> page = openAdmin();
    ScreenDialog* dialog = UiTest::waitForPrompt(page);
    QVERIFY(dialog);
    QCOMPARE(elsewhere.prompts, 1);
    QLineEdit* edit = UiTest::passwordEdit(dialog);
    const auto submit = [&](const QString& typed) {
        edit->clear();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    // The authority's own message is shown as it stands.
    submit(u"nobody there"_s);
    WAIT_COMPARE(passwordMessage(dialog)->text(), u"Nobody answers"_s);
    // Refused by the authority's check, with the usual message.
    submit(u"wrong"_s);
    WAIT_COMPARE(passwordMessage(dialog)->text(), u"Incorrect Password"_s);
    QVERIFY(!page->isUnlocked());
    // The field still holds "wrong", so it is cleared before logging in.
    edit->clear();
    QVERIFY(UiTest::logIn(page, u"kept elsewhere"_s));
    QVERIFY(page->isUnlocked());

    // The change goes to the authority, and its WrongCurrent answer comes back unchanged.
    QCOMPARE(QCoro::waitFor(ChangePasswordDialog::change(u"old"_s, u"new password"_s)),
             PasswordChangeResult::WrongCurrent);
    QCOMPARE(elsewhere.changes, (QList<QStringList>{{u"old"_s, u"new password"_s}}));

    // No logout is reported while the page stays open.
    QCOMPARE(elsewhere.logouts, 0);
    // Popping the page ends the session; the authority hears of it only after the page is deleted
    // and pending work has run.
    m_stack->pop();
    WAIT_VERIFY(page.isNull());
    UiTest::settle(); // the Dashboard's reading, begun when the frame opened, ends with it
    QCOMPARE(elsewhere.logouts, 1);
    // The store never received an admin password from any of this.
    QVERIFY(!m_store->store()->text(PrefKey::admin)); // nothing of it came to the store
}

#include "tst_adminpage.moc"
