// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultDelegate.h"

#include "models/ResultListModel.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The horizontal inset of the card within the entry, on both sides.
constexpr int sideMargin = 16;
// The space between the result area, the details and the time.
constexpr int detailsGap = 24;
constexpr int spinnerDiameter = 40;

// Kept in one place so that rowHeight() and paint() measure the same font.
QFont detailsFont()
{
    return Theme::font(TextStyle::BodyLarge);
}

// One clock for every spinner, so that entries loading together turn together.
double spinnerPhase()
{
    // A function-local static is started once, on the first call, and shared by every entry after
    // it.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // One cycle of the arc's growth every two seconds, as ProgressSpinner does.
    return std::fmod(double(clock.elapsed()) / 2000.0, 1.0);
}

void paintSpinner(QPainter* p, const QRectF& box)
{
    const double stroke = 4;
    // The 40 px spinner inset by its 4 px stroke gives a 32 px circle, centred in the box.
    const QRectF circle(box.center().x() - spinnerDiameter / 2.0 + stroke,
                        box.center().y() - spinnerDiameter / 2.0 + stroke, spinnerDiameter - 2 * stroke,
                        spinnerDiameter - 2 * stroke);
    const double t = spinnerPhase();
    // The same growth and turn as ProgressSpinner's arc, taken from the shared clock instead of a
    // timer.
    const double span = 30 + 240 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    const double start = -360.0 * t * 2 - span / 2;
    p->setPen(QPen(Theme::color(ColorRole::Primary), stroke, Qt::SolidLine, Qt::RoundCap));
    p->setBrush(Qt::NoBrush);
    p->drawArc(circle, int(start * 16), int(span * 16));
}

} // namespace

ResultDelegate::ResultDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int ResultDelegate::rowHeight()
{
    // Four detail lines at the font's line spacing: a spacing of 24 gives 96, so an entry is
    // max(100, 96) + 2 × 10 + 8 = 128 px high.
    const int details = QFontMetrics(detailsFont()).lineSpacing() * detailLines;
    return std::max(resultSide, details) + 2 * rowPadding + rowGap;
}

QRect ResultDelegate::resultRect(const QRect& row)
{
    // The card is the entry without the gap below it; the result area is centred in it: a 128 px
    // row gives a 120 px card and an area starting 10 px down.
    const int cardHeight = row.height() - rowGap;
    // The area starts sideMargin + rowPadding = 26 px in from the entry's left edge.
    return QRect(row.left() + sideMargin + rowPadding, row.top() + (cardHeight - resultSide) / 2, resultSide,
                 resultSide);
}

QSize ResultDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The least width: the list stretches each entry across its viewport, whatever that is now
    // (the rectangle of an earlier layout would keep entries as wide as before a scroll bar came).
    return QSize(2 * sideMargin + resultSide, rowHeight());
}

ResultDelegate::MarkLayout ResultDelegate::fitMark(const QString& text, const QSize& box)
{
    // Measured and shown through withVisibleControls(), so the fitting works on the text that is
    // actually drawn.
    const QString shown = ResultListModel::withVisibleControls(text);
    QFont font = Theme::font(TextStyle::HeadlineLarge);
    // The text area is inset by markPadding on each side: a 100 × 100 box gives 96 × 96.
    const QRect area(0, 0, box.width() - 2 * markPadding, box.height() - 2 * markPadding);
    const int inner = area.width();
    // On one line, from the headline size down to a readable minimum.
    for (int size = font.pixelSize(); size >= 16; size -= 2) {
        font.setPixelSize(size);
        if (QFontMetrics(font).boundingRect(area, Qt::AlignCenter, shown).width() <= inner)
            return {font, int(Qt::AlignCenter), shown};
    }
    // Wrapped at word boundaries ("Not Submited"), still inside the box.
    for (int size = 24; size >= 12; size -= 2) {
        font.setPixelSize(size);
        const int flags = int(Qt::AlignCenter | Qt::TextWordWrap);
        const QRect needed = QFontMetrics(font).boundingRect(area, flags, shown);
        // Wrapped text must fit both ways, in the width and in the height of the area.
        if (needed.width() <= area.width() && needed.height() <= area.height())
            return {font, flags, shown};
    }
    // Anything longer: one line at the minimum size, cut with an ellipsis.
    font.setPixelSize(14);
    // The last resort is elided to the area's width, so the text never leaves the result area.
    return {font, int(Qt::AlignCenter), QFontMetrics(font).elidedText(shown, Qt::ElideRight, inner)};
}

void ResultDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The clip keeps every drawing, the card's rounded corners included, inside this entry's
    // rectangle.
    p->setClipRect(option.rect);

    // The card is inset by sideMargin on both sides and leaves rowGap free at the bottom, the gap
    // between two entries.
    const QRect card = option.rect.adjusted(sideMargin, 0, -sideMargin, -rowGap);
    p->setPen(Qt::NoPen);
    p->setBrush(Theme::color(ColorRole::SurfaceContainerLow));
    p->drawRoundedRect(QRectF(card), 12, 12);

    const QRect result = resultRect(option.rect);
    p->setBrush(Theme::color(ColorRole::SecondaryContainer));
    p->drawRoundedRect(QRectF(result), 12, 12);

    const auto state = ResultListModel::MarkState(index.data(ResultListModel::MarkStateRole).toInt());
    // Before the value is read a spinner is shown; every other state shows the fitted text.
    if (state == ResultListModel::MarkState::NotRequested) {
        paintSpinner(p, QRectF(result));
    } else {
        // The layout is worked out on each paint from the area's current size.
        const MarkLayout mark = fitMark(index.data(ResultListModel::MarkTextRole).toString(), result.size());
        p->setFont(mark.font);
        p->setPen(Theme::color(ColorRole::OnSecondaryContainer));
        p->drawText(result.adjusted(markPadding, markPadding, -markPadding, -markPadding), mark.flags, mark.text);
    }

    // The date and time, apart from the details, at the card's right end.
    const QFont font = detailsFont();
    const QFontMetrics metrics(font);
    // QRect::right() is the last pixel column, hence the + 1 before the gap.
    const int left = result.right() + 1 + detailsGap;
    // The right end stops 16 px inside the card's edge.
    int right = card.right() - 16;
    const QString time = index.data(ResultListModel::TimeRole).toString();
    if (!time.isEmpty()) {
        const QFont timeFont = Theme::font(TextStyle::BodyMedium);
        const QFontMetrics timeMetrics(timeFont);
        // Rounded up: elidedText measures in fractions, and a width rounded down cuts the text.
        const int fullWidth = int(std::ceil(QFontMetricsF(timeFont).horizontalAdvance(time)));
        // The time gets at most half the space left: with left at 150 and right at 650, it is
        // capped at 250 px.
        const int timeWidth = std::min(fullWidth, std::max(0, (right - left) / 2));
        p->setFont(timeFont);
        p->setPen(Theme::color(ColorRole::OnSurfaceVariant));
        p->drawText(QRect(right - timeWidth, card.top(), timeWidth, card.height()), Qt::AlignRight | Qt::AlignVCenter,
                    timeMetrics.elidedText(time, Qt::ElideLeft, timeWidth));
        // The details' right edge moves left past the time and one gap.
        right -= timeWidth + detailsGap;
    }
    const int width = right - left;
    QStringList lines = index.data(ResultListModel::DisplayDetailsRole).toString().split(u'\n');
    // A trailing newline would leave an empty last piece; it is dropped so it is not counted as a
    // line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    const int lineHeight = metrics.lineSpacing();
    const int shownLines = std::min<int>(int(lines.size()), detailLines);
    // The block of shown lines is centred in the card: three lines of 24 in a 120 px card start 24
    // px down.
    int y = card.top() + (card.height() - shownLines * lineHeight) / 2;
    p->setPen(Theme::color(ColorRole::OnSurface));
    // If the time leaves no width for the details, no details are drawn at all.
    for (int i = 0; i < shownLines && width > 0; ++i) {
        QFont lineFont = font;
        // The first line is semi-bold in OnSurface; after it the pen switches to OnSurfaceVariant
        // for the rest.
        if (i == 0)
            lineFont.setWeight(QFont::DemiBold);
        p->setFont(lineFont);
        QString line = lines.at(i);
        // When more than four lines exist, the fourth gets " …" before eliding, showing that lines
        // are hidden.
        if (i == shownLines - 1 && lines.size() > detailLines)
            line += u" …"_s;
        const QString elided = QFontMetrics(lineFont).elidedText(line, Qt::ElideRight, width);
        p->drawText(QRect(left, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, elided);
        if (i == 0)
            p->setPen(Theme::color(ColorRole::OnSurfaceVariant));
        y += lineHeight;
    }
    p->restore();
}

bool ResultDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    // The plain-text tooltip goes first; the base delegate sees only the events it declines.
    return showPlainToolTip(event, view, option, index) || QStyledItemDelegate::helpEvent(event, view, option, index);
}
