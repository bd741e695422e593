// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// The submitted attempts: the score text under each student key, and the attempt list under
// "studentList" (the keys, oldest first, one per submitted test, duplicates kept). The quiz is
// the only writer; the results page reads them.
//
// An attempt list that cannot be decoded (a cut or damaged value) is never overwritten: the next
// recorded attempt moves it, exactly as stored, under a key of its own (keptListPrefix and the
// time, UTC) in the same transaction that starts the new list with that attempt.
namespace AttemptLog {

inline constexpr auto keptListPrefix = u"studentList.unreadable.";

struct Recorded {
    bool score = false; // the flag of the score text's write
    bool list = false;  // the flag of the attempt list's write; false when it was not made
};

// Stores the score text under the key; once that write has succeeded, appends the key to the
// attempt list and waits for that write. When the score's write fails the list is left as it is.
QCoro::Task<Recorded> record(QString key, QString scoreText);

// Where attempts that could not be read are kept: the store's keys ("studentList" itself until
// the next recorded attempt moves it) and the store's file. No keys when every list reads.
struct Unreadable {
    QStringList keys;
    QString filePath;
};
QCoro::Task<Unreadable> unreadable();

// The sentence the results page shows for `unreadable`; empty when there are no such keys.
QString unreadableMessage(const Unreadable& unreadable);

} // namespace AttemptLog
