// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ButtonAccessible.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

// With a fixed role: m_roleOfItsKind stays false, so role() returns the role given here.
ButtonAccessible::ButtonAccessible(QAbstractButton* button, QAccessible::Role role)
    : ReachableWidgetAccessible(button, role)
{}

ButtonAccessible::ButtonAccessible(QAbstractButton* button)
    : ReachableWidgetAccessible(button, QAccessible::Button),
      m_roleOfItsKind(true)
{}

QAccessible::Role ButtonAccessible::role() const
{
    // QAccessibleWidget::role() returns the role that was passed to the constructor.
    if (!m_roleOfItsKind)
        return QAccessibleWidget::role();
    // As Qt's own interface tells them apart; checkable may change, so it is asked each time.
    const QAbstractButton* b = button();
    if (!b->isCheckable())
        return QAccessible::Button;
    // A QRadioButton is a RadioButton even when it is not auto-exclusive; a checkable
    // auto-exclusive QPushButton is a RadioButton too, while a checkable QToolButton is a CheckBox
    // whatever its exclusivity.
    if (qobject_cast<const QRadioButton*>(b) || (!qobject_cast<const QToolButton*>(b) && b->autoExclusive()))
        return QAccessible::RadioButton;
    return QAccessible::CheckBox;
}

QAbstractButton* ButtonAccessible::button() const
{
    return static_cast<QAbstractButton*>(widget());
}

QString ButtonAccessible::text(QAccessible::Text t) const
{
    QString text = ReachableWidgetAccessible::text(t);
    if (t == QAccessible::Name && text.isEmpty()) {
        text = button()->text();
        // "&Save" is read as "Save".
        text.remove(u'&'); // mnemonic markers are not read
    }
    return text;
}

QAccessible::State ButtonAccessible::state() const
{
    QAccessible::State st = ReachableWidgetAccessible::state();
    QAbstractButton* b = button();
    st.pressed = b->isDown();
    if (auto* push = qobject_cast<QPushButton*>(b); push && push->isDefault())
        st.defaultButton = true;
    // For a tab the checked state is reported as selected, not as checked.
    if (role() == QAccessible::PageTab) {
        st.selectable = true;
        st.selected = b->isChecked();
    } else if (b->isCheckable()) {
        st.checkable = true;
        st.checked = b->isChecked();
    }
    // Only a button that has the property is expandable; expanded and collapsed are both set, so
    // exactly one of them is true.
    if (const QVariant expanded = b->property("expanded"); expanded.isValid()) {
        st.expandable = true;
        st.expanded = expanded.toBool();
        st.collapsed = !st.expanded;
    }
    return st;
}

QStringList ButtonAccessible::actionNames() const
{
    // An unreachable button lists no actions, matching doAction, which ignores them.
    if (!isReachable())
        return {};
    const QAccessible::Role r = role();
    const bool toggles = r == QAccessible::RadioButton || r == QAccessible::CheckBox;
    return QStringList{toggles ? toggleAction() : pressAction()} + ReachableWidgetAccessible::actionNames();
}

void ButtonAccessible::doAction(const QString& actionName)
{
    if (!isReachable())
        return;
    if (actionName == pressAction() || actionName == toggleAction()) {
        // A click, as the mouse gives: the handlers connected to clicked() run.
        if (widget()->focusPolicy() != Qt::NoFocus)
            widget()->setFocus(Qt::OtherFocusReason);
        // click() emits clicked() and, on a checkable button, flips its checked state; toggle()
        // would emit no clicked().
        button()->click();
        return;
    }
    ReachableWidgetAccessible::doAction(actionName);
}

QStringList ButtonAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction() || actionName == toggleAction())
        return {u"Space"_s};
    return ReachableWidgetAccessible::keyBindingsForAction(actionName);
}

void ButtonAccessible::notifyExpanded(QAbstractButton* button)
{
    // The state in a state-change event marks which states changed, not their new values: both
    // bits are set so that a listener reads the button's state again.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}
