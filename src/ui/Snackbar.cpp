// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Snackbar.h"
#include "ui/Announce.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

// The bar is a child of the window, so it floats over the window's contents rather than taking
// part in any layout.
Snackbar::Snackbar(QWidget* window, const QString& text, TextStyle style) : QWidget(window)
{
    setObjectName(u"snackbar"_s);
    // The widget background stays unfilled, so the window shows around the rounded corners drawn
    // in paintEvent().
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    m_label = new QLabel(text, this);
    m_label->setObjectName(u"snackbarText"_s);
    // Messages carry file names, subjects and reasons from outside: text, never markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Theme::font(style));
    m_label->setWordWrap(true);
    // A style sheet, not a palette: the application's sheet would override a palette colour.
    m_label->setStyleSheet(u"color: %1;"_s.arg(Theme::color(ColorRole::InverseOnSurface).name()));
    layout->addWidget(m_label);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // The timer is a child of the bar, so deleting the bar also stops and deletes its timer.
    connect(m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    m_timer->start(durationMs);

    // Watching the window lets eventFilter() re-place the bar when the window resizes and raise it
    // over children added later.
    window->installEventFilter(this);
}

Snackbar* Snackbar::show(QWidget* anyWidgetInWindow, const QString& text, TextStyle style)
{
    QWidget* window = anyWidgetInWindow->window();
    // The old bar is hidden at once, so current() stops finding it even before deleteLater()
    // removes it.
    if (Snackbar* old = current(window)) {
        old->hide();
        old->deleteLater();
    }
    auto* bar = new Snackbar(window, text, style);
    bar->place();
    // The class's static show() hides QWidget::show(), so the base call must be qualified.
    bar->QWidget::show();
    bar->raise();

    announce(bar->m_label, text);
    return bar;
}

Snackbar* Snackbar::current(QWidget* widget)
{
    if (!widget)
        return nullptr;
    // Only the window's direct children are searched. The first visible bar is returned, so a
    // hidden bar still waiting for deletion is skipped.
    const auto bars = widget->window()->findChildren<Snackbar*>(Qt::FindDirectChildrenOnly);
    for (Snackbar* bar : bars)
        if (bar->isVisibleTo(widget->window()))
            return bar;
    return nullptr;
}

QString Snackbar::text() const
{
    return m_label->text();
}

bool Snackbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    // A child added after the bar would stack above it; raising keeps the bar on top.
    if (watched == parent() && event->type() == QEvent::ChildAdded)
        raise();
    return QWidget::eventFilter(watched, event);
}

void Snackbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(path, Theme::color(ColorRole::InverseSurface));
}

void Snackbar::place()
{
    auto* window = parentWidget();
    const int available = window->width() - 48;
    // A word-wrapping label's size hint is narrower than its text: ask for the text on one line, so
    // that only a text wider than the widest bar wraps.
    const QMargins margins = layout()->contentsMargins() + m_label->contentsMargins();
    const int oneLine = m_label->fontMetrics().horizontalAdvance(m_label->text()) + margins.left() + margins.right() +
                        2 * m_label->margin() + 1;
    // Example: an 800 px window leaves 752 px. A 200 px text is widened to 344; a 900 px text is
    // held to 640 and wraps. In a 300 px window both bounds are 252 px.
    const int width = std::clamp(oneLine, std::min(344, available), std::min(640, available));
    const int height = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    // The bar is centred horizontally with its bottom 24 px above the window's bottom edge.
    setGeometry((window->width() - width) / 2, window->height() - height - 24, width, height);
}
