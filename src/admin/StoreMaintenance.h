// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <chrono>
#include <memory>

class RestoreCandidate;

// What a store file holds, as the restore shows it before asking to confirm.
struct StoreSummary {
    qsizetype results = 0;   // entries of the attempt list
    QString subject;         // "" when none
    qsizetype questions = 0; // rows of the stored question list
};

// "tallyfern-backup-YYYY-MM-DD.sqlite"
QString defaultBackupFileName(QDate date);

// Each routine here is refused (with the reason) unless an AdminSession is open.

// Writes a consistent copy of the store of this run to `target` while the program goes on.
// Yields an empty text on success, else the reason.
QCoro::Task<QString> backUpStore(QString target);

// A file checked for restoring, on a worker thread and on a copy, so the chosen file is never
// changed: read as data only, its schema compared with the one this program makes, and its rows
// copied into a new store, which is then opened exactly as the store opens its own file at start.
struct RestoreCheck {
    std::shared_ptr<RestoreCandidate> candidate; // null when the file is refused
    StoreSummary summary;
    QString error; // why the file is refused
};
// A back-up is read only up to these bounds: a larger file is refused before anything is copied,
// and reading it is stopped once the time is up. The largest store the program makes (a 256 MB
// question file and its results) is about 300 MB; checking a 107 MB one takes about 4 s on a
// loaded 2-core machine (bench_dashboard --backup).
struct RestoreLimits {
    qint64 maxBytes = qint64(512) * 1024 * 1024;
    std::chrono::milliseconds maxTime = std::chrono::seconds(60);
};
QCoro::Task<RestoreCheck> checkRestoreFile(QString path, RestoreLimits limits = {});

// Replaces the store of this run by the checked file, after a copy of the current store beside
// itself. Nothing changes when any step fails. Yields an empty text on success, else the reason;
// `safetyCopy` names the copy of the replaced store.
struct RestoreOutcome {
    QString error;
    QString safetyCopy;
};
QCoro::Task<RestoreOutcome> restoreStore(std::shared_ptr<RestoreCandidate> candidate);
