// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Announce.h"

#include <QAccessible>
#include <QWidget>

// Before Qt 6.8 there is no announcement event, so the text goes unused and only an Alert event on
// the widget is sent.
void announce(QWidget* widget, const QString& text)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(widget, text);
    QAccessible::updateAccessibility(&announcement);
#else
    Q_UNUSED(text);
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
#endif
}
