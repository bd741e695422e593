// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ScreenStack.h"

#include "ui/AccessibleFactory.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScrollArea>

namespace {

const char* const firstControlProperty = "_tallyfern_firstControl";

QWidget* firstControlOf(QWidget* screen)
{
    return screen->property(firstControlProperty).value<QPointer<QWidget>>();
}

} // namespace

ScreenStack::ScreenStack(QWidget* parent) : QStackedWidget(parent)
{
    installAccessibleFactory();
    setObjectName(QStringLiteral("screenStack"));
    // On a low screen the screens scroll; the keyboard's focus must never land out of sight. A
    // scroll area brings its child into view only when Tab moves within it, not when Tab arrives
    // from outside it (from the app bar), nor when the arrow keys or a screen move the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !isAncestorOf(now) || QGuiApplication::mouseButtons() != Qt::NoButton)
            return; // a click focuses what the user can already see
        for (QWidget* w = now->parentWidget(); w && w != this; w = w->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(w);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(now))
                continue;
            // The whole control, not ensureWidgetVisible()'s: that brings only the text cursor of a
            // view into sight (a chart's is a point at its corner). Its bottom, then its top, so a
            // control taller than the area shows from its top.
            const QRect r(now->mapTo(area->widget(), QPoint(0, 0)), now->size());
            area->ensureVisible(r.center().x(), r.bottom(), r.width() / 2 + 16, 16);
            area->ensureVisible(r.center().x(), r.top(), r.width() / 2 + 16, 16);
        }
    });
}

ScreenStack* ScreenStack::of(QWidget* widget)
{
    for (QObject* o = widget; o; o = o->parent())
        if (auto* stack = qobject_cast<ScreenStack*>(o))
            return stack;
    return nullptr;
}

QWidget* ScreenStack::screenOf(QWidget* widget)
{
    for (QObject* o = widget; o; o = o->parent()) {
        if (auto* stack = qobject_cast<ScreenStack*>(o->parent()); stack && o->isWidgetType())
            return stack->indexOf(static_cast<QWidget*>(o)) >= 0 ? static_cast<QWidget*>(o) : nullptr;
    }
    return nullptr;
}

bool ScreenStack::isOnTop(QWidget* widget)
{
    QWidget* screen = screenOf(widget);
    return screen && of(screen)->top() == screen && screen->isVisible();
}

void ScreenStack::push(QWidget* screen)
{
    addWidget(screen);
    showTop();
}

void ScreenStack::showTop()
{
    QWidget* screen = top();
    screen->setEnabled(true);
    setCurrentWidget(screen);
    focusInto(screen);
    // After the focus has moved, so that disabling moves nothing a screen reader would announce.
    for (int i = 0; i < count() - 1; ++i)
        widget(i)->setEnabled(false);
}

void ScreenStack::setFirstControl(QWidget* screen, QWidget* control)
{
    screen->setProperty(firstControlProperty, QVariant::fromValue(QPointer<QWidget>(control)));
}

void ScreenStack::focusInto(QWidget* screen)
{
    // Keyboard users land in the screen on top, not on a widget of the one beneath: on the control
    // the screen names, else where the screen puts the focus given to it (its focus proxy, or its
    // own focus handler), else on its first control.
    if (QWidget* first = firstControlOf(screen); first && first->isEnabled() && first->isVisibleTo(screen)) {
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    screen->setFocus(Qt::OtherFocusReason);
    QWidget* focus = screen->focusWidget();
    if (focus && (focus == screen || screen->isAncestorOf(focus)) &&
        (focus != screen || screen->hasFocus() || screen->focusPolicy() == Qt::NoFocus))
        return;
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(screen)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void ScreenStack::pop()
{
    if (count() <= 1)
        return;
    discard(widget(count() - 1));
    showTop();
}

void ScreenStack::popToFirst()
{
    if (count() <= 1)
        return;
    while (count() > 1)
        discard(widget(count() - 1));
    showTop();
}

QWidget* ScreenStack::top() const
{
    return count() ? widget(count() - 1) : nullptr;
}

QWidget* ScreenStack::first() const
{
    return count() ? widget(0) : nullptr;
}

void ScreenStack::discard(QWidget* screen)
{
    // Dialogs are separate windows; hide them now rather than when the screen is finally deleted.
    const auto dialogs = screen->findChildren<QDialog*>();
    for (QDialog* dialog : dialogs)
        dialog->hide();
    screen->hide();
    removeWidget(screen);
    screen->setParent(nullptr);
    screen->deleteLater();
}
