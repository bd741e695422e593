// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QItemSelectionModel>

class QAbstractItemView;

// A view's selection that changes only where a click could reach the view
// (DialogCover::clickReaches). Assistive technology selects a table's cell through the selection
// model, not through a click: behind an open dialog it would move the highlight a click cannot.
class ReachableSelectionModel final : public QItemSelectionModel {
public:
    // Replaces the view's selection model (and deletes the one it had).
    static void installOn(QAbstractItemView* view);

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

private:
    explicit ReachableSelectionModel(QAbstractItemView* view);
    bool reachable() const;

    QAbstractItemView* m_view;
};
