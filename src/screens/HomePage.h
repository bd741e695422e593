// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppBar;
class Card;
class FormField;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class PasswordDialog;
class ScreenDialog;

// The home screen: the welcome panel and the student form. It is the first screen of the window
// for the whole run; when first shown it checks that an administrator password exists and, if
// none does, makes the user create one (or quit).
class HomePage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomePage)

public:
    explicit HomePage(QWidget* parent = nullptr);

    // Cancel in the first-run dialog ends the program through this (QCoreApplication::exit by
    // default); tests put a recorder in its place.
    void setExitFunction(std::function<void(int)> exit) { m_exit = std::move(exit); }

    // Student form: runs the three checks; when they pass, makes the student key, starts storing
    // "Not Submited" under it and opens the quiz screen for it.
    void submit();
    // Empties both fields and the class; messages already shown stay.
    void reset();

    // First run: if the store holds no password, opens the "Create Admin Password" dialog.
    QCoro::Task<> checkAdminCreated();
    // Runs the dialog's checks (a password of at least 8 characters, the same in both fields); if they pass, hashes
    // `password` (Argon2id, off the UI thread) and writes it under "admin". Yields false on a failed check, a failed
    // hash or a failed write.
    QCoro::Task<bool> submitPassword(QString password);

    // The first-run dialog while it is open, else nullptr.
    ScreenDialog* passwordDialog() const;
    // Whether a Save of the first-run dialog is hashing or writing (further presses are ignored).
    bool isSavingPassword() const { return m_savingPassword; }

signals:
    // The theme button was pressed; the root toggles the theme.
    void themeToggleRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeWelcomePanel();
    QWidget* makeStudentCard();
    void updateThemeIcon(bool dark);
    void showWaiting(int count);
    void updateProportions();
    bool validateClass();
    void startQuiz(const QString& subject);
    void openPasswordDialog();
    void savePassword();

    std::function<void(int)> m_exit;

    AppBar* m_appBar = nullptr;
    QToolButton* m_themeButton = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_studentCard = nullptr;
    QLabel* m_waitingNotice = nullptr;

    // The student form.
    FormField* m_nameField = nullptr;
    FormField* m_rollNumberField = nullptr;
    QComboBox* m_classBox = nullptr;
    QLabel* m_classMessage = nullptr;

    // The first-run dialog; a QPointer because the dialog deletes itself once closed.
    QPointer<PasswordDialog> m_passwordDialog;
    bool m_savingPassword = false;

    bool m_shownOnce = false;
};
