// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QListView>

class QAbstractListModel;

// A grid of numbered buttons, "1" to count(), flowing left to right onto further rows as the
// width requires, scrolling when the rows are taller than the view.
//
// It is one item view over a model that holds only the count, so a grid of thousands of numbers
// costs no more than the few visible items it paints. The highlighted number (the question on
// display) is filled with the theme's primary colour; the others look like plain outlined buttons.
//
// Keyboard: the arrow keys, Home/End and Page Up/Down move the focus among the numbers; Space or
// Enter activates the focused one. A click activates the number under the pointer, and so does an
// item's accessibility action (a screen reader's or switch access's default action), but not where
// a click could not reach the grid (hidden, disabled, behind an open dialog). Every way
// `numberActivated(n)` reports the 0-based position; the grid does not move its highlight itself.
//
// Each number is announced as "Question N"; its description says whether it is answered and
// whether it is on display.
class NumberGrid final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumberGrid)

public:
    static constexpr int cellWidth = 56;
    static constexpr int cellHeight = 48;

    explicit NumberGrid(QWidget* parent = nullptr);

    int count() const;
    void setCount(int count);

    // The 0-based position drawn highlighted, or -1 for none.
    int highlighted() const { return m_highlighted; }
    void setHighlighted(int row);

    // Which questions have a recorded answer (the description screen readers give each number).
    void setAnswered(const QList<bool>& answered);

signals:
    void numberActivated(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Keys and clicks never select: only an accessibility action does, and that activates.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    QAbstractListModel* m_model = nullptr;
    int m_highlighted = -1;
};
