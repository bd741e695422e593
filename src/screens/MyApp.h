// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/Theme.h"

#include <QCoro/QCoroTask>
#include <QMainWindow>

class HomePage;
class ScreenStack;

// The root: the program's one QMainWindow, titled "Tallyfern 3.0". Its central widget is the
// screen stack, whose first screen is the home screen for the whole run. It owns the theme mode
// and shows the light or the dark theme accordingly (following the system's setting in
// ThemeMode::System).
class MyApp final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)

public:
    explicit MyApp(QWidget* parent = nullptr);

    ThemeMode themeMode() const { return m_mode; }
    // Whether the window shows the dark theme (the mode resolved against the system).
    bool isDarkShown() const;

    ScreenStack* screens() const { return m_screens; }
    HomePage* homePage() const { return m_home; }

    // Reads the stored theme choice: 0 light, 1 dark, anything else (or none) follows the system.
    QCoro::Task<> setInitialTheme();
    // Dark becomes light (stores 0); light or follow-the-system becomes dark (stores 1). Redraws at
    // once and does not wait for the write.
    void toggleTheme();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    // Reads the theme choice again whenever a restore replaces the store's entries.
    QCoro::Task<> followRestores();

    ThemeMode m_mode = ThemeMode::System;
    bool m_shownOnce = false;
    ScreenStack* m_screens = nullptr;
    HomePage* m_home = nullptr;
};
