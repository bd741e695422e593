#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows packaging, cross-built with MinGW around a stand-in program: tallyfern.exe carries its
# icon and version, the ZIP holds the program and the licence, and makensis (when there) makes the
# installer. Skipped (77) without mingw-w64.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v x86_64-w64-mingw32-windres >/dev/null; then
    echo "mingw-w64 is not installed: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$root/packaging/windows/cross-check" -B "$work" \
    -DCMAKE_TOOLCHAIN_FILE="$root/packaging/windows/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
resources=$(x86_64-w64-mingw32-windres -i "$work/tallyfern.exe" -O rc)
grep -q '"FileVersion", "3.0.0"' <<<"$resources" || fail "no FileVersion 3.0.0 in tallyfern.exe"
grep -q '"ProductName", "Tallyfern"' <<<"$resources" || fail "no ProductName in tallyfern.exe"
grep -q 'FILEVERSION 3, 0, 0, 0' <<<"$resources" || fail "no numeric file version in tallyfern.exe"
# The icon group with its seven sizes, 16 to 256 pixels: Explorer picks the program's icon from it.
grep -A2 'RT_GROUP_ICON' <<<"$resources" | grep -q 'Has 7 elements' || fail "no icon of seven sizes in tallyfern.exe"

(cd "$work" && cpack -G ZIP >/dev/null)
zip="$work/tallyfern-3.0.0-win64.zip"
[[ -f "$zip" ]] || fail "no $zip"
listing=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
grep -qx 'tallyfern-3.0.0-win64/bin/tallyfern.exe' <<<"$listing" || fail "the ZIP lacks bin/tallyfern.exe: $listing"
grep -qx 'tallyfern-3.0.0-win64/LICENSE.txt' <<<"$listing" || fail "the ZIP lacks LICENSE.txt: $listing"

if command -v makensis >/dev/null; then
    (cd "$work" && cpack -G NSIS >/dev/null)
    [[ -s "$work/tallyfern-3.0.0-win64.exe" ]] || fail "makensis made no installer"
    echo "NSIS installer made"
fi
echo "Windows packaging: resource, ZIP checked"
