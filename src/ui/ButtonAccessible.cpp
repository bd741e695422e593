// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ButtonAccessible.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

ButtonAccessible::ButtonAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

QAbstractButton* ButtonAccessible::button() const
{
    return static_cast<QAbstractButton*>(widget());
}

QString ButtonAccessible::text(QAccessible::Text t) const
{
    QString text = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && text.isEmpty()) {
        text = button()->text();
        text.remove(u'&'); // mnemonic markers are not read
    }
    return text;
}

QAccessible::State ButtonAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    QAbstractButton* b = button();
    st.pressed = b->isDown();
    if (role() == QAccessible::PageTab) {
        st.selectable = true;
        st.selected = b->isChecked();
    } else if (b->isCheckable()) {
        st.checkable = true;
        st.checked = b->isChecked();
    }
    if (const QVariant expanded = b->property("expanded"); expanded.isValid()) {
        st.expandable = true;
        st.expanded = expanded.toBool();
        st.collapsed = !st.expanded;
    }
    return st;
}

QStringList ButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << (role() == QAccessible::RadioButton ? toggleAction() : pressAction());
    return names + QAccessibleWidget::actionNames();
}

void ButtonAccessible::doAction(const QString& actionName)
{
    if (!widget()->isEnabled())
        return;
    if (actionName == pressAction() || actionName == toggleAction()) {
        // A click, as the mouse gives: the handlers connected to clicked() run.
        if (widget()->focusPolicy() != Qt::NoFocus)
            widget()->setFocus(Qt::OtherFocusReason);
        button()->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList ButtonAccessible::keyBindingsForAction(const QString& actionName) const
{
    if (actionName == pressAction() || actionName == toggleAction())
        return {u"Space"_s};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

void ButtonAccessible::notifyExpanded(QAbstractButton* button)
{
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
}

namespace {

QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == u"RailDestination"_s)
        return new ButtonAccessible(static_cast<QAbstractButton*>(widget), QAccessible::PageTab);
    if (className == u"NavigationRail"_s)
        return new QAccessibleWidget(widget, QAccessible::PageTabList);
    if ((className == u"QRadioButton"_s || className == u"QToolButton"_s) && object->parent()) {
        if (const QVariant role = object->parent()->property(childButtonRoleProperty); role.isValid())
            return new ButtonAccessible(static_cast<QAbstractButton*>(widget), QAccessible::Role(role.toInt()));
    }
    if (className == u"QWidget"_s && object->property("accessibleGroup").toBool())
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void installAccessibleFactory()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(interfaceFor);
}
