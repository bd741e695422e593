// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

class QTimer;

// The results list: a view over a ResultListModel drawn by a ResultDelegate. Only the entries on
// screen are drawn (and so read); the spinner of an entry still loading turns only while that
// entry is on screen.
class ResultListView final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListView)

public:
    explicit ResultListView(QWidget* parent = nullptr);

    // Whether an entry on screen still waits for its value (the spinner is turning).
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_tick = nullptr;
};
