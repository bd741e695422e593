#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the program where it must refuse to: each refusal is one clear line on standard error and
# exit status 1, never a hang, a box nobody can see, or Qt's abort.
set -euo pipefail
program=$1/../src/tallyfern

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
# Qt says a word of its own without a runtime folder; the program's line is what is counted.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

# expect NAME PATTERN ENV... : runs the program with ENV and checks the outcome.
expect() {
    local name=$1 pattern=$2
    shift 2
    local status=0
    env "$@" timeout 60 "$program" >"$work/out" 2>"$work/err" || status=$?
    local lines
    lines=$(grep -c . "$work/err" || true)
    if ((status != 1)) || ! grep -q -- "$pattern" "$work/err"; then
        echo "FAIL $name: exit status $status, expected 1 and a line matching '$pattern'; stderr:"
        cat "$work/err"
        failed=1
    elif ((lines != 1)); then
        echo "FAIL $name: $lines lines on stderr, expected one:"
        cat "$work/err"
        failed=1
    else
        echo "ok   $name: $(cat "$work/err")"
    fi
}

expect "no display" "no display to show its window on (DISPLAY is not set)" \
    -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME="$work/none"

mkdir -p "$work/empty/Tallyfern"
: >"$work/empty/Tallyfern/preferences.sqlite"
expect "empty store file" "preferences.sqlite: it is empty (0 bytes)" \
    QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/empty"
if [[ -s "$work/empty/Tallyfern/preferences.sqlite" ]]; then
    echo "FAIL empty store file: the refused file was written"; failed=1
fi

# What an earlier version left readable to other accounts is narrowed at start, even when the store
# is then refused; a file of another name in the folder is not the program's and stays as it was.
mkdir -p "$work/open/Tallyfern"
: >"$work/open/Tallyfern/preferences.sqlite"
: >"$work/open/Tallyfern/preferences.sqlite.before-restore-20260102-030405.sqlite"
: >"$work/open/Tallyfern/notes.txt"
chmod 755 "$work/open/Tallyfern"
chmod 644 "$work/open/Tallyfern/"*
expect "store folder left open" "preferences.sqlite: it is empty (0 bytes)" \
    QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/open"
modes=$(cd "$work/open/Tallyfern" && stat -c '%a %n' . preferences.sqlite \
    preferences.sqlite.before-restore-20260102-030405.sqlite notes.txt | tr '\n' ' ')
if [[ $modes != "700 . 600 preferences.sqlite 600 preferences.sqlite.before-restore-20260102-030405.sqlite 644 notes.txt " ]]; then
    echo "FAIL store folder left open: modes after the start: $modes"; failed=1
else
    echo "ok   store folder left open: narrowed to $modes"
fi

mkdir -p "$work/blocked"
: >"$work/blocked/Tallyfern"
expect "data folder is a file" "The folder .*Tallyfern cannot be created: .*/blocked/Tallyfern is a file" \
    QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/blocked"

exit $failed
