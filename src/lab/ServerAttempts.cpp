// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/ServerAttempts.h"
#include "lab/AttemptListener.h"
#include "lab/BurstCoalescer.h"
#include "lab/PgConnection.h"
#include "lab/TeacherConnection.h"
#include "store/AttemptTable.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Reads lab records from the server during a teacher's session. Each public coroutine runs a
// blocking reader on a QtConcurrent thread through the shared TeacherConnection. When it resumes,
// it publishes the read's error only if the object still exists. The readers stream rows with
// forEachRow and build AttemptRecords from them, converting times to the records' UTC form and
// sharing repeated column texts. Meanwhile an AttemptListener reports arrivals, which a
// BurstCoalescer gathers into one recordsChanged per burst.
constexpr const char* recordColumns =
    "SELECT a.id::text, roll_number, name, name_typed, class, subject, student_key, question_set, started_at, "
    "submitted_at, question_count, score, host, account, carried_over, CASE WHEN $1::boolean THEN answers::text END "
    "FROM tallyfern.attempts a ";

QString textOf(QByteArrayView value)
{
    return QString::fromUtf8(value);
}

// A time as the server writes it to this connection (ISO, UTC: "2026-12-17 09:05:00.25+00") in the
// records' own form, "2026-12-17T09:05:00.250Z"; converted here, since to_char on the server costs
// more than the whole reading. "" for NULL; a text of another form as it is.
QString utcText(QByteArrayView value)
{
    if (value.isNull())
        return {};
    // Lengths 22 to 29 are accepted: "2026-12-17 09:05:00+00" is 22, and up to six fraction digits
    // make 29; position 19 holds either the fraction point or the zone sign.
    const bool expected = value.size() >= 22 && value.size() <= 29 && value[10] == ' ' &&
                          (value[19] == '.' || value[19] == '+') && value.endsWith("+00");
    if (!expected)
        return textOf(value);
    char text[24];
    std::copy_n(value.data(), 19, text);
    text[10] = 'T';
    text[19] = '.';
    // from starts at the first fraction digit, or at the end when there is no fraction, so the
    // loop then only pads with zeros.
    qsizetype from = value[19] == '.' ? 20 : value.size();
    // Copies at most three fraction digits, stopping before the "+00" suffix: ".25+00" gives 250
    // and ".123456+00" gives 123.
    for (int digit = 0; digit < 3; ++digit)
        text[20 + digit] = from < value.size() - 3 ? value[from++] : '0';
    text[23] = 'Z';
    return QString::fromLatin1(text, 24);
}

// The texts a column repeats from record to record (a class, a subject, a machine's name): each
// distinct one converted once and shared by every record that holds it.
class SharedTexts {
public:
    QString of(QByteArrayView value)
    {
        // The lookup uses the row's bytes without a copy; only a newly kept key is copied, since
        // the row's buffer is freed with the result.
        const QByteArray key = QByteArray::fromRawData(value.data(), value.size());
        if (const auto found = m_texts.constFind(key); found != m_texts.cend())
            return *found;
        QString text = textOf(value);
        // Beyond 256 distinct texts, new ones are converted but not kept, so the table stays
        // bounded.
        if (m_texts.size() < limit)
            m_texts.insert(QByteArray(value.data(), value.size()), text);
        return text;
    }

private:
    static constexpr qsizetype limit = 256; // a column of unique texts costs little more than without
    QHash<QByteArray, QString> m_texts;
};

struct RecordTexts {
    SharedTexts className, subject, questionSet, host, account;
};

