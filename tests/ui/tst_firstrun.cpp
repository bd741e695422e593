// SPDX-License-Identifier: GPL-3.0-or-later
// The first-run administrator password: the dialog over the home screen, its check, its Enter
// keys, what it stores, what it ignores, a failing store, and Cancel ending the program.
#include "FakeFeatures.h"
#include "StoreFixture.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "screens/HomePage.h"
#include "screens/MyApp.h"
#include "ui/ScreenDialog.h"
#include "ui/ScreenStack.h"

#include <QCoro/QCoroTask>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The store key whose presence counts as an existing administrator password; tests read it after
// flushing the store or from a reopened copy, so only written data counts.
const QString adminKey = u"admin"_s;
// Used only as the limit, in milliseconds, for the cancel child process to finish.
constexpr int hashTimeout = 60000; // Argon2id with 256 MiB, slower while other tests run

// Builds and shows the app with its exit function replaced, so Cancel records a status in exits
// instead of ending the test process; waitForDialog must return true before the four widget
// pointers are used.
struct FirstRun {
    FirstRun()
    {
        // The lambda captures this, so the FirstRun must outlive every call of the exit function.
        app.homePage()->setExitFunction([this](int status) { exits.append(status); });
        app.show();
    }
    // Returns true only when the dialog is visible and all four named children were found; on
    // false some pointers can stay null.
    bool waitForDialog()
    {
        // dialog() is read again on each poll because passwordDialog() can return null until the
        // dialog exists.
        if (!TestWait::until([this] { return dialog() && dialog()->isVisible(); }))
            return false;
        password = dialog()->findChild<QLineEdit*>(u"passwordField"_s);
        confirm = dialog()->findChild<QLineEdit*>(u"confirmField"_s);
        save = dialog()->findChild<QPushButton*>(u"saveButton"_s);
        cancel = dialog()->findChild<QPushButton*>(u"cancelButton"_s);
        return password && confirm && save && cancel;
    }
    // Asks the home page each time rather than caching, so a caller sees null once the home page
    // holds no dialog.
    ScreenDialog* dialog() const { return app.homePage()->passwordDialog(); }
    // Expects the dialog and its confirmFieldMessage label to exist; a hidden label yields an
    // empty string even if it still holds text.
    QString confirmMessage() const
    {
        auto* label = dialog()->findChild<QLabel*>(u"confirmFieldMessage"_s);
        return label->isVisible() ? label->text() : QString();
    }

    MyApp app;
    // Statuses passed to the exit function, in call order; after one Cancel the tests expect
    // exactly {0}.
    QList<int> exits;
    QLineEdit* password = nullptr;
    QLineEdit* confirm = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
};

// The child process of cancelEndsTheProgramWithStatusZero: the real exit path.
int runCancelChild(int argc, char* argv[])
{
    // The child makes its own QApplication, and test mode keeps QStandardPaths on test locations,
    // as in initTestCase.
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // Declared outside the inner scope so the store outlives MyApp and can be flushed and reopened
    // after the app is gone.
    StoreFixture store;
    int status = -1;
    {
        // Closing this scope destroys the app and the timer before the store is flushed and read
        // back.
        MyApp app;
        app.show();
        QTimer poll; // presses Cancel as soon as the dialog is up
        // With app as the context object the connection ends with the app; each tick clicks Cancel
        // only while the dialog is visible.
        QObject::connect(&poll, &QTimer::timeout, &app, [&app] {
            if (ScreenDialog* dialog = app.homePage()->passwordDialog(); dialog && dialog->isVisible())
                QTest::mouseClick(dialog->findChild<QPushButton*>(u"cancelButton"_s), Qt::LeftButton);
        });
        // Polls every 20 ms until the exit path ends the event loop that exec runs.
        poll.start(20);
        status = QApplication::exec();
    }
    store.store()->flush();
    // The parent test reads this line from standard output and expects "admin absent".
    std::printf("admin %s\n", store.reopen()->contains(adminKey) ? "stored" : "absent");
    // Becomes the child's exit code, which the parent compares with 0.
    return status;
}

} // namespace

