// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TeacherConnection;

// Listens on a connection of its own, on a thread of its own, for the server's word that attempts
// arrived (NOTIFY tallyfern_attempts, sent once per hand-in that stored or completed records).
// A dropped connection is opened again, more slowly the longer the server is away; since records
// may have arrived meanwhile, each reconnection counts as an arrival too.
class AttemptListener final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AttemptListener)

public:
    explicit AttemptListener(std::shared_ptr<TeacherConnection> teacher, QObject* parent = nullptr);
    ~AttemptListener() override; // stops the thread (at most a connection attempt's time)

    void start();

    static constexpr const char* channel = "tallyfern_attempts";

Q_SIGNALS:
    // Emitted on the listener's thread: a connection to a window's object is queued.
    void arrived();
    // Listening began (again); false once the connection dropped or could not be made.
    void listeningChanged(bool listening);

private:
    void run();
    bool pause(int ms); // false once stopping

    const std::shared_ptr<TeacherConnection> m_teacher;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::atomic<bool> m_stopping = false;
};
