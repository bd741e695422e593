// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen driven as a student would: typing, Enter, Tab, clicks; the key it makes, what it
// stores, the quiz it opens, Reset, the theme button and the layout of its band; and what it takes
// from the machine's features: the notice while results wait, the shared question set's refresh.
#include "FakeFeatures.h"
#include "StoreFixture.h"
#include "Wait.h"
#include "screens/AdminPage.h"
#include "screens/HomePage.h"
#include "screens/MyApp.h"
#include "screens/QuizPage.h"
#include "ui/ScreenStack.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Types `text` into `widget` key by key; characters without a key of their own (any script, emoji)
// arrive as key events carrying their text, as an input method sends them.
void type(QWidget* widget, const QString& text)
{
    // Walks code points rather than UTF-16 units, so an emoji outside the BMP such as U+1F642
    // arrives as one event carrying both of its surrogates, not as two broken halves.
    for (char32_t c : text.toUcs4()) {
        // Only the ASCII range from space upward goes through keyClick, which maps a char to a key
        // code; everything else, including the Arabic-Indic digit and accented capitals in the key
        // rows, takes the event path below.
        if (c < 0x80 && c >= 0x20) {
            QTest::keyClick(widget, char(c));
            continue;
        }
        // Builds one character from the single code point; above U+FFFF that is two UTF-16 units
        // in one string.
        const QString unit = QString::fromUcs4(&c, 1);
        // Key_unknown with text is how an input method delivers composed text; QLineEdit inserts
        // the event's text whatever the key code is.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, unit);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, unit);
        // sendEvent is synchronous, so the field already holds the text when type returns and the
        // caller can compare at once with no wait.
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Builds the whole application window and looks up the home screen's fields by object name; each
// pointer stays null if its name is not found, and the tests dereference them directly.
struct Home {
    // The default size is the wide layout; the layout test also builds one at 1024×640 to reach
    // the scrolling case.
    explicit Home(QSize size = QSize(1280, 800))
    {
        // Resized before show so the first layout already uses the requested size.
        app.resize(size);
        app.show();
        page = app.homePage();
        name = page->findChild<QLineEdit*>(u"nameField"_s);
        roll = page->findChild<QLineEdit*>(u"rollNumberField"_s);
        classBox = page->findChild<QComboBox*>(u"classBox"_s);
        submit = page->findChild<QPushButton*>(u"submitButton"_s);
        reset = page->findChild<QPushButton*>(u"resetButton"_s);
    }
    // Looks up the label named after the field plus "Message", e.g. "nameField" →
    // "nameFieldMessage"; a hidden or missing label counts as no message, so tests compare with an
    // empty QString.
    QString message(const char* field) const
    {
        auto* label = page->findChild<QLabel*>(QLatin1StringView(field) + u"Message"_s);
        return label && label->isVisible() ? label->text() : QString();
    }
    // Picks a class by keys, as a user would; if the text is never reached the QCOMPARE fails the
    // test and returns from this helper only.
    void chooseClass(const QString& text)
    {
        classBox->setFocus();
        // From index -1 (nothing chosen) Home lands on the first entry; for "7th" the loop then
        // presses Down twice: 5th → 6th → 7th.
        QTest::keyClick(classBox, Qt::Key_Home);
        // Stops at the last index so an unknown text cannot loop forever; the check below then
        // reports it.
        while (classBox->currentText() != text && classBox->currentIndex() < classBox->count() - 1)
            QTest::keyClick(classBox, Qt::Key_Down);
        QCOMPARE(classBox->currentText(), text);
    }
    // Null while the home screen is still on top, which lets WAIT_VERIFY(h.quiz()) poll until
    // Submit has pushed the quiz.
    QuizPage* quiz() const { return qobject_cast<QuizPage*>(app.screens()->top()); }

    // Declared first, so it is built before the constructor body looks up its children.
    MyApp app;
    HomePage* page = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* roll = nullptr;
    QComboBox* classBox = nullptr;
    QPushButton* submit = nullptr;
    QPushButton* reset = nullptr;
};

} // namespace

class TestHomePage : public QObject {
    Q_OBJECT

private slots:
    // Test mode makes QStandardPaths return test locations, keeping the user's own data out of
    // these runs.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // A fresh store for each test function, so a key written by one test is never seen by the
        // next.
        m_store.emplace();
        // Stored before any app is built so every page made in these tests finds an admin value
        // already present.
        QVERIFY(StoreFixture::flag(m_store->store()->setText(u"admin"_s, u"stored"_s)));
    }
    void cleanup()
    {
        // The store goes first, then the shared preference store pointer is cleared so nothing
        // from this test reaches the next one's fixture.
        m_store.reset();
        PreferenceStore::setShared(nullptr);
    }

    void emptySubmit_showsAllThreeMessagesAndStoresNothing();
    void submit_makesTheKeyStoresNotSubmitedAndOpensTheQuiz_data();
    void submit_makesTheKeyStoresNotSubmitedAndOpensTheQuiz();
    void enterMovesTheFocusAndNeverSubmits();
    void keyboardAlone();
    void reset_clearsEntriesAndKeepsMessages();
    void entriesSurviveTheQuizAndTheThemeButton();
    void classListAndNames();
    void settingsOpensTheAdminScreen();
    void layout_bandMarginsCardAndScrolling();
    void waitingNotice_followsTheHandInProgress();
    void shown_refreshesTheSharedQuestionSet();

private:
    // Optional so init can emplace and cleanup reset it, giving each test function its own
    // fixture.
    std::optional<StoreFixture> m_store;
};