class TestFirstRun : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests: the lowest hash costs keep saves quick, and test mode keeps the
    // store off the user's real locations.
    void initTestCase()
    {
        PasswordHash::useLowestCostsForTests();
        QStandardPaths::setTestModeEnabled(true);
    }
    // Each test gets a fresh StoreFixture; the optional lets cleanup destroy it and init rebuild
    // it.
    void init() { m_store.emplace(); }
    void cleanup()
    {
        // The fixture is destroyed first, then the shared store is cleared, so the next test
        // starts with none set.
        m_store.reset();
        PreferenceStore::setShared(nullptr);
    }

    void noDialogWhenAPasswordExists();
    void noDialogWhereThePasswordIsKeptElsewhere();
    void dialogOpensOverTheHomeScreenWithoutFocus();
    void differentTexts_showTheMessageAndStoreNothing_data();
    void differentTexts_showTheMessageAndStoreNothing();
    void enterInPasswordOnlyMovesTheFocus();
    void save_storesAnArgon2idTextAndCloses_data();
    void save_storesAnArgon2idTextAndCloses();
    void shortPassword_isRefusedUnderItsField_data();
    void shortPassword_isRefusedUnderItsField();
    void escapeAndClicksOutsideDoNothing();
    void cancelCallsTheExitWithZeroAndStoresNothing();
    void cancelEndsTheProgramWithStatusZero();
    void failedWrite_keepsTheDialogWithItsTexts();
    void secondSaveWhileOneRuns_storesAndClosesOnce();

private:
    // Engaged only between init and cleanup; each test reaches the store through it.
    std::optional<StoreFixture> m_store;
};

void TestFirstRun::noDialogWhenAPasswordExists()
{
    // Any stored value counts, the empty text included.
    QVERIFY(StoreFixture::flag(m_store->store()->setText(adminKey, QString())));
    // The value is written before FirstRun builds the app, so the startup check already sees it.
    FirstRun f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.app));
    // Waits for the admin check to finish, so the missing dialog is not just a check still
    // running.
    QCoro::waitFor(f.app.homePage()->checkAdminCreated());
    QVERIFY(!f.dialog());
    // No dialog of any kind was opened, not just no password dialog.
    QVERIFY(f.app.findChildren<QDialog*>().isEmpty());
}

// An authority that keeps the password elsewhere (a lab's server): none is asked for here, though
// the store holds none.
void TestFirstRun::noDialogWhereThePasswordIsKeptElsewhere()
{
    ElsewhereKeptAuthority elsewhere;
    // The authority stays installed while installed lives; the compare confirms the install took
    // effect before the app is built.
    const ServicesInstalled installed({.admin = &elsewhere});
    QCOMPARE(&AdminAuthority::current(), &elsewhere);
    FirstRun f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.app));
    QCoro::waitFor(f.app.homePage()->checkAdminCreated());
    QVERIFY(!f.dialog());
    QVERIFY(f.app.findChildren<QDialog*>().isEmpty());
    // Nothing is written to the local store for an authority that keeps the password elsewhere.
    QVERIFY(!m_store->store()->contains(adminKey));
}

void TestFirstRun::dialogOpensOverTheHomeScreenWithoutFocus()
{
    FirstRun f;
    QVERIFY(f.waitForDialog());
    ScreenDialog* d = f.dialog();
    QCOMPARE(d->windowTitle(), u"Create Admin Password"_s);
    // Parented to the home page and modal, so input to the home screen is blocked while it is
    // open.
    QCOMPARE(d->parentWidget(), f.app.homePage());
    QVERIFY(d->isModal());
    QCOMPARE(f.password->echoMode(), QLineEdit::Password);
    QCOMPARE(f.confirm->echoMode(), QLineEdit::Password);
    QCOMPARE(f.password->placeholderText(), u"Enter Your Password"_s);
    QCOMPARE(f.confirm->placeholderText(), u"Confirm Your Password"_s);
    QStringList labels;
    // Only labels with a buddy are field labels; sorting makes the compare independent of child
    // order.
    for (QLabel* label : d->findChildren<QLabel*>())
        if (label->buddy())
            labels << label->text();
    labels.sort();
    QCOMPARE(labels, (QStringList{u"Confirm Password"_s, u"Password"_s}));
    QCOMPARE(f.save->text(), u"Save"_s);
    QCOMPARE(f.cancel->text(), u"Cancel"_s);
    // Compares x positions of the two buttons.
    QVERIFY(f.cancel->x() < f.save->x()); // Cancel, then Save, left to right
    // Waits until the dialog is the active window; only then do the focus checks below mean
    // anything.
    WAIT_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(d));
    QVERIFY(!f.password->hasFocus());
    QVERIFY(!f.confirm->hasFocus());
    // Tab enters the form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(f.password->hasFocus());
}

