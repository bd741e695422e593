// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ScreenDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

// While a report prints: how many of its entries are printed so far, as a sentence and as the bar
// "Print progress" (whose value screen readers read), and a Cancel button. Cancel
// and Escape both ask for the print to stop (cancelRequested); the dialog says it is stopping and
// stays until its owner closes it, once the printing has ended.
class PrintProgressDialog final : public ScreenDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintProgressDialog)

public:
    PrintProgressDialog(QWidget* screen, qsizetype entries);

    void setDone(qsizetype done);
    bool isCancelled() const { return m_cancelled; }
    void cancel();

    QLabel* statusLabel() const { return m_status; }
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    qsizetype m_entries;
    qsizetype m_done = 0;
    bool m_cancelled = false;
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
};
