// SPDX-License-Identifier: GPL-3.0-or-later
#include "attempts/AttemptLog.h"

#include "access/shared_pref_work.h"
#include "platform/Account.h"
#include "record/ScoreText.h"
#include "store/AttemptTable.h"
#include "store/PreferenceStore.h"
#include "store/SqliteConnection.h"
#include "text/StudentKey.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace AttemptLog {

namespace {

QString listKey()
{
    return PrefKey::studentList;
}

// A key no student key can take (those hold three "-") and no earlier kept list holds.
QString keptKey(const PreferenceStore& store)
{
    const QString base =
        QString::fromUtf16(keptListPrefix) + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd'T'HHmmss'Z'"_s);
    QString key = base;
    for (int n = 2; store.contains(key) || store.unreadableKeys().contains(key); ++n)
        key = base + u'.' + QString::number(n);
    return key;
}

// The local zone's offsets, per quarter of an hour, shared by every thread. (Not thread_local:
// with MinGW a thread_local object's destructor runs after its storage is freed, at the exit of
// every thread that used it, and writes into the freed heap.)
class ZoneOffsets {
public:
    QTimeZone offsetAt(qint64 quarterStart)
    {
        QMutexLocker lock(&m_mutex);
        if (!m_kept.isValid() || m_kept.hasExpired(1000) || m_zones.size() >= 4096) {
            m_zones.clear();
            m_kept.start();
        }
        auto zone = m_zones.constFind(quarterStart);
        if (zone == m_zones.cend())
            zone =
                m_zones.insert(quarterStart, QTimeZone(QDateTime::fromMSecsSinceEpoch(quarterStart).offsetFromUtc()));
        return *zone;
    }

private:
    QMutex m_mutex;
    QHash<qint64, QTimeZone> m_zones;
    QElapsedTimer m_kept;
};

ZoneOffsets& zoneOffsets()
{
    static ZoneOffsets offsets;
    return offsets;
}

// The turn of the submit made last; a submit takes the next.
QFuture<void>& previousSubmit()
{
    static QFuture<void> previous;
    return previous;
}

// Runs `read` on the store's writer thread (after every write made so far) and yields its result.
template <typename T, typename Read> QFuture<std::optional<T>> readOnStore(PreferenceStore* store, Read read)
{
    auto promise = std::make_shared<QPromise<std::optional<T>>>();
    QFuture<std::optional<T>> future = promise->future();
    promise->start();
    store->onWriterConnection([promise, read = std::move(read)](SqliteConnection* db) {
        promise->addResult(db ? read(*db) : std::nullopt);
        promise->finish();
    });
    return future;
}

AttemptSource* g_source = nullptr;

// The Dashboard's fields of records read whole, as AttemptTable::readScores gives them from the
// store: the answers of the scored records on `questionSet` only.
AttemptScores scoresOf(const QList<AttemptRecord>& records, const QString& questionSet, qsizetype questions)
{
    AttemptScores scores{{}, PackedAnswers(questions)};
    scores.attempts.reserve(records.size());
    for (const AttemptRecord& record : records) {
        scores.attempts.append(
            {record.rollNumber, record.name, record.className, record.subject, record.questionCount, record.score});
        if (record.score && record.questionSet == questionSet)
            scores.answers.append(record.answers);
    }
    return scores;
}

} // namespace

void setSource(AttemptSource* source)
{
    g_source = source;
}

AttemptSource* source()
{
    return g_source;
}

QString sourceError()
{
    return g_source ? g_source->error() : QString();
}

AttemptRecord begin(const QString& rollNumber, const QString& name, const QString& nameTyped, const QString& className,
                    const QString& subject)
{
    AttemptRecord record;
    record.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    record.rollNumber = rollNumber;
    record.name = name;
    record.nameTyped = nameTyped;
    record.className = className;
    record.subject = subject;
    record.studentKey = joinStudentKey(rollNumber, name, className, subject);
    record.startedAt = AttemptTable::timeNow();
    record.host = QSysInfo::machineHostName();
    record.account = Account::name();
    return record;
}

AttemptRecord beginForKey(const QString& key)
{
    const StudentKeyViews parts = studentKeyViews(key);
    const QString name = parts.name.toString();
    AttemptRecord record =
        begin(parts.rollNumber.toString(), name, name, parts.className.toString(), parts.subject.toString());
    record.studentKey = key;
    return record;
}

QCoro::Task<bool> start(AttemptRecord attempt)
{
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return false;
    // The future is made in a statement of its own: GCC 12 mishandles an initializer list that is
    // a temporary of a co_await expression.
    const QList<PreferenceStore::Write> notSubmitted{{attempt.studentKey, u"Not Submited"_s}};
    QFuture<bool> written = store->writeAttempt(attempt, notSubmitted);
    co_return co_await written;
}

