// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// tallyfern --check-server: which store the program would use (its own file, or the lab server the
// system-wide setting names) and whether that server answers, printed without a window.
namespace ServerCheck {

// 0 when the store would work (no server set, or the server answers), 1 when the server does not
// answer. Needs a QCoreApplication.
int run();

} // namespace ServerCheck
