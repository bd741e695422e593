// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ProgressSpinner.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

ProgressSpinner::ProgressSpinner(QWidget* parent, int diameter) : QWidget(parent), m_diameter(diameter)
{
    setObjectName(QStringLiteral("progressSpinner"));
    setAccessibleName(QStringLiteral("Loading"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer = new QTimer(this);
    // 16 ms ticks give about 60 frames a second, and 120 phases make one cycle of two seconds.
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 120;
        update();
    });
}

QSize ProgressSpinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is a tenth of the diameter but at least 3 px: 4 px for the default 40.
    const double stroke = std::max(3.0, m_diameter / 10.0);
    // The inset is the whole stroke so that the pen, centred on the arc, stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    const double side = std::min(box.width(), box.height());
    // The largest centred square, so the arc stays circular in a widget that is not square.
    const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // The arc grows and shrinks while the whole turns, as Material's indicator does.
    const double t = m_phase / 120.0;
    // The span goes from 30° at t = 0 to 270° at t = 0.5 and back to 30°.
    const double span = 30 + 240 * (0.5 - 0.5 * std::cos(2 * M_PI * t));
    // Two full clockwise turns per cycle, offset by half the span so the arc stays centred on the
    // turning point: at t = 0.25 the span is 150° and the start is -255°.
    const double start = -360.0 * t * 2 - span / 2;
    QPen pen(Theme::color(ColorRole::Primary), stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // QPainter takes angles in sixteenths of a degree.
    p.drawArc(circle, int(start * 16), int(span * 16));
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    // The timer runs only while the widget is shown, so a hidden spinner costs no repaints.
    m_timer->start();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}
