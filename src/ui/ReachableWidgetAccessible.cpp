// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ReachableWidgetAccessible.h"

#include "ui/DialogCover.h"

#include <QScrollBar>

ReachableWidgetAccessible::ReachableWidgetAccessible(QWidget* widget, QAccessible::Role role, const QString& name)
    : QAccessibleWidget(widget, role, name)
{}

bool ReachableWidgetAccessible::isReachable() const
{
    return DialogCover::clickReaches(widget());
}

QStringList ReachableWidgetAccessible::actionNames() const
{
    // An empty list means assistive tools see no action offered for the widget.
    if (!isReachable())
        return {};
    return QAccessibleWidget::actionNames();
}

void ReachableWidgetAccessible::doAction(const QString& actionName)
{
    // This is checked again here, since a client can call an action without asking for the names
    // first, or after the widget stopped being reachable.
    if (isReachable())
        QAccessibleWidget::doAction(actionName);
}

ScrollBarAccessible::ScrollBarAccessible(QScrollBar* bar) : ReachableWidgetAccessible(bar, QAccessible::ScrollBar) {}

QScrollBar* ScrollBarAccessible::scrollBar() const
{
    // The cast holds because the constructor accepts only a QScrollBar.
    return static_cast<QScrollBar*>(widget());
}

QString ScrollBarAccessible::text(QAccessible::Text t) const
{
    // The Value text is the position as a plain number, the same as currentValue().
    if (t == QAccessible::Value)
        return QString::number(scrollBar()->value());
    return ReachableWidgetAccessible::text(t);
}

void* ScrollBarAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The value interface is this same object, so clients reach it through interface_cast().
    if (t == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return ReachableWidgetAccessible::interface_cast(t);
}

QVariant ScrollBarAccessible::currentValue() const
{
    // Reading is never gated; only setCurrentValue() asks whether the widget can be reached.
    return scrollBar()->value();
}

void ScrollBarAccessible::setCurrentValue(const QVariant& value)
{
    // QScrollBar::setValue() bounds the value to the bar's range, so an out-of-range value from a
    // client stops at the nearest end.
    if (isReachable())
        scrollBar()->setValue(value.toInt());
}

QVariant ScrollBarAccessible::maximumValue() const
{
    return scrollBar()->maximum();
}

QVariant ScrollBarAccessible::minimumValue() const
{
    return scrollBar()->minimum();
}

QVariant ScrollBarAccessible::minimumStepSize() const
{
    // One arrow step of the bar is reported as the smallest change.
    return scrollBar()->singleStep();
}
