// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/AdminPage.h"

#include "access/AdminAuthority.h"
#include "access/AdminSession.h"
#include "screens/AdminHome.h"
#include "screens/AdminQuestions.h"
#include "screens/AdminResult.h"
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

namespace {

// Exactly one second reads in the singular; any other count, 0 included, reads "%1 seconds", so 30
// gives "30 seconds".
QString secondsText(std::chrono::seconds wait)
{
    return wait.count() == 1 ? u"1 second"_s : u"%1 seconds"_s.arg(wait.count());
}

} // namespace

AdminPage::AdminPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"adminPage"_s);
    // Each factory makes a new page on every call, which selectDestination relies on to give a
    // fresh page; the order must match the destinations that buildFrame adds to the rail.
    m_pages = {
        [] { return static_cast<QWidget*>(new AdminHome); },
        [] { return static_cast<QWidget*>(new AdminQuestions); },
        [] { return static_cast<QWidget*>(new AdminResults); },
    };

    // Behind the prompt: the app bar's title, nothing to press.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_appBar = new AppBar(u"Admin Panel"_s, this);
    m_layout->addWidget(m_appBar);
    m_layout->addStretch(1);
}

AdminPage::~AdminPage()
{
    // The admin area closes (on a lab machine nothing more goes to the server as the teacher).
    if (m_session)
        AdminAuthority::current().loggedOut();
}

QString AdminPage::waitingMessage(std::chrono::seconds wait)
{
    return u"Too many wrong passwords: checking in %1"_s.arg(secondsText(wait));
}

QString AdminPage::wrongPasswordMessage(std::chrono::seconds nextWait)
{
    // A next wait of zero or less means the next try is not slowed, so only the plain message
    // shows; 5 seconds gives "Incorrect Password. The next try waits 5 seconds."
    if (nextWait.count() <= 0)
        return u"Incorrect Password"_s;
    return u"Incorrect Password. The next try waits %1."_s.arg(secondsText(nextWait));
}

void AdminPage::buildFrame()
{
    m_menuButton = m_appBar->addLeadingButton(IconKind::Menu, u"Menu"_s, u"menuButton"_s);
    m_logoutButton = m_appBar->addTrailingButton(IconKind::Logout, u"Logout"_s, u"logoutButton"_s);
    m_menuButton->setProperty("expanded", false); // announced as expanded while the bar is wide
    connect(m_menuButton, &QToolButton::clicked, this, &AdminPage::toggleRail);
    connect(m_logoutButton, &QToolButton::clicked, this, [this] {
        if (ScreenStack* stack = ScreenStack::of(this))
            stack->pop();
    });

    // Index 1 is the stretch because the app bar was added at index 0 in the constructor; takeAt
    // hands back the layout item, which is deleted here, and the body goes in its place.
    delete m_layout->takeAt(1); // the stretch that held the place of the body
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_rail = new NavigationRail(this);
    m_rail->addDestination(IconKind::Home, u"Home"_s, u"homeDestination"_s);
    m_rail->addDestination(IconKind::Question, u"Questions"_s, u"questionsDestination"_s);
    m_rail->addDestination(IconKind::Report, u"Results"_s, u"resultsDestination"_s);
    m_rail->setCurrentIndex(m_selectedIndex);
    connect(m_rail, &NavigationRail::destinationSelected, this, &AdminPage::selectDestination);
    body->addWidget(m_rail);

    m_pageLayout = new QVBoxLayout;
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    // m_selectedIndex can change only in selectDestination, which does nothing before the session
    // exists, so the first page built here is the one at index 0.
    m_page = m_pages.at(m_selectedIndex)();
    m_pageLayout->addWidget(m_page);
    body->addLayout(m_pageLayout, 1);
    m_layout->addLayout(body, 1);
    // These widgets were added after the screen was already shown, so each needs an explicit
    // show() to appear.
    for (QWidget* w : {static_cast<QWidget*>(m_menuButton), static_cast<QWidget*>(m_logoutButton),
                       static_cast<QWidget*>(m_rail), m_page})
        w->show();
}

void AdminPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // showEvent runs on every show; the flag limits the prompt to the first one.
    if (!m_shownOnce) {
        m_shownOnce = true;
        askForPassword(); // not waited for
    }
}