void TestHomePage::emptySubmit_showsAllThreeMessagesAndStoresNothing()
{
    Home h;
    // Taken before the click so the comparisons below show that a failed check writes nothing.
    const qsizetype before = m_store->store()->size();
    QCOMPARE(h.message("nameField"), QString());
    // All three fields are empty, so each gets its own message in one press.
    QTest::mouseClick(h.submit, Qt::LeftButton);
    QCOMPARE(h.message("nameField"), u"Name is required"_s);
    QCOMPARE(h.message("rollNumberField"), u"Rollnumber required"_s);
    QCOMPARE(h.message("classBox"), u"Class is required"_s);
    QCOMPARE(m_store->store()->size(), before);
    // Only the home screen on the stack: the quiz was not pushed.
    QCOMPARE(h.app.screens()->count(), 1);

    // Typing does not clear a message; the next Submit does, field by field.
    QTest::keyClicks(h.name, u"Anne"_s);
    QCOMPARE(h.message("nameField"), u"Name is required"_s);
    QTest::mouseClick(h.submit, Qt::LeftButton);
    // Only the name's message clears, because the check runs again on Submit and the name is now
    // filled; roll number and class still fail.
    QCOMPARE(h.message("nameField"), QString());
    QCOMPARE(h.message("rollNumberField"), u"Rollnumber required"_s);
    QCOMPARE(h.message("classBox"), u"Class is required"_s);
    QCOMPARE(m_store->store()->size(), before);
}

