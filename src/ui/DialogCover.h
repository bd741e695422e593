// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// While one lives, a dialog is open over the window of `over` (and the windows that one lies in):
// a click cannot reach any control of those windows, so no control there takes an accessibility
// action, an edit or a new value either (the interfaces of AccessibleFactory ask clickReaches()).
// Qt's own interfaces ignore modality: over the accessibility bus the controls behind a modal
// dialog could still be pressed, typed into or set.
//
// ScreenDialog holds one while it is shown, FileChooser for the time its file or print dialog is
// open. The dialog's own controls lie in its own window and stay reachable.
class DialogCover final {
    Q_DISABLE_COPY_MOVE(DialogCover)

public:
    explicit DialogCover(QWidget* over);
    ~DialogCover();

    // Whether an open dialog covers the window that `widget` lies in.
    static bool covers(const QWidget* widget);
    // Whether a click could reach `widget` now: it is shown, enabled and not behind an open dialog.
    static bool clickReaches(const QWidget* widget);

private:
    QList<QPointer<QWidget>> m_windows;
};
