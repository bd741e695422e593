#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Orca screen reader walks the home screen and a quiz question (scripts/orca-walk); it says
# each field's label on arrival and each option as one radio button. Each key waits for Orca's
# words, up to ORCA_WALK_WAIT seconds (120 unless told). Skipped (77) where Orca is not installed,
# as on CI. A failed walk keeps Orca's log and the step blocks, and says where.
set -euo pipefail
here=$(dirname "$0")
out=$(mktemp -d)
status=0
"$here/../scripts/orca-walk" "$1/../src/tallyfern" "$1/store-seed" "$out" || status=$?
if [[ $status -eq 0 || $status -eq 77 ]]; then
    rm -rf "$out"
else
    echo "the failed walk's log (orca-debug.txt) and step blocks (speech.txt) are kept in $out"
fi
exit $status
