// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/AttemptTable.h"

#include "record/ScoreText.h"
#include "store/SqliteConnection.h"
#include "text/JsonRows.h"
#include "text/StringArena.h"
#include "text/StudentKey.h"
#include "text/Utf8.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace AttemptTable {

namespace {

// The seventeen placeholders follow this column order and bindRecord's indexes 1 to 17. Each
// caller appends its own ON CONFLICT clause after the trailing space.
constexpr const char* insertColumns =
    "INSERT INTO attempts (id, roll_number, name, name_typed, class, subject, student_key, question_set, "
    "started_at, submitted_at, question_count, score, answers, host, account, carried_over, list_position) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ";

// The columns RecordReader reads, in its order; named with their table, so that a query that joins
// another one (the outbox) can select them too.
constexpr const char* recordColumns =
    "attempts.id, attempts.roll_number, attempts.name, attempts.name_typed, attempts.class, attempts.subject, "
    "attempts.student_key, attempts.question_set, attempts.started_at, attempts.submitted_at, "
    "attempts.question_count, attempts.score, attempts.host, attempts.account, attempts.carried_over, "
    "attempts.list_position, attempts.answers";
// Must equal the number of names in recordColumns: readJoined hands it to its callback as the
// index of the first column after them.
constexpr int recordColumnCount = 17;

// Ends in a space, so a caller can append WHERE or ORDER BY directly.
QByteArray selectColumns()
{
    return QByteArray("SELECT ") + recordColumns + " FROM attempts ";
}

// A text column: the bytes outlive the statement's step in `held`.
void bindText(SqliteStatement& statement, int index, const QString& text, QList<QByteArray>& held)
{
    // The UTF-8 copy goes into held because the statement binds the bytes, not a copy. held must
    // live until the statement has stepped.
    held.append(text.toUtf8());
    statement.bindText(index, held.constLast());
}

// Binds every column of insertColumns; times and the score are NULL when the record has none.
void bindRecord(SqliteStatement& statement, const AttemptRecord& record, const QString& questionSet,
                QList<QByteArray>& held)
{
    held.reserve(16);
    bindText(statement, 1, record.id, held);
    bindText(statement, 2, record.rollNumber, held);
    bindText(statement, 3, record.name, held);
    bindText(statement, 4, record.nameTyped, held);
    bindText(statement, 5, record.className, held);
    bindText(statement, 6, record.subject, held);
    bindText(statement, 7, record.studentKey, held);
    bindText(statement, 8, questionSet, held);
    // An empty time is stored as NULL rather than an empty text. That way coalesce(submitted_at,
    // started_at) in the index and ORDER BY falls back to the start time.
    if (record.startedAt.isEmpty())
        statement.bindNull(9);
    else
        bindText(statement, 9, record.startedAt, held);
    if (record.submittedAt.isEmpty())
        statement.bindNull(10);
    else
        bindText(statement, 10, record.submittedAt, held);
    statement.bindInt64(11, record.questionCount);
    if (record.score)
        statement.bindInt64(12, *record.score);
    else
        statement.bindNull(12);
    // The answers are bound as JSON text, for example [0,null,3], kept alive through held like the
    // other texts.
    held.append(answersJson(record.answers));
    statement.bindText(13, held.constLast());
    bindText(statement, 14, record.host, held);
    bindText(statement, 15, record.account, held);
    // Stored as 0 or 1; the ordering sorts carried-over rows (1) first because it is DESC.
    statement.bindInt64(16, record.carriedOver ? 1 : 0);
    if (record.listPosition)
        statement.bindInt64(17, *record.listPosition);
    else
        statement.bindNull(17);
}

// One execution of a prepared statement. The failure is read before reset, which readies the
// statement for its next bindings.
bool run(SqliteStatement& statement)
{
    statement.step();
    const bool ok = !statement.failed();
    statement.reset();
    return ok;
}

// Makes the records of one read. Their texts lie in shared blocks (StringArena: no allocation per
// text, and a short text that repeats, such as a class, a subject or a host, is held once); the
// fingerprint of the question set, the same for many records, is held once too.
class RecordReader final {
public:
    // Reads the columns in recordColumns' order. The answers come last, at 16, so every other
    // index is the same whether answers are wanted or not.
    AttemptRecord recordFrom(const SqliteStatement& row, bool withAnswers)
    {
        AttemptRecord record;
        record.id = text(row, 0);
        record.rollNumber = text(row, 1);
        record.name = text(row, 2);
        record.nameTyped = text(row, 3);
        record.className = text(row, 4);
        record.subject = text(row, 5);
        record.studentKey = text(row, 6);
        // Consecutive rows mostly share a question set. The fingerprint is therefore decoded only
        // when its bytes differ from the previous row's, and a repeat reuses the same QString.
        if (row.columnView(7) != QByteArrayView(m_lastSetUtf8)) {
            m_lastSetUtf8 = row.columnUtf8(7);
            m_lastSet = text(row, 7);
        }
        record.questionSet = m_lastSet;
        record.startedAt = text(row, 8);
        record.submittedAt = text(row, 9);
        record.questionCount = int(row.columnInt64(10));
        if (!row.columnIsNull(11))
            record.score = int(row.columnInt64(11));
        record.host = text(row, 12);
        record.account = text(row, 13);
        record.carriedOver = row.columnInt64(14) != 0;
        if (!row.columnIsNull(15))
            record.listPosition = row.columnInt64(15);
        // Answers that do not parse become an empty list rather than failing the whole read.
        if (withAnswers)
            record.answers = answersFromJson(row.columnView(16)).value_or(QList<qint8>{});
        return record;
    }

private:
    // A NULL is the null text; bytes that are not UTF-8 (written by another program) are decoded as
    // SQLite decodes them.
    QString text(const SqliteStatement& row, int column)
    {
        // NULL times come back as null strings, so isSubmitted() and shownAt() see them as empty.
        if (row.columnIsNull(column))
            return {};
        const QByteArrayView bytes = row.columnView(column);
        const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
        // Bytes that fail the check skip the arena, which is only given valid UTF-8, and take
        // SQLite's own conversion instead.
        if (!Utf8::isValid(begin, begin + bytes.size()))
            return row.columnText(column);
        return m_arena.fromValidUtf8(bytes.data(), bytes.size());
    }

