// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

// The line edit of our text fields: a QLineEdit that a screen reader announces when the keyboard
// reaches it.
//
// On Tab (and Backtab, and a shortcut) QLineEdit selects all its text before the focus is
// reported; in an empty field that selection of nothing still reports a caret move and a selection
// change. Those reach the screen reader ahead of the focus, so Orca takes the field as already
// known and says nothing at all. An empty field therefore takes the focus without selecting;
// a field with text keeps QLineEdit's select-all (it reports a selection, which Orca does not
// take for a focus change).
class FieldEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FieldEdit)

public:
    explicit FieldEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};
