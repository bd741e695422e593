// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' light or dark setting: the registry's AppsUseLightTheme, read when the program starts.
// Each case writes the value into the registry of the user (under Wine, Wine's registry), then
// starts this program again as a child with "--report", which opens the window as the program
// does and prints what the system setting says and what the window shows. The value that was
// there before is put back afterwards.
#include "StoreFixture.h"
#include "screens/MyApp.h"
#include "ui/SystemColorScheme.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString personalizeKey =
    u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"_s;
const QString lightThemeValue = u"AppsUseLightTheme"_s;

// The child: the window as the program opens it, on a store of its own that has been used before.
int report()
{
    QStandardPaths::setTestModeEnabled(true);
    StoreFixture store;
    if (!StoreFixture::flag(store.store()->setText(u"admin"_s, u"x"_s))) // no first-run dialog
        return 3;
    MyApp app;
    app.show();
    QCoro::waitFor(app.setInitialTheme());
    std::printf("system %s, window %s\n", SystemColorScheme::instance()->isDark() ? "dark" : "light",
                Theme::isDarkShown() ? "dark" : "light");
    return 0;
}

} // namespace

class TestWindowsColorScheme : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef Q_OS_WIN
        QSKIP("the registry's AppsUseLightTheme is Windows'");
#endif
        m_before = QSettings(personalizeKey, QSettings::NativeFormat).value(lightThemeValue);
    }

    void cleanupTestCase()
    {
        QSettings personalize(personalizeKey, QSettings::NativeFormat);
        if (m_before.isValid())
            personalize.setValue(lightThemeValue, m_before);
        else
            personalize.remove(lightThemeValue);
    }

    void appsUseLightTheme_decidesAtStart_data()
    {
        QTest::addColumn<int>("value"); // -1: no such value
        QTest::addColumn<QString>("shown");
        QTest::newRow("0 is dark") << 0 << u"system dark, window dark"_s;
        QTest::newRow("1 is light") << 1 << u"system light, window light"_s;
        QTest::newRow("not set is light") << -1 << u"system light, window light"_s;
    }
    void appsUseLightTheme_decidesAtStart()
    {
        QFETCH(int, value);
        QFETCH(QString, shown);
        {
            QSettings personalize(personalizeKey, QSettings::NativeFormat);
            if (value >= 0)
                personalize.setValue(lightThemeValue, value); // a REG_DWORD, as Windows keeps it
            else
                personalize.remove(lightThemeValue);
            personalize.sync();
            QCOMPARE(personalize.status(), QSettings::NoError);
        }
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--report"_s});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), shown);
    }

private:
    QVariant m_before;
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--report") == 0)
        return report();
    TestWindowsColorScheme test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowscolorscheme.moc"
