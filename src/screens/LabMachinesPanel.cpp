// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/LabMachinesPanel.h"

#include "attempts/AttemptLog.h"
#include "attempts/MachineStates.h"
#include "ui/ReachableSelectionModel.h"
#include "ui/Theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// Both arguments may be null; with no states the table stays empty, because load returns at once
// and the changed signal is never connected.
LabMachinesPanel::LabMachinesPanel(MachineStates* states, QWidget* parent) : QWidget(parent), m_states(states)
{
    setObjectName(u"labMachinesPanel"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(Theme::label(u"Lab machines"_s, TextStyle::TitleLarge, this));
    m_note = Theme::label(QString(), TextStyle::BodyMedium, this);
    m_note->setObjectName(u"labMachinesNote"_s);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    m_table = new QTableWidget(0, 6, this);
    m_table->setObjectName(u"labMachinesTable"_s);
    m_table->setAccessibleName(u"Lab machines"_s);
    m_table->setHorizontalHeaderLabels(
        {u"Machine"_s, u"Computer"_s, u"State"_s, u"Last hand-in"_s, u"Waiting"_s, u"Last report"_s});
    ReachableSelectionModel::installOn(m_table);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // No scroll bar is needed: the Stretch mode fits the columns to the width, and showRows fixes
    // the height to the sum of all rows.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_table);

    if (states)
        connect(states, &MachineStates::changed, this, &LabMachinesPanel::load);
    // The timer is only set up here; it starts at the first show, so nothing is read while the
    // panel is hidden.
    m_timer.setInterval(refreshIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LabMachinesPanel::load);
}

void LabMachinesPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Nothing in this class stops the timer, so only the first show loads at once; later shows
    // find it active and wait for its next tick.
    if (!m_timer.isActive()) {
        m_timer.start();
        load();
    }
}

QStringList LabMachinesPanel::cellsOf(const MachineState& machine)
{
    // The cells follow the header's order; an empty hand-in time reads "Never", while an empty
    // report time stays an empty cell.
    const QString lastHandIn = AttemptLog::localTimeText(machine.lastHandIn);
    return {machine.machine,
            machine.host,
            machine.connected ? u"Connected"_s : u"Offline"_s,
            lastHandIn.isEmpty() ? u"Never"_s : lastHandIn,
            QString::number(machine.waiting),
            AttemptLog::localTimeText(machine.reportedAt)};
}

void LabMachinesPanel::load()
{
    // A tick or a changed signal that comes during a reading is dropped, not queued; the next tick
    // or change reads again.
    if (m_reading || !m_states || !m_states->isReadable())
        return;
    m_reading = true;
    auto error = std::make_shared<QString>(); // outlives this page, if it goes meanwhile
    QCoro::connect(
        m_states->read(error.get()), this,
        [this, error](const std::optional<QList<MachineState>>& machines) { showReading(machines, *error); });
}

void LabMachinesPanel::showReading(const std::optional<QList<MachineState>>& machines, const QString& error)
{
    // Cleared first so that the next load may start; loaded() is emitted after a failed reading as
    // well as a good one.
    m_reading = false;
    if (!machines) {
        // The rows shown stay: they are the last the server said.
        m_note->setText(u"The machines' state could not be read from the school's server: %1"_s.arg(error));
    } else {
        m_note->setText(machines->isEmpty() ? u"No lab machine has reported to the server yet."_s : QString());
        showRows(*machines);
    }
    m_note->setVisible(!m_note->text().isEmpty());
    m_loaded = true;
    Q_EMIT loaded();
}

void LabMachinesPanel::showRows(const QList<MachineState>& machines)
{
    // Rows past the new count go; every kept cell gets a fresh item, which the table takes over.
    m_table->setRowCount(int(machines.size()));
    for (int row = 0; row < machines.size(); ++row) {
        const MachineState& machine = machines.at(row);
        const QStringList cells = cellsOf(machine);
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            // Column 4 is the Waiting count, aligned right; column 2 is the State, drawn in the
            // error colour when the machine is offline.
            if (column == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (column == 2 && !machine.connected)
                item->setForeground(Theme::color(ColorRole::Error));
            m_table->setItem(row, column, item);
        }
    }
    // The page scrolls, not the table: it is as tall as its rows.
    m_table->resizeRowsToContents();
    // For example, a 30-pixel header, a 1-pixel frame and three 24-pixel rows give 30 + 2 + 72 =
    // 104 pixels.
    int height = m_table->horizontalHeader()->sizeHint().height() + 2 * m_table->frameWidth();
    for (int row = 0; row < m_table->rowCount(); ++row)
        height += m_table->rowHeight(row);
    m_table->setFixedHeight(height);
}
