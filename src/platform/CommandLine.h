// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// The program's command line: --help and --version answer on the terminal and end the program
// before any window or data file exists; anything else is refused.
namespace CommandLine {

// No arguments: nullopt, and the program starts as usual. Otherwise the exit status once the
// answer is printed: 0 after the usage or the version (on stdout), 2 after a refusal (the reason and
// the usage on stderr), checkServer's status after --check-server. Call it first in main, before the
// application object is made.
std::optional<int> handle(int argc, char* argv[], int (*checkServer)() = nullptr);

// The text --help prints.
const char* usage();

} // namespace CommandLine
