// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AppBar.h"

#include "ui/AccessibleFactory.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

AppBar::AppBar(const QString& title, QWidget* parent) : QWidget(parent)
{
    // Installed before any button exists, so the buttons get the program's interfaces; an
    // interface once made stays with its control.
    installAccessibleFactory();
    // Set before makeButton runs, because the factory reads this property from the button's parent
    // when it first builds the button's interface.
    setProperty(childButtonRoleProperty, int(QAccessible::Button)); // its tool buttons click when activated
    setObjectName(u"appBar"_s);
    setFixedHeight(barHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(0);
    m_leading = new QHBoxLayout;
    m_trailing = new QHBoxLayout;
    m_leading->setSpacing(0);
    m_trailing->setSpacing(0);
    row->addLayout(m_leading);
    row->addStretch(1);
    row->addLayout(m_trailing);

    // Not in the layout: placed over the middle of the whole bar, so it stays centred.
    m_title = new QLabel(title, this);
    m_title->setObjectName(u"appBarTitle"_s);
    m_title->setFont(Theme::font(TextStyle::TitleLarge));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText);
}

QString AppBar::title() const
{
    return m_title->text();
}

QToolButton* AppBar::addLeadingButton(IconKind icon, const QString& toolTip, const QString& objectName,
                                      const QString& accessibleName)
{
    auto* button = makeButton(icon, toolTip, objectName, accessibleName);
    m_leading->addWidget(button);
    // The leading group just grew, so the clear space on both sides of the title is worked out
    // again.
    placeTitle();
    return button;
}

QToolButton* AppBar::addTrailingButton(IconKind icon, const QString& toolTip, const QString& objectName,
                                       const QString& accessibleName)
{
    auto* button = makeButton(icon, toolTip, objectName, accessibleName);
    m_trailing->addWidget(button);
    placeTitle();
    return button;
}

QToolButton* AppBar::makeButton(IconKind icon, const QString& toolTip, const QString& objectName,
                                const QString& accessibleName)
{
    auto* button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setIcon(Icons::icon(icon));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(48, 48);
    button->setToolTip(toolTip);
    // An empty accessibleName falls back to the tool tip, the only text an icon-only button
    // carries.
    button->setAccessibleName(accessibleName.isEmpty() ? toolTip : accessibleName);
    // StrongFocus lets the button take focus by Tab as well as by click.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void AppBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The title's placement depends on the bar's width, so it is redone after every resize.
    placeTitle();
}

void AppBar::paintEvent(QPaintEvent*)
{
    // Fills the whole bar with the surface colour beneath the buttons and the title.
    QPainter(this).fillRect(rect(), Theme::color(ColorRole::Surface));
}

void AppBar::placeTitle()
{
    // Keep clear of the wider button group on either side, so the title stays centred.
    const int side = std::max(m_leading->sizeHint().width(), m_trailing->sizeHint().width()) + 12;
    // Clamped so that a bar narrower than both sides gives width 0 rather than a negative width.
    const int width = std::max(0, this->width() - 2 * side);
    m_title->setGeometry(side, 0, width, height());
    // The label clips rather than elides; elidedText only tests whether the whole title fits in
    // width, and the tool tip carries the full title only when it does not.
    const QString elided = m_title->fontMetrics().elidedText(m_title->text(), Qt::ElideRight, width);
    m_title->setToolTip(elided == m_title->text() ? QString() : m_title->text());
}
