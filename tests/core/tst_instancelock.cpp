// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/InstanceLock.h"

#include "FileModes.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <cstdio>

using namespace Qt::StringLiterals;

// Run as a child with "--hold STORE": takes the lock, says so, and waits to be killed.
// Run as a child with "--try STORE": tries the lock as a user other than root (root may write in
// any folder), prints the reason of a failure and exits with the result's number.
static int tryUnprivileged(const QString& store)
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        return 9;
#endif
    InstanceLock lock(store);
    const InstanceLock::Result result = lock.acquire();
    std::puts(qPrintable(lock.errorString()));
    return int(result);
}

static int holdLockUntilKilled(const QString& store)
{
    InstanceLock lock(store);
    if (lock.acquire() != InstanceLock::Result::Acquired)
        return 2;
    std::puts("locked");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

class TestInstanceLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lockFile_isReadableToItsOwnerAlone()
    {
#ifndef Q_OS_UNIX
        QSKIP("file modes are Unix's");
#endif
        const UmaskScope mask(0);
        QTemporaryDir dir;
        const QString store = dir.filePath(u"Tallyfern/preferences.sqlite"_s);
        InstanceLock lock(store);
        QCOMPARE(lock.acquire(), InstanceLock::Result::Acquired);
        QCOMPARE(modeOf(store + u".lock"_s), 0600);
        QCOMPARE(modeOf(dir.filePath(u"Tallyfern"_s)), 0700);
    }

    void secondCopy_isRefusedWhileTheFirstRuns()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath(u"preferences.sqlite"_s);
        QProcess first;
        first.start(QCoreApplication::applicationFilePath(), {u"--hold"_s, store});
        QVERIFY(first.waitForReadyRead(TestWait::ceilingMs));
        QCOMPARE(first.readAll().trimmed(), QByteArray("locked"));

        InstanceLock second(store);
        QCOMPARE(second.acquire(), InstanceLock::Result::HeldByAnotherCopy);

        // A crash leaves the lock file behind; the next start takes it over.
        first.kill();
        QVERIFY(first.waitForFinished(TestWait::ceilingMs));
        QVERIFY(QFile::exists(second.lockFilePath()));
        QCOMPARE(second.acquire(), InstanceLock::Result::Acquired);
    }

    // A killed copy's process number can be given out again, even to the next copy itself (Wine
    // does so at once): a lock in this process's number, which this process does not hold, was left
    // by an earlier run and is taken over.
    void lockInThisProcessNumber_isTakenOver()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath(u"preferences.sqlite"_s);
        const QString lockPath = store + u".lock"_s;
        QByteArray leftBehind;
        {
            QLockFile earlierRun(lockPath);
            QVERIFY(earlierRun.tryLock(0));
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            leftBehind = file.readAll();
        }
        QVERIFY(leftBehind.startsWith(QByteArray(QByteArray::number(QCoreApplication::applicationPid()) + '\n')));
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(leftBehind), leftBehind.size());
        file.close();

        InstanceLock lock(store);
        QCOMPARE(lock.acquire(), InstanceLock::Result::Acquired);
        // Taken, not ignored: another copy is refused by it (--hold ends with 2 when refused).
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), {u"--hold"_s, store});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 2);
    }

    void lockIsReleasedOnExit()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath(u"sub/preferences.sqlite"_s);
        {
            InstanceLock lock(store);
            QCOMPARE(lock.acquire(), InstanceLock::Result::Acquired);
        }
        InstanceLock again(store);
        QCOMPARE(again.acquire(), InstanceLock::Result::Acquired);
    }

    // Only a live copy is "already running"; a folder that cannot be made is named with the reason.
    void folderPathThatIsAFile_isNamedAsSuch()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"Tallyfern"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        InstanceLock lock(dir.filePath(u"Tallyfern/preferences.sqlite"_s));
        QCOMPARE(lock.acquire(), InstanceLock::Result::Failed);
        QVERIFY2(lock.errorString().contains(QDir::toNativeSeparators(blocker.fileName()) + u" is a file"_s),
                 qPrintable(lock.errorString()));
    }

    void readOnlyFolder_isNamedAsSuch_data()
    {
        QTest::addColumn<QString>("storePath"); // below the read-only folder
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("store folder read-only") << u"preferences.sqlite"_s << u"is read-only: the file"_s;
        QTest::newRow("store folder not there, parent read-only")
            << u"Tallyfern/preferences.sqlite"_s << u"cannot be created"_s;
    }
    void readOnlyFolder_isNamedAsSuch()
    {
#ifndef Q_OS_UNIX
        QSKIP("folder modes and users are tried on Unix");
#else
        QFETCH(QString, storePath);
        QFETCH(QString, reasonPart);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"data"_s);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ExeGroup | QFile::ExeOther));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--try"_s, folder + u'/' + storePath});
        QVERIFY(child.waitForFinished(30000));
        const QString said = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitCode(), int(InstanceLock::Result::Failed));
        QVERIFY2(said.contains(reasonPart), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(folder)), qPrintable(said));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // The arguments as Qt reads them: on Windows argv holds the ANSI code page, which cannot hold
    // every character of a temporary folder's path.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == u"--hold")
        return holdLockUntilKilled(arguments[2]);
    if (arguments.size() == 3 && arguments[1] == u"--try")
        return tryUnprivileged(arguments[2]);
    TestInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_instancelock.moc"
