// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;

// The dashboard page of the admin frame: the one text "Dashboard" at the top left.
class AdminHome final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminHome)

public:
    explicit AdminHome(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_title = nullptr;
};