    StringArena m_arena;
    QByteArray m_lastSetUtf8;
    QString m_lastSet;
};

} // namespace

const QStringList& attemptColumns()
{
    // The same order as the CREATE TABLE in schemaSql, since an existing file's columns are
    // compared against it in order.
    static const QStringList columns{
        u"id"_s,          u"roll_number"_s,  u"name"_s,       u"name_typed"_s,   u"class"_s,          u"subject"_s,
        u"student_key"_s, u"question_set"_s, u"started_at"_s, u"submitted_at"_s, u"question_count"_s, u"score"_s,
        u"answers"_s,     u"host"_s,         u"account"_s,    u"carried_over"_s, u"list_position"_s};
    return columns;
}

const QStringList& questionSetColumns()
{
    static const QStringList columns{u"fingerprint"_s, u"questions"_s};
    return columns;
}

QString fingerprint(QByteArrayView questions)
{
    // 64 hex digits. toHex yields only ASCII, so decoding them as Latin-1 is exact.
    return QString::fromLatin1(QCryptographicHash::hash(questions, QCryptographicHash::Sha256).toHex());
}

QString timeNow()
{
    // A UTC time with milliseconds and a trailing Z, always the same width. Text order of these
    // values therefore equals time order, which the ORDER BY on the time columns relies on.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QByteArray answersJson(const QList<qint8>& answers)
{
    QByteArray json;
    // Room for up to five bytes per entry ("null" plus a comma) and the two brackets.
    json.reserve(2 + answers.size() * 5);
    json.append('[');
    for (qsizetype i = 0; i < answers.size(); ++i) {
        if (i)
            json.append(',');
        const qint8 answer = answers.at(i);
        // Anything outside 0-3, including -1, is written as null. For example [2, -1, 7] gives the
        // text [2,null,null].
        if (answer >= 0 && answer <= 3)
            json.append(char('0' + answer));
        else
            json.append("null");
    }
    json.append(']');
    return json;
}

// A small parser that accepts what answersJson writes, with blanks allowed between tokens. Each
// element is a single digit 0-3 or null. Anything else, such as 12, true or a trailing comma in
// [1,], yields none instead of a partial list.
std::optional<QList<qint8>> answersFromJson(QByteArrayView json)
{
    QList<qint8> answers;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < json.size() && (json[i] == ' ' || json[i] == '\t' || json[i] == '\n' || json[i] == '\r'))
            ++i;
    };
    skipBlanks();
    if (i >= json.size() || json[i] != '[')
        return std::nullopt;
    ++i;
    skipBlanks();
    // An empty array is handled before the loop, because the loop requires an element after the
    // opening bracket and after each comma.
    if (i < json.size() && json[i] == ']') {
        ++i;
    } else {
        for (;;) {
            skipBlanks();
            if (i < json.size() && json[i] >= '0' && json[i] <= '3') {
                answers.append(qint8(json[i] - '0'));
                ++i;
            } else if (json.sliced(i).startsWith("null")) {
                answers.append(-1);
                i += 4;
            } else {
                return std::nullopt;
            }
            skipBlanks();
            if (i < json.size() && json[i] == ',') {
                ++i;
                continue;
            }
            if (i < json.size() && json[i] == ']') {
                ++i;
                break;
            }
            return std::nullopt;
        }
    }
    skipBlanks();
    // Any text left after the closing bracket makes the whole value invalid.
    if (i != json.size())
        return std::nullopt;
    return answers;
}

