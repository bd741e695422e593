// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ReachableWidgetAccessible.h"

class QAbstractButton;

// What assistive technology is told about one of our own buttons, and what its action does.
//
// Qt's own interface calls a checkable button that is not auto-exclusive a "check box" and makes
// its action toggle() it, which emits no clicked(): the quiz's options (radio buttons that are
// not auto-exclusive, so two options of equal text can both show chosen) and the side bar's
// destinations were announced as check boxes and their actions did nothing. Here the role is the
// one the control plays, and every action does exactly what a click does.
//
// Role PageTab: the checked destination is announced as "selected". A button with the dynamic
// property "expanded" (a bool) is expandable and reports that property as its expanded state.
//
// Every button takes this interface, so that none takes an action that its click could not reach:
// a hidden or disabled button, or one behind an open dialog (DialogCover), offers no action and
// ignores one sent to it.
class ButtonAccessible final : public ReachableWidgetAccessible {
public:
    ButtonAccessible(QAbstractButton* button, QAccessible::Role role);
    // In the role Qt gives such a button (a push button, a check box, a radio button).
    explicit ButtonAccessible(QAbstractButton* button);

    QAccessible::Role role() const override;

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    // Sends the state change that a screen reader listens for after a change of `expanded`.
    static void notifyExpanded(QAbstractButton* button);

private:
    QAbstractButton* button() const;

    bool m_roleOfItsKind = false;
};
