// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "lab/HandInRecord.h"
#include "store/SqliteConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The records that wait to be handed in, in a small SQLite file of their own beside the store
// (durable before add() returns, so a record survives a crash, a power cut or a closed program
// until the server has it). One id holds one version: a submitted version replaces the started
// one still waiting. Each thread opens its own HandInQueue on the same file.
class HandInQueue final {
public:
    struct Waiting {
        qint64 position = 0; // this version's place in the queue
        QString id;
        bool submitted = false;
        QByteArray json; // the record as the server takes it
    };

    HandInQueue() = default;
    Q_DISABLE_COPY_MOVE(HandInQueue)

    // The queue's file for a store file: preferences.sqlite → preferences-handin.sqlite.
    static QString pathBeside(const QString& storeFilePath);

    // Opens the file or makes it; false and error() when it cannot. The sender's connection only
    // removes what the server has: a removal lost to a power cut makes the record go once more,
    // which the server ignores, so those commits need not wait for the disk (Removals).
    enum class Writes { Additions, Removals };
    bool open(const QString& filePath, Writes writes = Writes::Additions);

    // Stores the record to wait; true once it is on disk.
    bool add(const HandInRecord& record);
    // The oldest waiting records, at most limit of them.
    QList<Waiting> oldest(int limit);
    // Drops the versions the server now has; a newer version of the same id that came in since
    // stays waiting.
    bool remove(const QList<Waiting>& handedIn);
    // Folds the log back into the file as far as no reader needs it.
    void checkpoint();
    // -1 when the file cannot be read.
    int count();

    QString error() const { return m_db.error(); }

private:
    bool hasEarlierTable();
    bool carryOverEarlierTable();

    SqliteConnection m_db;
};
