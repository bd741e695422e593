// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Icons.h"

#include "ui/Theme.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QtMath>

namespace {

// Outline paths on a 24 × 24 grid, stroked 2 units wide, or filled where `filled` says so.
struct Figure {
    // Drawn with a 2-unit round-capped pen; paint() skips it when empty.
    QPainterPath stroked;
    // Filled in the same colour with no pen, for shapes whose area must show solid, as the gear
    // and the question mark's dot.
    QPainterPath filled;
};

// The figure is rebuilt on every paint; each case writes only the paths it needs and leaves the
// other empty.
Figure figure(IconKind kind)
{
    Figure f;
    QPainterPath& s = f.stroked;
    switch (kind) {
    case IconKind::LightMode: {
        s.addEllipse(QPointF(12, 12), 4.5, 4.5);
        // Eight rays at 45° steps, each from radius 7.5 out to 10, clear of the 4.5 disc; i = 2
        // gives 90°, a ray from (12, 19.5) to (12, 22), below the centre since y grows downward.
        for (int i = 0; i < 8; ++i) {
            const double a = qDegreesToRadians(45.0 * i);
            s.moveTo(12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a));
            s.lineTo(12 + 10 * std::cos(a), 12 + 10 * std::sin(a));
        }
        break;
    }
    case IconKind::DarkMode: {
        // A crescent: a disc with a smaller disc cut out of its upper right.
        QPainterPath disc;
        disc.addEllipse(QPointF(12, 12), 8.5, 8.5);
        QPainterPath bite;
        // The bite's centre (17, 7.5) lies right of and above the disc's, so subtracting it leaves
        // a crescent open toward the upper right.
        bite.addEllipse(QPointF(17, 7.5), 7, 7);
        s = disc.subtracted(bite);
        break;
    }
    case IconKind::Settings: {
        // Gear: eight teeth around a ring, a hole in the middle.
        QPainterPath gear;
        const int teeth = 8;
        // 32 corner points, four per tooth: i % 4 of 0 and 1 sit on radius 10, 2 and 3 on radius
        // 7.6, so each tooth has a flat top; the half step turns the first point to 5.625° (half
        // of 360 / 32).
        for (int i = 0; i < teeth * 4; ++i) {
            const double a = qDegreesToRadians(360.0 / (teeth * 4) * (i + 0.5));
            const double r = (i % 4 < 2) ? 10.0 : 7.6;
            const QPointF p(12 + r * std::cos(a), 12 + r * std::sin(a));
            i == 0 ? gear.moveTo(p) : gear.lineTo(p);
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 12), 3.2, 3.2);
        // The gear goes into `filled`, so it shows as a solid shape with a hole rather than as an
        // outline.
        f.filled = gear.subtracted(hole);
        break;
    }
    case IconKind::Menu:
        for (double y : {6.0, 12.0, 18.0}) {
            s.moveTo(3, y);
            s.lineTo(21, y);
        }
        break;
    case IconKind::Logout:
        s.moveTo(12, 2.5);
        s.lineTo(12, 11);
        // The ring opens at the top, around the stroke.
        s.arcMoveTo(QRectF(3.5, 4, 17, 17), 125);
        s.arcTo(QRectF(3.5, 4, 17, 17), 125, 290);
        break;
    case IconKind::Home:
        s.moveTo(3, 11);
        s.lineTo(12, 3.5);
        s.lineTo(21, 11);
        s.moveTo(5.5, 9.5);
        s.lineTo(5.5, 20.5);
        s.lineTo(18.5, 20.5);
        s.lineTo(18.5, 9.5);
        s.moveTo(10, 20.5);
        s.lineTo(10, 14.5);
        s.lineTo(14, 14.5);
        s.lineTo(14, 20.5);
        break;
    case IconKind::Question:
        s.addEllipse(QPointF(12, 12), 9.5, 9.5);
        s.moveTo(9.2, 9.5);
        s.cubicTo(9.2, 6.2, 14.8, 6.2, 14.8, 9.5);
        s.cubicTo(14.8, 11.6, 12, 11.6, 12, 14);
        f.filled.addEllipse(QPointF(12, 17.3), 1.3, 1.3);
        break;
    case IconKind::Report:
        s.addRoundedRect(QRectF(4.5, 2.5, 15, 19), 2, 2);
        s.moveTo(8, 8);
        s.lineTo(16, 8);
        s.moveTo(8, 12);
        s.lineTo(16, 12);
        s.moveTo(8, 16);
        s.lineTo(12.5, 16);
        break;
    case IconKind::Search:
        s.addEllipse(QPointF(10, 10), 6.5, 6.5);
        s.moveTo(14.8, 14.8);
        s.lineTo(21, 21);
        break;
    case IconKind::Clear:
        s.moveTo(5.5, 5.5);
        s.lineTo(18.5, 18.5);
        s.moveTo(18.5, 5.5);
        s.lineTo(5.5, 18.5);
        break;
    case IconKind::Add:
        s.moveTo(12, 4);
        s.lineTo(12, 20);
        s.moveTo(4, 12);
        s.lineTo(20, 12);
        break;
    case IconKind::ImportExport:
        // An arrow up on the left, an arrow down on the right.
        s.moveTo(8, 19);
        s.lineTo(8, 4.5);
        s.moveTo(4, 8.5);
        s.lineTo(8, 4.5);
        s.lineTo(12, 8.5);
        s.moveTo(16, 5);
        s.lineTo(16, 19.5);
        s.moveTo(12, 15.5);
        s.lineTo(16, 19.5);
        s.lineTo(20, 15.5);
        break;
    }
    return f;
}

class VectorIconEngine final : public QIconEngine {
public:
    VectorIconEngine(IconKind kind, std::optional<QColor> tint, std::optional<ColorRole> role = std::nullopt)
        : m_kind(kind),
          m_tint(tint),
          m_role(role)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // A theme role wins, then a fixed tint, else the palette's WindowText; each is read at
        // paint time, so a change of theme or palette shows at the next repaint.
        QColor c =
            m_role ? Theme::color(*m_role) : m_tint.value_or(QGuiApplication::palette().color(QPalette::WindowText));
        // A disabled icon keeps its hue and drops to 38% of its alpha.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38f);
        const Figure f = figure(m_kind);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The grid is fitted into the largest centred square: a 32×24 rect gives side 24, a
        // 4-pixel left offset and scale 1.
        const double side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        if (!f.stroked.isEmpty()) {
            QPen pen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->strokePath(f.stroked, pen);
        }
        if (!f.filled.isEmpty())
            painter->fillPath(f.filled, c);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // The pixmap has size × scale device pixels while paint works in logical units: a 16×16
        // request at scale 2 gives 32×32 pixels painted through a 16×16 rect, so the paths stay
        // sharp.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // The copy carries kind, tint and role, so a copied icon keeps following the same theme role.
    QIconEngine* clone() const override { return new VectorIconEngine(m_kind, m_tint, m_role); }
    QString key() const override { return QStringLiteral("tallyfern-vector"); }

private:
    IconKind m_kind;
    std::optional<QColor> m_tint;
    std::optional<ColorRole> m_role; // looked up in the theme on display whenever it is drawn
};

} // namespace

QIcon Icons::icon(IconKind kind, std::optional<QColor> tint)
{
    // QIcon takes ownership of the engine.
    return QIcon(new VectorIconEngine(kind, tint));
}

QIcon Icons::icon(IconKind kind, ColorRole role)
{
    return QIcon(new VectorIconEngine(kind, std::nullopt, role));
}
