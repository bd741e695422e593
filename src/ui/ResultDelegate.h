// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Paints one entry of the results list: a 100×100 result area on the left (a spinner while the
// entry's value is read, then the text in the large headline style, "NA" when the read failed)
// and the four-line details text to the right of it. Every entry has the same fixed height; long
// texts are shrunk, wrapped or elided inside their area, never spilling into the next entry.
class ResultDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultDelegate)

public:
    static constexpr int resultSide = 100;
    static constexpr int rowPadding = 10; // above and below the result area, inside the entry
    static constexpr int rowGap = 8;      // between two entries
    static constexpr int detailLines = 4;
    static constexpr int markPadding = 2; // inside the result area, around its text

    explicit ResultDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The tooltip as plain text (see PlainToolTip).
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The fixed height of an entry.
    static int rowHeight();
    // Where an entry at `row` (the entry's rectangle) draws its result area.
    static QRect resultRect(const QRect& row);

    // How a result text is set inside the result area: the large headline style when it fits on
    // one line, else a smaller size, else wrapped at a small size, else elided.
    struct MarkLayout {
        QFont font;
        int flags = 0;
        QString text;
    };
    static MarkLayout fitMark(const QString& text, const QSize& box);
};