QCoro::Task<Recorded> submit(AttemptRecord attempt, QList<qint8> answers, int score)
{
    if (attempt.submittedAt.isEmpty())
        attempt.submittedAt = AttemptTable::timeNow();
    attempt.questionCount = int(answers.size());
    attempt.answers = std::move(answers);
    attempt.score = score;
    // The store's copy takes the attempt list only once it is committed: a submit extends the
    // list as the one before it left it, so each waits for the one before to be committed.
    QPromise<void> turn; // finished (or cancelled) when this coroutine ends, whichever way
    turn.start();
    const QFuture<void> before = std::exchange(previousSubmit(), turn.future());
    co_await before;

    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return Recorded{};
    const QString key = attempt.studentKey;
    const QString scoreText = ScoreText::of(score, attempt.questionCount);
    QStringList attempts = store->list(listKey()).value_or(QStringList{});
    attempts.append(key); // even when the key is listed already: each finished test counts
    PreferenceStore::Write list{listKey(), attempts};
    if (store->unreadableKeys().contains(listKey()))
        list.keepOldAs = keptKey(*store);
    const QList<PreferenceStore::Write> writes{{key, scoreText}, std::move(list)};
    QFuture<bool> written = store->writeAttempt(attempt, writes);
    const bool committed = co_await written;
    co_return Recorded{committed, committed, committed};
}

QCoro::Task<std::optional<QList<AttemptRecord>>> records(bool withAnswers)
{
    if (AttemptSource* const from = g_source)
        co_return co_await from->records(withAnswers, 0);
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return std::nullopt;
    QFuture<std::optional<QList<AttemptRecord>>> read = readOnStore<QList<AttemptRecord>>(
        store, [withAnswers](SqliteConnection& db) { return AttemptTable::readAll(db, withAnswers); });
    co_return co_await read;
}

namespace {

using Piece = std::optional<QList<AttemptRecord>>;

void answerPiece(QPromise<Piece>& promise, Piece piece)
{
    promise.addResult(std::move(piece));
    promise.finish();
}

// The first entries first, as from the store: a page shows them while the rest come.
QCoro::Task<> readFromSource(QPointer<AttemptSource> from, std::shared_ptr<QPromise<Piece>> first,
                             std::shared_ptr<QPromise<Piece>> all, std::shared_ptr<std::atomic<bool>> stopped)
{
    Piece head = co_await from->records(false, firstPieceSize);
    answerPiece(*first, head);
    if (!head || head->size() < firstPieceSize) {
        answerPiece(*all, std::move(head));
        co_return;
    }
    if (!from || *stopped) {
        answerPiece(*all, Piece());
        co_return;
    }
    Piece every = co_await from->records(false, 0);
    answerPiece(*all, std::move(every));
}

} // namespace

QCoro::Task<RecordPieces> recordPieces()
{
    auto first = std::make_shared<QPromise<Piece>>();
    auto all = std::make_shared<QPromise<Piece>>();
    RecordPieces pieces{first->future(), all->future()};
    first->start();
    all->start();
    const auto answer = [](QPromise<Piece>& promise, Piece piece) {
        promise.addResult(std::move(piece));
        promise.finish();
    };
    if (AttemptSource* const from = g_source) {
        readFromSource(from, first, all, pieces.stopped); // not waited for
        co_return pieces;
    }
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store) {
        answer(*first, Piece());
        answer(*all, Piece());
        co_return pieces;
    }
    store->onWriterConnection([first, all, answer, stopped = pieces.stopped](SqliteConnection* db) {
        // Pieces of a few milliseconds' reading each, so that a stop is heeded soon.
        constexpr qsizetype piece = 1024;
        QList<AttemptRecord> records;
        bool answered = false;
        const bool read =
            db && AttemptTable::readInPieces(*db, false, firstPieceSize, piece, [&](QList<AttemptRecord> taken) {
                if (!answered) {
                    answered = true;
                    records = taken; // shared with the first answer: appending the rest copies only these
                    answer(*first, Piece(std::move(taken)));
                } else {
                    records.append(std::move(taken));
                }
                return !*stopped;
            });
        if (!answered)
            answer(*first, read ? Piece(records) : Piece());
        records.squeeze(); // it grew by appending: no room left over for a list that never grows
        answer(*all, read && !*stopped ? Piece(std::move(records)) : Piece());
    });
    co_return pieces;
}

QCoro::Task<std::optional<AttemptScores>> scores(QString questionSet, qsizetype questions)
{
    if (AttemptSource* const from = g_source) {
        std::optional<QList<AttemptRecord>> records = co_await from->records(true, 0);
        if (!records)
            co_return std::nullopt;
        QFuture<AttemptScores> packed = QtConcurrent::run(scoresOf, std::move(*records), questionSet, questions);
        co_return co_await packed;
    }
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return std::nullopt;
    QFuture<std::optional<AttemptScores>> read =
        readOnStore<AttemptScores>(store, [questionSet, questions](SqliteConnection& db) {
            return AttemptTable::readScores(db, questionSet, questions);
        });
    co_return co_await read;
}

