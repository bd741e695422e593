// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QIcon>

#include <optional>

enum class ColorRole;

// Every icon of the program, drawn as vector paths on a 24-unit grid by a QIconEngine: sharp at any
// size and device pixel ratio, and painted in the current application palette's text colour (or in
// a fixed tint) at the moment it is drawn, so a theme change repaints it in the new colour.
enum class IconKind {
    LightMode,    // sun
    DarkMode,     // moon
    Settings,     // gear
    Menu,         // three bars
    Logout,       // power
    Home,         // house
    Question,     // question mark in a circle
    Report,       // results sheet
    Search,       // magnifier
    Clear,        // cross
    Add,          // plus
    ImportExport, // two opposed arrows
};

namespace Icons {

// The icon; without a tint it takes QPalette::WindowText (dimmed when disabled).
QIcon icon(IconKind kind, std::optional<QColor> tint = std::nullopt);
// The icon in a colour of the theme on display (a button's label colour), so that it follows a
// change of theme as the label does.
QIcon icon(IconKind kind, ColorRole role);

} // namespace Icons
