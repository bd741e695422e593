// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QDBusVariant>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

// Which theme the window shows: light, dark, or whichever matches the operating system.
enum class ThemeMode { Light, Dark, System };

// Named text styles, pixel sizes at 96 dpi (Material 3 type scale).
enum class TextStyle {
    DisplayLarge,   // 57
    DisplayMedium,  // 45
    DisplaySmall,   // 36
    HeadlineLarge,  // 32
    HeadlineMedium, // 28
    HeadlineSmall,  // 24
    TitleLarge,     // 22, app-bar titles
    TitleMedium,    // 16, weight 500
    LabelLarge,     // 14, weight 500, buttons
    BodyLarge,      // 16
    BodyMedium,     // 14
    BodySmall,      // 12
};

// Colour roles of the Material 3 scheme. Each is a tone of one of five tonal palettes
// (primary, secondary, tertiary, neutral, neutral variant) grown from one seed colour.
enum class ColorRole {
    Primary,
    OnPrimary,
    PrimaryContainer,
    OnPrimaryContainer,
    InversePrimary,
    Secondary,
    OnSecondary,
    SecondaryContainer,
    OnSecondaryContainer,
    Tertiary,
    OnTertiary,
    TertiaryContainer,
    OnTertiaryContainer,
    Error,
    OnError,
    ErrorContainer,
    OnErrorContainer,
    Surface,
    OnSurface,
    SurfaceVariant,
    OnSurfaceVariant,
    SurfaceContainerLowest,
    SurfaceContainerLow,
    SurfaceContainer,
    SurfaceContainerHigh,
    SurfaceContainerHighest,
    InverseSurface,
    InverseOnSurface,
    Outline,
    OutlineVariant,
    Scrim,
    Shadow,
    // Material's "secondary header" colour: a very light primary in the light theme, a mid grey in
    // the dark one. The quiz's highlighted number button writes its number in it.
    SecondaryHeader,
};

// Button looks of the theme's style sheet (set as the dynamic property "variant").
enum class ButtonVariant { Outlined, Filled, Tonal, Text };

// The theme: Fusion style, a light and a dark palette, the text styles and a style sheet that gives
// buttons, fields and cards their Material look. Everything is static; instance() exists only to
// carry the change signal.
class Theme final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Theme)

public:
    static Theme* instance();

    // The seed every palette grows from.
    static QColor seedColor();

    static QColor color(ColorRole role, bool dark);
    // The colour of the theme on display.
    static QColor color(ColorRole role) { return color(role, isDarkShown()); }

    static QPalette palette(bool dark);
    static QFont font(TextStyle style);
    static QString styleSheet(bool dark);

    // Shows the light or the dark theme on the whole application (QApplication required).
    // Emits displayedThemeChanged when the shown theme changes (and on the first call).
    static void apply(bool dark);
    static bool isDarkShown();

    static void setButtonVariant(QPushButton* button, ButtonVariant variant);

    // A label of plain text (never read as rich text) in one of the named text styles.
    static QLabel* label(const QString& text, TextStyle style, QWidget* parent);

signals:
    // The theme on display changed; widgets that draw theme-dependent pictures repaint.
    void displayedThemeChanged(bool dark);

private:
    Theme() = default;
};

// The operating system's light or dark setting.
//
// Qt >= 6.5: QStyleHints::colorScheme(). Qt 6.4 on Linux: the desktop portal's
// org.freedesktop.appearance color-scheme, read asynchronously over D-Bus (light until an answer
// says dark; no answer means light), and followed through its SettingChanged signal. Windows: the
// registry's AppsUseLightTheme. Tests override the answer with setOverride().
class SystemColorScheme final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemColorScheme)

public:
    static SystemColorScheme* instance();

    bool isDark() const;

    // Replaces the system's answer (nullopt restores it). Emits changed when the answer changes.
    void setOverride(std::optional<bool> dark);

signals:
    void changed(bool dark);

private:
    SystemColorScheme();
    void setDetected(bool dark);
    void queryPortal();

private slots:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool m_detected = false;
    std::optional<bool> m_override;
};
