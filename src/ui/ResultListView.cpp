// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultListView.h"

#include "models/ResultListModel.h"
#include "ui/ResultDelegate.h"

#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>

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

    m_tick = new QTimer(this);
    m_tick->setSingleShot(true);
    m_tick->setInterval(16);
    connect(m_tick, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
}

bool ResultListView::isAnimating() const
{
    const auto* results = qobject_cast<const ResultListModel*>(model());
    if (!results || !isVisible())
        return false;
    const QRect visible = viewport()->rect();
    const QModelIndex first = indexAt(visible.topLeft());
    if (!first.isValid())
        return false;
    for (int row = first.row(); row < results->rowCount(); ++row) {
        const QRect rect = visualRect(results->index(row));
        if (rect.top() > visible.bottom())
            break;
        if (results->markState(row) == ResultListModel::MarkState::Loading)
            return true;
    }
    return false;
}

void ResultListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    // Next frame of the spinners only while an entry on screen is still loading.
    if (isAnimating() && !m_tick->isActive())
        m_tick->start();
}