Writer::Writer(SqliteConnection& db) : m_db(db) {}

Writer::~Writer() = default;

bool Writer::write(const AttemptRecord& record, const QByteArray& questions)
{
    // A record that already has a fingerprint is written with it and no question list is kept. A
    // carried-over record keeps its empty fingerprint.
    QString questionSet = record.questionSet;
    const bool keepSet = questionSet.isEmpty() && !record.carriedOver;
    if (keepSet) {
        // The same stored list is hashed and counted once: its bytes shared with the store's copy
        // (a large set), else compared (a small one, converted from UTF-16 for each write).
        const bool sameAsLast =
            (questions.constData() == m_lastQuestions.constData() && questions.size() == m_lastQuestions.size()) ||
            questions == m_lastQuestions;
        if (!sameAsLast) {
            m_lastQuestions = questions;
            m_lastFingerprint = fingerprint(questions);
            const std::optional<QuestionRows> rows = JsonRows::decodeRows(QByteArrayView(questions));
            // A list that does not decode counts 0 questions, yet it is still fingerprinted and
            // kept.
            m_lastCount = rows ? int(rows->size()) : 0;
        }
        questionSet = m_lastFingerprint;
    }
    // counted is filled only when questionCount must be replaced. Otherwise the caller's record is
    // written unchanged, without a copy.
    AttemptRecord counted;
    const AttemptRecord* toWrite = &record;
    if (keepSet && !record.isSubmitted()) {
        // A started record counts the questions of the set; a submitted one, those answered.
        counted = record;
        counted.questionCount = m_lastCount;
        toWrite = &counted;
    }
    bool ok = true;
    if (keepSet) {
        // Looked up each time rather than remembered: a restore may have replaced the file.
        if (!m_keepSet)
            m_keepSet = std::make_unique<SqliteStatement>(
                m_db, "INSERT INTO question_sets (fingerprint, questions) SELECT ?1, ?2 "
                      "WHERE NOT EXISTS (SELECT 1 FROM question_sets WHERE fingerprint = ?1)");
        // The fingerprint is bound once as ?1 and reused in NOT EXISTS. A set already kept is left
        // as it is, and the step succeeds without inserting a row.
        const QByteArray fingerprintUtf8 = questionSet.toUtf8();
        m_keepSet->bindText(1, fingerprintUtf8);
        m_keepSet->bindText(2, questions);
        ok = run(*m_keepSet);
    }
    // The record is written only when keeping the question set succeeded.
    return ok && insert(*toWrite, questionSet, record.isSubmitted());
}