AttemptRecord recordFrom(const PgRow& row, RecordTexts& shared)
{
    AttemptRecord record;
    // Column indexes follow the order of recordColumns, so a change to either one must change
    // both.
    record.id = textOf(row.value(0));
    record.rollNumber = textOf(row.value(1));
    record.name = textOf(row.value(2));
    record.nameTyped = textOf(row.value(3));
    record.className = shared.className.of(row.value(4));
    record.subject = shared.subject.of(row.value(5));
    record.studentKey = textOf(row.value(6));
    record.questionSet = shared.questionSet.of(row.value(7));
    record.startedAt = utcText(row.value(8));
    record.submittedAt = utcText(row.value(9));
    // toInt gives 0 for a NULL or non-numeric value.
    record.questionCount = row.value(10).toInt();
    if (!row.isNull(11))
        record.score = row.value(11).toInt();
    record.host = shared.host.of(row.value(12));
    record.account = shared.account.of(row.value(13));
    // Booleans arrive as the text "t" or "f".
    record.carriedOver = row.value(14) == QByteArrayView("t");
    // Column 15 is NULL unless $1 was true; answers that fail to parse become an empty list.
    if (!row.isNull(15))
        record.answers = AttemptTable::answersFromJson(row.value(15)).value_or(QList<qint8>{});
    return record;
}

template <typename T> struct Read {
    std::optional<T> value;
    QString error; // empty when the server answered
};

Read<QList<AttemptRecord>> readAll(const std::shared_ptr<TeacherConnection>& teacher, bool withAnswers, qsizetype limit)
{
    Read<QList<AttemptRecord>> read;
    // Carried-over records come first, then the earliest known time, with the id breaking ties so
    // the order is the same on every read.
    QByteArray sql =
        QByteArray(recordColumns) + "ORDER BY carried_over DESC, coalesce(submitted_at, started_at, received_at), a.id";
    // A limit of 0 or less reads every record.
    if (limit > 0)
        sql += " LIMIT " + QByteArray::number(limit); // a number of ours, not outside text
    teacher->run(
        [&](PgConnection& connection) {
            // Built fresh inside the lambda, so each call of it starts with no records and an
            // empty text cache.
            QList<AttemptRecord> records;
            RecordTexts shared;
            // Cleared on each call, so a message left by an earlier failed call does not survive a
            // later success.
            read.error.clear();
            const bool ok = connection.forEachRow(
                sql.constData(), {withAnswers ? "t" : "f"},
                [&](const PgRow& row) { records.append(recordFrom(row, shared)); }, &read.error);
            if (ok)
                read.value = std::move(records);
            return ok;
        },
        &read.error);
    return read;
}

Read<AttemptRecord> readOne(const std::shared_ptr<TeacherConnection>& teacher, const QString& id)
{
    Read<AttemptRecord> read;
    // Not an id the server could hold: no record, rather than the server's refusal of the text.
    const QByteArray sql = QByteArray(recordColumns) + "WHERE a.id::text = $2";
    teacher->run(
        [&](PgConnection& connection) {
            RecordTexts shared;
            read.error.clear();
            // $1 is always "t" here, so the single record comes back with its answers.
            return connection.forEachRow(
                sql.constData(), {"t", id.toUtf8()}, [&](const PgRow& row) { read.value = recordFrom(row, shared); },
                &read.error);
        },
        &read.error);
    return read;
}

Read<QByteArray> readQuestionSet(const std::shared_ptr<TeacherConnection>& teacher, const QString& fingerprint)
{
    Read<QByteArray> read;
    teacher->run(
        [&](PgConnection& connection) {
            // The newest set with this fingerprint (highest id) is taken; when none matches, value
            // stays empty and no error is set.
            const PgResult set = connection.exec(
                "SELECT questions FROM tallyfern.question_sets WHERE sha256 = $1 ORDER BY id DESC LIMIT 1",
                {fingerprint.toUtf8()});
            read.error = set.error();
            if (set.ok() && set.rowCount() == 1)
                read.value = set.value(0, 0);
            return set.ok();
        },
        &read.error);
    return read;
}

