// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/HandInSender.h"
#include "lab/PgConnection.h"
#include "lab/ServerJson.h"
#include "store/Outbox.h"
#include "store/SqliteConnection.h"

#include <QDeadlineTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One statement per batch: the records and the machine's report travel together.
constexpr char handInSql[] = "SELECT tallyfern.hand_in_attempts($1::jsonb), tallyfern.report_machine($2, $3, true)";
constexpr int batchSize = 5000; // about 2.5 MB of JSON: few commits when many records wait
// The removals' log is folded back once the outbox is empty again, and only after many of them: a
// big backlog is not slowed by it, and single hand-ins leave it to the additions' own checkpoints.
constexpr int checkpointAfter = 1000;
// While idle, how often the connection is looked at for a notification: an import reaches every
// machine within this.
constexpr int listenSliceMs = 250;
constexpr int firstRetryMs = 200;
constexpr int longestRetryMs = 5000;

// The batch as the server takes it. A mark whose record is gone (a restore replaced the file
// meanwhile) sends nothing and is removed with the others.
QByteArray jsonArray(const QList<Outbox::Waiting>& batch)
{
    QByteArray array;
    array.reserve(batch.size() * 600);
    array += '[';
    for (const Outbox::Waiting& waiting : batch) {
        const QByteArray json = waiting.record ? ServerJson::of(*waiting.record) : waiting.keptJson;
        if (json.isEmpty())
            continue;
        if (array.size() > 1)
            array += ',';
        array += json;
    }
    return array + ']';
}

// The sender's own connection to the store's file. Its removals need not wait for the disk: one
// lost to a power cut makes the record go once more, which the server ignores. The store's own
// checkpointer folds the log back; the sender does only after many removals (checkpointAfter).
bool openStore(SqliteConnection& db, const QString& storePath)
{
    return db.open(storePath) && db.exec("PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0");
}

} // namespace

HandInSender::HandInSender(const QString& storePath, const QString& conninfo, const QString& host, QObject* parent)
    : QObject(parent),
      m_storePath(storePath),
      m_conninfo(conninfo),
      m_host(host)
{}

HandInSender::~HandInSender()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wakeUp.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void HandInSender::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void HandInSender::wake()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_requested;
    }
    m_wakeUp.notify_all();
}

bool HandInSender::waitUntilEmpty(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const auto drained = [this] { return m_waiting == 0 && m_seen == m_requested; };
    if (timeoutMs < 0) {
        m_countChanged.wait(lock, drained);
        return true;
    }
    return m_countChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), drained);
}

bool HandInSender::idle(int timeoutMs, PgConnection* listening)
{
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    std::unique_lock lock(m_mutex);
    const auto woken = [this] { return m_stopping || m_seen != m_requested; };
    while (!woken() && !deadline.hasExpired()) {
        if (!listening) {
            if (deadline.isForever())
                m_wakeUp.wait(lock, woken);
            else
                m_wakeUp.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime()), woken);
            continue;
        }
        const qint64 slice =
            deadline.isForever() ? listenSliceMs : std::min<qint64>(listenSliceMs, deadline.remainingTime());
        if (m_wakeUp.wait_for(lock, std::chrono::milliseconds(slice), woken))
            break;
        lock.unlock();
        const bool notified = listening->waitForNotification(0).has_value();
        const bool broken = listening->isBroken();
        if (notified)
            Q_EMIT questionSetChanged();
        lock.lock();
        if (broken)
            break;
    }
    return !m_stopping;
}

void HandInSender::setWaiting(int count, quint64 seen)
{
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        changed = count != m_waiting;
        m_waiting = count;
        m_seen = seen;
    }
    m_countChanged.notify_all();
    if (changed)
        Q_EMIT waitingChanged(count);
}

void HandInSender::setReachable(bool reachable, const QString& reason)
{
    if (int(reachable) == m_reachable)
        return;
    m_reachable = int(reachable);
    Q_EMIT reachableChanged(reachable, reason);
}

void HandInSender::run()
{
    SqliteConnection store;
    if (!openStore(store, m_storePath)) {
        setReachable(false, u"the waiting records cannot be read: "_s + store.error());
        return;
    }
    std::unique_ptr<PgConnection> server;
    int retryMs = firstRetryMs;
    int removedSinceCheckpoint = 0;
    bool connectedBefore = false; // the session fetches the set at its start itself
    for (;;) {
        quint64 requested = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            requested = m_requested;
        }
        const QList<Outbox::Waiting> batch = Outbox::oldest(store, batchSize).value_or(QList<Outbox::Waiting>{});
        const int waiting = Outbox::count(store);
        setWaiting(waiting, requested);
        if (batch.isEmpty() && server && !server->isBroken()) {
            if (removedSinceCheckpoint >= checkpointAfter) {
                store.exec("PRAGMA wal_checkpoint(PASSIVE)");
                removedSinceCheckpoint = 0;
            }
            if (!idle(-1, server.get()))
                return;
            continue;
        }
        if (!server || server->isBroken()) {
            QString error;
            server = PgConnection::open(m_conninfo, &error);
            if (!server) {
                setReachable(false, error);
                if (!idle(retryMs))
                    return;
                retryMs = std::min(retryMs * 2, longestRetryMs);
                continue;
            }
            retryMs = firstRetryMs;
            setReachable(true, {});
            // The Dashboard learns of the machine at once, even with nothing to hand in.
            server->exec("SELECT tallyfern.report_machine($1, $2, false)",
                         {m_host.toUtf8(), QByteArray::number(waiting)});
            server->exec("LISTEN tallyfern_question_set");
            if (connectedBefore)
                Q_EMIT questionSetChanged();
            connectedBefore = true;
            if (batch.isEmpty())
                continue;
        }
        const PgResult handedIn =
            server->exec(handInSql, {jsonArray(batch), m_host.toUtf8(), QByteArray::number(waiting - batch.size())});
        if (handedIn.ok()) {
            // Should this fail, the batch goes once more: the server keeps one row per id.
            if (Outbox::remove(store, batch))
                removedSinceCheckpoint += int(batch.size());
            continue;
        }
        if (server->isBroken()) {
            server.reset();
            setReachable(false, handedIn.error());
            continue;
        }
        // The server answered and refused: the records wait, and it tries again later.
        setReachable(false, handedIn.error());
        server.reset();
        if (!idle(retryMs))
            return;
        retryMs = std::min(retryMs * 2, longestRetryMs);
    }
}
