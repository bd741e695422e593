#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# csvdump on a file with each rule of the question file's dialect, and on one with LF line ends:
# the output must be JSON and hold exactly the expected rows; on a file that is not UTF-8 it must
# fail with a reason.
set -euo pipefail
tools=$1
data="$(cd "$(dirname "$0")" && pwd)/data"
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

"$tools/csvdump" "$data/dialect.csv" >"$out"
python3 - "$out" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    rows = json.load(f)
expected = [
    ["Question", "A", "B", "C", "D", "Answer"],
    ["a, b\r\nsaid \"hi\"", "42", "42", " 4 2 ", "007", "abc"],
    ["abcd,e,f", "g"],
    ["lone\rCR", "lone\nLF", "", ""],
    [""],
    ["", "caf\u00e9 \u65e5\u672c \U0001F600", "tab\there", "back\\slash", "\x01ctl", "last without CR LF"],
]
if rows != expected:
    print("got:     ", rows, "\nexpected:", expected, file=sys.stderr)
    sys.exit(1)
PY

# A file whose rows end with LF alone is read with LF line ends; its quoted line break stays.
"$tools/csvdump" "$data/import-lf-only.csv" >"$out"
python3 - "$out" <<'PY'
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    rows = json.load(f)
expected = [
    ["Question", "Option A", "Option B", "Option C", "Option D", "Answer"],
    ["What is 2 + 2?", "3", "4", "5", "6", "4"],
    ["Which city, of these, is a capital?", "Paris", "Lyon\nor \"Marseille\"", "Nice", "Lille", "Paris"],
    ["  Spaces kept ", "42", "42", " 7 ", "None of the above", "None of the above ", "extra", "cells"],
]
if rows != expected:
    print("LF file, got:", rows, "\nexpected:   ", expected, file=sys.stderr)
    sys.exit(1)
PY

status=0
"$tools/csvdump" "$data/not-utf8.csv" >"$out" 2>"$err" || status=$?
if [[ $status -ne 1 ]]; then
    echo "expected exit status 1 for a file that is not UTF-8, got $status" >&2
    exit 1
fi
grep -q "not valid UTF-8 at byte 15" "$err" || { echo "no reason on stderr:"; cat "$err"; exit 1; } >&2
[[ ! -s "$out" ]] || { echo "output on failure" >&2; exit 1; }

status=0
"$tools/csvdump" "$data/no-such-file.csv" >"$out" 2>"$err" || status=$?
[[ $status -eq 1 ]] && grep -q "cannot be opened" "$err" || { echo "missing file: status $status"; cat "$err"; exit 1; } >&2
echo "csvdump: ok"