void TestFirstRun::differentTexts_showTheMessageAndStoreNothing_data()
{
    // Each row differs in a way a loose compare could miss: letter case, a trailing blank, or one
    // side empty.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::newRow("differs only in case") << u"Secret"_s << u"secret"_s;
    QTest::newRow("one trailing blank") << u"abc"_s << u"abc "_s;
    QTest::newRow("confirmation empty") << u"abc"_s << QString();
    QTest::newRow("password empty") << QString() << u"x"_s;
}

void TestFirstRun::differentTexts_showTheMessageAndStoreNothing()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    FirstRun f;
    QVERIFY(f.waitForDialog());
    QTest::keyClicks(f.password, password);
    QTest::keyClicks(f.confirm, confirmation);
    QCOMPARE(f.confirmMessage(), QString()); // never while typing
    // Clicking Save runs the check that shows the message.
    QTest::mouseClick(f.save, Qt::LeftButton);
    QCOMPARE(f.confirmMessage(), u"Provide Same Password"_s);
    // A mismatch stops before any save begins.
    QVERIFY(!f.app.homePage()->isSavingPassword());
    QVERIFY(f.dialog() && f.dialog()->isVisible());
    // Both fields keep their texts so the user can correct them.
    QCOMPARE(f.password->text(), password);
    QCOMPARE(f.confirm->text(), confirmation);
    // Flushing first makes any pending write visible to contains.
    m_store->store()->flush();
    QVERIFY(!m_store->store()->contains(adminKey));
    // The message stays while typing, until the next check.
    QTest::keyClicks(f.confirm, u"z"_s);
    QCOMPARE(f.confirmMessage(), u"Provide Same Password"_s);
}

void TestFirstRun::enterInPasswordOnlyMovesTheFocus()
{
    FirstRun f;
    QVERIFY(f.waitForDialog());
    // Texts that differ: a check run by this Enter would show its message at once.
    QTest::keyClicks(f.confirm, u"other"_s);
    // Focus is set explicitly because typing into Confirm may have left focus there.
    f.password->setFocus();
    QTest::keyClicks(f.password, u"pass"_s);
    QTest::keyClick(f.password, Qt::Key_Return);
    // WAIT_VERIFY because the focus move may be delivered after the key event returns.
    WAIT_VERIFY(f.confirm->hasFocus());
    QCOMPARE(f.confirmMessage(), QString());
    QVERIFY(!f.app.homePage()->isSavingPassword());

    // Even with texts that agree, Enter in Password starts no save.
    f.confirm->clear();
    QTest::keyClicks(f.confirm, u"pass"_s);
    f.password->setFocus();
    // Key_Enter here and Key_Return above, so both Enter keys are covered.
    QTest::keyClick(f.password, Qt::Key_Enter);
    QVERIFY(!f.app.homePage()->isSavingPassword());
    QVERIFY(f.dialog() && f.dialog()->isVisible());
    QVERIFY(!m_store->store()->contains(adminKey));
}

void TestFirstRun::save_storesAnArgon2idTextAndCloses_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("byEnter");
    // Rows cover the Save button, Enter in Confirm, and the minimum length: "8 chars!" is exactly
    // eight characters.
    QTest::newRow("Save button") << u"Tr0ub4dor&3"_s << false;
    QTest::newRow("Enter in Confirm") << u"correct horse"_s << true;
    QTest::newRow("exactly eight characters") << u"8 chars!"_s << false;
}

void TestFirstRun::save_storesAnArgon2idTextAndCloses()
{
    QFETCH(QString, password);
    QFETCH(bool, byEnter);
    FirstRun f;
    QVERIFY(f.waitForDialog());
    // The QPointer becomes null when the dialog is deleted, so closing is seen as deletion, not
    // just hiding.
    QPointer<ScreenDialog> dialog = f.dialog();
    QTest::keyClicks(f.password, password);
    QTest::keyClicks(f.confirm, password);
    if (byEnter)
        QTest::keyClick(f.confirm, Qt::Key_Return);
    else
        QTest::mouseClick(f.save, Qt::LeftButton);
    WAIT_VERIFY(dialog.isNull());

    // The home page is on top of the screen stack again, and no exit was called: a save is not a
    // cancel.
    QCOMPARE(f.app.screens()->top(), f.app.homePage());
    QVERIFY(f.exits.isEmpty());
    m_store->store()->flush();
    // Reading a reopened store checks what was persisted, not what is held in memory.
    const std::optional<QString> stored = m_store->reopen()->text(adminKey);
    QVERIFY(stored);
    QVERIFY2(stored->startsWith(u"$argon2id$"_s), qPrintable(*stored));
    // Guarded because every string contains the empty string.
    if (!password.isEmpty())
        QVERIFY(!stored->contains(password));
    QVERIFY(PasswordHash::verify(*stored, password));
    // The check must also reject a password with one extra character.
    QVERIFY(!PasswordHash::verify(*stored, password + u"x"_s));
}

