// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FieldEdit.h"

#include "ui/AccessibleFactory.h"

#include <QFocusEvent>

// Besides the reason check below, the constructor only installs the accessible factory, so this
// override is all that differs from a plain QLineEdit in focus handling.
FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent)
{
    installAccessibleFactory(); // its edits are refused where a click could not reach it
}

void FieldEdit::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    const bool selectsAll =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    // An empty field with an input mask keeps Qt's handling.
    if (selectsAll && text().isEmpty() && inputMask().isEmpty()) {
        // The copy carries OtherFocusReason, so QLineEdit takes the focus without its select-all,
        // and no caret or selection change goes out ahead of the focus.
        QFocusEvent quiet(QEvent::FocusIn, Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&quiet);
        return;
    }
    QLineEdit::focusInEvent(event);
}
