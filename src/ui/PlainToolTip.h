// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractItemView;
class QHelpEvent;
class QModelIndex;
class QStyleOptionViewItem;

// A list entry's tooltip (Qt::ToolTipRole) shown as the text it is: a tooltip reads a text that
// looks like markup as markup, and an entry's text (a name, a question) comes from outside.
// For a delegate's helpEvent(); true when it handled the event.
bool showPlainToolTip(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                      const QModelIndex& index);