// The key is roll-name-class-subject with roll and name trimmed and lower-cased, class and subject
// as they stand; e.g. "  Anne ", "12A", "7th", no subject → "12a" + "-anne" + "-7th" + "-" =
// "12a-anne-7th-".
void TestHomePage::submit_makesTheKeyStoresNotSubmitedAndOpensTheQuiz_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("roll");
    QTest::addColumn<QString>("className");
    // A null subject means the test writes no "subject" key at all, so the key's last part is
    // empty.
    QTest::addColumn<QString>("subject"); // null: none stored
    QTest::addColumn<QString>("key");
    QTest::newRow("trimmed and lower-cased, no subject")
        << u"  Anne "_s << u"12A"_s << u"7th"_s << QString() << u"12a-anne-7th-"_s;
    QTest::newRow("two-word name, subject kept as stored")
        << u"Anne Marie "_s << u" 12A "_s << u"7th"_s << u"Science"_s << u"12a-anne marie-7th-Science"_s;
    // Three blanks pass the required-field check but trim to nothing, leaving two hyphens
    // together: "5--5th-Maths".
    QTest::newRow("blanks-only name passes, its part is empty")
        << u"   "_s << u"5"_s << u"5th"_s << u"Maths"_s << u"5--5th-Maths"_s;
    // A blanks-only roll number trims to empty, so the key starts with its separator.
    QTest::newRow("blanks-only roll number") << u"Bo"_s << u"  "_s << u"12th"_s << u"Art"_s << u"-bo-12th-Art"_s;
    // Lower-casing follows the Unicode default mapping, not a locale: "İ" becomes "i" plus
    // combining dot U+0307, and "Σ" becomes "σ", not the final form.
    QTest::newRow("unicode case, no locale")
        << u"ÉMILE İNCE"_s << u"ΣΑ"_s << u"10th"_s << u"Bio"_s << u"σα-émile \u0069\u0307nce-10th-Bio"_s;
    // Scripts without case and emoji pass through unchanged, as does the Arabic-Indic digit used
    // as the roll number.
    QTest::newRow("right-to-left and emoji")
        << u"مريم 🙂"_s << u"٣"_s << u"9th"_s << u"Geo"_s << u"٣-مريم 🙂-9th-Geo"_s;
    // Hyphens inside the parts are neither removed nor escaped, so they sit beside the separators
    // in the key.
    QTest::newRow("hyphens in the parts")
        << u"Mary-Jane"_s << u"12-B"_s << u"8th"_s << u"Sci-Fi"_s << u"12-b-mary-jane-8th-Sci-Fi"_s;
    // 3000 characters reach the key whole; no length limit cuts the name.
    const QString longName(3000, u'x');
    QTest::newRow("very long name") << longName << u"1"_s << u"6th"_s << u"S"_s << (u"1-"_s + longName + u"-6th-S"_s);
}

void TestHomePage::submit_makesTheKeyStoresNotSubmitedAndOpensTheQuiz()
{
    QFETCH(QString, name);
    QFETCH(QString, roll);
    QFETCH(QString, className);
    QFETCH(QString, subject);
    QFETCH(QString, key);
    // Written before the app is built, so the subject is already in the store whenever the page
    // reads it.
    if (!subject.isNull())
        QVERIFY(StoreFixture::flag(m_store->store()->setText(u"subject"_s, subject)));

    Home h;
    // type() rather than keyClicks because several rows hold characters that have no key of their
    // own.
    type(h.name, name);
    type(h.roll, roll);
    // The fields keep exactly what was typed, blanks included; trimming happens only in the key.
    QCOMPARE(h.name->text(), name);
    QCOMPARE(h.roll->text(), roll);
    h.chooseClass(className);
    QTest::mouseClick(h.submit, Qt::LeftButton);

    // The quiz may open after the click returns, hence the polling wait.
    WAIT_VERIFY(h.quiz());
    QCOMPARE(h.quiz()->studentKey(), key);
    // Two screens: the home page below and the quiz on top.
    QCOMPARE(h.app.screens()->count(), 2);
    // In the store's copy once the start (the key's value and the record, one transaction) is
    // committed; then durably.
    WAIT_COMPARE(m_store->store()->text(key), std::optional<QString>(u"Not Submited"_s));
    // After the flush the value is on disk, and the reopened store reads it from there rather than
    // from the live copy.
    m_store->store()->flush();
    QCOMPARE(m_store->reopen()->text(key), std::optional<QString>(u"Not Submited"_s));
}

void TestHomePage::enterMovesTheFocusAndNeverSubmits()
{
    Home h;
    // Focus moves only within the active window, so Enter and focus checks need it active first.
    QVERIFY(QTest::qWaitForWindowActive(&h.app));
    QTest::keyClicks(h.name, u"Anne"_s);
    // keyClicks does not move focus itself, so the name field is focused explicitly before Return
    // is tested.
    h.name->setFocus();
    QTest::keyClick(h.name, Qt::Key_Return);
    WAIT_VERIFY(h.roll->hasFocus());
    QTest::keyClicks(h.roll, u"7"_s);
    // Key_Enter is the keypad key; it moves the focus just as Return does.
    QTest::keyClick(h.roll, Qt::Key_Enter);
    WAIT_VERIFY(h.classBox->hasFocus());
    // Return on the class box, the last field, still does not submit.
    QTest::keyClick(h.classBox, Qt::Key_Return);
    // No check ran and nothing opened.
    QCOMPARE(h.message("nameField"), QString());
    QCOMPARE(h.message("classBox"), QString());
    QCOMPARE(h.app.screens()->count(), 1);
}

