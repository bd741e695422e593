// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program for the same user from running on the same store: two
// in-memory copies would overwrite each other's attempts. The lock is a file beside the store;
// a lock left by a copy that crashed (its process is gone) is taken over.
class InstanceLock final {
public:
    explicit InstanceLock(const QString& storeFilePath);
    Q_DISABLE_COPY_MOVE(InstanceLock)

    // true when this process now holds the lock; false when another running copy does.
    bool acquire();

    QString lockFilePath() const { return m_lockFile.fileName(); }

private:
    QLockFile m_lockFile;
};
