// SPDX-License-Identifier: GPL-3.0-or-later
// Following the desktop's light or dark setting while the program runs, against a fake desktop
// portal on a private session bus: the test starts its own dbus-daemon before the application
// exists, and a second connection of this process owns org.freedesktop.portal.Desktop, answers
// Settings.Read, and emits Settings.SettingChanged when a test changes the
// setting. Nothing here uses SystemColorScheme's override.
#include "StoreFixture.h"
#include "Wait.h"
#include "screens/HomePage.h"
#include "screens/MyApp.h"
#include "ui/SystemColorScheme.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QTest>

#ifdef Q_OS_LINUX
#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString settingsInterface = u"org.freedesktop.portal.Settings"_s;
const QString appearance = u"org.freedesktop.appearance"_s;
const QString colorSchemeKey = u"color-scheme"_s;

enum : uint { NoPreference = 0, PreferDark = 1, PreferLight = 2 };

// A session bus of our own: dbus-daemon started before the application, its address in
// DBUS_SESSION_BUS_ADDRESS. The daemon ends with this process, however it ends.
class PrivateBus final {
public:
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty()) {
            m_problem = "dbus-daemon is not installed";
            return;
        }
        int out[2];
        if (pipe(out) != 0) {
            m_problem = "no pipe";
            return;
        }
        const QByteArray program = daemon.toLocal8Bit();
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            execl(program.constData(), "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string address;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            address += c;
        close(out[0]);
        if (m_pid < 0 || address.empty()) {
            m_problem = "dbus-daemon did not start";
            return;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        m_address = QString::fromStdString(address);
    }
    ~PrivateBus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Q_DISABLE_COPY_MOVE(PrivateBus)

    QString address() const { return m_address; }
    const char* problem() const { return m_problem; }

private:
    pid_t m_pid = -1;
    QString m_address;
    const char* m_problem = nullptr;
};

PrivateBus* g_bus = nullptr;

// The portal's Settings interface (its Read call and SettingChanged signal) with one setting, the colour scheme. Its
// messages arrive on QtDBus's own thread, hence the atomic.
class FakePortal final : public QDBusVirtualObject {
public:
    std::atomic<uint> scheme{NoPreference};

    QString introspect(const QString&) const override
    {
        return uR"(<interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface>)"_s;
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != settingsInterface)
            return false;
        const QList<QVariant> args = message.arguments();
        if (message.member() != u"Read"_s || args.size() != 2)
            return false;
        if (args[0].toString() != appearance || args[1].toString() != colorSchemeKey) {
            connection.send(
                message.createErrorReply(u"org.freedesktop.portal.Error.NotFound"_s, u"Requested setting not found"_s));
            return true;
        }
        // Read wraps the value in one more variant than SettingChanged does (the portal's own
        // ReadOne, which the program does not use, is the one without).
        const QVariant value = QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load())));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return true;
    }
};

} // namespace

class TestSystemColorScheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsTheSettingAtStart();
    void followsEachChange_data();
    void followsEachChange();
    void ignoresOtherSettings();
    void windowFollowsWhileFollowingTheSystem();
    void chosenThemeIgnoresTheSystem_data();
    void chosenThemeIgnoresTheSystem();

private:
    // Sets the fake's value and emits SettingChanged(namespace, key, value), as the portal does.
    void emitSetting(const QString& group, const QString& key, uint value);
    void changeScheme(uint value)
    {
        m_portal.scheme = value;
        emitSetting(appearance, colorSchemeKey, value);
    }
    // Changes the scheme and waits until the program has heard of it.
    bool changeSchemeAndWait(uint value, bool expectDark);

    QDBusConnection m_portalBus{u"unused"_s};
    FakePortal m_portal;
    std::optional<StoreFixture> m_store;
};

void TestSystemColorScheme::initTestCase()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    QSKIP("on this Qt the style hints report the system's colour scheme; the portal is the platform theme's");
#endif
    if (g_bus->problem())
        QSKIP(g_bus->problem());
    QStandardPaths::setTestModeEnabled(true);
    m_portal.scheme = PreferDark; // before the program asks
    m_portalBus = QDBusConnection::connectToBus(g_bus->address(), u"fakePortal"_s);
    QVERIFY(m_portalBus.isConnected());
    QVERIFY(m_portalBus.registerVirtualObject(portalPath, &m_portal));
    QVERIFY(m_portalBus.registerService(portalService));
    // The program's side: the ordinary session bus, which is the private one.
    QCOMPARE(QDBusConnection::sessionBus().isConnected(), true);
    QVERIFY(QDBusConnection::sessionBus().baseService() != m_portalBus.baseService());
}

void TestSystemColorScheme::init()
{
    m_store.emplace();
    QVERIFY(StoreFixture::flag(m_store->store()->setText(u"admin"_s, u"x"_s))); // no first-run dialog
}

void TestSystemColorScheme::cleanup()
{
    m_store.reset();
    PreferenceStore::setShared(nullptr);
}

void TestSystemColorScheme::emitSetting(const QString& group, const QString& key, uint value)
{
    QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, u"SettingChanged"_s);
    signal << group << key << QVariant::fromValue(QDBusVariant(QVariant::fromValue(value)));
    QVERIFY(m_portalBus.send(signal));
}