void TestHomePage::keyboardAlone()
{
    Home h;
    QVERIFY(QTest::qWaitForWindowActive(&h.app));
    h.name->setFocus();
    QTest::keyClicks(h.name, u"Lea"_s);
    // Tab goes to whatever holds focus, so the page's tab order decides each step: name → roll
    // number → class → Submit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), h.roll);
    QTest::keyClicks(h.roll, u"3"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), h.classBox);
    // From index -1 a single Down selects index 0.
    QTest::keyClick(h.classBox, Qt::Key_Down); // the first entry
    QCOMPARE(h.classBox->currentText(), u"5th"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), h.submit);
    // Space activates the focused push button, the keyboard's way of pressing Submit.
    QTest::keyClick(h.submit, Qt::Key_Space);
    WAIT_VERIFY(h.quiz());
    // init stores no subject, so the key ends in an empty part: roll "3", name "lea", class "5th".
    QCOMPARE(h.quiz()->studentKey(), u"3-lea-5th-"_s);
}

void TestHomePage::reset_clearsEntriesAndKeepsMessages()
{
    Home h;
    QTest::keyClicks(h.roll, u"9"_s);
    // Only the roll number is filled, so name and class fail and the roll number shows no message.
    QTest::mouseClick(h.submit, Qt::LeftButton); // name and class missing
    QCOMPARE(h.message("nameField"), u"Name is required"_s);
    QTest::keyClicks(h.name, u"Zoe"_s);
    h.chooseClass(u"11th"_s);

    // Reset clears the entries but leaves the messages from the last Submit, even the name's,
    // though a name was typed since.
    QTest::mouseClick(h.reset, Qt::LeftButton);
    QCOMPARE(h.name->text(), QString());
    QCOMPARE(h.roll->text(), QString());
    // Back to no selection, index -1, as at start, not to the first class.
    QCOMPARE(h.classBox->currentIndex(), -1);
    QCOMPARE(h.classBox->currentText(), QString());
    QCOMPARE(h.message("nameField"), u"Name is required"_s);
    QCOMPARE(h.message("classBox"), u"Class is required"_s);
    // The roll number had text at the last Submit, so it never got a message.
    QCOMPARE(h.message("rollNumberField"), QString());
    QCOMPARE(h.app.screens()->count(), 1);
}

void TestHomePage::entriesSurviveTheQuizAndTheThemeButton()
{
    Home h;
    QTest::keyClicks(h.name, u"Anne"_s);
    QTest::keyClicks(h.roll, u"12A"_s);
    h.chooseClass(u"7th"_s);
    auto* theme = h.page->findChild<QToolButton*>(u"themeButton"_s);
    // Two presses switch the theme and back; the restyle must not rebuild the fields or drop their
    // text.
    QTest::mouseClick(theme, Qt::LeftButton);
    QTest::mouseClick(theme, Qt::LeftButton);
    QCOMPARE(h.name->text(), u"Anne"_s);
    QCOMPARE(h.roll->text(), u"12A"_s);
    QCOMPARE(h.classBox->currentText(), u"7th"_s);

    QTest::mouseClick(h.submit, Qt::LeftButton);
    WAIT_VERIFY(h.quiz());
    // Returns to the same home page object; going to the quiz and back clears nothing.
    h.app.screens()->popToFirst();
    QCOMPARE(h.app.screens()->top(), h.page);
    QCOMPARE(h.name->text(), u"Anne"_s);
    QCOMPARE(h.roll->text(), u"12A"_s);
    QCOMPARE(h.classBox->currentText(), u"7th"_s);
}

