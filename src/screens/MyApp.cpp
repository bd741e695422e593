// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/MyApp.h"

#include "access/shared_pref_work.h"
#include "screens/HomePage.h"
#include "ui/AccessibleFactory.h"
#include "ui/ScreenStack.h"
#include "ui/SystemColorScheme.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

using namespace Qt::StringLiterals;

// The resources live in the static tallyfern_ui library; a static library's resources must be
// registered by hand (outside any namespace).
static void initResources()
{
    Q_INIT_RESOURCE(tallyfern);
}

MyApp::MyApp(QWidget* parent) : QMainWindow(parent)
{
    // Before any control exists: an interface once made for a control stays that control's.
    installAccessibleFactory();
    initResources();
    setObjectName(u"myApp"_s);
    setWindowTitle(u"Tallyfern 3.0"_s);
    m_screens = new ScreenStack(this);
    setCentralWidget(m_screens);
    m_home = new HomePage;
    connect(m_home, &HomePage::themeToggleRequested, this, &MyApp::toggleTheme);
    m_screens->push(m_home);

    // Low enough for a 1366 × 768 laptop scaled to 150 % (a logical 910 × 512, less its task bar and
    // the window's frame); every screen scrolls when the window is lower than its content.
    setMinimumSize(720, 400);
    QSize size(1280, 800);
    // 1280 × 800 where it fits; on a smaller screen most of it, leaving room for the frame.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize available = screen->availableSize();
        if (available.width() < size.width() || available.height() < size.height())
            size = size.boundedTo(available * 0.92);
    }
    resize(size);

    connect(SystemColorScheme::instance(), &SystemColorScheme::changed, this, [this] {
        if (m_mode == ThemeMode::System)
            redraw();
    });
    redraw();
}

bool MyApp::isDarkShown() const
{
    switch (m_mode) {
    case ThemeMode::Light:
        return false;
    case ThemeMode::Dark:
        return true;
    case ThemeMode::System:
        return SystemColorScheme::instance()->isDark();
    }
    return false;
}

QCoro::Task<> MyApp::setInitialTheme()
{
    QPointer<MyApp> self(this);
    const qint64 stored = co_await setThemeFromHistory();
    if (!self)
        co_return;
    self->m_mode = stored == 0 ? ThemeMode::Light : stored == 1 ? ThemeMode::Dark : ThemeMode::System;
    self->redraw();
}

void MyApp::toggleTheme()
{
    if (m_mode == ThemeMode::Dark) {
        m_mode = ThemeMode::Light;
        saveTheme(0);
    } else {
        m_mode = ThemeMode::Dark;
        saveTheme(1);
    }
    redraw();
}

void MyApp::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        setInitialTheme();
        followRestores();
    }
}

QCoro::Task<> MyApp::followRestores()
{
    // The restored file's choice, or following the system when it holds none. The connection ends
    // with this window, so the call never outlives it.
    co_await followStoreReplacements(this, [this] { setInitialTheme(); });
}

void MyApp::redraw()
{
    Theme::apply(isDarkShown());
}