// A password needs 8 characters: the message stands under the Password field, beside the
// Confirm field's own; nothing is stored and the dialog keeps its texts.
void TestFirstRun::shortPassword_isRefusedUnderItsField_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("confirmMessage");
    // Lengths 0, 1 and 7 are all under 8; the last row is short and also differs, so both messages
    // show.
    QTest::newRow("both empty") << QString() << QString() << QString();
    QTest::newRow("one letter") << u"a"_s << u"a"_s << QString();
    QTest::newRow("seven characters") << u"seven77"_s << u"seven77"_s << QString();
    QTest::newRow("short, and the confirmation differs") << u"abc"_s << u"abd"_s << u"Provide Same Password"_s;
}

void TestFirstRun::shortPassword_isRefusedUnderItsField()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, confirmMessage);
    FirstRun f;
    QVERIFY(f.waitForDialog());
    QTest::keyClicks(f.password, password);
    QTest::keyClicks(f.confirm, confirmation);
    auto* passwordMessage = f.dialog()->findChild<QLabel*>(u"passwordFieldMessage"_s);
    QVERIFY(passwordMessage);
    QVERIFY(!passwordMessage->isVisible()); // never while typing
    // Enter in Confirm runs the check.
    QTest::keyClick(f.confirm, Qt::Key_Return);
    QVERIFY(passwordMessage->isVisible());
    QCOMPARE(passwordMessage->text(), u"Use at least 8 characters"_s);
    // In the look of the dialog's other check message.
    auto* confirmLabel = f.dialog()->findChild<QLabel*>(u"confirmFieldMessage"_s);
    QCOMPARE(passwordMessage->font(), confirmLabel->font());
    // The role property is compared too, so any styling keyed on it matches.
    QCOMPARE(passwordMessage->property("role"), confirmLabel->property("role"));
    // Empty where the texts agree, the mismatch message where they differ: both checks run on the
    // same Enter.
    QCOMPARE(f.confirmMessage(), confirmMessage);
    QVERIFY(!f.app.homePage()->isSavingPassword());
    QVERIFY(f.dialog() && f.dialog()->isVisible());
    QCOMPARE(f.password->text(), password);
    m_store->store()->flush();
    QVERIFY(!m_store->reopen()->contains(adminKey));
    // The routine itself refuses too, whatever the dialog checked.
    QVERIFY(!QCoro::waitFor(setAdminPassword(password)));
    QVERIFY(!m_store->store()->contains(adminKey));
}

void TestFirstRun::escapeAndClicksOutsideDoNothing()
{
    FirstRun f;
    QVERIFY(f.waitForDialog());
    ScreenDialog* d = f.dialog();
    WAIT_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(d));
    QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
    QTest::keyClick(f.password, Qt::Key_Escape);
    QTest::keyClick(f.confirm, Qt::Key_Escape);
    // QWidget::close returns false when the close was refused.
    QVERIFY(!d->close());
    // Clicks beside the dialog: on the home screen's Submit and on its bare background.
    auto* submit = f.app.homePage()->findChild<QPushButton*>(u"submitButton"_s);
    // Clicks are given in app window coordinates; mapTo converts the Submit button's center.
    QTest::mouseClick(f.app.windowHandle(), Qt::LeftButton, {}, submit->mapTo(&f.app, submit->rect().center()));
    // A point 20 pixels in from the bottom left corner of the app window.
    QTest::mouseClick(f.app.windowHandle(), Qt::LeftButton, {}, QPoint(20, f.app.height() - 20));
    QCOMPARE(f.dialog(), d);
    QVERIFY(d->isVisible());
    QVERIFY(f.exits.isEmpty());
    auto* nameMessage = f.app.homePage()->findChild<QLabel*>(u"nameFieldMessage"_s);
    QVERIFY(!nameMessage->isVisible()); // Submit did not run
    QVERIFY(!m_store->store()->contains(adminKey));
}

