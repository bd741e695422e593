// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "attempts/AttemptSource.h"
#include "attempts/MachineStates.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class AttemptListener;
class BurstCoalescer;
class TeacherConnection;

// Every machine's records, read from the school's server over the teacher's connection, each read
// on a worker thread: the source AttemptLog reads from while the teacher is logged in on a lab
// machine. It listens for new attempts (AttemptListener) and says so once per burst.
class ServerAttempts final : public AttemptSource {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerAttempts)

public:
    explicit ServerAttempts(std::shared_ptr<TeacherConnection> teacher, QObject* parent = nullptr);
    ~ServerAttempts() override;

    // Arrivals within this time of the first one make one recordsChanged: forty machines handing
    // in at the same moment cost the pages one reading, not forty.
    static constexpr int burstMs = 500;

    QCoro::Task<std::optional<QList<AttemptRecord>>> records(bool withAnswers, qsizetype limit) override;
    QCoro::Task<std::optional<AttemptRecord>> recordById(QString id) override;
    QCoro::Task<std::optional<QByteArray>> questionSet(QString fingerprint) override;

    // Every machine that ever reported, by name, as it last told the server about itself
    // (tallyfern.machines); nullopt and why in *error when unreadable. Not a reading of records:
    // error() stays as it is.
    QCoro::Task<std::optional<QList<MachineState>>> machines(QString* error);

    // Whether new attempts are being listened for (false until the listener's connection is made).
    bool isListening() const { return m_listening; }

Q_SIGNALS:
    void listeningChanged(bool listening);

private:
    std::shared_ptr<TeacherConnection> m_teacher;
    AttemptListener* m_listener = nullptr;
    BurstCoalescer* m_bursts = nullptr;
    bool m_listening = false;
};
