// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceLock.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

InstanceLock::InstanceLock(const QString& storeFilePath) : m_lockFile(storeFilePath + u".lock"_s)
{
    // Held for the whole run, so it never goes stale by age; only a dead holder makes it stale.
    m_lockFile.setStaleLockTime(0);
}

bool InstanceLock::acquire()
{
    QDir().mkpath(QFileInfo(m_lockFile.fileName()).absolutePath());
    return m_lockFile.tryLock(100);
}
