// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceLock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;

// Run as a child with "--hold STORE": takes the lock, says so, and waits to be killed.
static int holdLockUntilKilled(const QString& store)
{
    // The lock is held for the whole life of the child process and never released, so the parent
    // meets it as a crashed copy would leave it.
    InstanceLock lock(store);
    if (!lock.acquire())
        return 2;
    // The parent reads this line to learn that the lock is held before it tries its own.
    std::puts("locked");
    // stdout into a pipe is block-buffered; without the flush the parent's wait for the line would
    // time out.
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

class TestInstanceLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondCopy_isRefusedWhileTheFirstRuns()
    {
        QTemporaryDir dir;
        const QString store = dir.filePath(u"preferences.sqlite"_s);
        QProcess first;
        // The test binary runs a copy of itself; main sends "--hold" to holdLockUntilKilled.
        first.start(QCoreApplication::applicationFilePath(), {u"--hold"_s, store});
        QVERIFY(first.waitForReadyRead(10000));
        QCOMPARE(first.readAll().trimmed(), QByteArray("locked"));

        InstanceLock second(store);
        QVERIFY(!second.acquire());

        // A crash leaves the lock file behind; the next start takes it over.
        first.kill();
        QVERIFY(first.waitForFinished(10000));
        // The kill leaves the lock file on disk, and acquire below must still succeed over it.
        QVERIFY(QFile::exists(second.lockFilePath()));
        QVERIFY(second.acquire());
    }

    void lockIsReleasedOnExit()
    {
        QTemporaryDir dir;
        // The store sits in a subfolder that does not exist yet, so acquiring also has to create
        // the folder.
        const QString store = dir.filePath(u"sub/preferences.sqlite"_s);
        {
            InstanceLock lock(store);
            QVERIFY(lock.acquire());
        }
        InstanceLock again(store);
        QVERIFY(again.acquire());
    }
};

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Exactly two arguments, "--hold" and a path, select the child role; every other command line
    // runs the tests.
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdLockUntilKilled(QString::fromLocal8Bit(argv[2]));
    TestInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_instancelock.moc"
