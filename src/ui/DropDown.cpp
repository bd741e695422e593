// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DropDown.h"

#include "ui/DialogCover.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

DropDown::DropDown(QWidget* parent) : QComboBox(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void DropDown::showPopup()
{
    // Qt's accessibility action opens the list through showPopup(), so returning here keeps a
    // disabled, hidden or covered drop-down from opening.
    if (!isEnabled() || !isVisible() || DialogCover::covers(this))
        return;
    QComboBox::showPopup();
}

void DropDown::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The chevron is a V 10 px wide and 5 px high, centred 22 px from the right edge and halfway
    // down.
    const QPointF c(width() - 22, height() / 2.0);
    QPainterPath chevron(c + QPointF(-5, -2.5));
    chevron.lineTo(c + QPointF(0, 2.5));
    chevron.lineTo(c + QPointF(5, -2.5));
    QColor colour = Theme::color(ColorRole::OnSurfaceVariant);
    if (!isEnabled())
        colour.setAlphaF(0.38f);
    p.strokePath(chevron, QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}
