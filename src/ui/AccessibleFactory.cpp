// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AccessibleFactory.h"

#include "ui/ButtonAccessible.h"
#include "ui/LineEditAccessible.h"
#include "ui/ReachableWidgetAccessible.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == u"RailDestination"_s)
        return new ButtonAccessible(static_cast<QAbstractButton*>(widget), QAccessible::PageTab);
    if (className == u"NavigationRail"_s)
        return new ReachableWidgetAccessible(widget, QAccessible::PageTabList);
    if ((className == u"QRadioButton"_s || className == u"QToolButton"_s) && object->parent()) {
        if (const QVariant role = object->parent()->property(childButtonRoleProperty); role.isValid())
            return new ButtonAccessible(static_cast<QAbstractButton*>(widget), QAccessible::Role(role.toInt()));
    }
    // Every line edit but a spin box's, which Qt describes as part of the spin box.
    if (className == u"QLineEdit"_s && widget->objectName() != u"qt_spinbox_lineedit"_s)
        return new LineEditAccessible(static_cast<QLineEdit*>(widget));
    if (className == u"QScrollBar"_s)
        return new ScrollBarAccessible(static_cast<QScrollBar*>(widget));
    // Not every plain widget: a widget being destroyed is a plain QWidget by then, and Qt's factory,
    // which knows that state, must make (or refuse) its interface. A plain widget that takes the
    // focus would offer Qt's focus action behind a dialog; the program has none
    // (tst_accessibility walks the tree behind every dialog).
    if (className == u"QWidget"_s && object->property("accessibleGroup").toBool())
        return new ReachableWidgetAccessible(widget, QAccessible::Grouping);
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
