// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LineEditAccessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

// Registers the signals through which the edit is reported as controlling the objects connected to
// them.
LineEditAccessible::LineEditAccessible(QLineEdit* edit) : ReachableWidgetAccessible(edit, QAccessible::EditableText)
{
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* LineEditAccessible::lineEdit() const
{
    // The cast holds because the constructor accepts only a QLineEdit.
    return static_cast<QLineEdit*>(widget());
}

bool LineEditAccessible::takesEdits() const
{
    // Reading stays open; this gate governs only changes to the text, adding read-only on top of
    // reachability.
    return isReachable() && !lineEdit()->isReadOnly();
}

QString LineEditAccessible::text(QAccessible::Text t) const
{
    QString str;
    // The value is the displayed text, so a password field yields its mask characters.
    if (t == QAccessible::Value)
        str = lineEdit()->displayText();
    // An empty value also falls through to the base class; an empty description then falls back to
    // the placeholder.
    if (str.isEmpty())
        str = ReachableWidgetAccessible::text(t);
    if (str.isEmpty() && t == QAccessible::Description)
        str = lineEdit()->placeholderText();
    return str;
}

void LineEditAccessible::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) {
        ReachableWidgetAccessible::setText(t, text);
        return;
    }
    // Refused without notice while unreachable or read-only.
    if (!takesEdits())
        return;
    QString newText = text;
    if (const QValidator* validator = lineEdit()->validator()) {
        // validate() may adjust newText in place; the adjusted text is what gets set, and only an
        // Acceptable verdict lets it through.
        int pos = 0;
        if (validator->validate(newText, pos) != QValidator::Acceptable)
            return;
    }
    lineEdit()->setText(newText);
}

QAccessible::State LineEditAccessible::state() const
{
    QAccessible::State state = ReachableWidgetAccessible::state();
    const QLineEdit* edit = lineEdit();
    state.editable = true;
    state.readOnly = edit->isReadOnly();
    // Every echo mode other than Normal counts as a password edit.
    state.passwordEdit = edit->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // Each pointer is cast to its own base, because with several bases the interface's address
    // differs from `this`.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return ReachableWidgetAccessible::interface_cast(t);
}

void LineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // Offsets are zeroed first, so any index but 0, or no selection, reads as 0 to 0.
    if (selectionIndex != 0 || !lineEdit()->hasSelectedText())
        return;
    *startOffset = lineEdit()->selectionStart();
    *endOffset = lineEdit()->selectionEnd();
}

int LineEditAccessible::selectionCount() const
{
    // A line edit holds at most one selection.
    return lineEdit()->hasSelectedText() ? 1 : 0;
}

void LineEditAccessible::addSelection(int startOffset, int endOffset)
{
    // Adding a selection replaces the one there is.
    setSelection(0, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0 && isReachable())
        lineEdit()->deselect();
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // QLineEdit takes a start and a length: offsets 2 to 5 select three characters from position
    // 2.
    if (selectionIndex == 0 && isReachable())
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int LineEditAccessible::cursorPosition() const
{
    // Reading the caret needs no reachability.
    return lineEdit()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position)
{
    if (isReachable())
        lineEdit()->setCursorPosition(position);
}

QString LineEditAccessible::text(int startOffset, int endOffset) const
{
    // A reversed range gives an empty text; mid() clips an end past the text.
    if (startOffset > endOffset)
        return {};
    return lineEdit()->displayText().mid(startOffset, endOffset - startOffset);
}

// Offset -2 is the bus's way of saying "at the caret".
QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const
{
    // The base class's boundary search runs over this object's text, with the bus's -2 replaced by
    // the caret first.
    return QAccessibleTextInterface::textBeforeOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                      startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    return QAccessibleTextInterface::textAfterOffset(offset == -2 ? cursorPosition() : offset, boundaryType,
                                                     startOffset, endOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    return QAccessibleTextInterface::textAtOffset(offset == -2 ? cursorPosition() : offset, boundaryType, startOffset,
                                                  endOffset);
}

int LineEditAccessible::characterCount() const
{
    // Counts displayed characters, as text(int, int) does, so offsets agree across the interface.
    return int(lineEdit()->displayText().size());
}

QRect LineEditAccessible::characterRect(int offset) const
{
    const QString shown = lineEdit()->displayText();
    // An offset outside the shown text gives an empty rectangle.
    if (offset < 0 || offset >= shown.size())
        return {};
    // Measured from the caret, the one position whose place the field tells.
    const QFontMetrics metrics(lineEdit()->font());
    const QRect caret = lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretAt = lineEdit()->cursorPosition();
    // Each character sits at the caret's x plus the width of the text before it, less the width
    // before the caret: with 8-pixel characters, caret at x 40 after five, offset 2 gives 40 + 16
    // − 40 = 16.
    const int x =
        caret.x() + metrics.horizontalAdvance(shown.left(offset)) - metrics.horizontalAdvance(shown.left(caretAt));
    const QRect local(x, caret.y(), metrics.horizontalAdvance(shown.at(offset)), metrics.height());
    // The rectangle is moved by the edit's global position, as the interface reports screen
    // coordinates.
    return local.translated(lineEdit()->mapToGlobal(QPoint(0, 0)));
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const
{
    // The screen point is mapped into the edit before asking which caret position lies under it.
    return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // A line edit scrolls only by moving its caret.
    if (!isReachable())
        return;
    // Moving to the end first, then to the start, leaves the caret at the start after the view has
    // already been pulled toward the end.
    lineEdit()->setCursorPosition(endIndex);
    lineEdit()->setCursorPosition(startIndex);
}

QString LineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset; // a line edit has no text attributes
    return {};
}

void LineEditAccessible::deleteText(int startOffset, int endOffset)
{
    // Each edit rebuilds the whole text and sets it, under the same reachability and read-only
    // gate as setText(Value).
    if (takesEdits())
        lineEdit()->setText(lineEdit()->text().remove(startOffset, endOffset - startOffset));
}

void LineEditAccessible::insertText(int offset, const QString& text)
{
    if (takesEdits())
        lineEdit()->setText(lineEdit()->text().insert(offset, text));
}

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (takesEdits())
        lineEdit()->setText(lineEdit()->text().replace(startOffset, endOffset - startOffset, text));
}
