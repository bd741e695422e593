// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptSource.h"
#include "record/AttemptRecord.h"
#include "record/AttemptScores.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

// The attempts: a record of each test started (AttemptRecord), written when it starts and once more
// when it is submitted, and beside it the key-value entries: "Not Submited" and then the score text
// under each student key, and the attempt list under "studentList" (the keys, oldest first, one per
// submitted test, duplicates kept). The home screen and the quiz are the only writers; the results
// page, the Dashboard and the export read the records.
//
// A start and a submit are each one transaction on the store's writer thread: the record with its
// key-value entries, all committed or none.
//
// An attempt list that cannot be decoded (a cut or damaged value) is never overwritten: the next
// submitted attempt moves it, exactly as stored, under a key of its own (keptListPrefix and the
// time, UTC) in the same transaction that starts the new list with that attempt.
namespace AttemptLog {

inline constexpr auto keptListPrefix = u"studentList.unreadable.";

// What a submit stored. Its writes are one transaction, so the three are that commit's flag: true
// only once all of them are on disk.
struct Recorded {
    bool score = false;  // the score text under the key
    bool list = false;   // the key appended to the attempt list
    bool record = false; // the record as submitted
};

// A test about to start: a record with a new id, the student key made from the parts, the time now
// and this machine's host name and account. `name` is the key's part, `nameTyped` the field's text.
AttemptRecord begin(const QString& rollNumber, const QString& name, const QString& nameTyped, const QString& className,
                    const QString& subject);
// The same for a student key alone, split into its parts (a quiz opened with a key).
AttemptRecord beginForKey(const QString& key);

// In one transaction: "Not Submited" under the record's key and the record as started. Yields
// the commit's flag.
QCoro::Task<bool> start(AttemptRecord attempt);

// The fingerprint of the question list stored now, as a record of a test started now holds it;
// "" when there is none.
QCoro::Task<QString> currentQuestionSet();

// The test is submitted (at the record's submittedAt when it has one, else now) with these answers
// (per question the option's index 0-3, or -1) and score. In one transaction: the record as
// submitted, the score text ("3 / 5") under the key and the key appended to the attempt list (even
// when it is listed already: each finished test counts). Submits are committed one after another,
// in the order they were made.
QCoro::Task<Recorded> submit(AttemptRecord attempt, QList<qint8> answers, int score);

// Where the three readers below read from: the store of this run, unless a source is installed
// (a lab's server while the teacher is logged in there; nullptr goes back to the store). The
// source stays its installer's; it must outlive its installation.
void setSource(AttemptSource* source);
AttemptSource* source();
// Why the last read from the source failed ("" when it worked, or with no source installed).
QString sourceError();

// Every record, in the results' order (AttemptTable::readAll), read on the store's writer thread
// after every write made so far; nullopt when there is no store or the records cannot be read.
QCoro::Task<std::optional<QList<AttemptRecord>>> records(bool withAnswers = false);
// The same records (without answers) as they are read, for a list that shows its first entries
// at once: `first` yields the first firstPieceSize records (read without a sort, more than a
// screen shows), `all` every record, the first ones included; nullopt when they cannot be read.
// stop() ends the reading early (the list is no longer wanted): `all` then yields nullopt. From an
// installed source the same: the first records in one read, then every one in another.
inline constexpr qsizetype firstPieceSize = 100;
struct RecordPieces {
    QFuture<std::optional<QList<AttemptRecord>>> first;
    QFuture<std::optional<QList<AttemptRecord>>> all;
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    void stop() const { *stopped = true; }
};
QCoro::Task<RecordPieces> recordPieces();
// Every record as the Dashboard counts it, with the answers of the submitted ones taken on
// `questionSet` packed for its `questions` questions (AttemptTable::readScores), read in the same
// way (from the installed source, when there is one, read whole and packed on a worker); nullopt
// when there is no store or the records cannot be read.
QCoro::Task<std::optional<AttemptScores>> scores(QString questionSet, qsizetype questions);
// One record with its answers; nullopt when there is none.
QCoro::Task<std::optional<AttemptRecord>> recordById(QString id);
// The question list an attempt was taken on, kept under its fingerprint; nullopt when not kept
// (by the source, nor in the store).
QCoro::Task<std::optional<QByteArray>> questionSet(QString fingerprint);

// A record's time (UTC text) as a local date and time (held with the local offset of that moment);
// invalid when there is none.
QDateTime localTime(const QString& utc);
// "yyyy-MM-dd HH:mm:ss" of localTime; "" when there is no time.
QString localTimeText(const QString& utc);
// From start to submit, in whole seconds; none unless both times are there.
std::optional<qint64> durationSeconds(const AttemptRecord& attempt);
// "H:MM:SS" of durationSeconds; "" when there is none.
QString durationText(const AttemptRecord& attempt);
// When the attempt was submitted, or started when it was not, as the results' entry shows it: the
// local time, "yyyy-MM-dd HH:mm"; "" when there is no time. The list and its search both take it.
QString entryTime(const AttemptRecord& attempt);
// The same after "Submitted " or "Started "; "" when there is no time.
QString entryTimeText(const AttemptRecord& attempt);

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
