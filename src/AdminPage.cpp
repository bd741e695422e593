// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminPage.h"

#include "AdminHome.h"
#include "AdminQuestions.h"
#include "AdminResult.h"
#include "access/PasswordHash.h"
#include "access/shared_pref_work.h"
#include "ui/AppBar.h"
#include "ui/ButtonAccessible.h"
#include "ui/FormField.h"
#include "ui/NavigationRail.h"
#include "ui/PasswordDialog.h"
#include "ui/ScreenStack.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AdminPage::AdminPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"adminPage"_s);
    // These are factories, not widgets: each call builds a new page, so the old page can be thrown
    // away on every switch. Their order must match the rail destinations added below: 0 Home, 1
    // Questions, 2 Results.
    m_pages = {
        [] { return static_cast<QWidget*>(new AdminHome); },
        [] { return static_cast<QWidget*>(new AdminQuestions); },
        [] { return static_cast<QWidget*>(new AdminResults); },
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_appBar = new AppBar(u"Admin Panel"_s, this);
    m_menuButton = m_appBar->addLeadingButton(IconKind::Menu, u"Menu"_s, u"menuButton"_s);
    m_logoutButton = m_appBar->addTrailingButton(IconKind::Logout, u"Logout"_s, u"logoutButton"_s);
    m_menuButton->setProperty("expanded", false); // announced as expanded while the bar is wide
    connect(m_menuButton, &QToolButton::clicked, this, &AdminPage::toggleRail);
    // Logout pops this screen off the stack; when ScreenStack::of finds no stack, the press does
    // nothing.
    connect(m_logoutButton, &QToolButton::clicked, this, [this] {
        if (ScreenStack* stack = ScreenStack::of(this))
            stack->pop();
    });
    layout->addWidget(m_appBar);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_rail = new NavigationRail(this);
    m_rail->addDestination(IconKind::Home, u"Home"_s, u"homeDestination"_s);
    m_rail->addDestination(IconKind::Question, u"Questions"_s, u"questionsDestination"_s);
    m_rail->addDestination(IconKind::Report, u"Results"_s, u"resultsDestination"_s);
    // Index 0 matches m_selectedIndex's starting value and the page built below, so the rail and
    // the page agree from the start.
    m_rail->setCurrentIndex(0);
    connect(m_rail, &NavigationRail::destinationSelected, this, &AdminPage::selectDestination);
    body->addWidget(m_rail);

    m_pageLayout = new QVBoxLayout;
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    // The first page is built here rather than through selectDestination, whose early return for
    // the already-selected index 0 would build nothing.
    m_page = m_pages.at(0)();
    // Nothing of the store shows behind the prompt: the dashboard waits for the password.
    if (auto* home = qobject_cast<AdminHome*>(m_page))
        home->setLocked(true);
    m_pageLayout->addWidget(m_page);
    body->addLayout(m_pageLayout, 1);
    layout->addLayout(body, 1);
}

AdminPage::~AdminPage() = default;

void AdminPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show asks for the password; later shows of the same screen do not ask again.
    if (!m_shownOnce) {
        m_shownOnce = true;
        askForPassword(); // not waited for
    }
}

void AdminPage::selectDestination(int index)
{
    // Indices outside the page list are ignored, and the rail and the page stay as they are.
    if (index < 0 || index >= m_pages.size())
        return;
    // The rail is set even when the index is unchanged, so it marks the right destination whatever
    // sent the request.
    m_rail->setCurrentIndex(index);
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    QWidget* fresh = m_pages.at(index)();
    // replaceWidget hands back the layout item that held the old page, or null if it found none,
    // and delete accepts null. Only that item is deleted here; the old widget itself is deleted on
    // the next step.
    delete m_pageLayout->replaceWidget(m_page, fresh);
    // The old page goes at once: nothing of it must react to anything from now on.
    delete m_page;
    m_page = fresh;
    // The new page is shown right away rather than left hidden after being put in the layout.
    m_page->show();
}

