// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PlainToolTip.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QTextDocument>
#include <QToolTip>

bool showPlainToolTip(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                      const QModelIndex& index)
{
    // Only a tooltip event on a valid entry is taken. Any other event returns false, so the
    // delegate's base helpEvent() handles it.
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return false;
    const QString text = index.data(Qt::ToolTipRole).toString();
    // An empty tooltip hides any tooltip still showing and still counts as handled.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpacePre), view->viewport(),
                           option.rect);
    return true;
}
