#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An include up a floor fails the build: a few lines compiled as a screen is compiled.

The compiler's command for src/screens/MyApp.cpp, from the build's compile_commands.json, compiles
one line on standard input from src/screens/ (so the compiler's first look, beside the file, is the
one a screen's source gets): an include the screens may make must compile; one of the store's
headers, or of a results/ header that brings the store in, must fail with "No such file", and so
must one of the lab's once the screens no longer link tallyfern_lab.

Usage: planted_include.py COMPILE_COMMANDS SCREENS_LINKS
  SCREENS_LINKS: a file holding the screens target's own link libraries (written at configure time)
"""
import json
import pathlib
import shlex
import subprocess
import sys

# Includes the screens make, from the floors they link, PUBLIC and PRIVATE alike.
ALLOWED = ["screens/MyApp.h", "ui/Theme.h", "results/ResultStatistics.h", "access/AdminSession.h", "text/Utf8.h"]
# Include | the header the compiler must not find.
REFUSED = [
    ("store/PreferenceStore.h", "store/PreferenceStore.h"),
    ("results/StoreSnapshot.h", "store/PreferenceStore.h"),
]
LAB = ("lab/LabSession.h", "lab/LabSession.h")

# Options that name the output or a dependency file, with the argument that follows them.
WITH_ARGUMENT = {"-o", "-MT", "-MF", "-MQ"}
ALONE = {"-c", "-MD", "-MMD"}


def screen_command(compile_commands: pathlib.Path):
    """The compiler's arguments for a screen's source, without source, output or dependency file,
    and the folder of src/screens/."""
    for entry in json.loads(compile_commands.read_text(encoding="utf-8")):
        source = pathlib.Path(entry["file"])
        if source.as_posix().endswith("src/screens/MyApp.cpp"):
            arguments = entry.get("arguments") or shlex.split(entry["command"])
            break
    else:
        sys.exit(f"{compile_commands}: no command for src/screens/MyApp.cpp")
    if pathlib.Path(arguments[0]).name == "ccache":
        arguments = arguments[1:]
    kept = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
        elif argument in WITH_ARGUMENT:
            skip = True
        elif argument in ALONE or pathlib.Path(argument).name == "MyApp.cpp":
            pass
        else:
            kept.append(argument)
    return kept + ["-fsyntax-only", "-x", "c++", "-"], source.parent


def compile_line(command, folder: pathlib.Path, include: str):
    line = f'#include "{include}"\n'
    result = subprocess.run(command, cwd=folder, input=line, capture_output=True, text=True)
    return result.returncode, result.stderr


def not_found(stderr: str, header: str) -> bool:
    # GCC says "No such file or directory"; clang, "file not found".
    return any(header in line and ("No such file" in line or "file not found" in line) for line in stderr.splitlines())


def main() -> int:
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    command, folder = screen_command(pathlib.Path(sys.argv[1]))
    links = pathlib.Path(sys.argv[2]).read_text(encoding="utf-8").strip().split(";")
    failures = []
    for include in ALLOWED:
        status, stderr = compile_line(command, folder, include)
        if status != 0:
            failures.append(f"{include} did not compile in a screen:\n{stderr}")
    refused = list(REFUSED)
    if "tallyfern_lab" in links:
        print(f"{LAB[0]}: not tried, since the screens still link tallyfern_lab (src/CMakeLists.txt)")
    else:
        refused.append(LAB)
    for include, header in refused:
        status, stderr = compile_line(command, folder, include)
        if status == 0:
            failures.append(f"{include} compiled in a screen")
        elif not not_found(stderr, header):
            failures.append(f"{include} failed in a screen, but not for want of {header}:\n{stderr}")
        else:
            print(f"{include}: {header} not found, as it should be")
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        return 1
    print(f"planted includes: {len(ALLOWED)} allowed compiled, {len(refused)} refused")
    return 0


if __name__ == "__main__":
    sys.exit(main())
