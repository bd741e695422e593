// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptRecord.h"
#include "results/ReadingTurns.h"
#include "results/ResultSearch.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>

#include <atomic>
#include <memory>

// What the results page lists, read for it: every attempt's record (AttemptLog::recordPieces), at
// the first reading the first entries told as soon as they are read, then every entry with what the
// search looks in (ResultSearch, made on a worker) and the notes: why the records' source (a lab's
// server) could not be read (AttemptLog::sourceError), and which attempt lists could not be
// (AttemptLog::unreadable). Once it has told a list it reads again whenever the source says new
// records arrived (AttemptSource::recordsChanged). A reading that fails at the source after a list
// was told tells no list: the one told stays, and the note says why. Nothing is read without an open
// AdminSession (the results are the administrator's).
//
// Owned by what it reads for (a QObject child): when that goes, the reading stops after the piece
// being read, and nothing more is told.
class ResultsFeed final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsFeed)

public:
    // Every attempt read, in the results' order, and what the search looks in.
    struct Entries {
        QList<AttemptRecord> attempts;
        ResultSearch search; // made from `attempts`
        bool read = false;   // false when the records could not be read: `attempts` is empty
        QString unreadable;  // AttemptLog::unreadableMessage; "" when every attempt list reads
    };

    explicit ResultsFeed(QObject* owner);
    ~ResultsFeed() override;

    // Reads the records and tells what it read (the signals below). One asked for while one runs
    // follows it, once however often it was asked for; a reading that a later one follows tells no
    // list once a list was told (the later one's replaces it). Done at once when it only noted that
    // it follows, else once this reading has told what it read.
    QCoro::Task<> read();

    // A list was told (entriesRead).
    bool isLoaded() const { return m_loaded; }
    // Done at once unless the first reading runs: then once it has told its list (or the feed goes;
    // the caller checks its own pointer).
    QCoro::Task<> whenListed();

signals:
    // At the first reading: the first entries (AttemptLog::firstPieceSize of them at most), in
    // order, while the rest are read.
    void firstEntriesRead(const QList<AttemptRecord>& first);
    // After each reading: why the source could not be read; "" when it could, or with no source.
    void sourceErrorRead(const QString& error);
    // Every entry; `again` when a list was told before. isLoaded() holds already.
    void entriesRead(const ResultsFeed::Entries& entries, bool again);

private:
    ReadingTurns m_turns;
    bool m_loaded = false;
    QPromise<void> m_listed; // finished when m_loaded is first set, cancelled when the feed goes
    // The latest reading's stop, set when the feed goes before it is done.
    std::shared_ptr<std::atomic<bool>> m_stopped;
};
