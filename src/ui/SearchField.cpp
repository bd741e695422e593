// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SearchField.h"

#include "ui/FieldEdit.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int labelRise = 8; // the label's half height above the outline's top edge
// The outline's height; the widget is labelRise + frameHeight tall, 8 + 56 = 64 px, and its
// vertical size policy keeps it at that height.
constexpr int frameHeight = 56;
constexpr int cornerRadius = 8;
constexpr int labelInset = 12;

} // namespace

// The icon, edit and clear button sit in the row layout, but the label stays outside it:
// resizeEvent() places it on the outline's top edge and paintEvent() leaves a gap in the outline
// around it.
SearchField::SearchField(const QString& label, const QString& hint, const QString& name, QWidget* parent)
    : QWidget(parent)
{
    // The edit takes the bare `name`, and the row and clear button derive theirs from it: "query"
    // gives "queryRow" and "queryClear".
    setObjectName(name + u"Row"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout(this);
    // The top margin clears the label's lower half. The row starts 8 + 4 = 12 px down, 4 px inside
    // the outline's top edge at y = 8.
    row->setContentsMargins(12, labelRise + 4, 4, 4);
    row->setSpacing(8);

    m_icon = new QLabel(this);
    m_icon->setPixmap(Icons::icon(IconKind::Search).pixmap(24, 24));
    m_icon->setFixedSize(24, 24);
    m_icon->setAccessibleName(u"Search"_s);

    m_edit = new FieldEdit(this);
    m_edit->setObjectName(name);
    m_edit->setPlaceholderText(hint);
    m_edit->setFrame(false);
    // The frame is drawn by this widget; the edit itself stays bare whatever the theme's sheet says.
    m_edit->setStyleSheet(u"QLineEdit { border: none; background: transparent; padding: 0px; min-height: 0px; }"_s);
    // Focus changes repaint the outline and the label colour. Font and polish events recompute the
    // minimum width; see eventFilter().
    m_edit->installEventFilter(this);

    m_clear = new QToolButton(this);
    m_clear->setObjectName(name + u"Clear"_s);
    m_clear->setIcon(Icons::icon(IconKind::Clear));
    m_clear->setIconSize(QSize(24, 24));
    m_clear->setToolTip(u"Clear search"_s);
    m_clear->setAccessibleName(u"Clear search"_s);
    m_clear->setCursor(Qt::ArrowCursor);

    row->addWidget(m_icon);
    // Stretch 1 gives the edit all the width beyond the icon and button.
    row->addWidget(m_edit, 1);
    row->addWidget(m_clear);

    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    QFont small = Theme::font(TextStyle::BodySmall);
    m_label->setFont(small);
    m_label->setBuddy(m_edit);
    m_label->setContentsMargins(4, 0, 4, 0);
    // Gives the label its final size now: resizeEvent() centres it by its height, and paintEvent()
    // cuts the outline's gap from its geometry.
    m_label->adjustSize();
    setMinimumWidth(hintFittingWidth());

    connect(m_edit, &QLineEdit::returnPressed, this, &SearchField::submitted);
    connect(m_clear, &QToolButton::clicked, this, &SearchField::clearClicked);
    // Only the icon is a pixmap fixed at creation. The fill, outline and label colours are read
    // from Theme in paintEvent(), so a repaint brings them up to date.
    connect(Theme::instance(), &Theme::displayedThemeChanged, this, [this] {
        m_icon->setPixmap(Icons::icon(IconKind::Search).pixmap(24, 24));
        update();
    });
}

QString SearchField::text() const
{
    return m_edit->text();
}

QSize SearchField::sizeHint() const
{
    return QSize(280, labelRise + frameHeight);
}

int SearchField::hintFittingWidth() const
{
    const QMargins row = layout()->contentsMargins();
    // QLineEdit keeps 2 px on either side of its text, inside its own text margins.
    const QMargins text = m_edit->textMargins() + m_edit->contentsMargins();
    // Worked example: a hint 200 px wide with zero text and contents margins gives 200 + 4 + 0 + 0
    // + 1 = 205 px for the edit. With margins 12 and 4, a 24 px icon, two 8 px spacings and a 40
    // px clear button, the minimum width is 12 + 24 + 205 + 40 + 16 + 4 = 301.
    const int edit =
        m_edit->fontMetrics().horizontalAdvance(m_edit->placeholderText()) + 4 + text.left() + text.right() + 1;
    return row.left() + m_icon->width() + edit + m_clear->sizeHint().width() + 2 * layout()->spacing() + row.right();
}

QRect SearchField::frameRect() const
{
    // The frame is 1 px in from each side and starts at labelRise. Its 55 px height ends at y =
    // 62, inside the 64 px widget, so a 2 px focus pen is not cut off at the bottom.
    return QRect(1, labelRise, width() - 2, frameHeight - 1);
}

void SearchField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Centres the label on the outline's top edge, labelInset px from the left. A 16 px high label
    // lands at y = 8 - 8 = 0.
    m_label->move(labelInset, labelRise - m_label->height() / 2);
}

bool SearchField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The style sheet gives the edit its font only when polished: the hint's width follows.
    if (watched == m_edit && (event->type() == QEvent::FontChange || event->type() == QEvent::Polish))
        setMinimumWidth(hintFittingWidth());
    // The event is never swallowed here: the edit still receives every focus, font and polish
    // event.
    return QWidget::eventFilter(watched, event);
}

void SearchField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = m_edit->hasFocus();
    // The half-pixel inset puts a 1 px pen on whole pixels, so the line is not smeared over two.
    const QRectF frame = QRectF(frameRect()).adjusted(0.5, 0.5, -0.5, -0.5);

    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(ColorRole::SurfaceContainerHighest));
    // The fill is drawn before the clip is set, so it has no gap; only the outline drawn next is
    // clipped.
    p.drawRoundedRect(frame, cornerRadius, cornerRadius);

    // The outline, with a gap in its top edge where the label sits.
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath gap;
    gap.addRect(QRectF(m_label->geometry()));
    p.setClipPath(outside.subtracted(gap));
    p.setPen(QPen(Theme::color(focused ? ColorRole::Primary : ColorRole::Outline), focused ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    // The 2 px focus pen is inset another half pixel so that its outer half stays within the same
    // bounds as the 1 px line.
    p.drawRoundedRect(focused ? frame.adjusted(0.5, 0.5, -0.5, -0.5) : frame, cornerRadius, cornerRadius);
    p.setClipping(false);

    QPalette labelPalette = m_label->palette();
    const QColor labelColor = Theme::color(focused ? ColorRole::Primary : ColorRole::OnSurfaceVariant);
    // The palette is set only when the colour differs, so a repaint does not re-set the label's
    // palette, and trigger the label's own update, every time.
    if (labelPalette.color(QPalette::WindowText) != labelColor) {
        labelPalette.setColor(QPalette::WindowText, labelColor);
        m_label->setPalette(labelPalette);
    }
}