void TestHomePage::classListAndNames()
{
    Home h;
    QStringList entries;
    for (int i = 0; i < h.classBox->count(); ++i)
        entries << h.classBox->itemText(i);
    // Eight classes in school order, 5th to 12th.
    QCOMPARE(entries, (QStringList{u"5th"_s, u"6th"_s, u"7th"_s, u"8th"_s, u"9th"_s, u"10th"_s, u"11th"_s, u"12th"_s}));
    // Nothing chosen and no placeholder, so the box shows blank until a class is picked.
    QCOMPARE(h.classBox->currentIndex(), -1);
    QVERIFY(h.classBox->currentText().isEmpty());
    QVERIFY(h.classBox->placeholderText().isEmpty());

    // Labels name the fields; icon buttons carry names and tooltips.
    auto buddyText = [&h](QLineEdit* edit) {
        // A label names a field by having it as its buddy; the first such label's text is
        // returned.
        for (QLabel* label : h.page->findChildren<QLabel*>())
            if (label->buddy() == edit)
                return label->text();
        // Empty when no label points at the field, which makes the comparison fail.
        return QString();
    };
    QCOMPARE(buddyText(h.name), u"Full Name"_s);
    QCOMPARE(buddyText(h.roll), u"Rollnumber"_s);
    QCOMPARE(h.name->placeholderText(), u"Enter Your Name"_s);
    QCOMPARE(h.roll->placeholderText(), u"Enter Your Rollnumber"_s);
    // The class box has no buddy label checked here, so it must carry an accessible name of its
    // own.
    QVERIFY(!h.classBox->accessibleName().isEmpty());
    auto* theme = h.page->findChild<QToolButton*>(u"themeButton"_s);
    auto* settings = h.page->findChild<QToolButton*>(u"settingsButton"_s);
    QCOMPARE(theme->accessibleName(), u"Toggle theme"_s);
    QCOMPARE(settings->accessibleName(), u"Settings"_s);
    QVERIFY(!theme->toolTip().isEmpty() && !settings->toolTip().isEmpty());
    QCOMPARE(h.page->findChild<QLabel*>(u"appBarTitle"_s)->text(), u"Tallyfern 3.0"_s);
    QCOMPARE(h.page->findChild<QLabel*>(u"welcomeTitle"_s)->text(), u"Welcome To \nTallyfern 3.0"_s);
    QCOMPARE(h.page->findChild<QLabel*>(u"pictureCaption"_s)->text(), u"Ombrevale"_s);
    QCOMPARE(h.page->findChild<QLabel*>(u"creditLine"_s)->text(), u"Powered By Varnetic®"_s);
    QCOMPARE(h.page->findChild<QLabel*>(u"tagLine"_s)->text(), u"Quorivane"_s);
    // The pictures ship in the resources.
    QVERIFY(!QPixmap(u":/assets/images/qelt1.jpeg"_s).isNull());
    QVERIFY(!QPixmap(u":/assets/images/qelt2.jpeg"_s).isNull());
}

void TestHomePage::settingsOpensTheAdminScreen()
{
    Home h;
    QTest::keyClicks(h.name, u"Kim"_s);
    QTest::mouseClick(h.page->findChild<QToolButton*>(u"settingsButton"_s), Qt::LeftButton);
    // The settings button pushes the admin screen over home.
    QVERIFY(qobject_cast<AdminPage*>(h.app.screens()->top()));
    QCOMPARE(h.app.screens()->count(), 2);
    h.app.screens()->popToFirst();
    QCOMPARE(h.app.screens()->top(), h.page);
    // Returning from the admin screen keeps the typed name.
    QCOMPARE(h.name->text(), u"Kim"_s);
}

