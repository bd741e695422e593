// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built program itself: what the command line prints, its exit status, and that nothing
// is written to the user's data folder unless the program really starts.
#include "Wait.h"
#include "store/PreferenceStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A home of its own, and no display: a program that tried to open a window would fail here.
// Windows takes the user's folder from the system, not from a variable: there the data folder is
// named through the test builds' own variable, at the place it would have below the home.
QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
        env.remove(name);
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_CONFIG_DIRS"_s, home.filePath(u"system"_s)); // no lab server set
#ifdef Q_OS_WIN
    env.insert(u"TALLYFERN_TEST_DATA_FOLDER"_s, home.filePath(u"data/Tallyfern"_s));
#endif
    return env;
}

// The program's text output with "\n" line ends. Windows' text streams end each line with "\r\n",
// every line alike; elsewhere a "\r" has no business there.
QString textOutput(const QByteArray& bytes)
{
    QString text = QString::fromLocal8Bit(bytes);
#ifdef Q_OS_WIN
    const qsizetype lineEnds = text.count(u'\n');
    text.replace(u"\r\n"_s, u"\n"_s);
    if (text.count(u'\r') != 0 || text.count(u'\n') != lineEnds)
        return u"(line ends other than \\r\\n) "_s + text;
#endif
    return text;
}

// The system-wide Tallyfern.conf below `system`, which the program is then given as XDG_CONFIG_DIRS.
bool writeSystemSetting(const QTemporaryDir& system, const QByteArray& setting)
{
    if (!QDir(system.path()).mkpath(u"Tallyfern"_s))
        return false;
    QFile file(system.filePath(u"Tallyfern/Tallyfern.conf"_s));
    return file.open(QIODevice::WriteOnly) && file.write(setting) == setting.size();
}

