// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultListView.h"

#include "ui/ResultDelegate.h"

#include <QScrollBar>

using namespace Qt::StringLiterals;

ResultListView::ResultListView(QWidget* parent) : QListView(parent)
{
    setObjectName(u"resultsList"_s);
    setAccessibleName(u"Results"_s);
    setItemDelegate(new ResultDelegate(this));
    // Every entry has the same height: the view asks one entry for its size, not all of them.
    setUniformItemSizes(true);
    // Laid out a few thousand entries at a time between events: a list of 100,000 takes the view
    // about 5 ms, which the window would otherwise spend at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(5000);
    // The entries follow the viewport's width, also when a scroll bar comes or goes.
    setResizeMode(QListView::Adjust);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
}
