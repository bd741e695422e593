// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStackedWidget>

// The window's stack of full-window screens. The first screen stays at the bottom for the whole
// run; every other screen is pushed on top of it and owned by the stack.
//
// Only the top screen is enabled: the screens beneath are hidden and disabled, so none of their
// controls takes an accessibility action, the focus or a key (Qt's accessibility interfaces check
// that a widget is enabled, not that it is shown).
//
// Popping hides the screen, takes it out of the stack at once (count() and top() change
// immediately), closes the dialogs that cover it and deletes it with deleteLater(), so a screen may
// pop itself from one of its own button handlers.
class ScreenStack final : public QStackedWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenStack)

public:
    explicit ScreenStack(QWidget* parent = nullptr);

    // The stack that holds `widget` (the widget itself, a screen, anything inside a screen, or a
    // dialog parented to a screen), or nullptr.
    static ScreenStack* of(QWidget* widget);
    // The screen of a stack that holds `widget` (as for of()), or nullptr.
    static QWidget* screenOf(QWidget* widget);
    // Whether `widget` belongs to the top screen of its stack and that screen is shown: the one
    // test a screen makes after a wait before it opens anything.
    static bool isOnTop(QWidget* widget);

    // Takes ownership and shows the screen on top; focus moves into it.
    void push(QWidget* screen);
    // The control that the focus goes to whenever `screen` comes on top (its first appearance, and
    // each return to it). The focus goes there directly: a screen that took the focus itself and
    // passed it on from its focus handler would be reported to a screen reader last, after the
    // control, and the reader would announce the screen instead of the control.
    static void setFirstControl(QWidget* screen, QWidget* control);
    // Removes and deletes the top screen with everything it owns, its dialogs included. The first
    // screen is never popped.
    void pop();
    // Pops every screen above the first one.
    void popToFirst();

    QWidget* top() const;
    QWidget* first() const;
    int screenCount() const { return count(); }

private:
    void discard(QWidget* screen);
    void showTop();
    void focusInto(QWidget* screen);
};
