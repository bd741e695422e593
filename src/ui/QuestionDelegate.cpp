// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QuestionDelegate.h"

#include "models/QuestionListModel.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QPainter>

QuestionDelegate::QuestionDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void QuestionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The same two styles as sizeHint(), so both painted lines fit the height that it gives.
    const QFont questionFont = Theme::font(TextStyle::BodyLarge);
    const QFont optionsFont = Theme::font(TextStyle::BodyMedium);
    const QFontMetrics qm(questionFont);
    const QFontMetrics om(optionsFont);
    // r is the text area, inset by the padding on all four sides.
    const QRect r = option.rect.adjusted(hPadding, vPadding, -hPadding, -vPadding);

    painter->save();
    // A hover tint of OnSurface at 6% opacity covers the whole entry, padding included.
    if (option.state & QStyle::State_MouseOver) {
        QColor hover = Theme::color(ColorRole::OnSurface);
        hover.setAlphaF(0.06f);
        painter->fillRect(option.rect, hover);
    }

    painter->setFont(questionFont);
    painter->setPen(Theme::color(ColorRole::OnSurface));
    // The first line is exactly one line of the question font high, at the top of the text area.
    const QRect first(r.left(), r.top(), r.width(), qm.height());
    // One line each: a question with line breaks of its own is shown on one line, elided.
    QString question = index.data(QuestionListModel::ShownQuestionRole).toString();
    // Both '\n' and '\r' become spaces, so a "\r\n" pair turns into two spaces.
    question.replace(u'\n', u' ').replace(u'\r', u' ');
    // Elided at the right to the text area's width, so a long question ends in an ellipsis.
    painter->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, qm.elidedText(question, Qt::ElideRight, r.width()));

    painter->setFont(optionsFont);
    painter->setPen(Theme::color(ColorRole::OnSurfaceVariant));
    // QRect::bottom() is the last pixel row (top + height - 1), so the second line starts lineGap
    // pixels below the first line.
    const QRect second(r.left(), first.bottom() + 1 + lineGap, r.width(), om.height());
    QString options = index.data(QuestionListModel::ShownOptionsRole).toString();
    options.replace(u'\n', u' ').replace(u'\r', u' ');
    // The options line is elided the same way, in the smaller style and the variant colour.
    painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter, om.elidedText(options, Qt::ElideRight, r.width()));

    painter->setPen(Theme::color(ColorRole::OutlineVariant));
    // The divider lies on the entry's last pixel row, inset by hPadding at both ends; sizeHint()
    // reserves that row with its + 1.
    painter->drawLine(option.rect.left() + hPadding, option.rect.bottom(), option.rect.right() - hPadding,
                      option.rect.bottom());
    // The painter is restored so that the fonts and pens set here do not carry over to the next
    // entry.
    painter->restore();
}

QSize QuestionDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    const QFontMetrics qm(Theme::font(TextStyle::BodyLarge));
    const QFontMetrics om(Theme::font(TextStyle::BodyMedium));
    // The height depends only on the theme's fonts: with line heights of 24 and 20 it is 10 + 24 +
    // 2 + 20 + 1 + 10 = 67. The width of 200 is only what the entry asks for.
    return {200, 2 * vPadding + qm.height() + lineGap + om.height() + 1};
}

bool QuestionDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    // The plain-text tooltip goes first; the base delegate sees only the events it declines.
    return showPlainToolTip(event, view, option, index) || QStyledItemDelegate::helpEvent(event, view, option, index);
}
