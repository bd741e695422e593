// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ButtonAccessible.h"

#include "ui/DialogCover.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

ButtonAccessible::ButtonAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

ButtonAccessible::ButtonAccessible(QAbstractButton* button)
    : QAccessibleWidget(button, QAccessible::Button),
      m_roleOfItsKind(true)
{}

QAccessible::Role ButtonAccessible::role() const
{
    if (!m_roleOfItsKind)
        return QAccessibleWidget::role();
    // As Qt's own interface tells them apart; checkable may change, so it is asked each time.
    const QAbstractButton* b = button();
    if (!b->isCheckable())
        return QAccessible::Button;
    if (qobject_cast<const QRadioButton*>(b) || (!qobject_cast<const QToolButton*>(b) && b->autoExclusive()))
        return QAccessible::RadioButton;
    return QAccessible::CheckBox;
}

bool ButtonAccessible::isReachable() const
{
    return widget()->isEnabled() && widget()->isVisible() && !DialogCover::covers(widget());
}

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
    if (auto* push = qobject_cast<QPushButton*>(b); push && push->isDefault())
        st.defaultButton = true;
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
    if (!isReachable())
        return {};
    const QAccessible::Role r = role();
    const bool toggles = r == QAccessible::RadioButton || r == QAccessible::CheckBox;
    return QStringList{toggles ? toggleAction() : pressAction()} + QAccessibleWidget::actionNames();
}

void ButtonAccessible::doAction(const QString& actionName)
{
    if (!isReachable())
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
    // Every other button, the file and print dialogs' included. The names are Qt's: Qt's factory is
    // asked for a class before ours is asked for its base. A button with a menu keeps Qt's
    // interface, whose action opens the menu (the program has none).
    static const QStringList buttonClasses{u"QPushButton"_s, u"QToolButton"_s, u"QCheckBox"_s, u"QRadioButton"_s,
                                           u"QAbstractButton"_s};
    if (buttonClasses.contains(className)) {
        auto* pushButton = qobject_cast<QPushButton*>(widget);
        auto* toolButton = qobject_cast<QToolButton*>(widget);
        if ((pushButton && pushButton->menu()) || (toolButton && toolButton->menu()))
            return nullptr;
        return new ButtonAccessible(static_cast<QAbstractButton*>(widget));
    }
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
