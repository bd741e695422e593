// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "record/AttemptRecord.h"
#include "record/AttemptScores.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class SqliteConnection;
class SqliteStatement;

namespace AttemptTable {

// The columns of each table, in order, as a check of an existing file compares them.
const QStringList& attemptColumns();
const QStringList& questionSetColumns();

// The hex SHA-256 of a stored question list's bytes.
QString fingerprint(QByteArrayView questions);

// Now, UTC, as the record holds its times.
QString timeNow();

// The answers column: a JSON array of 0-3 and null, "[0,null,3]".
QByteArray answersJson(const QList<qint8>& answers);
std::optional<QList<qint8>> answersFromJson(QByteArrayView json);

// Writes records on one connection, its statements prepared once. `questions` is the stored
// question list the test was taken on: its fingerprint fills a record that has none, and the list
// is kept in question_sets the first time it is seen. A started record is only ever inserted; a
// submitted one replaces a started one of the same id and nothing else. A write runs inside the
// caller's transaction (the store commits it with the key-value rows written beside it). On
// failure returns false and the connection's error says why; the caller then rolls back.
class Writer final {
public:
    explicit Writer(SqliteConnection& db);
    ~Writer();
    Q_DISABLE_COPY_MOVE(Writer)

    bool write(const AttemptRecord& record, const QByteArray& questions);

private:
    bool insert(const AttemptRecord& record, const QString& questionSet, bool submitted);

    SqliteConnection& m_db;
    std::unique_ptr<SqliteStatement> m_start;
    std::unique_ptr<SqliteStatement> m_submit;
    std::unique_ptr<SqliteStatement> m_keepSet;
    // The last question list seen, its fingerprint and its number of questions: the same list is
    // not hashed and counted again.
    QByteArray m_lastQuestions;
    QString m_lastFingerprint;
    int m_lastCount = 0;
};

// The records of an older layout's attempt list: one per entry, in order, each from the text
// under its key (`valueOf`: none when absent or not a text), inside the caller's transaction.
bool carryOver(SqliteConnection& db, const QStringList& keys,
               const std::function<std::optional<QString>(const QString&)>& valueOf);

// Every record, in the order of the results (carried over first, in list order, then by the time
// each entered the list), without answers unless asked; none when the table cannot be read.
std::optional<QList<AttemptRecord>> readAll(SqliteConnection& db, bool withAnswers = false);
// The same handed to `take` as it is read: first the first `firstPiece` records (what a screen
// shows, read without a sort), then the rest in pieces of up to `piece` records; `take` returns
// false to stop there. Returns false when the table cannot be read, perhaps after pieces were
// taken.
bool readInPieces(SqliteConnection& db, bool withAnswers, qsizetype firstPiece, qsizetype piece,
                  const std::function<bool(QList<AttemptRecord>)>& take);
// Every record as the Dashboard counts it (record/AttemptScores.h), in the table's own order (by
// id), with the answers of the submitted ones taken on `questionSet` (a fingerprint), packed for its
// `questions` questions; none when the table cannot be read.
std::optional<AttemptScores> readScores(SqliteConnection& db, const QString& questionSet, qsizetype questions);
// Rows of "SELECT <the record's columns>, otherColumns rest", where rest joins the attempts table
// to another (attempts.id is NULL in a row without a record): `take` gets each row's record with
// its answers (none in such a row), the row, and the index of otherColumns' first column. False
// when the rows cannot be read.
bool readJoined(SqliteConnection& db, const QByteArray& otherColumns, const QByteArray& rest,
                const std::function<void(std::optional<AttemptRecord>, const SqliteStatement&, int)>& take);
// One record with its answers; none when there is no such record or it cannot be read.
std::optional<AttemptRecord> readOne(SqliteConnection& db, const QString& id);
// The question list kept under a fingerprint; none when it is not kept.
std::optional<QByteArray> readQuestionSet(SqliteConnection& db, const QString& fingerprint);

} // namespace AttemptTable