void AdminPage::selectDestination(int index)
{
    // Before the password is accepted the rail does not exist, so nothing may be selected; an
    // out-of-range index is ignored.
    if (!m_session || index < 0 || index >= m_pages.size())
        return;
    // The rail is set even when the index is unchanged, so it shows the current destination.
    m_rail->setCurrentIndex(index);
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    QWidget* fresh = m_pages.at(index)();
    // replaceWidget returns the layout item that held the old page, or nullptr; deleting it leaves
    // the page widget itself, which is deleted next.
    delete m_pageLayout->replaceWidget(m_page, fresh);
    // The old page goes at once: nothing of it must react to anything from now on.
    delete m_page;
    m_page = fresh;
    m_page->show();
}

void AdminPage::toggleRail()
{
    if (!m_session)
        return;
    m_wideRail = !m_wideRail;
    m_rail->setExtended(m_wideRail);
    m_menuButton->setProperty("expanded", m_wideRail);
    ButtonAccessible::notifyExpanded(m_menuButton);
}

ScreenDialog* AdminPage::passwordDialog() const
{
    return m_passwordDialog;
}

QCoro::Task<> AdminPage::askForPassword()
{
    // The screen may be deleted while openPrompt is awaited; after each await, only the guarded
    // pointer is used.
    QPointer<AdminPage> self(this);
    std::optional<AdminAuthority::Prompt> prompt = co_await AdminAuthority::current().openPrompt();
    if (!self)
        co_return;
    if (!prompt) {
        // No password yet, or no store: the frame is never usable without one.
        if (ScreenStack* stack = ScreenStack::of(self))
            stack->popToFirst();
        co_return;
    }
    // If another screen lies over this one by now, no prompt is shown.
    if (!ScreenStack::isOnTop(self))
        co_return;
    self->m_prompt = std::move(*prompt);
    self->showPrompt();
}

void AdminPage::showPrompt()
{
    auto* dialog = new PasswordDialog(this, {u"Password?"_s,
                                             {{u"Password"_s, u"Enter Your Password"_s, u"passwordField"_s}},
                                             u"Cancel"_s,
                                             u"cancelButton"_s,
                                             u"Submit"_s,
                                             u"submitButton"_s});
    dialog->setObjectName(u"passwordDialog"_s);
    // Cancel returns to the first screen, since the frame never opens without the password.
    connect(dialog, &PasswordDialog::cancelled, this, [this] {
        if (ScreenStack* stack = ScreenStack::of(this))
            stack->popToFirst();
    });
    connect(dialog, &PasswordDialog::submitted, this, [this] { submitPassword(); });

    m_passwordDialog = dialog;
    dialog->show();
    dialog->activateWindow();
    dialog->field(0)->lineEdit()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> AdminPage::submitPassword()
{
    // This rejects a second Submit while a check runs, a prompt already closed, and an already
    // unlocked screen.
    if (m_checking || !m_passwordDialog || m_session)
        co_return;
    m_checking = true;
    QPointer<AdminPage> self(this);
    // The text is taken before any wait, so typing during the wait does not change what is
    // checked.
    const QString typed = m_passwordDialog->field(0)->text();
    // After several wrong passwords the check waits first; the prompt says for how long.
    const std::chrono::seconds wait = co_await AdminLogin::nextWait();
    if (!self)
        co_return;
    if (wait.count() > 0 && self->m_passwordDialog)
        self->m_passwordDialog->field(0)->setMessage(waitingMessage(wait));
    AdminAuthority::Login login = co_await AdminAuthority::current().logIn(self->m_prompt, typed, self->m_loginWait);
    // A prompt cancelled meanwhile drops the session with the outcome: nothing opens.
    if (!self)
        co_return;
    // The flag clears before the dialog check, so it is never left set while the screen lives.
    self->m_checking = false;
    if (!self->m_passwordDialog)
        co_return;
    if (!login.session) {
        // A non-empty unanswered text from the login is shown as it is; otherwise the
        // wrong-password message gives the next wait.
        self->m_passwordDialog->field(0)->setMessage(login.unanswered.isEmpty() ? wrongPasswordMessage(login.nextWait)
                                                                                : login.unanswered);
        co_return;
    }
    // The session is stored before buildFrame, so that selectDestination and toggleRail act from
    // then on.
    self->m_session = std::move(login.session);
    self->m_passwordDialog->field(0)->setMessage({});
    self->m_passwordDialog->closeByButton(QDialog::Accepted);
    self->m_prompt = {};
    self->buildFrame();
    self->window()->activateWindow();
    // Focus goes to the rail entry of the page just built, so keyboard users land inside the
    // frame.
    if (RailDestination* current = self->m_rail->destination(self->m_selectedIndex))
        current->setFocus(Qt::OtherFocusReason);
}
