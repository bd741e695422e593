// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ReachableWidgetAccessible.h"

class QLineEdit;

// What assistive technology is told about a line edit and what it may change there: the text, the
// caret and the selection, as Qt's own interface gives them, but changed only where a click could
// reach the field. Qt's interface writes a field whatever covers it: over the accessibility bus a
// script could type into the name field behind the password prompt, or into a field of a screen
// under the one on top. Here every edit, caret move and selection is refused while the field is
// hidden, disabled or behind an open dialog; reading it stays possible, as the eye can.
//
// A password field reads as its masked text, never as what was typed.
class LineEditAccessible final : public ReachableWidgetAccessible,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* edit);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // The text interface.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The editable text interface.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QLineEdit* lineEdit() const;
    // Whether the text may change now: a click could reach the field and it is not read-only.
    bool takesEdits() const;
};
