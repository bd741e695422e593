// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

// One test started, as the table "attempts" of the store's file holds it (README: the layout). A
// record is written when its test starts and once more when it is submitted; after that it never
// changes. The key-value rows (the text under the student key, the attempt list) are written beside
// it as before; the record is what keeps every attempt apart.
struct AttemptRecord {
    QString id; // a random UUID, lower-case, without braces
    QString rollNumber;
    QString name;      // as the key's part is made: trimmed, lower-cased
    QString nameTyped; // exactly as typed
    QString className;
    QString subject;
    QString studentKey;
    QString questionSet; // hex SHA-256 of the stored "ques" value's UTF-8 bytes; "" when carried over
    QString startedAt;   // UTC, ISO-8601 with milliseconds and 'Z'; "" when carried over
    QString submittedAt; // the same; "" until submitted
    int questionCount = 0;
    std::optional<int> score; // none until submitted
    // One entry per question: the chosen option's index 0-3, or -1 for none. Not read for lists.
    QList<qint8> answers;
    QString host;
    QString account;
    bool carriedOver = false;           // made from an entry of an older layout's attempt list
    std::optional<qint64> listPosition; // that entry's position in the list, from 0

    bool isSubmitted() const { return !submittedAt.isEmpty(); }
    // "3 / 5" when there is a score, else "Not Submited".
    QString resultText() const;
    // When the record entered the list of attempts: submitted, else started ("" when carried over).
    QString shownAt() const { return submittedAt.isEmpty() ? startedAt : submittedAt; }
};

namespace AttemptTable {

// The tables of layout 2 beside "preferences": the records, their order, and each question set a
// record was taken on (kept once per fingerprint, so an attempt can be reviewed after a new import).
inline constexpr const char* schemaSql =
    "CREATE TABLE attempts ("
    "id TEXT PRIMARY KEY NOT NULL, roll_number TEXT NOT NULL, name TEXT NOT NULL, name_typed TEXT NOT NULL, "
    "class TEXT NOT NULL, subject TEXT NOT NULL, student_key TEXT NOT NULL, question_set TEXT NOT NULL, "
    "started_at TEXT, submitted_at TEXT, question_count INTEGER NOT NULL, score INTEGER, answers TEXT NOT NULL, "
    "host TEXT NOT NULL, account TEXT NOT NULL, carried_over INTEGER NOT NULL DEFAULT 0, list_position INTEGER"
    ") WITHOUT ROWID; "
    "CREATE INDEX attempts_in_order ON attempts "
    "(carried_over DESC, list_position, coalesce(submitted_at, started_at), id); "
    "CREATE TABLE question_sets (fingerprint TEXT PRIMARY KEY NOT NULL, questions TEXT NOT NULL)";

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

// "12 / 20" read back: ASCII digits, " / ", ASCII digits, at least one question and no more
// correct answers than questions; none for anything else.
std::optional<std::pair<int, int>> scoreOfText(QStringView text);

// Writes records on one connection, its statements prepared once. `questions` is the stored
// question list the test was taken on: its fingerprint fills a record that has none, and the list
// is kept in question_sets the first time it is seen. A started record is only ever inserted; a
// submitted one replaces a started one of the same id and nothing else. Each write is one
// transaction. On failure returns false and the connection's error says why.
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
// One record with its answers; none when there is no such record or it cannot be read.
std::optional<AttemptRecord> readOne(SqliteConnection& db, const QString& id);
// The question list kept under a fingerprint; none when it is not kept.
std::optional<QByteArray> readQuestionSet(SqliteConnection& db, const QString& fingerprint);

} // namespace AttemptTable
