// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the UI tests do again and again: let everything pending run, log in to the admin frame, and
// show a page once it has read what it shows. Header-only: the UI tests link the screens, the
// support library does not.

#include "StoreFixture.h"
#include "Wait.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "screens/AdminPage.h"
#include "store/PreferenceStore.h"
#include "ui/ScreenDialog.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

namespace UiTest {

// Runs every posted event and every task of the global thread pool, and what they start, a few
// rounds deep: whatever the code under test would have done by now is done. A check that something
// did not happen comes after this, not after a sleep.
inline void settle()
{
    for (int round = 0; round < 8; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Stores `password` as the admin password, in the protected form; true once committed.
inline bool storeAdminPassword(PreferenceStore* store, const QString& password)
{
    const QString stored = PasswordHash::hash(password);
    return !stored.isEmpty() && StoreFixture::flag(store->setText(PrefKey::admin, stored));
}

// The admin frame's password prompt once it is shown; nullptr when it never shows or the page goes.
inline ScreenDialog* waitForPrompt(AdminPage* page)
{
    QPointer<AdminPage> guard(page);
    const bool shown =
        TestWait::until([&] { return !guard || (guard->passwordDialog() && guard->passwordDialog()->isVisible()); });
    return shown && guard ? guard->passwordDialog() : nullptr;
}

inline QLineEdit* passwordEdit(ScreenDialog* dialog)
{
    return dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("passwordField")) : nullptr;
}

// Types `password` into the prompt and presses Enter; true once the prompt is gone.
inline bool logIn(AdminPage* page, const QString& password)
{
    ScreenDialog* dialog = waitForPrompt(page);
    QLineEdit* edit = passwordEdit(dialog);
    if (!edit)
        return false;
    QTest::keyClicks(edit, password);
    QTest::keyClick(edit, Qt::Key_Return);
    QPointer<ScreenDialog> guard(dialog);
    return TestWait::until([&] { return !guard || !guard->isVisible(); });
}

// A new page of type Page as the window's central widget, shown; nullptr unless it has read what it
// shows (isLoaded()).
template <class Page> Page* showLoaded(QMainWindow& window)
{
    auto* page = new Page;
    window.setCentralWidget(page);
    window.show();
    return TestWait::until([&] { return page->isLoaded(); }) ? page : nullptr;
}

} // namespace UiTest
