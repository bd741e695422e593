// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PicturePair.h"

#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

PicturePair::PicturePair(QPixmap left, QPixmap right, const QString& caption, QWidget* parent)
    : QWidget(parent),
      m_left(std::move(left)),
      m_right(std::move(right))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("pictureCaption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(Theme::font(TextStyle::HeadlineSmall));
    // A style sheet, not a palette: the application's sheet would override a palette colour.
    m_caption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    auto* shadow = new QGraphicsDropShadowEffect(m_caption);
    shadow->setBlurRadius(0);
    shadow->setOffset(2, 2);
    shadow->setColor(Qt::black);
    m_caption->setGraphicsEffect(shadow);
}

void PicturePair::setCaptionPlacement(int inset, int bottom)
{
    m_captionInset = inset;
    m_captionBottom = bottom;
    placeCaption();
}

QSize PicturePair::sizeHint() const
{
    const QSize l = m_left.deviceIndependentSize().toSize(), r = m_right.deviceIndependentSize().toSize();
    return {l.width() + r.width(), std::max(l.height(), r.height())};
}

QSize PicturePair::minimumSizeHint() const
{
    return {120, 80};
}

double PicturePair::scale() const
{
    const QSize full = sizeHint();
    if (full.isEmpty())
        return 1.0;
    return std::min({1.0, double(width()) / full.width(), double(height()) / full.height()});
}

std::pair<QRectF, QRectF> PicturePair::pictureRects() const
{
    const double s = scale();
    const QSizeF l = m_left.deviceIndependentSize() * s, r = m_right.deviceIndependentSize() * s;
    const double tallest = std::max(l.height(), r.height());
    const double top = (height() - tallest) / 2.0;
    // The seam on a whole pixel: on a fractional one both antialiased edges leave the column half
    // covered, and the background shows through as a thin line between the pictures.
    const QRectF leftRect(0, top + (tallest - l.height()) / 2.0, std::round(l.width()), l.height());
    const QRectF rightRect(leftRect.right(), top + (tallest - r.height()) / 2.0, r.width(), r.height());
    return {leftRect, rightRect};
}

void PicturePair::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto [leftRect, rightRect] = pictureRects();
    const double radius = m_radius * scale();

    // Round the outer corners only: the left picture's left ones, the right picture's right ones.
    auto outerRounded = [radius](const QRectF& r, bool roundLeft) {
        const double d = 2 * radius;
        QPainterPath path;
        if (roundLeft) {
            path.moveTo(r.topRight());
            path.lineTo(r.left() + radius, r.top());
            path.arcTo(QRectF(r.left(), r.top(), d, d), 90, 90);
            path.lineTo(r.left(), r.bottom() - radius);
            path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 180, 90);
            path.lineTo(r.bottomRight());
        } else {
            path.moveTo(r.topLeft());
            path.lineTo(r.right() - radius, r.top());
            path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
            path.lineTo(r.right(), r.bottom() - radius);
            path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
            path.lineTo(r.bottomLeft());
        }
        path.closeSubpath();
        return path;
    };
    p.save();
    p.setClipPath(outerRounded(leftRect, true));
    p.drawPixmap(leftRect, m_left, QRectF(QPointF(0, 0), QSizeF(m_left.size())));
    p.restore();
    p.save();
    p.setClipPath(outerRounded(rightRect, false));
    p.drawPixmap(rightRect, m_right, QRectF(QPointF(0, 0), QSizeF(m_right.size())));
    p.restore();
}

void PicturePair::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCaption();
}

void PicturePair::placeCaption()
{
    // Measured from the widget's bottom while the pictures reach it; once they shrink (and so are
    // centred with space below) from theirs, so the caption never lies beside or below them.
    const auto [leftRect, rightRect] = pictureRects();
    const QRect pictures = (leftRect | rightRect).toAlignedRect() & rect();
    const int h = m_caption->sizeHint().height();
    const int bottom = std::min(height(), pictures.bottom() + 1) - m_captionBottom;
    const int top = std::max(pictures.top(), bottom - h);
    m_caption->setGeometry(pictures.left() + m_captionInset, top, std::max(0, pictures.width() - 2 * m_captionInset),
                           std::max(0, std::min(h, pictures.bottom() + 1 - top)));
}
