// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class AppBar;
class NavigationRail;
class PasswordDialog;
class ScreenDialog;
class QToolButton;
class QVBoxLayout;

// The admin screen. Each opening asks for the administrator password in the "Password?" prompt,
// a window-modal dialog over the screen; behind it stands the frame: the "Admin Panel" app bar
// (menu button at the left, logout at the right), the side bar with "Home", "Questions" and
// "Results", and the page of the selected destination to the right of it.
//
// A page is made afresh whenever its destination is selected after another one; selecting the
// destination already shown leaves its page as it is.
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

    int selectedIndex() const { return m_selectedIndex; }
    bool isRailWide() const { return m_wideRail; }
    QWidget* currentPage() const { return m_page; }

    // The destination at `index` was selected.
    void selectDestination(int index);
    // The menu button: narrow side bar becomes wide and back.
    void toggleRail();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPrompt();
    QCoro::Task<> submitPassword();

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
    QString m_storedPassword;
    // The prompt: a QPointer because the dialog deletes itself once closed.
    QPointer<PasswordDialog> m_passwordDialog;
    // A check is running: further presses of Submit or Enter wait for its answer.
    bool m_checking = false;
    bool m_shownOnce = false;
};
