// SPDX-License-Identifier: GPL-3.0-or-later
// The root: the window, its first screen, the theme mode read from the store and the toggle.
#include "StoreFixture.h"
#include "Wait.h"
#include "screens/HomePage.h"
#include "screens/MyApp.h"
#include "ui/Icons.h"
#include "ui/ScreenStack.h"
#include "ui/SystemColorScheme.h"
#include "ui/Theme.h"

#include <QCoro/QCoroTask>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <optional>

using namespace Qt::StringLiterals;

// Declared as metatypes so both types can serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(ThemeMode)

namespace {

// The store key under which the theme choice is kept as an integer.
const QString themeKey = u"theme"_s;

// The icon a button shows, compared as pictures with what Icons draws for a kind.
bool showsIcon(QToolButton* button, IconKind kind)
{
    // QIcon has no equality, so both icons are rendered at 24×24 and compared as images pixel by
    // pixel.
    return button->icon().pixmap(24, 24).toImage() == Icons::icon(kind).pixmap(24, 24).toImage();
}

QToolButton* themeButton(MyApp& app)
{
    // Looked up by object name on each call from the app's home page.
    return app.homePage()->findChild<QToolButton*>(u"themeButton"_s);
}

} // namespace

class TestMyApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        qRegisterMetaType<ThemeMode>();
    }
    void init()
    {
        m_store.emplace();
        // The first-run dialog is not what these tests look at.
        QVERIFY(StoreFixture::flag(m_store->store()->setText(u"admin"_s, u"x"_s)));
    }
    void cleanup()
    {
        // Cleared so the next test sees the real system scheme unless it sets its own override.
        SystemColorScheme::instance()->setOverride(std::nullopt);
        m_store.reset();
        PreferenceStore::setShared(nullptr);
    }

    void windowTitleAndFirstScreen();
    void startValue_data();
    void startValue();
    void firstStartWritesNothing();
    void toggles_data();
    void toggles();
    void choiceSurvivesARestart();
    void followingTheSystemTracksItsChanges();

private:
    std::optional<StoreFixture> m_store;
};

void TestMyApp::windowTitleAndFirstScreen()
{
    MyApp app;
    QCOMPARE(app.windowTitle(), u"Tallyfern 3.0"_s);
    // The screen stack is the window's central widget, and home is its first screen.
    QCOMPARE(app.centralWidget(), app.screens());
    QCOMPARE(app.screens()->count(), 1);
    QCOMPARE(app.screens()->first(), app.homePage());
    // Before the store is read, the mode is System.
    QCOMPARE(app.themeMode(), ThemeMode::System);
}

void TestMyApp::startValue_data()
{
    QTest::addColumn<std::optional<qint64>>("stored");
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<ThemeMode>("mode");
    QTest::addColumn<bool>("darkShown");
    // Stored 0 means light and 1 dark whatever the system; any other value, such as 2 or -1, and
    // an absent key all mean follow the system.
    QTest::newRow("0 is light, whatever the system") << std::optional<qint64>(0) << true << ThemeMode::Light << false;
    QTest::newRow("1 is dark, whatever the system") << std::optional<qint64>(1) << false << ThemeMode::Dark << true;
    QTest::newRow("2 follows a dark system") << std::optional<qint64>(2) << true << ThemeMode::System << true;
    QTest::newRow("-1 follows a light system") << std::optional<qint64>(-1) << false << ThemeMode::System << false;
    QTest::newRow("absent follows a dark system") << std::optional<qint64>() << true << ThemeMode::System << true;
    QTest::newRow("absent follows a light system") << std::optional<qint64>() << false << ThemeMode::System << false;
}

void TestMyApp::startValue()
{
    QFETCH(std::optional<qint64>, stored);
    QFETCH(bool, systemDark);
    QFETCH(ThemeMode, mode);
    QFETCH(bool, darkShown);
    // Written only when the row has a value, so the absent rows leave the key missing.
    if (stored)
        QVERIFY(StoreFixture::flag(m_store->store()->setInteger(themeKey, *stored)));
    // Set before MyApp exists so its first paint already follows this system scheme.
    SystemColorScheme::instance()->setOverride(systemDark);

    MyApp app;
    // Before the stored value is read, the window follows the system.
    QCOMPARE(app.themeMode(), ThemeMode::System);
    QCOMPARE(Theme::isDarkShown(), systemDark);
    // The stored value is read only after show, which is why the mode is polled next.
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    WAIT_COMPARE(app.themeMode(), mode);
    // waitFor spins an event loop until the task ends; for rows that stay System, 507 passes at
    // once, so this confirms the finished read did not change the mode.
    QCoro::waitFor(app.setInitialTheme()); // make sure the read is over for the "stays" rows
    QCOMPARE(app.themeMode(), mode);
    QCOMPARE(app.isDarkShown(), darkShown);
    QCOMPARE(Theme::isDarkShown(), darkShown);
    // The application palette's window colour is the Surface colour of the theme on screen.
    QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::color(ColorRole::Surface, darkShown));
    // The theme button offers the other theme: the sun while dark is shown, the moon while light.
    QVERIFY(showsIcon(themeButton(app), darkShown ? IconKind::LightMode : IconKind::DarkMode));
}

