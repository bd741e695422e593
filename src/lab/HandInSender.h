// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class PgConnection;

// Hands the store's waiting records (its outbox, store/Outbox.h) to the lab server on a thread and
// a connection to the store's file of its own, so the window never waits for the network. While the server cannot be
// reached the records wait and it tries again, more slowly the longer it fails (up to every few seconds); it sends
// whatever waits as soon as the server answers, and at the next start. A hand-in repeated after a fault (an answer lost
// with the connection) is harmless: the server keeps one row per record id. Its connection also
// listens for a teacher's import of a new question set.
class HandInSender final : public QObject {
    Q_OBJECT

public:
    // storePath: the store's file; host: this machine's name, as the Dashboard shows it.
    HandInSender(const QString& storePath, const QString& conninfo, const QString& host, QObject* parent = nullptr);
    ~HandInSender() override; // stops the thread; a hand-in under way is finished or given up first
    Q_DISABLE_COPY_MOVE(HandInSender)

    void start();
    // A record was marked in the outbox: send it now.
    void wake();
    // Blocks until no record waits or timeoutMs passes (-1: no limit); false when the time ran out.
    // For the tools (a store-writer that ends once the server has its records, the benchmarks),
    // not the window.
    bool waitUntilEmpty(int timeoutMs = -1);

Q_SIGNALS:
    // Emitted from the sender's thread; a connection to a window's object is queued.
    void waitingChanged(int count);
    void reachableChanged(bool reachable, const QString& reason);
    // The server's current question set may have changed: a teacher imported one, or the
    // connection came back after a break (an import may have been missed meanwhile).
    void questionSetChanged();

private:
    void run();
    // Waits for wake() or stop, at most timeoutMs (-1: no limit); false once stopping. Meanwhile
    // the listening connection's notifications are passed on, and a break of it ends the wait.
    bool idle(int timeoutMs, PgConnection* listening = nullptr);
    void setWaiting(int count, quint64 seen);
    void setReachable(bool reachable, const QString& reason);

    const QString m_storePath;
    const QString m_conninfo;
    const QString m_host;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    std::condition_variable m_countChanged;
    bool m_stopping = false;
    quint64 m_requested = 0; // wake() calls so far
    quint64 m_seen = 0;      // wake() calls that the last count included
    int m_waiting = -1;
    int m_reachable = -1; // unknown until the first try
};
