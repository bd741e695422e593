// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/Theme.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

// The transient message: a bar at the bottom centre of the window for 4 seconds, then gone.
// A new message in the same window replaces the one shown. Screen readers are told (an alert
// event on the text, an announcement where Qt has them).
class Snackbar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Snackbar)

public:
    static constexpr int durationMs = 4000;

    // Shows `text` at the bottom of the window that holds `anyWidgetInWindow`.
    // The snackbar is a child of that window and deletes itself when its time is up.
    static Snackbar* show(QWidget* anyWidgetInWindow, const QString& text, TextStyle style = TextStyle::BodyMedium);

    // The snackbar shown in the window of `widget`, or nullptr.
    static Snackbar* current(QWidget* widget);

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Snackbar(QWidget* window, const QString& text, TextStyle style);
    void place();

    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
};