bool Writer::insert(const AttemptRecord& record, const QString& questionSet, bool submitted)
{
    // The two statements differ only in their conflict clause. Each is prepared on its first use
    // and reused by later writes.
    std::unique_ptr<SqliteStatement>& slot = submitted ? m_submit : m_start;
    if (!slot) {
        // A submission updates only a row that is still unsubmitted and not carried over. For any
        // other existing row the WHERE leaves it untouched and the step still succeeds, so a
        // second submission of the same id changes nothing.
        const QByteArray conflict =
            submitted ? "ON CONFLICT (id) DO UPDATE SET submitted_at = excluded.submitted_at, score = excluded.score, "
                        "answers = excluded.answers, question_count = excluded.question_count "
                        "WHERE attempts.submitted_at IS NULL AND attempts.carried_over = 0"
                      : "ON CONFLICT (id) DO NOTHING";
        slot = std::make_unique<SqliteStatement>(m_db, QByteArray(QByteArray(insertColumns) + conflict).constData());
    }
    // held outlives the run below, keeping every bound byte array alive while the statement steps.
    QList<QByteArray> held;
    bindRecord(*slot, record, questionSet, held);
    return run(*slot);
}

bool carryOver(SqliteConnection& db, const QStringList& keys,
               const std::function<std::optional<QString>(const QString&)>& valueOf)
{
    // Written in the order of their ids, the table's key: each row goes at the end of the table's
    // tree instead of onto a page anywhere in it (at 100,000 records, 0.1 s instead of several).
    QStringList ids;
    ids.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        ids.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // order lists input positions sorted by their random ids. Each record still keeps its input
    // position as listPosition, so the old list order survives.
    QList<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&ids](qsizetype a, qsizetype b) { return ids.at(a) < ids.at(b); });

    SqliteStatement statement(db, QByteArray(QByteArray(insertColumns) + "ON CONFLICT (id) DO NOTHING").constData());
    for (const qsizetype i : std::as_const(order)) {
        const QString& key = keys.at(i);
        const StudentKeyViews parts = studentKeyViews(key);
        AttemptRecord record;
        record.id = ids.at(i);
        record.rollNumber = parts.rollNumber.toString();
        record.name = parts.name.toString();
        record.nameTyped = record.name; // the name as typed was never stored
        record.className = parts.className.toString();
        record.subject = parts.subject.toString();
        record.studentKey = key;
        // A missing text, or one ScoreText::parse rejects, leaves the record with no score and
        // questionCount 0.
        if (const std::optional<QString> value = valueOf(key))
            if (const auto score = ScoreText::parse(*value)) {
                record.score = score->first;
                record.questionCount = score->second;
            }
        record.carriedOver = true;
        record.listPosition = i;
        QList<QByteArray> held;
        // No fingerprint, and empty times that bindRecord stores as NULL: a carried-over record
        // has neither.
        bindRecord(statement, record, QString(), held);
        // Stops at the first failed row. Rows already inserted remain for the caller's transaction
        // to keep or undo.
        if (!run(statement))
            return false;
    }
    return true;
}

// Hands records to take in lists of firstPiece records, then of piece records. take returning
// false stops the read early, and that still counts as success.
bool readInPieces(SqliteConnection& db, bool withAnswers, qsizetype firstPiece, qsizetype piece,
                  const std::function<bool(QList<AttemptRecord>)>& take)
{
    // The order is the index's (attempts_in_list_order), so the first records come without a sort.
    SqliteStatement rows(db, QByteArray(selectColumns() + "ORDER BY carried_over DESC, list_position, "
                                                          "coalesce(submitted_at, started_at), id")
                                 .constData());
    if (!rows.isValid())
        return false;
    RecordReader reader;
    QList<AttemptRecord> records;
    qsizetype size = firstPiece;
    records.reserve(size);
    bool taken = false;
    while (rows.step()) {
        records.append(reader.recordFrom(rows, withAnswers));
        // With firstPiece 4096, the 4096th row sends the first list. After the last row a shorter
        // final list follows.
        if (records.size() == size) {
            taken = true;
            if (!take(std::exchange(records, {})))
                return true;
            size = piece;
            records.reserve(size);
        }
    }
    if (rows.failed())
        return false;
    // An empty result still calls take once, with an empty list. A result ending exactly on a
    // piece boundary adds no empty call.
    if (!taken || !records.isEmpty())
        take(std::move(records));
    return true;
}

