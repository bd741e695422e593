#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The accessibility events a screen reader receives when the keyboard arrives in a field, and when a
# lab machine's notice of waiting results appears: the accessibility walk's arrivalIsAnnounced and
# labWaitingNotice_isAnnounced, run where Qt's bridge to the accessibility bus (AT-SPI)
# is active, which the offscreen platform of the other tests never is: on an X display of its own
# (Xvfb), in a private session bus with the accessibility bus launcher running.
set -euo pipefail
walk=$(realpath "$1/../tests/tst_accessibility")
launcher=/usr/libexec/at-spi-bus-launcher
for tool in xvfb-run dbus-run-session "$launcher"; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
status=0
# The launcher ends with the private session bus.
XDG_RUNTIME_DIR=$work/runtime HOME=$work dbus-run-session -- bash -c '
    "$1" --launch-immediately &
    xvfb-run -a -s "-screen 0 1280x800x24" env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$2" arrivalIsAnnounced labWaitingNotice_isAnnounced
' bash "$launcher" "$walk" >"$work/out" 2>&1 || status=$?
grep -v "^QStandardPaths\|Failed to set fd limit" "$work/out" || true
# A skip for want of the bus fails; the lab's notice in a build without the lab skips for its own reason.
if ((status == 0)) && grep -q "^SKIP .*no accessibility bus" "$work/out"; then
    echo "FAIL: the bridge never reached the accessibility bus"
    exit 1
fi
exit $status
