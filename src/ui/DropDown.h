// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>

// A QComboBox in the theme's outlined look, with the drop-down chevron drawn by us (the style
// sheet that gives the outline removes the style's own arrow). Its list does not open behind an
// open dialog (DialogCover) nor while hidden or disabled, which Qt's accessibility action
// does not ask.
class DropDown final : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropDown)

public:
    explicit DropDown(QWidget* parent = nullptr);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
