// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NumberGrid.h"

#include "ui/DialogCover.h"
#include "ui/Theme.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

using namespace Qt::StringLiterals;

namespace {

enum Role { HighlightedRole = Qt::UserRole + 1 };

// Only a count and the highlighted row: every number is computed when an item is painted or asked
// for, so the model costs the same for ten questions as for ten thousand.
class NumberModel final : public QAbstractListModel {
public:
    explicit NumberModel(QObject* parent) : QAbstractListModel(parent) {}

    int count() const { return m_count; }
    void setCount(int count)
    {
        beginResetModel();
        m_count = qMax(0, count);
        m_highlighted = -1;
        m_answered.clear();
        endResetModel();
    }

    // As for the highlight, no dataChanged: only screen readers read it, on demand.
    void setAnswered(const QList<bool>& answered) { m_answered = answered; }

    // No dataChanged: a list view that wraps lays out every item again on any change, which
    // would make each move cost as much as the whole quiz. The grid repaints the two cells itself.
    void setHighlighted(int row) { m_highlighted = row; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_count; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const int row = index.row();
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(row + 1);
        case Qt::AccessibleTextRole:
            return u"Question %1"_s.arg(row + 1);
        case Qt::AccessibleDescriptionRole: {
            const QString answered = m_answered.value(row) ? u"Answered"_s : u"Not answered"_s;
            return row == m_highlighted ? answered + u", on display"_s : answered;
        }
        case Qt::ToolTipRole:
            return u"Go to question %1"_s.arg(row + 1);
        case HighlightedRole:
            return row == m_highlighted;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Selectable only so that an accessibility action, which selects, reaches the grid.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }

private:
    int m_count = 0;
    int m_highlighted = -1;
    QList<bool> m_answered;
};

// Paints each number as a button: the highlighted one filled with the primary colour and its
// number in the secondary header colour, the others outlined like the theme's plain buttons.
class NumberDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool highlighted = index.data(HighlightedRole).toBool();
        const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active);
        const bool hovered = option.state & QStyle::State_MouseOver;
        const QRectF cell = QRectF(option.rect).adjusted(4, 4, -4, -4);
        const qreal radius = cell.height() / 2;

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(cell, radius, radius);
        if (highlighted) {
            painter->fillPath(shape, Theme::color(ColorRole::Primary));
        } else {
            if (hovered) {
                QColor hover = Theme::color(ColorRole::Primary);
                hover.setAlphaF(0.08f);
                painter->fillPath(shape, hover);
            }
            painter->setPen(QPen(Theme::color(ColorRole::Outline), 1));
            painter->drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        }
        if (focused) {
            // The keyboard focus: a ring outside the button, visible on either fill.
            painter->setPen(QPen(Theme::color(highlighted ? ColorRole::OnSurface : ColorRole::Primary), 2));
            painter->drawRoundedRect(cell.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
        }
        painter->setFont(Theme::font(TextStyle::LabelLarge));
        painter->setPen(Theme::color(highlighted ? ColorRole::SecondaryHeader : ColorRole::Primary));
        painter->drawText(cell, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {NumberGrid::cellWidth, NumberGrid::cellHeight};
    }
};

} // namespace

NumberGrid::NumberGrid(QWidget* parent) : QListView(parent)
{
    m_model = new NumberModel(this);
    setModel(m_model);
    setItemDelegate(new NumberDelegate(this));

    // List mode flowing left to right with wrapping lays out uniform items in rows without the
    // per-item bookkeeping of icon mode.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setGridSize({cellWidth, cellHeight});
    setLayoutMode(QListView::SinglePass);
    // An item's accessibility action selects it (Qt's item interface knows no other action); with
    // NoSelection it would do nothing. The grid turns that selection into an activation at once,
    // and selectionCommand() keeps keys and clicks from selecting.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setBackgroundRole(QPalette::Window);
    setBackgroundRole(QPalette::Window);

    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit numberActivated(index.row());
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        if (selected.isEmpty())
            return;
        const int row = selected.indexes().constFirst().row();
        selectionModel()->clearSelection();
        // Only an accessibility action selects: it activates only where a click could.
        if (DialogCover::clickReaches(this))
            emit numberActivated(row);
    });
    connect(Theme::instance(), &Theme::displayedThemeChanged, this, [this] { viewport()->update(); });
}

QItemSelectionModel::SelectionFlags NumberGrid::selectionCommand(const QModelIndex&, const QEvent*) const
{
    return QItemSelectionModel::NoUpdate;
}

void NumberGrid::setAnswered(const QList<bool>& answered)
{
    static_cast<NumberModel*>(m_model)->setAnswered(answered);
}

int NumberGrid::count() const
{
    return static_cast<NumberModel*>(m_model)->count();
}

void NumberGrid::setCount(int count)
{
    m_highlighted = -1;
    static_cast<NumberModel*>(m_model)->setCount(count);
}

void NumberGrid::setHighlighted(int row)
{
    if (row < 0 || row >= count())
        row = -1;
    if (row == m_highlighted)
        return;
    const int old = m_highlighted;
    m_highlighted = row;
    static_cast<NumberModel*>(m_model)->setHighlighted(row);
    if (old >= 0)
        viewport()->update(visualRect(m_model->index(old)));
    if (row < 0)
        return;
    viewport()->update(visualRect(m_model->index(row)));
    // Keyboard focus entering the grid lands on the highlighted number, and it stays in sight.
    const QModelIndex index = m_model->index(row);
    if (!hasFocus())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

void NumberGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            if (currentIndex().isValid())
                emit numberActivated(currentIndex().row());
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}
