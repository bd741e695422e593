// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "admin/StoreMaintenance.h"
#include "results/DashboardData.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ChangePasswordDialog;
class DashboardFeed;
class DropDown;
class LabMachinesPanel;
class ProgressSpinner;
class QLabel;
class QPushButton;
class QTableWidget;
class RestoreCandidate;
class ScoreChart;
class ScreenDialog;

// The dashboard page of the admin frame: the title "Dashboard" at the top left; the buttons
// Back Up, Restore and Change Password (files are asked for through FileChooser); then, once the figures are computed
// (a spinner until then): cards with the submitted tests, the students, the tests not submitted and the current subject
// with its number of questions; a table by subject and class; and the score distribution of the subject chosen in the
// drop-down (all subjects at first).
class AdminHome final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminHome)

public:
    explicit AdminHome(QWidget* parent = nullptr);
    ~AdminHome() override;

    // Reads the store and computes the figures off the user-interface thread (DashboardFeed), then
    // shows them. Started when the page is first shown, again after a restore, and whenever the
    // records' source says new ones arrived (a lab's server). One asked for while one runs follows it.
    // Done once the figures are read (they are shown in steps after that: figuresShown).
    QCoro::Task<> loadFigures();

    QCoro::Task<> backUp();
    QCoro::Task<> restore();
    void openChangePassword();

    bool isLoaded() const { return m_loaded; }
    const DashboardData& data() const { return m_data; }

    QLabel* titleLabel() const { return m_title; }
    DropDown* subjectBox() const { return m_subjectBox; }
    ScoreChart* chart() const { return m_chart; }
    QTableWidget* groupTable() const { return m_table; }
    QTableWidget* itemTable() const { return m_itemTable; }
    ProgressSpinner* spinner() const { return m_spinner; }
    // On a lab machine with the teacher logged in on the server: the machines' state; else nullptr.
    LabMachinesPanel* machinesPanel() const { return m_machines; }
    QLabel* sourceNote() const { return m_sourceNote; }
    // The restore's confirmation or refusal while it is open.
    ScreenDialog* restoreDialog() const { return m_restoreDialog; }
    ChangePasswordDialog* changePasswordDialog() const;

signals:
    // The figures on display were (re)computed.
    void figuresShown();
    // A back-up or restore finished; `error` is empty on success.
    void backUpFinished(const QString& error);
    void restoreFinished(const QString& error);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeCard(const QString& caption, const QString& name, QLabel** value, QLabel** note = nullptr);
    // Fills the widgets with m_data and shows them in steps; figuresShown at the end.
    QCoro::Task<> drawFigures();
    void showCardsAndGroups();
    void showBands();
    // The item analysis's note and an empty row for each question; then the rows' cells.
    void startItems();
    void showItemRows(int from, int to);
    void setBusy(bool busy);
    void startLoadingOnce();
    void confirmRestore(std::shared_ptr<RestoreCandidate> candidate, const StoreSummary& summary, const QString& file);
    void refuseRestore(const QString& reason);
    void replaceStore(std::shared_ptr<RestoreCandidate> candidate);

    QLabel* m_title = nullptr;
    QPushButton* m_backUpButton = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_passwordButton = nullptr;
    ProgressSpinner* m_spinner = nullptr;
    QLabel* m_sourceNote = nullptr; // why the lab's server could not be read
    LabMachinesPanel* m_machines = nullptr;
    QWidget* m_figures = nullptr;
    QLabel* m_submitted = nullptr;
    QLabel* m_students = nullptr;
    QLabel* m_notSubmitted = nullptr;
    QLabel* m_subject = nullptr;
    QLabel* m_questions = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_itemNote = nullptr;
    QTableWidget* m_itemTable = nullptr;
    DropDown* m_subjectBox = nullptr;
    ScoreChart* m_chart = nullptr;
    QPointer<ScreenDialog> m_restoreDialog; // closes itself; the pointer clears then
    QPointer<ChangePasswordDialog> m_passwordDialog;

    DashboardFeed* m_feed = nullptr;
    DashboardData m_data;
    int m_drawing = 0; // counts the drawings started; only the latest one goes on
    bool m_loaded = false;
    bool m_loadStarted = false;
    bool m_busy = false;
};
