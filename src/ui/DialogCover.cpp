// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/DialogCover.h"

namespace {

// The covers alive now; widgets live on the window's thread only.
QList<const DialogCover*>& openCovers()
{
    static QList<const DialogCover*> covers;
    return covers;
}

} // namespace

DialogCover::DialogCover(QWidget* over)
{
    // A dialog opened from another dialog covers that one and, through it, the main window too.
    for (QWidget* w = over; w; w = w->parentWidget()) {
        if (w->isWindow())
            m_windows.append(w);
    }
    openCovers().append(this);
}

DialogCover::~DialogCover()
{
    openCovers().removeOne(this);
}

bool DialogCover::covers(const QWidget* widget)
{
    const QWidget* window = widget->window();
    for (const DialogCover* cover : std::as_const(openCovers())) {
        for (const QPointer<QWidget>& covered : cover->m_windows) {
            if (covered == window)
                return true;
        }
    }
    return false;
}

bool DialogCover::clickReaches(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() && !covers(widget);
}