Read<QList<MachineState>> readMachines(const std::shared_ptr<TeacherConnection>& teacher)
{
    Read<QList<MachineState>> read;
    // Connected: the machine holds a session on this database now (its sender keeps one open).
    constexpr const char* sql =
        "SELECT m.machine, m.host, m.waiting, m.last_hand_in, m.reported_at, "
        "EXISTS (SELECT FROM pg_stat_activity a WHERE a.usename = m.machine AND a.datname = current_database()) "
        "FROM tallyfern.machines m ORDER BY m.machine";
    teacher->run(
        [&](PgConnection& connection) {
            QList<MachineState> machines;
            read.error.clear();
            const bool ok = connection.forEachRow(
                sql, {},
                [&](const PgRow& row) {
                    // Fields follow the query's column order: machine, host, waiting, last
                    // hand-in, report time, and whether a session is connected.
                    machines.append({textOf(row.value(0)), textOf(row.value(1)), row.value(2).toInt(),
                                     textOf(row.value(3)), textOf(row.value(4)), row.value(5) == QByteArrayView("t")});
                },
                &read.error);
            if (ok)
                read.value = std::move(machines);
            return ok;
        },
        &read.error);
    return read;
}

} // namespace

ServerAttempts::ServerAttempts(std::shared_ptr<TeacherConnection> teacher, QObject* parent)
    : AttemptSource(parent),
      m_teacher(std::move(teacher))
{
    // Arrivals within burstMs of each other merge, so a burst of hand-ins raises a single
    // recordsChanged.
    m_bursts = new BurstCoalescer(std::chrono::milliseconds(burstMs), this);
    connect(m_bursts, &BurstCoalescer::burstEnded, this, &AttemptSource::recordsChanged);
    m_listener = new AttemptListener(m_teacher, this);
    // Both emitted on the listener's thread, delivered on this one.
    connect(m_listener, &AttemptListener::arrived, m_bursts, &BurstCoalescer::arrived);
    // m_listening changes before the signal goes out, so a slot reading it sees the new value.
    connect(m_listener, &AttemptListener::listeningChanged, this, [this](bool listening) {
        m_listening = listening;
        Q_EMIT listeningChanged(listening);
    });
    // Started only after every connection is made, so none of its early signals is lost.
    m_listener->start();
}

ServerAttempts::~ServerAttempts()
{
    delete m_listener; // its thread stops before the connection it shares goes
}

QCoro::Task<std::optional<QList<AttemptRecord>>> ServerAttempts::records(bool withAnswers, qsizetype limit)
{
    // QPointer shows whether this object was deleted while the worker ran; only then is the error
    // left unrecorded.
    QPointer<ServerAttempts> self(this);
    // QtConcurrent::run copies its arguments, shared_ptr included, so the connection stays alive
    // as long as the worker needs it.
    Read<QList<AttemptRecord>> read = co_await QtConcurrent::run(readAll, m_teacher, withAnswers, limit);
    if (self)
        self->setError(read.error.simplified());
    // nullopt when the server did not answer, even when the error could not be recorded.
    co_return std::move(read.value);
}

QCoro::Task<std::optional<AttemptRecord>> ServerAttempts::recordById(QString id)
{
    QPointer<ServerAttempts> self(this);
    Read<AttemptRecord> read = co_await QtConcurrent::run(readOne, m_teacher, std::move(id));
    if (self)
        self->setError(read.error.simplified());
    co_return std::move(read.value);
}

QCoro::Task<std::optional<QByteArray>> ServerAttempts::questionSet(QString fingerprint)
{
    QPointer<ServerAttempts> self(this);
    Read<QByteArray> read = co_await QtConcurrent::run(readQuestionSet, m_teacher, std::move(fingerprint));
    if (self)
        self->setError(read.error.simplified());
    co_return std::move(read.value);
}

QCoro::Task<std::optional<QList<MachineState>>> ServerAttempts::machines(QString* error)
{
    Read<QList<MachineState>> read = co_await QtConcurrent::run(readMachines, m_teacher);
    *error = read.error.simplified();
    co_return std::move(read.value);
}
