// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

// A QComboBox in the theme's outlined look, with the drop-down chevron drawn by us (the style
// sheet that gives the outline removes the style's own arrow).
class DropDown final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropDown)

public:
    explicit DropDown(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