void TestHomePage::layout_bandMarginsCardAndScrolling()
{
    // 1280×800 leaves room for the body; 1024×640 is lower than it and must scroll.
    for (const QSize size : {QSize(1280, 800), QSize(1024, 640)}) {
        Home h(size);
        QVERIFY(QTest::qWaitForWindowExposed(&h.app));
        // The page can reach the window's width only after layout settles following the expose.
        WAIT_COMPARE(h.page->width(), size.width());
        auto* band = h.page->findChild<QWidget*>(u"homeBand"_s);
        auto* card = h.page->findChild<QWidget*>(u"studentCard"_s);
        auto* scroll = h.page->findChild<QScrollArea*>(u"homeScroll"_s);
        // The band's height is fixed at 600 at both sizes.
        QCOMPARE(band->height(), 600);
        // The card is 30% of the window width, truncated: 1280 → 384, 1024 → int(307.2) = 307.
        QCOMPARE(card->width(), int(size.width() * 0.30));
        const QPoint bandLeft = band->mapTo(h.page, QPoint(0, 0));
        // The band's left margin is 8% of the width: 1280 → int(102.4) = 102, 1024 → int(81.92) =
        // 81.
        QCOMPARE(bandLeft.x(), int(size.width() * 0.08));
        // The right margin is the same 8%, so the band is centred.
        QCOMPARE(h.page->width() - (bandLeft.x() + band->width()), int(size.width() * 0.08));
        // The body (band plus 50 above and below) scrolls only when the window is lower than it.
        const bool lower = scroll->viewport()->height() < 700;
        QCOMPARE(scroll->verticalScrollBar()->maximum() > 0, lower);
        // Only the 640-high window has a viewport under 700, so only it gets a scroll range.
        QCOMPARE(size.height() == 640, lower);
    }
}

// The line under the bar shows the hand-in's count as it changes, and only while records wait; a
// machine that hands nothing in has none.
void TestHomePage::waitingNotice_followsTheHandInProgress()
{
    {
        // Built in its own scope with no hand-in installed, and destroyed before the fake is
        // installed below.
        Home own;
        QVERIFY(QTest::qWaitForWindowExposed(&own.app));
        QVERIFY(!own.page->findChild<QLabel*>(u"waitingNotice"_s)->isVisible());
    }
    FakeHandIn handIn;
    // Set before the page exists, so the page must read the current count on creation rather than
    // wait for a change.
    handIn.setWaiting(2); // before the page is made: it shows what waits already
    // Installed before Home is built, so the page made below finds the fake hand-in.
    const ServicesInstalled installed({.handIn = &handIn});
    Home h;
    QVERIFY(QTest::qWaitForWindowExposed(&h.app));
    auto* notice = h.page->findChild<QLabel*>(u"waitingNotice"_s);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), u"2 results wait to be sent to the school's server"_s);

    // Checked with no wait: the notice follows the fake's change at once.
    handIn.setWaiting(1);
    // One waiting result takes the singular wording: "result waits".
    QCOMPARE(notice->text(), u"1 result waits to be sent to the school's server"_s);
    QCOMPARE(notice->accessibleName(), notice->text());
    // Zero hides the notice and empties its accessible name, so nothing stale is announced.
    handIn.setWaiting(0);
    QVERIFY(!notice->isVisible());
    QCOMPARE(notice->accessibleName(), QString());
    // Hiding at zero is not final; a new count shows the notice again.
    handIn.setWaiting(3);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), u"3 results wait to be sent to the school's server"_s);
}

// Each time the home screen is shown, the next test should start on the set shared now.
void TestHomePage::shown_refreshesTheSharedQuestionSet()
{
    // Counts refresh calls and records anything published.
    FakeSharedSet shared;
    const ServicesInstalled installed({.questionSet = &shared});
    Home h;
    QVERIFY(QTest::qWaitForWindowExposed(&h.app));
    // The first show of the home screen refreshes once.
    QCOMPARE(shared.refreshes, 1);
    // While another screen covers home, home is not shown, so no refresh happens.
    h.app.screens()->push(new QWidget);
    QCOMPARE(shared.refreshes, 1);
    h.app.screens()->popToFirst();
    // Popping back shows home again, which triggers the second refresh, possibly later, hence the
    // wait.
    WAIT_COMPARE(shared.refreshes, 2);
    // Home only refreshes the shared set and never publishes one.
    QVERIFY(shared.published.isEmpty());
}

QTEST_MAIN(TestHomePage)
#include "tst_homepage.moc"
