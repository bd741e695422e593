// SPDX-License-Identifier: GPL-3.0-or-later
#include "lab/AttemptListener.h"
#include "lab/PgConnection.h"
#include "lab/TeacherConnection.h"

#include <algorithm>

namespace {

// Bounds how long a stop waits on the loop: each wait for a notification returns within this time,
// so m_stopping is checked again at least that often.
constexpr int pollMs = 250; // how soon the thread sees that it should stop
// Reconnection waits double from here up to longestRetryMs: 500, 1000, 2000, 4000, 8000, then
// 10000 ms for every later try.
constexpr int firstRetryMs = 500;
constexpr int longestRetryMs = 10000;

} // namespace

AttemptListener::AttemptListener(std::shared_ptr<TeacherConnection> teacher, QObject* parent)
    : QObject(parent),
      m_teacher(std::move(teacher))
{}

// m_stopping is set under the mutex so that a pause() between checking its predicate and starting
// to wait cannot miss it. notify_all then ends any pause at once, but an openAgain or a poll
// already under way runs to its end before join returns.
AttemptListener::~AttemptListener()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void AttemptListener::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

// Sleeps up to `ms`, waking early only when the destructor sets m_stopping.
bool AttemptListener::pause(int ms)
{
    std::unique_lock lock(m_mutex);
    m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
    return !m_stopping;
}

void AttemptListener::run()
{
    std::unique_ptr<PgConnection> connection;
    int retryMs = firstRetryMs;
    bool everListened = false;
    while (!m_stopping) {
        if (!connection) {
            QString error;
            connection = m_teacher->openAgain(&error);
            const QByteArray listen = QByteArray("LISTEN ") + channel;
            // A connection that opened but could not LISTEN would never receive notifications, so
            // it is dropped and retried like one that failed to open.
            if (connection && !connection->exec(listen.constData()).ok())
                connection.reset();
            if (!connection) {
                if (!pause(retryMs))
                    return;
                retryMs = std::min(retryMs * 2, longestRetryMs);
                continue;
            }
            // A successful connection resets the wait, so the next drop starts again at 500 ms.
            retryMs = firstRetryMs;
            Q_EMIT listeningChanged(true);
            // Only reconnections count as arrivals; the first connection emits none, since nothing
            // was missed before it.
            if (everListened)
                Q_EMIT arrived(); // what came while the connection was down
            everListened = true;
        }
        if (connection->waitForNotification(pollMs)) {
            // The rest of a burst already here goes with it.
            while (connection->waitForNotification(0)) {
            }
            Q_EMIT arrived();
        } else if (connection->isBroken()) {
            connection.reset();
            Q_EMIT listeningChanged(false);
        }
    }
}
