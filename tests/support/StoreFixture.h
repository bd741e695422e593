// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/PreferenceStore.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh store in a temporary folder, installed as the store of the run for as long as it lives.
class StoreFixture final {
public:
    StoreFixture();
    ~StoreFixture();
    Q_DISABLE_COPY_MOVE(StoreFixture)

    PreferenceStore* store() const { return m_store.get(); }
    QString filePath() const;

    // Waits for pending writes, closes the file and opens it again, as a new run would.
    PreferenceStore* reopen();

    // From now on every commit on the file fails, as on a full disk: triggers in the file refuse
    // each insert, update and delete. Reopens the store so it starts with a fresh connection.
    PreferenceStore* makeCommitsFail();

    // The flag of a write, waited for (the writer thread needs no event loop of ours).
    static bool flag(QFuture<bool> future)
    {
        future.waitForFinished();
        return future.result();
    }

    // Makes the records of the attempt list's entries as the upgrade of an older store does, each
    // from the text under its key now (a score, else no score), replacing those made before: for
    // tests that build their attempts as key-value entries.
    void recordListedAttempts();
    // The same in a store's file that no store has open.
    static void recordListedAttempts(const QString& filePath);

    // Runs raw SQL on the file through a connection of its own (for fixtures the store cannot make).
    static bool execOnFile(const QString& filePath, const QString& sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_store;
};
