#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on a display of its own (Xvfb) with Qt's bridge to a private accessibility bus
# (AT-SPI), worked from outside with gdbus as a script at the same desktop would
# (bus_covered_edits.py): a field behind the password prompt takes no edit, no new text and no
# caret move; before the prompt and after it, the same field takes them.
set -euo pipefail
program=$(realpath "$1/../src/tallyfern")
seed=$(realpath "$1/store-seed")
launcher=/usr/libexec/at-spi-bus-launcher
for tool in Xvfb dbus-run-session gdbus python3 "$launcher"; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
here=$(realpath "$(dirname "$0")")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data/Tallyfern" "$work/config" "$work/cache"
mkdir -m 700 "$work/run"
status=0
HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
    XDG_RUNTIME_DIR=$work/run dbus-run-session -- bash -c '
    set -euo pipefail
    work=$1 program=$2 seed=$3 launcher=$4 here=$5
    "$seed" "$XDG_DATA_HOME/Tallyfern/preferences.sqlite" "admin password" >/dev/null
    "$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
    pids=($!)
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    read -r display_number <"$work/displayfd"
    trap "kill \${pids[*]} 2>/dev/null || true" EXIT
    DISPLAY=:$display_number QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        "$program" >"$work/program.log" 2>&1 &
    pids+=($!)
    address=
    for _ in $(seq 100); do
        address=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
            --method org.a11y.Bus.GetAddress 2>/dev/null | sed -E "s/^\(.(.*).,\)$/\1/") && [[ -n $address ]] && break
        sleep 0.2
    done
    python3 "$here/bus_covered_edits.py" "$address"
' bash "$work" "$program" "$seed" "$launcher" "$here" >"$work/out" 2>"$work/bus.log" || status=$?
grep -v "SpiRegistry" "$work/out" || true
grep -v "Failed to set fd limit\|Activating service\|Successfully activated\|SpiRegistry" "$work/bus.log" >&2 || true
if ((status != 0)) && [[ -s $work/program.log ]]; then
    echo "--- the program's output" >&2
    tail -n 20 "$work/program.log" >&2
fi
exit $status