bool TestSystemColorScheme::changeSchemeAndWait(uint value, bool expectDark)
{
    SystemColorScheme* system = SystemColorScheme::instance();
    if (system->isDark() == expectDark)
        return false; // nothing to wait for: the test is set up wrong
    QSignalSpy changed(system, &SystemColorScheme::changed);
    changeScheme(value);
    return TestWait::forSignals(changed) && changed.count() == 1 && changed.at(0).at(0).toBool() == expectDark &&
           system->isDark() == expectDark;
}

// This test comes first: the scheme is made, and reads the portal, on its first use.
void TestSystemColorScheme::readsTheSettingAtStart()
{
    SystemColorScheme* system = SystemColorScheme::instance();
    QSignalSpy changed(system, &SystemColorScheme::changed);
    // Light until the answer comes (asynchronously), then the portal's dark.
    WAIT_VERIFY(system->isDark());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
}

void TestSystemColorScheme::followsEachChange_data()
{
    QTest::addColumn<QList<uint>>("values");
    QTest::addColumn<QList<bool>>("dark");
    // The scheme is dark when a row starts (the portal's value at start).
    QTest::newRow("dark, light, dark") << QList<uint>{PreferLight, PreferDark} << QList<bool>{false, true};
    QTest::newRow("no preference is light") << QList<uint>{NoPreference, PreferDark} << QList<bool>{false, true};
}

void TestSystemColorScheme::followsEachChange()
{
    QFETCH(QList<uint>, values);
    QFETCH(QList<bool>, dark);
    QVERIFY(SystemColorScheme::instance()->isDark());
    for (int i = 0; i < values.size(); ++i)
        QVERIFY2(changeSchemeAndWait(values[i], dark[i]), qPrintable(u"value %1"_s.arg(values[i])));
}

void TestSystemColorScheme::ignoresOtherSettings()
{
    SystemColorScheme* system = SystemColorScheme::instance();
    QVERIFY(changeSchemeAndWait(PreferLight, false));
    QSignalSpy changed(system, &SystemColorScheme::changed);
    // Settings of the same name elsewhere, and other appearance settings, are not the scheme.
    emitSetting(u"org.gnome.desktop.interface"_s, colorSchemeKey, PreferDark);
    emitSetting(appearance, u"contrast"_s, PreferDark);
    // The bus keeps one sender's signals in order: once this one is heard, the others were too.
    changeScheme(PreferDark);
    QVERIFY(TestWait::forSignals(changed));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
}

void TestSystemColorScheme::windowFollowsWhileFollowingTheSystem()
{
    QVERIFY(SystemColorScheme::instance()->isDark());
    MyApp app;
    app.show();
    QCoro::waitFor(app.setInitialTheme());
    QCOMPARE(app.themeMode(), ThemeMode::System);
    QVERIFY(Theme::isDarkShown());

    // Each change is on display as soon as it is heard, the palette with it.
    for (const auto& [value, dark] : {std::pair{PreferLight, false}, {PreferDark, true}, {PreferLight, false}}) {
        QVERIFY(changeSchemeAndWait(value, dark));
        QCOMPARE(Theme::isDarkShown(), dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::color(ColorRole::Surface, dark));
    }

    // A press of the theme button is a choice, and from then on the system's changes do not show.
    QTest::mouseClick(app.homePage()->findChild<QToolButton*>(u"themeButton"_s), Qt::LeftButton);
    QCOMPARE(app.themeMode(), ThemeMode::Dark);
    QVERIFY(changeSchemeAndWait(PreferDark, true));
    QVERIFY(changeSchemeAndWait(PreferLight, false));
    QVERIFY(Theme::isDarkShown());
    QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::color(ColorRole::Surface, true));
}

void TestSystemColorScheme::chosenThemeIgnoresTheSystem_data()
{
    QTest::addColumn<qint64>("stored");
    QTest::newRow("stored light") << qint64(0);
    QTest::newRow("stored dark") << qint64(1);
}

void TestSystemColorScheme::chosenThemeIgnoresTheSystem()
{
    QFETCH(qint64, stored);
    const bool chosenDark = stored == 1;
    QVERIFY(StoreFixture::flag(m_store->store()->setInteger(u"theme"_s, stored)));
    MyApp app;
    app.show();
    QCoro::waitFor(app.setInitialTheme());
    QCOMPARE(Theme::isDarkShown(), chosenDark);
    const bool systemDark = SystemColorScheme::instance()->isDark();
    for (bool dark : {!systemDark, systemDark}) {
        QVERIFY(changeSchemeAndWait(dark ? PreferDark : PreferLight, dark));
        QCOMPARE(Theme::isDarkShown(), chosenDark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::color(ColorRole::Surface, chosenDark));
    }
}

int main(int argc, char** argv)
{
    PrivateBus bus; // before the application, so that its session bus is this one
    g_bus = &bus;
    QApplication app(argc, argv);
    TestSystemColorScheme test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#else

// Only Linux has the desktop portal; Windows' own setting is tried by tst_windowscolorscheme.
class TestSystemColorScheme : public QObject {
    Q_OBJECT

private slots:
    void portal() { QSKIP("the desktop portal and its session bus are Linux's"); }
};

QTEST_MAIN(TestSystemColorScheme)

#endif

#include "tst_systemcolorscheme.moc"
