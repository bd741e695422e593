// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Account {

// The account this program runs as, as the system names it: the password database's entry of the
// effective user on Unix (its number when it has none), the logged-on user's name on Windows.
// Never the environment, which a session may leave unset or set to anything.
QString name();

} // namespace Account
