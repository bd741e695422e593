// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QTableWidget;
class ServerAttempts;
struct LabMachine;

// The Dashboard's part on a lab machine while the teacher is logged in on the server: per lab
// machine, when it last handed in, how many records still wait on it, when it last reported and
// whether it is connected now. A machine that is not shows its last report and that report's time.
// Read again whenever attempts arrive and every refreshIntervalMs.
class LabMachinesPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabMachinesPanel)

public:
    explicit LabMachinesPanel(ServerAttempts* server, QWidget* parent = nullptr);

    static constexpr int refreshIntervalMs = 15000;

    QCoro::Task<> load();

    QTableWidget* table() const { return m_table; }
    QLabel* note() const { return m_note; }
    bool isLoaded() const { return m_loaded; }

    // A machine's row as the table shows it.
    static QStringList cellsOf(const LabMachine& machine);

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show(const QList<LabMachine>& machines);

    QPointer<ServerAttempts> m_server;
    QTableWidget* m_table = nullptr;
    QLabel* m_note = nullptr;
    QTimer m_timer;
    bool m_loaded = false;
    bool m_reading = false;
};
