// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program for the same user from running on the same store: two
// in-memory copies would overwrite each other's attempts. The lock is a file beside the store;
// a lock left by a copy that crashed (its process is gone, or its number is now this process's)
// is taken over.
class InstanceLock final {
public:
    enum class Result {
        Acquired,
        HeldByAnotherCopy, // another running copy holds it
        Failed,            // the lock file cannot be made; errorString() says why
    };

    explicit InstanceLock(const QString& storeFilePath);
    Q_DISABLE_COPY_MOVE(InstanceLock)

    Result acquire();

    // When acquire() failed: a sentence naming the folder or file and the reason (it cannot be
    // created, it is read-only, its disk is full).
    QString errorString() const { return m_error; }

    QString lockFilePath() const { return m_lockFile.fileName(); }

private:
    bool isLeftByAnEarlierRunOfThisNumber() const;

    QLockFile m_lockFile;
    QString m_error;
};
