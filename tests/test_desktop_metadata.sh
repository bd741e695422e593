#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What desktops and software centres read: the AppStream metainfo (appstreamcli), the desktop entry
# (desktop-file-validate), their ids matching each other and the program's own, and the manual page
# (man --warnings). Each check runs when its tool is there; with none of them: skipped (77).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
id=io.github.tallyfern.Tallyfern
metainfo="$root/assets/$id.metainfo.xml"
desktop="$root/assets/$id.desktop"
fail() { echo "FAIL: $*" >&2; exit 1; }
ran=0

grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo does not launch $id.desktop"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id is not $id"
grep -q "setDesktopFileName(u\"$id\"_s)" "$root/src/app/main.cpp" || fail "the program does not name its desktop entry $id"

if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --explain "$metainfo" || fail "appstreamcli validate"
    ran=1
fi
if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [[ -z "$out" ]] || fail "desktop-file-validate: $out"
    ran=1
fi
if command -v man >/dev/null; then
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$root/docs/tallyfern.1" 2>&1 >/dev/null)
    [[ -z "$out" ]] || fail "man page: $out"
    ran=1
fi
if [[ $ran -eq 0 ]]; then
    echo "none of appstreamcli, desktop-file-validate, man is installed: skipped"
    exit 77
fi
echo "desktop metadata and manual page valid"
