// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the two home-screen pictures: one sunrise scene over a school, cut into a left half
// (qelt2.jpeg: the school) and a right half (qelt1.jpeg: the quiz board), so that side by side
// they read as one picture. Built and run by scripts/make-pictures.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

// The scene is drawn once at this full size and then cut at x = halfWidth, so anything that
// crosses x = 250 (the sun's glow, the hills, the road) carries on unbroken from one picture into
// the other.
constexpr int halfWidth = 250;
constexpr int height = 340;
constexpr int width = 2 * halfWidth;
constexpr int horizon = 228;

// Draws a trunk and a crown of three overlapping circles, all scaled from size and standing on
// base; with size 42 at (246, 238) the trunk is 6.7 wide and 25.2 tall, and the top circle, radius
// 18.9, is centred at y 202.3.
void tree(QPainter& p, QPointF base, double size, QColor leaf)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5a, 0x3b, 0x2a));
    p.drawRect(QRectF(base.x() - size * 0.08, base.y() - size * 0.6, size * 0.16, size * 0.6));
    // The highlight's centre sits up and to the left of the crown, so each crown looks lit from
    // that side.
    QRadialGradient g(base + QPointF(-size * 0.15, -size * 1.05), size * 0.7);
    g.setColorAt(0, leaf.lighter(130));
    g.setColorAt(1, leaf);
    p.setBrush(g);
    p.drawEllipse(base + QPointF(0, -size * 0.85), size * 0.45, size * 0.45);
    p.drawEllipse(base + QPointF(-size * 0.28, -size * 0.62), size * 0.32, size * 0.3);
    p.drawEllipse(base + QPointF(size * 0.28, -size * 0.62), size * 0.32, size * 0.3);
}

