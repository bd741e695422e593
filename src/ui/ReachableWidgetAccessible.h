// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

class QScrollBar;

// A widget's interface whose actions (Qt's SetFocus among them) are offered and taken only where a
// click could reach the widget (DialogCover::clickReaches): not while it is hidden or disabled, nor
// behind an open dialog. The base of the interfaces that AccessibleFactory gives; those that
// change a control (an edit, a value) ask isReachable() the same way.
class ReachableWidgetAccessible : public QAccessibleWidget {
public:
    explicit ReachableWidgetAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client,
                                       const QString& name = {});

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

protected:
    bool isReachable() const;
};

// A scroll bar, as Qt describes one (its value is the position), whose value can be set only where
// a click could move it.
class ScrollBarAccessible final : public ReachableWidgetAccessible, public QAccessibleValueInterface {
public:
    explicit ScrollBarAccessible(QScrollBar* bar);

    QString text(QAccessible::Text t) const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    QScrollBar* scrollBar() const;
};
