// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "access/AdminAuthority.h"
#include "access/AdminLogin.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AdminSession;
class AppBar;
class NavigationRail;
class PasswordDialog;
class ScreenDialog;
class QToolButton;
class QVBoxLayout;

// The admin screen. Each opening asks for the administrator password in the "Password?" prompt,
// a window-modal dialog over the screen. Until the password is accepted the screen holds the app
// bar's title "Admin Panel" and nothing else: no page, no side bar, no button exists that a click,
// a key or an assistive technology could reach. Then the frame is built: the app bar's menu button
// at the left and logout at the right, the side bar with "Home", "Questions" and "Results", and the
// page of the selected destination to the right of it.
//
// A page is made afresh whenever its destination is selected after another one; selecting the
// destination already shown leaves its page as it is. The screen holds the AdminSession that the
// accepted password opened, so the pages may read and write the administrator's data; closing the
// screen ends it.
class AdminPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminPage)

public:
    explicit AdminPage(QWidget* parent = nullptr);
    ~AdminPage() override;

    // Reads the stored password and shows the prompt; with no stored password (or no store) goes
    // back to the first screen without a prompt. Started once, when the screen is first shown.
    QCoro::Task<> askForPassword();

    // The prompt while it is open, else nullptr.
    ScreenDialog* passwordDialog() const;

    // The wait before a slowed check (AdminLogin); a timer unless a test puts its own in.
    void setLoginWait(AdminLogin::Wait wait) { m_loginWait = std::move(wait); }

    // Whether the password was accepted and the frame built.
    bool isUnlocked() const { return m_session != nullptr; }
    int selectedIndex() const { return m_selectedIndex; }
    bool isRailWide() const { return m_wideRail; }
    // The page shown; nullptr until the password was accepted.
    QWidget* currentPage() const { return m_page; }

    // The destination at `index` was selected.
    void selectDestination(int index);
    // The menu button: narrow side bar becomes wide and back.
    void toggleRail();

    // What the prompt says while a check waits, and after a wrong password that makes the next
    // check wait.
    static QString waitingMessage(std::chrono::seconds wait);
    static QString wrongPasswordMessage(std::chrono::seconds nextWait);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPrompt();
    QCoro::Task<> submitPassword();
    void buildFrame();

    QVBoxLayout* m_layout = nullptr;
    AppBar* m_appBar = nullptr;
    QToolButton* m_menuButton = nullptr;
    QToolButton* m_logoutButton = nullptr;
    NavigationRail* m_rail = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
    QWidget* m_page = nullptr;

    // The page list, fixed when the screen is made: 0 AdminHome, 1 AdminQuestions, 2 AdminResults.
    QList<std::function<QWidget*()>> m_pages;
    int m_selectedIndex = 0;
    bool m_wideRail = false;

    // The value under "admin" as read when the screen opened; the prompt checks against it alone.
    AdminAuthority::Prompt m_prompt; // what the open prompt checks against
    // The prompt: a QPointer because the dialog deletes itself once closed.
    QPointer<PasswordDialog> m_passwordDialog;
    // A check is running: further presses of Submit or Enter wait for its answer.
    bool m_checking = false;
    bool m_shownOnce = false;
    AdminLogin::Wait m_loginWait;
    // Opened by the accepted password; the pages' data routines check for it.
    std::unique_ptr<AdminSession> m_session;
};