// Paints the sky gradient, then the sun, stars and birds over it; it must run first, since every
// later layer paints over it.
void sky(QPainter& p)
{
    QLinearGradient g(0, 0, 0, horizon);
    g.setColorAt(0.0, QColor(0x2e, 0x25, 0x72));
    g.setColorAt(0.45, QColor(0x8a, 0x4f, 0xa8));
    g.setColorAt(0.8, QColor(0xf0, 0x8a, 0x7a));
    g.setColorAt(1.0, QColor(0xfb, 0xc7, 0x8d));
    // Filled two rows past the horizon, so the sky still lies under the antialiased top edges of
    // the hills.
    p.fillRect(QRect(0, 0, width, horizon + 2), g);

    // The sun rising behind the board, with a soft glow.
    const QPointF sun(340, horizon - 14);
    // The glow's radius of 150 around x = 340 reaches back to x = 190, across the cut, which only
    // works because both halves come from one drawing.
    QRadialGradient glow(sun, 150);
    glow.setColorAt(0, QColor(255, 236, 170, 200));
    glow.setColorAt(0.35, QColor(255, 200, 140, 90));
    glow.setColorAt(1, QColor(255, 190, 140, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sun, 150, 150);
    p.setBrush(QColor(0xff, 0xe9, 0xa8));
    p.drawEllipse(sun, 38, 38);

    // A few faint stars still up in the dark top.
    p.setBrush(QColor(255, 255, 255, 170));
    const QPointF stars[] = {{30, 22}, {92, 48}, {160, 16}, {218, 40}, {288, 20}, {410, 30}, {470, 58}, {120, 80}};
    for (const QPointF& s : stars)
        p.drawEllipse(s, 1.3, 1.3);

    // Birds.
    QPen bird(QColor(0x3a, 0x2a, 0x55), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(bird);
    p.setBrush(Qt::NoBrush);
    const QPointF birds[] = {{268, 92}, {290, 78}, {306, 100}};
    for (const QPointF& b : birds) {
        // Each bird is two quadratic curves meeting at its point b, from 7 px left of it to 7 px
        // right, both bowed upward.
        QPainterPath path(b + QPointF(-7, -2));
        path.quadTo(b + QPointF(-3, -5), b);
        path.quadTo(b + QPointF(3, -5), b + QPointF(7, -2));
        p.drawPath(path);
    }
}

// Draws the far hills first and then the near ones over them; the near shape starts at horizon +
// 6, inside the far shape that reaches horizon + 10, so no sky shows between them, and it runs
// down to the bottom edge as the lawn.
void hills(QPainter& p)
{
    p.setPen(Qt::NoPen);
    QPainterPath far(QPointF(0, horizon));
    far.cubicTo(60, horizon - 36, 140, horizon - 30, 200, horizon - 8);
    far.cubicTo(260, horizon - 40, 380, horizon - 46, width, horizon - 12);
    far.lineTo(width, horizon + 10);
    far.lineTo(0, horizon + 10);
    p.setBrush(QColor(0x6c, 0x4f, 0x8e));
    p.drawPath(far);

    QPainterPath near(QPointF(0, horizon + 6));
    near.cubicTo(120, horizon - 18, 260, horizon + 2, 330, horizon - 6);
    near.cubicTo(400, horizon - 14, 460, horizon - 2, width, horizon - 4);
    near.lineTo(width, height);
    near.lineTo(0, height);
    QLinearGradient lawn(0, horizon - 10, 0, height);
    lawn.setColorAt(0, QColor(0x5f, 0x9e, 0x5a));
    lawn.setColorAt(0.5, QColor(0x3c, 0x7a, 0x45));
    lawn.setColorAt(1, QColor(0x1f, 0x4a, 0x2c));
    p.setBrush(lawn);
    p.drawPath(near);
}

// The block spans x 28 to 224 and y 150 to 242, wholly in the left half; the tower, door and steps
// are all placed from the tower's centre at x 126.
void school(QPainter& p)
{
    p.setPen(Qt::NoPen);
    const QRectF block(28, 150, 196, 92);
    // Wings.
    QLinearGradient wall(0, block.top(), 0, block.bottom());
    wall.setColorAt(0, QColor(0xd0, 0x6a, 0x4c));
    wall.setColorAt(1, QColor(0xa4, 0x48, 0x33));
    p.setBrush(wall);
    p.drawRect(block);
    p.setBrush(QColor(0x5b, 0x2a, 0x2e));
    // The roof juts 8 px beyond each wall and rises 22 px, its top edge drawn 18 px in from each
    // side.
    QPainterPath roof(QPointF(block.left() - 8, block.top()));
    roof.lineTo(block.left() + 18, block.top() - 22);
    roof.lineTo(block.right() - 18, block.top() - 22);
    roof.lineTo(block.right() + 8, block.top());
    roof.closeSubpath();
    p.drawPath(roof);

    // Tower with clock and flag.
    const QRectF tower(block.center().x() - 26, 88, 52, 154);
    p.setBrush(wall);
    p.drawRect(tower);
    p.setBrush(QColor(0x5b, 0x2a, 0x2e));
    QPainterPath spire(QPointF(tower.left() - 6, tower.top()));
    spire.lineTo(tower.center().x(), tower.top() - 34);
    spire.lineTo(tower.right() + 6, tower.top());
    spire.closeSubpath();
    p.drawPath(spire);
    p.setPen(QPen(QColor(0x3a, 0x2a, 0x30), 1.5));
    p.drawLine(QPointF(tower.center().x(), tower.top() - 34), QPointF(tower.center().x(), tower.top() - 58));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd1, 0x66));
    QPainterPath flag(QPointF(tower.center().x(), tower.top() - 58));
    flag.lineTo(tower.center().x() + 20, tower.top() - 52);
    flag.lineTo(tower.center().x(), tower.top() - 46);
    flag.closeSubpath();
    p.drawPath(flag);
    const QPointF clock(tower.center().x(), tower.top() + 24);
    p.setBrush(QColor(0xfb, 0xf3, 0xe4));
    p.setPen(QPen(QColor(0x5b, 0x2a, 0x2e), 2));
    p.drawEllipse(clock, 14, 14);
    p.setPen(QPen(QColor(0x3a, 0x2a, 0x30), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(clock, clock + QPointF(0, -9));
    p.drawLine(clock, clock + QPointF(6, 3));

    // Windows, lit warm against the dawn.
    p.setPen(Qt::NoPen);
    // Each window gets a dark frame 2 px wider on every side, the warm gradient inside, and a 1.5
    // px bar down its middle.
    auto window = [&p](QRectF r) {
        p.setBrush(QColor(0x5b, 0x2a, 0x2e));
        p.drawRoundedRect(r.adjusted(-2, -2, 2, 2), 2, 2);
        QLinearGradient light(r.topLeft(), r.bottomLeft());
        light.setColorAt(0, QColor(0xff, 0xe7, 0x9a));
        light.setColorAt(1, QColor(0xf6, 0xb0, 0x4f));
        p.setBrush(light);
        p.drawRect(r);
        p.setBrush(QColor(0x5b, 0x2a, 0x2e));
        p.drawRect(QRectF(r.center().x() - 0.75, r.top(), 1.5, r.height()));
    };
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 3; ++i) {
            // Two rows of three windows per wing, 22 px apart: the left set starts at x 40, the
            // right at 166, so the last right window ends at 222, inside the wall's 224.
            window(QRectF(40 + i * 22, 166 + row * 34, 12, 18));
            window(QRectF(166 + i * 22, 166 + row * 34, 12, 18));
        }
    }
    window(QRectF(tower.center().x() - 8, tower.top() + 50, 16, 22));
    // Door and steps.
    p.setBrush(QColor(0x4a, 0x2b, 0x22));
    QPainterPath door(QPointF(tower.center().x() - 12, 242));
    door.lineTo(tower.center().x() - 12, 214);
    // The arc rectangle spans y 202 to 226, so its left point is at y 214, where the side line
    // ended; sweeping -180 degrees from there goes over the top to the right side, giving an
    // arched door.
    door.arcTo(QRectF(tower.center().x() - 12, 202, 24, 24), 180, -180);
    door.lineTo(tower.center().x() + 12, 242);
    door.closeSubpath();
    p.drawPath(door);
    p.setBrush(QColor(0xd9, 0xc8, 0xb0));
    // Two steps under the door, from y 242 (the block's bottom) to 250, each wider than the one
    // above.
    p.drawRect(QRectF(tower.center().x() - 22, 242, 44, 4));
    p.drawRect(QRectF(tower.center().x() - 28, 246, 56, 4));
}

