#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Orca screen reader walks the home screen and a quiz question (scripts/orca-walk); it says
# each field's label on arrival and each option as one radio button. Skipped (77) where Orca is not
# installed, as on CI.
set -euo pipefail
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
"$here/../scripts/orca-walk" "$1/../src/tallyfern" "$1/store-seed" "$out" || status=$?
exit $status
