// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NavigationRail.h"

#include "ui/AccessibleFactory.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Matches the icons' 24-unit grid, so they paint at scale 1.
constexpr int iconSide = 24;
// Narrow form: a 56×32 pill behind the icon, the label under it.
constexpr int narrowHeight = 72;
constexpr QSize narrowPill{56, 32};
// Wide form: one 56-pixel pill row holding icon and label.
constexpr int wideHeight = 56;
// Space left and right of the wide pill inside each row.
constexpr int wideInset = 12;

// Selected narrow labels go one pixel larger and bold; the wide form builds its own font in
// paintEvent.
QFont labelFont(bool selected)
{
    QFont font = Theme::font(TextStyle::LabelLarge);
    font.setPixelSize(selected ? 13 : 12);
    font.setWeight(selected ? QFont::Bold : QFont::Medium);
    return font;
}

// A per-channel blend that keeps base's alpha: amount 0.12 moves red 0.5 toward 1.0 to 0.56.
QColor mixed(QColor base, const QColor& over, double amount)
{
    return QColor::fromRgbF(float(base.redF() * (1 - amount) + over.redF() * amount),
                            float(base.greenF() * (1 - amount) + over.greenF() * amount),
                            float(base.blueF() * (1 - amount) + over.blueF() * amount), base.alphaF());
}

} // namespace

