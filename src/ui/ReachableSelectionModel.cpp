// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ReachableSelectionModel.h"

#include "ui/DialogCover.h"

#include <QAbstractItemView>

void ReachableSelectionModel::installOn(QAbstractItemView* view)
{
    // The old model is fetched first, since the view no longer returns it once replaced.
    QItemSelectionModel* const old = view->selectionModel();
    // The new model is built on the view's current model and parented to the view, so it is
    // installed after the view's model is set. A later setModel() gives the view a new selection
    // model of Qt's own.
    view->setSelectionModel(new ReachableSelectionModel(view));
    delete old; // the view leaves its former selection model to the caller
}

ReachableSelectionModel::ReachableSelectionModel(QAbstractItemView* view)
    : QItemSelectionModel(view->model(), view),
      m_view(view)
{}

bool ReachableSelectionModel::reachable() const
{
    // This is asked at each call, so a dialog opening or closing takes effect at once.
    return DialogCover::clickReaches(m_view);
}

void ReachableSelectionModel::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // A blocked change is dropped, not put off until the view can be reached again.
    if (reachable())
        QItemSelectionModel::setCurrentIndex(index, command);
}

void ReachableSelectionModel::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command)
{
    // Both select() overloads are guarded; guarding only one would leave the other as a way past
    // the check.
    if (reachable())
        QItemSelectionModel::select(index, command);
}

void ReachableSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    if (reachable())
        QItemSelectionModel::select(selection, command);
}