QCoro::Task<std::optional<AttemptRecord>> recordById(QString id)
{
    if (AttemptSource* const from = g_source)
        co_return co_await from->recordById(std::move(id));
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return std::nullopt;
    QFuture<std::optional<AttemptRecord>> read =
        readOnStore<AttemptRecord>(store, [id](SqliteConnection& db) { return AttemptTable::readOne(db, id); });
    co_return co_await read;
}

QCoro::Task<std::optional<QByteArray>> questionSet(QString fingerprint)
{
    if (AttemptSource* const from = g_source) {
        // The set a record was taken on is usually the lab's; one the source does not hold may
        // still be kept here (this machine took a test on it).
        if (std::optional<QByteArray> kept = co_await from->questionSet(fingerprint))
            co_return kept;
    }
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return std::nullopt;
    QFuture<std::optional<QByteArray>> read = readOnStore<QByteArray>(
        store, [fingerprint](SqliteConnection& db) { return AttemptTable::readQuestionSet(db, fingerprint); });
    co_return co_await read;
}

QDateTime localTime(const QString& utc)
{
    if (utc.isEmpty())
        return {};
    const QDateTime when = QDateTime::fromString(utc, Qt::ISODateWithMs);
    if (!when.isValid())
        return {};
    // Each conversion to local time makes the system look at its zone file again (100,000 times
    // for an export). Zones change their offset only at whole quarters of an hour, UTC, so the
    // offset is asked once per quarter and kept, for a second (the system's zone may change).
    constexpr qint64 quarter = 15 * 60 * 1000;
    const qint64 ms = when.toMSecsSinceEpoch();
    const qint64 start = (ms >= 0 ? ms / quarter : (ms - quarter + 1) / quarter) * quarter;
    return QDateTime::fromMSecsSinceEpoch(ms, zoneOffsets().offsetAt(start));
}

QString localTimeText(const QString& utc)
{
    const QDateTime when = localTime(utc);
    return when.isValid() ? when.toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString();
}

std::optional<qint64> durationSeconds(const AttemptRecord& attempt)
{
    // Both are UTC: their distance needs no conversion to local time (which is slow).
    const QDateTime started = QDateTime::fromString(attempt.startedAt, Qt::ISODateWithMs);
    const QDateTime submitted = QDateTime::fromString(attempt.submittedAt, Qt::ISODateWithMs);
    if (!started.isValid() || !submitted.isValid())
        return std::nullopt;
    return std::max<qint64>(0, started.msecsTo(submitted) / 1000);
}

QString durationText(const AttemptRecord& attempt)
{
    const std::optional<qint64> seconds = durationSeconds(attempt);
    if (!seconds)
        return {};
    return u"%1:%2:%3"_s.arg(*seconds / 3600)
        .arg(*seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(*seconds % 60, 2, 10, QChar(u'0'));
}

QString entryTime(const AttemptRecord& attempt)
{
    const QDateTime when = localTime(attempt.shownAt());
    return when.isValid() ? when.toString(u"yyyy-MM-dd HH:mm"_s) : QString();
}

QString entryTimeText(const AttemptRecord& attempt)
{
    const QString local = entryTime(attempt);
    if (local.isEmpty())
        return {};
    return (attempt.isSubmitted() ? u"Submitted "_s : u"Started "_s) + local;
}

QCoro::Task<Unreadable> unreadable()
{
    Unreadable result;
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return result;
    const QString prefix = QString::fromUtf16(keptListPrefix);
    for (const QString& key : store->unreadableKeys())
        if (key == listKey() || key.startsWith(prefix))
            result.keys.append(key);
    result.keys.sort();
    result.filePath = store->filePath();
    co_return result;
}

QString unreadableMessage(const Unreadable& unreadable)
{
    if (unreadable.keys.isEmpty())
        return {};
    QStringList quoted;
    for (const QString& key : unreadable.keys)
        quoted.append(u'"' + key + u'"');
    QString keys = quoted.constLast();
    if (quoted.size() > 1)
        keys = quoted.first(quoted.size() - 1).join(u", "_s) + u" and "_s + keys;
    return u"Earlier attempts could not be read and are not listed. They are kept unchanged in %1 under the %2 %3."_s
        .arg(QDir::toNativeSeparators(unreadable.filePath), quoted.size() == 1 ? u"key"_s : u"keys"_s, keys);
}

QCoro::Task<QString> currentQuestionSet()
{
    PreferenceStore* const store = co_await getPreferenceStore();
    if (!store)
        co_return QString();
    const QByteArray questions = store->textUtf8(PrefKey::ques).value_or(QByteArray());
    if (questions.isEmpty())
        co_return QString();
    // A large set takes a moment to hash: not on the window's thread.
    QFuture<QString> hashed = QtConcurrent::run([questions] { return AttemptTable::fingerprint(questions); });
    co_return co_await hashed;
}

} // namespace AttemptLog