QStringList everythingIn(const QString& path)
{
    QStringList found;
    const QDir dir(path);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        found << name << everythingIn(dir.filePath(name));
    return found;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void option_answersWithoutWindowOrStore_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        const QString usage = u"Usage: tallyfern [--help | --version]"_s;
        const QString version = u"Tallyfern 3.0\nversion "_s + QLatin1String(TALLYFERN_VERSION) + u" (Qt "_s;
        QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << version << QString();
        QTest::newRow("-v") << QStringList{u"-v"_s} << 0 << version << QString();
        QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << usage << QString();
        QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << usage << QString();
        QTest::newRow("help wins over version") << QStringList{u"--version"_s, u"--help"_s} << 0 << usage << QString();
        QTest::newRow("unknown long option")
            << QStringList{u"--reset"_s} << 2 << QString() << u"tallyfern: Unknown option 'reset'.\n\n"_s + usage;
        QTest::newRow("unknown short option")
            << QStringList{u"-x"_s} << 2 << QString() << u"tallyfern: Unknown option 'x'.\n\n"_s + usage;
        QTest::newRow("unknown option after a known one")
            << QStringList{u"--version"_s, u"--verbose"_s} << 2 << QString() << u"Unknown option 'verbose'."_s;
        QTest::newRow("value given to a flag") << QStringList{u"--help=all"_s} << 2 << QString() << usage;
        QTest::newRow("a file name") << QStringList{u"questions.csv"_s} << 2 << QString()
                                     << u"tallyfern: Unexpected argument 'questions.csv'.\n\n"_s + usage;
        QTest::newRow("Qt's own options are refused too")
            << QStringList{u"-platform"_s, u"offscreen"_s} << 2 << QString() << u"Unknown option 'platform'."_s;
    }

    void option_answersWithoutWindowOrStore()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        program.setProcessEnvironment(isolatedEnvironment(home));
        program.start(QStringLiteral(TALLYFERN_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(60000));
        const QString stdOut = textOutput(program.readAllStandardOutput());
        const QString stdErr = textOutput(program.readAllStandardError());

        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        if (out.isEmpty())
            QCOMPARE(stdOut, QString());
        else
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
        if (err.isEmpty())
            QCOMPARE(stdErr, QString());
        else
            QVERIFY2(stdErr.contains(err), qPrintable(stdErr));
        QCOMPARE(everythingIn(home.path()), QStringList());
    }

    void checkServer_saysWhichStoreWithoutAWindow_data()
    {
        QTest::addColumn<QByteArray>("systemSetting"); // the system-wide Tallyfern.conf
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("no server set") << QByteArray() << 0
                                       << QStringList{u"Store: this computer's file "_s, u"(no lab server is set)"_s};
        QTest::newRow("a server that does not answer")
            << QByteArray("[Server]\nconnection=\"host=/nonexistent port=1 dbname=tallyfern connect_timeout=2\"\n") << 1
            << QStringList{u"Store: the lab server host=/nonexistent port=1"_s, u"Waiting: 0 record(s) to hand in"_s,
                           u"Server: does not answer: "_s};
    }

    void checkServer_saysWhichStoreWithoutAWindow()
    {
#ifdef Q_OS_WIN
        QSKIP("the system-wide setting is given here through XDG_CONFIG_DIRS, which Windows does not read");
#endif
        if (!TALLYFERN_LAB_BUILT)
            QSKIP("the program is built without the lab: checkServer_withoutTheLab_saysSo");
        QFETCH(QByteArray, systemSetting);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        QTemporaryDir home;
        QTemporaryDir system;
        QVERIFY(home.isValid() && system.isValid());
        if (!systemSetting.isEmpty())
            QVERIFY(writeSystemSetting(system, systemSetting));
        QProcessEnvironment env = isolatedEnvironment(home);
        env.insert(u"XDG_CONFIG_DIRS"_s, system.path());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TALLYFERN_PROGRAM), {u"--check-server"_s});
        QVERIFY(program.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
        QCOMPARE(program.exitCode(), exitCode);
        for (const QString& line : std::as_const(lines))
            QVERIFY2(out.contains(line), qPrintable(out));
        QCOMPARE(everythingIn(home.path()), QStringList()); // no store, no queue made by looking
    }

    // A program built without the lab cannot check a server, and says so, whatever the setting.
    void checkServer_withoutTheLab_saysSo()
    {
        if (TALLYFERN_LAB_BUILT)
            QSKIP("the program is built with the lab: checkServer_saysWhichStoreWithoutAWindow");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess program;
        program.setProcessEnvironment(isolatedEnvironment(home));
        program.start(QStringLiteral(TALLYFERN_PROGRAM), {u"--check-server"_s});
        QVERIFY(program.waitForFinished(60000));
        const QString err = textOutput(program.readAllStandardError());
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(err.contains(u"the lab server is not built into this program"_s), qPrintable(err));
        QCOMPARE(textOutput(program.readAllStandardOutput()), QString());
        QCOMPARE(everythingIn(home.path()), QStringList());
    }

    // Without the lab, a machine whose setting names a server must not keep its results to itself:
    // the program refuses to start and says why, as a lab machine whose results cannot be kept.
    void labSetting_withoutTheLab_refusesToStart()
    {
#ifdef Q_OS_WIN
        QSKIP("the system-wide setting is given here through XDG_CONFIG_DIRS, which Windows does not read");
#endif
        if (TALLYFERN_LAB_BUILT)
            QSKIP("the program is built with the lab, which starts the session");
        QTemporaryDir home;
        QTemporaryDir system;
        QVERIFY(home.isValid() && system.isValid());
        QVERIFY(writeSystemSetting(system, "[Server]\nconnection=service=tallyfern-lab\nteacher=ms_rahman\n"));
        QProcessEnvironment env = isolatedEnvironment(home);
        env.insert(u"XDG_CONFIG_DIRS"_s, system.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TALLYFERN_PROGRAM), {});
        QVERIFY(program.waitForFinished(60000));
        const QString err = textOutput(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(err.contains(u"Tallyfern cannot keep the results for the server. This computer hands its results in "
                              "to the lab server service=tallyfern-lab: this Tallyfern is built without the lab"_s),
                 qPrintable(err));
    }

    // The other side of --check-server above: without options the same program starts and makes its store.
    void noArguments_startsTheProgramWithItsStore()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = isolatedEnvironment(home);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TALLYFERN_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        const QString store = home.filePath(u"data/Tallyfern/preferences.sqlite"_s);
        WAIT_VERIFY(QFile::exists(store));
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        QVERIFY(program.waitForFinished(TestWait::ceilingMs));
    }

    // Without the test builds' variable, the store is in the user's own application data folder:
    // %LOCALAPPDATA%\Tallyfern on Windows, whatever the account's name is written in.
    void defaultStore_isInTheUsersLocalApplicationData()
    {
#ifndef Q_OS_WIN
        QSKIP("%LOCALAPPDATA% is Windows'; elsewhere the test above finds the store below XDG_DATA_HOME");
#else
        const QString localAppData = qEnvironmentVariable("LOCALAPPDATA");
        QVERIFY(!localAppData.isEmpty());
        QVERIFY(!qEnvironmentVariableIsSet("TALLYFERN_TEST_DATA_FOLDER"));
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(u"Tallyfern"_s);
        const QString path = PreferenceStore::defaultFilePath();
        QCoreApplication::setApplicationName(name);
        QCOMPARE(QDir::toNativeSeparators(path), localAppData + u"\\Tallyfern\\preferences.sqlite"_s);
#endif
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