void AdminPage::toggleRail()
{
    // The rail's width and the menu button's "expanded" property change together; notifyExpanded
    // then reports the new value.
    m_wideRail = !m_wideRail;
    m_rail->setExtended(m_wideRail);
    m_menuButton->setProperty("expanded", m_wideRail);
    ButtonAccessible::notifyExpanded(m_menuButton);
}

ScreenDialog* AdminPage::passwordDialog() const
{
    // The pointer is null once the dialog is gone, because the QPointer clears itself when the
    // self-deleting dialog is deleted.
    return m_passwordDialog;
}

QCoro::Task<> AdminPage::askForPassword()
{
    // This screen can be destroyed while the store is read. Every use after the co_await therefore
    // goes through self, and the coroutine stops if the screen is gone.
    QPointer<AdminPage> self(this);
    const std::optional<QString> stored = co_await getAdminPassword();
    if (!self)
        co_return;
    if (!stored) {
        // No password yet, or no store: the frame is never usable without one.
        if (ScreenStack* stack = ScreenStack::of(self))
            stack->popToFirst();
        co_return;
    }
    // The prompt appears only while this screen is on top of the stack; if another screen was
    // pushed meanwhile, no prompt is shown and nothing is kept.
    if (!ScreenStack::isOnTop(self))
        co_return;
    self->m_storedPassword = *stored;
    self->showPrompt();
}

void AdminPage::showPrompt()
{
    // The dialog is parented to this screen. Cancel leaves the admin area entirely by going back
    // to the first screen.
    auto* dialog = new PasswordDialog(this, {u"Password?"_s,
                                             {{u"Password"_s, u"Enter Your Password"_s, u"passwordField"_s}},
                                             u"Cancel"_s,
                                             u"cancelButton"_s,
                                             u"Submit"_s,
                                             u"submitButton"_s});
    dialog->setObjectName(u"passwordDialog"_s);
    connect(dialog, &PasswordDialog::cancelled, this, [this] {
        if (ScreenStack* stack = ScreenStack::of(this))
            stack->popToFirst();
    });
    // The returned task is not kept; submitPassword itself refuses to start a second check while
    // one runs.
    connect(dialog, &PasswordDialog::submitted, this, [this] { submitPassword(); });

    m_passwordDialog = dialog;
    dialog->show();
    dialog->activateWindow();
    // Focus goes straight into the password field, so the user can type and press Enter at once.
    dialog->field(0)->lineEdit()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> AdminPage::submitPassword()
{
    // A running check makes further presses do nothing, and a closed dialog leaves no field to
    // read.
    if (m_checking || !m_passwordDialog)
        co_return;
    m_checking = true;
    QPointer<AdminPage> self(this);
    // The typed text is taken before the co_await, and the hash comparison runs on a worker
    // thread.
    const bool matches = co_await PasswordHash::verifyAsync(m_storedPassword, m_passwordDialog->field(0)->text());
    if (!self)
        co_return;
    self->m_checking = false;
    // If the dialog closed while the check ran, the result is dropped.
    if (!self->m_passwordDialog)
        co_return;
    // A wrong password keeps the prompt open with a message, and m_storedPassword is kept, so the
    // next try checks against the same form.
    if (!matches) {
        self->m_passwordDialog->field(0)->setMessage(u"Incorrect Password"_s);
        co_return;
    }
    self->m_passwordDialog->field(0)->setMessage({});
    self->m_passwordDialog->closeByButton(QDialog::Accepted);
    // The stored form is cleared once the prompt is passed, so it is held only while the prompt is
    // open.
    self->m_storedPassword.clear();
    if (auto* home = qobject_cast<AdminHome*>(self->m_page))
        home->setLocked(false);
    // Focus goes back to the main window and then to the selected rail destination.
    self->window()->activateWindow();
    if (RailDestination* current = self->m_rail->destination(self->m_selectedIndex))
        current->setFocus(Qt::OtherFocusReason);
}
