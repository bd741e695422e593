// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/OptionRow.h"

#include "ui/AccessibleFactory.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>

using namespace Qt::StringLiterals;

OptionRow::OptionRow(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 16, 10);
    layout->setSpacing(12);
    installAccessibleFactory(); // before the radio button exists: it is announced as a radio button
    setProperty(childButtonRoleProperty, int(QAccessible::RadioButton));
    m_radio = new QRadioButton(this);
    m_radio->setAutoExclusive(false);
    m_radio->setFocusPolicy(Qt::StrongFocus);
    m_radio->installEventFilter(this);
    layout->addWidget(m_radio, 0, Qt::AlignTop);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(Theme::font(TextStyle::BodyLarge));
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // No buddy: a screen reader reads a radio button's label (its labelled-by relation) as the
    // name of the button's group, and would say the option twice; the radio button carries the
    // text as its own name, and the group is named by the question's heading.
    layout->addWidget(m_label, 1);
    setCursor(Qt::PointingHandCursor);
    connect(m_radio, &QRadioButton::toggled, this, [this] { update(); });
    applyTheme();
    connect(Theme::instance(), &Theme::displayedThemeChanged, this, &OptionRow::applyTheme);
}

void OptionRow::applyTheme()
{
    // Fusion's indicator is drawn in the base colour, which nearly vanishes on the dark surface;
    // a Material ring (and a dot when checked) reads on both themes.
    const QString outline = Theme::color(ColorRole::OnSurfaceVariant).name();
    const QString primary = Theme::color(ColorRole::Primary).name();
    m_radio->setStyleSheet(
        uR"(QRadioButton::indicator { width: 16px; height: 16px; border-radius: 10px; border: 2px solid %1; }
QRadioButton::indicator:checked { border-color: %2;
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                stop: 0 %2, stop: 0.55 %2, stop: 0.6 transparent); })"_s.arg(outline, primary));
}

QString OptionRow::text() const
{
    return m_label->text();
}

void OptionRow::setText(const QString& text)
{
    m_label->setText(text);
    m_radio->setAccessibleName(text);
}

void OptionRow::keyPressEvent(QKeyEvent* event)
{
    // Enter chooses the focused option, as Space does (the radio button passes Enter on to us).
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier &&
        m_radio->hasFocus()) {
        event->accept();
        m_radio->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OptionRow::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void OptionRow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) {
        m_radio->setFocus(Qt::MouseFocusReason);
        m_radio->click();
    }
}

void OptionRow::paintEvent(QPaintEvent*)
{
    const bool checked = m_radio->isChecked();
    const bool focused = m_radio->hasFocus();
    if (!checked && !focused)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (checked) {
        QPainterPath shape;
        shape.addRoundedRect(area, 12, 12);
        painter.fillPath(shape, Theme::color(ColorRole::SecondaryContainer));
    }
    if (focused) {
        painter.setPen(QPen(Theme::color(ColorRole::Primary), 2));
        painter.drawRoundedRect(area, 12, 12);
    }
}

bool OptionRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_radio && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}
