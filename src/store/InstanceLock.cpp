// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/InstanceLock.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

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
    if (m_lockFile.tryLock(100)) {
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
