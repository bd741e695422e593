// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/InstanceLock.h"

#include "platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>

using namespace Qt::StringLiterals;

namespace {

// The nearest part of the path that exists: what stands in the way of making the rest.
QString nearestExisting(QString path)
{
    while (!QFileInfo::exists(path) && !QDir(path).isRoot()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

} // namespace

InstanceLock::InstanceLock(const QString& storeFilePath) : m_lockFile(storeFilePath + u".lock"_s)
{
    // Held for the whole run, so it never goes stale by age; only a dead holder makes it stale.
    m_lockFile.setStaleLockTime(0);
}

// QLockFile takes a lock for stale when its process is gone, but a killed copy's process number
// may already belong to another process, and on Windows (Wine most of all) often to this very one:
// the lock then names a live process of the program's own name. This process holds no lock of
// its own, so a lock in its name was left by an earlier run.
bool InstanceLock::isLeftByAnEarlierRunOfThisNumber() const
{
    qint64 pid = 0;
    QString hostName;
    QString appName;
    return m_lockFile.getLockInfo(&pid, &hostName, &appName) && pid == QCoreApplication::applicationPid() &&
           hostName.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0; // "VM" on Windows is "vm"
}

InstanceLock::Result InstanceLock::acquire()
{
    m_error.clear();
    const QString folder = QFileInfo(m_lockFile.fileName()).absolutePath();
    const QString shownFolder = QDir::toNativeSeparators(folder);
    if (!PrivateFiles::makeFolder(folder)) {
        const QString blocker = nearestExisting(folder);
        if (QFileInfo(blocker).isFile())
            m_error =
                u"The folder %1 cannot be created: %2 is a file."_s.arg(shownFolder, QDir::toNativeSeparators(blocker));
        else if (!QFileInfo(blocker).isWritable())
            m_error = u"The folder %1 cannot be created: %2 is read-only."_s.arg(shownFolder,
                                                                                 QDir::toNativeSeparators(blocker));
        else
            m_error = u"The folder %1 cannot be created."_s.arg(shownFolder);
        return Result::Failed;
    }
    bool locked = m_lockFile.tryLock(100);
    if (!locked && m_lockFile.error() == QLockFile::LockFailedError && isLeftByAnEarlierRunOfThisNumber()) {
        m_lockFile.removeStaleLockFile();
        locked = m_lockFile.tryLock(100);
    }
    if (locked) {
        PrivateFiles::restrict(m_lockFile.fileName());
        return Result::Acquired;
    }
    switch (m_lockFile.error()) {
    case QLockFile::LockFailedError:
        return Result::HeldByAnotherCopy;
    case QLockFile::PermissionError:
        m_error = u"The folder %1 is read-only: the file %2 cannot be made in it."_s.arg(
            shownFolder, QDir::toNativeSeparators(m_lockFile.fileName()));
        break;
    default:
        if (QStorageInfo(folder).bytesAvailable() == 0)
            m_error = u"There is no space left on the disk of %1."_s.arg(shownFolder);
        else
            m_error = u"The file %1 cannot be made."_s.arg(QDir::toNativeSeparators(m_lockFile.fileName()));
    }
    return Result::Failed;
}