std::optional<QList<AttemptRecord>> readAll(SqliteConnection& db, bool withAnswers)
{
    QList<AttemptRecord> records;
    // Every piece is accepted, so this gathers the whole table in the order of the query.
    const bool read = readInPieces(db, withAnswers, 4096, 4096, [&records](QList<AttemptRecord> piece) {
        records.append(std::move(piece));
        return true;
    });
    if (!read)
        return std::nullopt;
    return records;
}

// Collects every attempt's figures. Answer lists are added only for scored attempts taken on the
// given question set.
std::optional<AttemptScores> readScores(SqliteConnection& db, const QString& questionSet, qsizetype questions)
{
    // Only the answers that are counted are read out of their text. No ORDER BY: sorting the rows
    // took longer than reading them, and no figure depends on their order.
    SqliteStatement rows(db, "SELECT roll_number, name, class, subject, question_count, score, "
                             "CASE WHEN score IS NOT NULL AND question_set = ? THEN answers END FROM attempts");
    if (!rows.isValid())
        return std::nullopt;
    const QByteArray questionSetUtf8 = questionSet.toUtf8();
    rows.bindText(1, questionSetUtf8);
    AttemptScores scores{{}, PackedAnswers(questions)};
    while (rows.step()) {
        AttemptScore& attempt = scores.attempts.emplace_back();
        attempt.rollNumber = rows.columnText(0);
        attempt.name = rows.columnText(1);
        attempt.className = rows.columnText(2);
        attempt.subject = rows.columnText(3);
        attempt.questionCount = int(rows.columnInt64(4));
        if (!rows.columnIsNull(5))
            attempt.score = int(rows.columnInt64(5));
        // The CASE yields NULL for every other row, so its answer text is never copied out or
        // parsed.
        if (!rows.columnIsNull(6))
            scores.answers.append(answersFromJson(rows.columnUtf8(6)).value_or(QList<qint8>{}));
    }
    if (rows.failed())
        return std::nullopt;
    return scores;
}

// Selects the record columns, then otherColumns, with rest supplying FROM, joins and conditions. A
// row whose attempts.id is NULL gives take no record, and take reads its own columns starting at
// index recordColumnCount.
bool readJoined(SqliteConnection& db, const QByteArray& otherColumns, const QByteArray& rest,
                const std::function<void(std::optional<AttemptRecord>, const SqliteStatement&, int)>& take)
{
    SqliteStatement rows(
        db, QByteArray("SELECT " + QByteArray(recordColumns) + ", " + otherColumns + ' ' + rest).constData());
    if (!rows.isValid())
        return false;
    RecordReader reader;
    while (rows.step()) {
        std::optional<AttemptRecord> record;
        if (!rows.columnIsNull(0))
            record = reader.recordFrom(rows, true);
        take(std::move(record), rows, recordColumnCount);
    }
    return !rows.failed();
}

std::optional<AttemptRecord> readOne(SqliteConnection& db, const QString& id)
{
    // id is the primary key, so at most one row matches and a single step is enough.
    SqliteStatement row(db, QByteArray(selectColumns() + "WHERE id = ?").constData());
    const QByteArray idUtf8 = id.toUtf8();
    row.bindText(1, idUtf8);
    if (!row.step())
        return std::nullopt;
    // A fresh reader per call: its arena and its question-set cache serve only this one record.
    return RecordReader().recordFrom(row, true);
}

std::optional<QByteArray> readQuestionSet(SqliteConnection& db, const QString& fingerprint)
{
    // The kept list comes back as the UTF-8 bytes it was bound with when the set was kept.
    SqliteStatement row(db, "SELECT questions FROM question_sets WHERE fingerprint = ?");
    const QByteArray fingerprintUtf8 = fingerprint.toUtf8();
    row.bindText(1, fingerprintUtf8);
    if (!row.step())
        return std::nullopt;
    return row.columnUtf8(0);
}

} // namespace AttemptTable