void TestFirstRun::cancelCallsTheExitWithZeroAndStoresNothing()
{
    FirstRun f;
    QVERIFY(f.waitForDialog());
    QTest::keyClicks(f.password, u"a"_s);
    QTest::keyClicks(f.confirm, u"a"_s);
    // Texts too short to save, so a stored key could only come from Cancel.
    QTest::mouseClick(f.cancel, Qt::LeftButton);
    // Exactly one exit call, with status 0.
    QCOMPARE(f.exits, QList<int>{0});
    // Cancel starts no save.
    QVERIFY(!f.app.homePage()->isSavingPassword());
    m_store->store()->flush();
    QVERIFY(!m_store->reopen()->contains(adminKey));
}

void TestFirstRun::cancelEndsTheProgramWithStatusZero()
{
    QProcess child;
    // Standard error is forwarded to ours, while standard output is kept for reading below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same binary with --cancel-child, so the real exit function runs in another process
    // instead of the replaced one used above.
    child.start(QCoreApplication::applicationFilePath(), {u"--cancel-child"_s});
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForFinished(hashTimeout), "the program did not end on Cancel");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // trimmed drops the newline printed by the child.
    QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), u"admin absent"_s);
}

void TestFirstRun::failedWrite_keepsTheDialogWithItsTexts()
{
    // Commits fail from here on, so the save starts but cannot persist.
    PreferenceStore* store = m_store->makeCommitsFail();
    FirstRun f;
    QVERIFY(f.waitForDialog());
    QTest::keyClicks(f.password, u"password"_s);
    QTest::keyClicks(f.confirm, u"password"_s);
    QTest::mouseClick(f.save, Qt::LeftButton);
    // True right after the click, so the save is still running when the click returns.
    QVERIFY(f.app.homePage()->isSavingPassword());
    WAIT_VERIFY(!f.app.homePage()->isSavingPassword());

    // After the failed save the dialog stays open with both texts.
    QVERIFY(f.dialog() && f.dialog()->isVisible());
    QCOMPARE(f.password->text(), u"password"_s);
    QCOMPARE(f.confirm->text(), u"password"_s);
    // A failed write shows no mismatch message.
    QCOMPARE(f.confirmMessage(), QString());
    QVERIFY(!m_store->reopen()->contains(adminKey));
    Q_UNUSED(store);
}

void TestFirstRun::secondSaveWhileOneRuns_storesAndClosesOnce()
{
    FirstRun f;
    QVERIFY(f.waitForDialog());
    QPointer<ScreenDialog> dialog = f.dialog();
    // Counts finished emissions, so a second close would show as a count of 2.
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    QTest::keyClicks(f.password, u"twice twice"_s);
    QTest::keyClicks(f.confirm, u"twice twice"_s);
    QTest::mouseClick(f.save, Qt::LeftButton);
    QVERIFY(f.app.homePage()->isSavingPassword());
    // A second Save click and an Enter while the first save runs.
    QTest::mouseClick(f.save, Qt::LeftButton);
    QTest::keyClick(f.confirm, Qt::Key_Return);
    WAIT_VERIFY(!f.app.homePage()->isSavingPassword());
    // Only one save reached the dialog's finish.
    QCOMPARE(finished.count(), 1);
    WAIT_VERIFY(dialog.isNull());
    // Only the home page remains on the stack.
    QCOMPARE(f.app.screens()->count(), 1);
    QCOMPARE(f.app.screens()->top(), f.app.homePage());
    QVERIFY(f.app.homePage()->isVisible());
    m_store->store()->flush();
    // value_or gives an empty text when the key is missing, so verify fails instead of
    // dereferencing an empty optional.
    QVERIFY(PasswordHash::verify(m_store->reopen()->text(adminKey).value_or(QString()), u"twice twice"_s));
}

int main(int argc, char* argv[])
{
    // The child path returns before the test QApplication is built, because runCancelChild creates
    // its own.
    if (argc > 1 && qstrcmp(argv[1], "--cancel-child") == 0)
        return runCancelChild(argc, argv);
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestFirstRun test;
    // Runs the private slots of TestFirstRun, with init and cleanup around each test.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_firstrun.moc"
