// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

// Paints one entry of the question list in two lines: the question in the body-large style, the
// options line under it in body-medium and the variant colour, each elided to the list's width,
// with a thin divider below. Every entry has the same height, so the view can lay out a list of
// any length at once (QListView::setUniformItemSizes).
class QuestionDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionDelegate)

public:
    explicit QuestionDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tooltip as plain text (see PlainToolTip).
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    static constexpr int hPadding = 16;
    static constexpr int vPadding = 10;
    static constexpr int lineGap = 2;
};
