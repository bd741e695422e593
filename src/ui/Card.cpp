// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Card.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

Card::Card(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("card"));
}

QMargins Card::contentMargins(int padding)
{
    return {shadowMargin + padding, shadowMargin + padding, shadowMargin + padding, shadowMargin + padding};
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The body is inset by shadowMargin and raised 2 px: a 200 by 100 card gets a body at (6, 4),
    // 188 by 88, so more of the shadow shows below.
    const QRectF body = QRectF(rect()).adjusted(shadowMargin, shadowMargin - 2, -shadowMargin, -shadowMargin - 2);
    const bool dark = Theme::isDarkShown();
    // A cheap blur: rounded rectangles growing outwards, each a little fainter.
    for (int i = shadowMargin; i >= 1; --i) {
        QColor shade = Theme::color(ColorRole::Shadow);
        // The outermost ring (i = 6) gets 1/6 of the base alpha and the innermost (i = 1) the full
        // base alpha; where the rings overlap, the shadow darkens toward the body.
        shade.setAlphaF(float((dark ? 0.10 : 0.045) * (shadowMargin + 1 - i) / shadowMargin));
        QPainterPath path;
        path.addRoundedRect(body.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
        p.fillPath(path, shade);
    }
    QPainterPath card;
    card.addRoundedRect(body, radius, radius);
    p.fillPath(card, Theme::color(ColorRole::SurfaceContainerLow));
}