RailDestination::RailDestination(IconKind icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent),
      m_icon(icon)
{
    installAccessibleFactory();
    setText(label);
    // Checkable so the exclusive group keeps one destination checked.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A page tab's checked state is announced as "selected".
    connect(this, &QAbstractButton::toggled, this, [this] {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
}

void RailDestination::setExtended(bool extended)
{
    // The same value returns at once, avoiding a needless relayout.
    if (m_extended == extended)
        return;
    m_extended = extended;
    // The size hint depends on the form, so the layout must be told.
    updateGeometry();
    update();
}

QSize RailDestination::sizeHint() const
{
    return m_extended ? QSize(NavigationRail::wideWidth, wideHeight) : QSize(NavigationRail::narrowWidth, narrowHeight);
}

QRect RailDestination::indicatorRect() const
{
    // The wide pill fills the row's height, inset 12 on each side.
    if (m_extended)
        return QRect(wideInset, 0, width() - 2 * wideInset, wideHeight);
    // The narrow pill is centred across, 4 pixels from the top: a button 80 wide would put it at x
    // 12.
    return QRect((width() - narrowPill.width()) / 2, 4, narrowPill.width(), narrowPill.height());
}

QRect RailDestination::iconRect() const
{
    const QRect pill = indicatorRect();
    if (m_extended)
        return QRect(pill.left() + 16, pill.center().y() - iconSide / 2 + 1, iconSide, iconSide);
    // The narrow pill spans 4 to 35, centre 19, so the icon runs from 8 to 31, 4 pixels inside
    // either edge.
    return QRect(pill.center().x() - iconSide / 2 + 1, pill.center().y() - iconSide / 2 + 1, iconSide, iconSide);
}

QRect RailDestination::labelRect() const
{
    if (m_extended) {
        const QRect icon = iconRect();
        const QRect pill = indicatorRect();
        // The label starts 13 pixels past the icon and ends 12 pixels inside the pill's right
        // edge.
        return QRect(icon.right() + 13, pill.top(), pill.right() - icon.right() - 24, pill.height());
    }
    const QRect pill = indicatorRect();
    // Under the narrow pill (bottom 35), the label runs from 40 to 59 in a 72-high button, 2
    // pixels in from either side.
    return QRect(2, pill.bottom() + 5, width() - 4, 20);
}

void RailDestination::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRect pill = indicatorRect();
    // Half the height makes fully round ends.
    const double radius = pill.height() / 2.0;

    QColor fill = selected ? Theme::color(ColorRole::SecondaryContainer) : QColor(Qt::transparent);
    // Pressing outweighs hovering: 12% against 8% of OnSurface, mixed into the selected fill or
    // used alone as a translucent layer.
    if (m_hovered || isDown()) {
        const QColor layer = Theme::color(ColorRole::OnSurface);
        const double amount = isDown() ? 0.12 : 0.08;
        fill = selected ? mixed(fill, layer, amount)
                        : QColor::fromRgbF(layer.redF(), layer.greenF(), layer.blueF(), float(amount));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(pill), radius, radius);
    if (hasFocus()) {
        p.setPen(QPen(Theme::color(ColorRole::Primary), 2));
        p.setBrush(Qt::NoBrush);
        // The focus ring is drawn 1 pixel inside the pill, so its 2-pixel pen stays within the
        // pill's outline.
        p.drawRoundedRect(QRectF(pill).adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const QColor iconColor = Theme::color(selected ? ColorRole::OnSecondaryContainer : ColorRole::OnSurfaceVariant);
    Icons::icon(m_icon, iconColor).paint(&p, iconRect());

    p.setPen(Theme::color(selected ? ColorRole::OnSurface : ColorRole::OnSurfaceVariant));
    // The narrow form changes size and weight; the wide form keeps the theme's size and changes
    // only the weight.
    const QFont font = labelFont(selected && !m_extended);
    QFont wideFont = Theme::font(TextStyle::LabelLarge);
    wideFont.setWeight(selected ? QFont::Bold : QFont::Medium);
    p.setFont(m_extended ? wideFont : font);
    const QRect label = labelRect();
    // A label too long for its rectangle is cut with an ellipsis at the right.
    const QString shown = p.fontMetrics().elidedText(text(), Qt::ElideRight, label.width());
    p.drawText(label, (m_extended ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, shown);
}

void RailDestination::keyPressEvent(QKeyEvent* event)
{
    auto* rail = qobject_cast<NavigationRail*>(parentWidget());
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Outside a rail the arrow keys are still swallowed and do nothing.
        if (rail)
            rail->moveFocus(this, event->key() == Qt::Key_Up ? -1 : 1, false);
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (rail)
            rail->moveFocus(this, event->key() == Qt::Key_Home ? -1 : 1, true);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter and Return activate like Space, which emits clicked and so selects the page.
        click();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void RailDestination::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RailDestination::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

NavigationRail::NavigationRail(QWidget* parent) : QWidget(parent)
{
    installAccessibleFactory();
    setObjectName(u"navigationRail"_s);
    setAccessibleName(u"Navigation"_s);
    setAutoFillBackground(false);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 12, 0, 12);
    m_layout->setSpacing(4);
    // The stretch stays last, as destinations are inserted ahead of it at their index, stacking
    // them at the top.
    m_layout->addStretch(1);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Only a click reaches here; setCurrentIndex() checks a button without clicking it, so it does
    // not emit destinationSelected.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        m_current = id;
        emit destinationSelected(id);
    });
    setFixedWidth(narrowWidth);
}

int NavigationRail::addDestination(IconKind icon, const QString& label, const QString& objectName)
{
    auto* button = new RailDestination(icon, label, this);
    button->setObjectName(objectName);
    button->setExtended(m_extended);
    // The index is taken before the button is appended, so ids run 0, 1, 2 in the order added,
    // matching its place in the layout and in the list.
    const int index = count();
    m_group->addButton(button, index);
    m_layout->insertWidget(index, button);
    m_destinations.append(button);
    // The first destination added becomes current, without a signal.
    if (m_current < 0)
        setCurrentIndex(index);
    return index;
}

RailDestination* NavigationRail::destination(int index) const
{
    // An index out of range gives null, which setCurrentIndex() ignores.
    return index >= 0 && index < count() ? m_destinations.at(index) : nullptr;
}

void NavigationRail::setCurrentIndex(int index)
{
    if (RailDestination* button = destination(index)) {
        // In the exclusive group this unchecks the previous destination; both toggles announce
        // their selected state.
        button->setChecked(true);
        m_current = index;
    }
}

void NavigationRail::setExtended(bool extended)
{
    if (m_extended == extended)
        return;
    m_extended = extended;
    for (RailDestination* button : std::as_const(m_destinations))
        button->setExtended(extended);
    setFixedWidth(extended ? wideWidth : narrowWidth);
    // Wide rows are 56-pixel pills that sit flush, so the spacing goes.
    m_layout->setSpacing(extended ? 0 : 4);
    updateGeometry();
    update();
}

void NavigationRail::moveFocus(RailDestination* from, int step, bool toEnd)
{
    const int at = int(m_destinations.indexOf(from));
    // A button not in this rail moves nothing.
    if (at < 0 || m_destinations.isEmpty())
        return;
    // With four destinations, Down from the last clamps to index 3, and Home from any of them goes
    // to 0.
    const int to = toEnd ? (step < 0 ? 0 : count() - 1) : std::clamp(at + step, 0, count() - 1);
    // Only the focus moves; the page changes when the focused destination is clicked or activated.
    m_destinations.at(to)->setFocus(Qt::TabFocusReason);
}

void NavigationRail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Auto-fill is off, so the rail paints its own background.
    p.fillRect(rect(), Theme::color(ColorRole::Surface));
    // A hairline between the bar and the page beside it.
    p.fillRect(QRect(width() - 1, 0, 1, height()), Theme::color(ColorRole::OutlineVariant));
}
