// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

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

// A file checked for restoring: opened exactly as the store opens its own file at start, on a copy
// so the chosen file is never changed, and read on a worker thread.
struct RestoreCheck {
    std::shared_ptr<RestoreCandidate> candidate; // null when the file is refused
    StoreSummary summary;
    QString error; // why the file is refused
};
QCoro::Task<RestoreCheck> checkRestoreFile(QString path);

// Replaces the store of this run by the checked file, after a copy of the current store beside
// itself. Nothing changes when any step fails. Yields an empty text on success, else the reason;
// `safetyCopy` names the copy of the replaced store.
struct RestoreOutcome {
    QString error;
    QString safetyCopy;
};
QCoro::Task<RestoreOutcome> restoreStore(std::shared_ptr<RestoreCandidate> candidate);
