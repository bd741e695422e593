#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Counts with callgrind the instructions per byte that reading the 1 MB question file into rows
# takes: CsvReader through readQuestionFile, and the plain character loop over
# QString::fromUtf8(readAll()) for comparison. Instruction counts are steady on a busy machine.
# usage: bench/callgrind-csv.sh [BENCH_BINARY] [FILE]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/bench/bench_csvreader}
file=${2:-bench/data/questions-1MB.csv}
[[ -f "$file" ]] || python3 bench/gen_questions.py
if ! command -v valgrind >/dev/null; then
    echo "callgrind-csv: valgrind is not installed"
    exit 0
fi
bytes=$(stat -c %s "$file")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() { # mode, function whose cost is counted
    valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" --collect-atstart=no \
        --toggle-collect="$2" "$bin" --measure "$1" "$file" >/dev/null 2>"$out/$1.log"
    # awk reads to the end: leaving early would end callgrind_annotate with SIGPIPE under pipefail.
    callgrind_annotate "$out/$1.out" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done { gsub(",", "", $1); print $1; done = 1 }'
}
reader=$(count reader 'readQuestionFile(*')
plain=$(count plain '*plainLoop*')
printf 'callgrind, %s (%d bytes):\n' "$file" "$bytes"
awk -v r="$reader" -v p="$plain" -v b="$bytes" 'BEGIN {
    printf "  CsvReader             %6.1f instructions/byte (%d)\n", r / b, r
    printf "  fromUtf8 + char loop  %6.1f instructions/byte (%d)\n", p / b, p }'