// With no stored theme and no press, nothing is written; flush and reopen show the same on disk.
void TestMyApp::firstStartWritesNothing()
{
    MyApp app;
    app.show();
    QCoro::waitFor(app.setInitialTheme());
    m_store->store()->flush();
    QVERIFY(!m_store->store()->contains(themeKey));
    QVERIFY(!m_store->reopen()->contains(themeKey));
}

void TestMyApp::toggles_data()
{
    QTest::addColumn<bool>("systemDark");
    QTest::addColumn<QList<bool>>("shownAfterEachPress");
    QTest::addColumn<QList<qint64>>("storedAfterEachPress");
    // Following a dark system, the first press makes the mode dark with no visible change.
    QTest::newRow("follow a dark system") << true << QList<bool>{true, false, true} << QList<qint64>{1, 0, 1};
    QTest::newRow("follow a light system") << false << QList<bool>{true, false} << QList<qint64>{1, 0};
}

void TestMyApp::toggles()
{
    QFETCH(bool, systemDark);
    QFETCH(QList<bool>, shownAfterEachPress);
    QFETCH(QList<qint64>, storedAfterEachPress);
    SystemColorScheme::instance()->setOverride(systemDark);
    MyApp app;
    app.show();
    QCoro::waitFor(app.setInitialTheme());
    QCOMPARE(app.isDarkShown(), systemDark);

    // Each press is checked on screen, in the mode, in the store and on the button's icon.
    for (int i = 0; i < shownAfterEachPress.size(); ++i) {
        QTest::mouseClick(themeButton(app), Qt::LeftButton);
        // Redrawn at once; the stored value is read back at once too, before the commit.
        QCOMPARE(Theme::isDarkShown(), shownAfterEachPress[i]);
        QCOMPARE(app.themeMode(), shownAfterEachPress[i] ? ThemeMode::Dark : ThemeMode::Light);
        QCOMPARE(m_store->store()->integer(themeKey), std::optional<qint64>(storedAfterEachPress[i]));
        QVERIFY(showsIcon(themeButton(app), shownAfterEachPress[i] ? IconKind::LightMode : IconKind::DarkMode));
    }
    m_store->store()->flush();
    // After the flush the reopened store holds the last press's value.
    QCOMPARE(m_store->reopen()->integer(themeKey), std::optional<qint64>(storedAfterEachPress.last()));
}

void TestMyApp::choiceSurvivesARestart()
{
    SystemColorScheme::instance()->setOverride(false);
    {
        // Under a light system, dark then light leaves 0 stored, a choice that differs from plain
        // following.
        MyApp first;
        first.show();
        QCoro::waitFor(first.setInitialTheme());
        QTest::mouseClick(themeButton(first), Qt::LeftButton); // dark
        QTest::mouseClick(themeButton(first), Qt::LeftButton); // light
    }
    // Reopening stands for a restart: the next app reads what the first one stored.
    m_store->reopen();
    // The system turns dark before the restart, yet the stored 0 keeps the theme light.
    SystemColorScheme::instance()->setOverride(true);
    MyApp second;
    second.show();
    WAIT_COMPARE(second.themeMode(), ThemeMode::Light);
    QVERIFY(!Theme::isDarkShown());
}

void TestMyApp::followingTheSystemTracksItsChanges()
{
    SystemColorScheme::instance()->setOverride(false);
    MyApp app;
    app.show();
    QCoro::waitFor(app.setInitialTheme());
    // While following the system, a change of scheme redraws at once, and the button then offers
    // the light theme.
    SystemColorScheme::instance()->setOverride(true);
    QVERIFY(Theme::isDarkShown());
    QVERIFY(showsIcon(themeButton(app), IconKind::LightMode));
    SystemColorScheme::instance()->setOverride(false);
    QVERIFY(!Theme::isDarkShown());

    // Once a choice is made, the system no longer matters.
    QTest::mouseClick(themeButton(app), Qt::LeftButton);
    // The first press from a light system gives dark.
    QVERIFY(Theme::isDarkShown());
    SystemColorScheme::instance()->setOverride(true);
    SystemColorScheme::instance()->setOverride(false);
    // Both system changes are ignored once a choice exists.
    QVERIFY(Theme::isDarkShown());
}

QTEST_MAIN(TestMyApp)
#include "tst_myapp.moc"
