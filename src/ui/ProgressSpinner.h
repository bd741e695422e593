// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QTimer;

// A small circular indeterminate progress indicator in the primary colour; it spins only while
// visible. Accessible name "Loading".
class ProgressSpinner final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressSpinner)

public:
    explicit ProgressSpinner(QWidget* parent = nullptr, int diameter = 40);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_phase = 0; // in 1/60 of a turn
    QTimer* m_timer = nullptr;
};
