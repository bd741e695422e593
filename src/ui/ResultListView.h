// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

// The results list: a view over a ResultListModel drawn by a ResultDelegate. Only the entries on
// screen are drawn.
class ResultListView final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListView)

public:
    explicit ResultListView(QWidget* parent = nullptr);
};
