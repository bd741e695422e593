// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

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
    SecondaryContainer,
    OnSecondaryContainer,
    Tertiary,
    Error,
    Surface,
    OnSurface,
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
    // The scroll bars' thumb.
    static QColor scrollThumbColor(bool dark);
    // The translucent layer that dims the window under a dialog, and the dialog's frame, which
    // stands out from the dimmed window.
    static QColor scrimColor(bool dark);
    static QColor dialogFrameColor(bool dark);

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