// The road's top runs from x 110 to 142 at y 250, centred under the door at x 126 and starting
// where the steps end; it widens toward the bottom, reaching past the cut.
void path(QPainter& p)
{
    p.setPen(Qt::NoPen);
    QLinearGradient g(0, 250, 0, height);
    g.setColorAt(0, QColor(0xe8, 0xd5, 0xb5));
    g.setColorAt(1, QColor(0xc9, 0xa9, 0x7e));
    p.setBrush(g);
    QPainterPath road(QPointF(110, 250));
    road.lineTo(142, 250);
    road.cubicTo(160, 290, 230, 310, 270, height);
    road.lineTo(150, height);
    road.cubicTo(140, 300, 100, 280, 110, 250);
    p.drawPath(road);
}

// The board spans x 292 to 460 and y 112 to 230 in the right half; its legs go 44 px below it,
// down into the lawn.
void quizBoard(QPainter& p)
{
    const QRectF board(292, 112, 168, 118);
    // Legs.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6b, 0x46, 0x2e));
    p.drawRect(QRectF(board.left() + 20, board.bottom(), 8, 44));
    p.drawRect(QRectF(board.right() - 28, board.bottom(), 8, 44));
    // Shadow on the grass.
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawEllipse(QRectF(board.left() + 4, board.bottom() + 38, board.width() - 8, 12));
    // Frame and green slate.
    p.setBrush(QColor(0x8a, 0x5a, 0x3a));
    p.drawRoundedRect(board, 6, 6);
    QLinearGradient slate(board.topLeft(), board.bottomRight());
    slate.setColorAt(0, QColor(0x2f, 0x5d, 0x4a));
    slate.setColorAt(1, QColor(0x1f, 0x45, 0x37));
    p.setBrush(slate);
    const QRectF inner = board.adjusted(7, 7, -7, -7);
    p.drawRoundedRect(inner, 3, 3);

    // A question and four options in chalk, the third one ticked.
    QFont heading(QStringLiteral("DejaVu Sans"));
    heading.setPixelSize(13);
    heading.setBold(true);
    p.setFont(heading);
    p.setPen(QColor(0xf4, 0xf1, 0xe8));
    p.drawText(QRectF(inner.left() + 10, inner.top() + 6, inner.width() - 20, 18), Qt::AlignLeft,
               QStringLiteral("Q 3.  7 × 8 = ?"));
    QFont option(QStringLiteral("DejaVu Sans"));
    option.setPixelSize(11);
    p.setFont(option);
    const char* answers[] = {"A  54", "B  56", "C  58", "D  64"};
    for (int i = 0; i < 4; ++i) {
        const double y = inner.top() + 30 + i * 18;
        const QRectF box(inner.left() + 12, y + 2, 10, 10);
        p.setPen(QPen(QColor(0xf4, 0xf1, 0xe8), 1.2));
        // Only the circle of the option at index 1, the second one drawn, is filled.
        p.setBrush(i == 1 ? QColor(0xff, 0xd1, 0x66) : Qt::transparent);
        p.drawEllipse(box);
        p.setPen(QColor(0xf4, 0xf1, 0xe8));
        p.drawText(QRectF(box.right() + 8, y, 80, 16), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(answers[i]));
    }
    // Tick beside the right answer.
    QPen tick(QColor(0xff, 0xd1, 0x66), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    QPainterPath mark(QPointF(inner.right() - 46, inner.top() + 54));
    mark.lineTo(inner.right() - 38, inner.top() + 62);
    mark.lineTo(inner.right() - 22, inner.top() + 40);
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    // A score star in the corner.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd1, 0x66));
    QPainterPath star;
    const QPointF c(inner.right() - 24, inner.bottom() - 18);
    // Ten points taken every 36 degrees from straight up, alternating between radius 10 and 4.5,
    // give a five-pointed star; the first point starts the path and the rest extend it.
    for (int i = 0; i < 10; ++i) {
        const double a = qDegreesToRadians(-90.0 + 36.0 * i);
        const double r = i % 2 ? 4.5 : 10.0;
        const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
        i ? star.lineTo(pt) : star.moveTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
}

// Everything is drawn in the pencil's own frame, moved to (420, 300) and turned by -32 degrees;
// save and restore keep that turn from reaching any later drawing.
void pencil(QPainter& p)
{
    p.save();
    p.translate(420, 300);
    p.rotate(-32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawRoundedRect(QRectF(-58, 8, 120, 12), 6, 6);
    p.setBrush(QColor(0xf5, 0xb9, 0x2e));
    p.drawRect(QRectF(-50, -7, 92, 14));
    p.setBrush(QColor(0xe0, 0x9a, 0x1a));
    p.drawRect(QRectF(-50, 2, 92, 5));
    p.setBrush(QColor(0xc8, 0xc8, 0xd0));
    p.drawRect(QRectF(-60, -7, 10, 14));
    p.setBrush(QColor(0xe8, 0x8a, 0x9a));
    // The eraser overlaps the metal band by 2 px, so no gap shows between them.
    p.drawRoundedRect(QRectF(-72, -7, 14, 14), 4, 4);
    p.setBrush(QColor(0xf1, 0xd9, 0xb5));
    QPainterPath tip(QPointF(42, -7));
    tip.lineTo(64, 0);
    tip.lineTo(42, 7);
    tip.closeSubpath();
    p.drawPath(tip);
    p.setBrush(QColor(0x33, 0x33, 0x3a));
    // The lead is a small triangle sharing the wood tip's point at x 64, so only its end shows
    // dark.
    QPainterPath lead(QPointF(57, -2.3));
    lead.lineTo(64, 0);
    lead.lineTo(57, 2.3);
    lead.closeSubpath();
    p.drawPath(lead);
    p.restore();
}

// Book i sits 13 px above the one before on a 12 px height, leaving a 1 px gap, and each is 3 px
// further right and 6 px narrower: widths 68, 62 and 56.
void books(QPainter& p)
{
    p.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(0x4f, 0x6d, 0xc4), QColor(0xd9, 0x5d, 0x5d), QColor(0x6b, 0xb3, 0x8a)};
    double y = height - 30;
    for (int i = 0; i < 3; ++i) {
        const QRectF b(300 + i * 3, y - i * 13, 68 - i * 6, 12);
        p.setBrush(colours[i]);
        p.drawRoundedRect(b, 2, 2);
        p.setBrush(QColor(0xf7, 0xf2, 0xe6));
        p.drawRect(QRectF(b.right() - 5, b.top() + 2, 4, b.height() - 4));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // A gui application is created before any QFont is made or any text is drawn.
    QGuiApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/images");
    QDir().mkpath(outDir);

    // Drawn twice: at the pictures' own size, and at twice it for high-density screens.
    bool ok = true;
    for (const int factor : {1, 2}) {
        // RGB32 has no alpha channel to lose when saved as JPEG; the painter's scale keeps every
        // coordinate below in the 500 by 340 space at either factor.
        QImage scene(width * factor, height * factor, QImage::Format_RGB32);
        QPainter p(&scene);
        p.scale(factor, factor);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The call order is the stacking order, back to front: the nearest tree is drawn after the
        // school and road so it covers them.
        sky(p);
        hills(p);
        tree(p, QPointF(246, horizon + 10), 42, QColor(0x2f, 0x6b, 0x3c));
        tree(p, QPointF(480, horizon + 6), 50, QColor(0x2c, 0x62, 0x38));
        school(p);
        path(p);
        tree(p, QPointF(14, 262), 56, QColor(0x2a, 0x5e, 0x35));
        quizBoard(p);
        books(p);
        pencil(p);
        // The painter is ended before the image is copied and saved.
        p.end();

        const QString suffix = factor == 1 ? QStringLiteral(".jpeg") : QStringLiteral("@2x.jpeg");
        const int half = halfWidth * factor;
        // The left half is saved as qelt2 and the right as qelt1; since the saves are joined with
        // and, a failed save skips every save after it, and the function then returns 1.
        ok = ok &&
             scene.copy(0, 0, half, height * factor).save(outDir + QStringLiteral("/qelt2") + suffix, "JPEG", 90) &&
             scene.copy(half, 0, half, height * factor).save(outDir + QStringLiteral("/qelt1") + suffix, "JPEG", 90);
    }
    if (!ok) {
        std::fprintf(stderr, "make-pictures: cannot write the pictures into %s\n", qPrintable(outDir));
        return 1;
    }
    return 0;
}
