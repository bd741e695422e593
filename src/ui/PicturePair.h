// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QWidget>

#include <utility>

class QLabel;

// Two pictures side by side that read as one: left-aligned and vertically centred in the widget,
// the outer corners rounded (the left picture's left corners, the right picture's right ones).
// Each is drawn at its own size; when the widget is too small for the pair, both are scaled down
// together, never up. A caption in white with a hard black shadow (2 right, 2 down, no blur) lies
// over them, `captionInset` in from their left and right edges and `captionBottom` above the bottom
// of the widget, or above the pictures' bottom edge where they end higher: always on the pictures.
class PicturePair final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PicturePair)

public:
    PicturePair(QPixmap left, QPixmap right, const QString& caption, QWidget* parent = nullptr);

    void setCornerRadius(int radius)
    {
        m_radius = radius;
        update();
    }
    void setCaptionPlacement(int inset, int bottom);
    QLabel* caption() const { return m_caption; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double scale() const;
    // Where the left and the right picture are drawn, in widget coordinates.
    std::pair<QRectF, QRectF> pictureRects() const;
    void placeCaption();

    QPixmap m_left;
    QPixmap m_right;
    QLabel* m_caption = nullptr;
    int m_radius = 20;
    int m_captionInset = 10;
    int m_captionBottom = 25;
};
