// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QTableWidget;
class MachineStates;
struct MachineState;

// The Dashboard's part where machines hand their records in (a lab while the teacher is logged in
// on the server): per machine, when it last handed in, how many records still wait on it, when it
// last reported and whether it is connected now. A machine that is not shows its last report and
// that report's time. Read again whenever attempts arrive and every refreshIntervalMs.
class LabMachinesPanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabMachinesPanel)

public:
    explicit LabMachinesPanel(MachineStates* states, QWidget* parent = nullptr);

    static constexpr int refreshIntervalMs = 15000;

    // Reads the states (one reading at a time) and shows them; loaded() says when.
    void load();

    QTableWidget* table() const { return m_table; }
    QLabel* note() const { return m_note; }
    bool isLoaded() const { return m_loaded; }

    // A machine's row as the table shows it.
    static QStringList cellsOf(const MachineState& machine);

Q_SIGNALS:
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showReading(const std::optional<QList<MachineState>>& machines, const QString& error);
    void showRows(const QList<MachineState>& machines);

    QPointer<MachineStates> m_states;
    QTableWidget* m_table = nullptr;
    QLabel* m_note = nullptr;
    QTimer m_timer;
    bool m_loaded = false;
    bool m_reading = false;
};
