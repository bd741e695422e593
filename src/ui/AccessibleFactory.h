// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The interfaces through which assistive technology (a screen reader, switch access, a script on the
// accessibility bus) sees and works the program's controls. Every control that Qt would let it
// change, press or focus gets one that refuses while a click could not reach the control (hidden,
// disabled, or behind an open dialog: DialogCover): the buttons (ButtonAccessible), the line edits
// (LineEditAccessible), the scroll bars (ScrollBarAccessible), the side bar and the option group
// (ReachableWidgetAccessible). Drop-downs keep Qt's interface, whose one action opens the list,
// which DropDown refuses there itself; lists keep Qt's, whose items' action only selects.

// The dynamic property (a QAccessible::Role as an int) with which a widget asks for its child radio
// and tool buttons to be described by ButtonAccessible in that role; set it before making them.
// The widgets name themselves, so this file knows none of them.
inline constexpr char childButtonRoleProperty[] = "accessibleChildButtonRole";

// Installs, once, the factory of these interfaces. The window calls it before it makes any
// control, and so do the widgets that need it (for use without the window, as in tests): an
// interface once made for a control stays that control's. Calling it again does nothing.
void installAccessibleFactory();
