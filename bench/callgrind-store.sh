#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Counts with callgrind the instructions one open and load of a store of 100,000 student keys
# takes (PreferenceStore::open, its threads and the store's end included), beside the bare read
# of the same file into a QHash, and of how much of it is the file's check (StoreFile::check:
# quick_check and the layout); then the same for the store with the tests' 100,000 records beside
# the keys. Each load is run once and twice in a process of its own; the difference is one more
# load, every thread counted, the process's start and first uses left out. Instruction counts
# are steady on a busy machine, where times are not.
# usage: bench/callgrind-store.sh [BENCH_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/bench/bench_store}
if ! command -v valgrind >/dev/null; then
    echo "callgrind-store: valgrind is not installed"
    exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
total() { # file, mode, times[, function whose cost alone is counted]
    local options=()
    [[ -n ${4:-} ]] && options=(--collect-atstart=no "--toggle-collect=$4")
    valgrind --tool=callgrind --callgrind-out-file="$out/run.out" "${options[@]}" \
        "$bin" --measure "$2" "$1" "$3" >/dev/null 2>"$out/run.log"
    # awk reads to the end: leaving early would end callgrind_annotate with SIGPIPE under pipefail.
    callgrind_annotate "$out/run.out" 2>/dev/null | awk '/PROGRAM TOTALS/ && !done { gsub(",", "", $1); print $1; done = 1 }'
}
one() { echo $(($(total "$1" "$2" 2 "${3:-}") - $(total "$1" "$2" 1 "${3:-}"))); }
report() { # file, what
    local open bare check
    open=$(one "$1" open)
    check=$(one "$1" open 'StoreFile::check(*')
    bare=$(one "$1" bare)
    printf 'callgrind, one more load of %s:\n' "$2"
    awk -v o="$open" -v c="$check" -v b="$bare" 'BEGIN {
        printf "  PreferenceStore::open        %7.1f M instructions (the file check %.1f M of them)\n", o / 1e6, c / 1e6
        printf "  bare sqlite3 + QHash         %7.1f M (ratio %.2f; without the check %.2f)\n", b / 1e6, o / b, (o - c) / b }'
}
"$bin" --make "$out/keys.sqlite"
report "$out/keys.sqlite" "100,000 student keys"
"$bin" --make "$out/records.sqlite" --records
report "$out/records.sqlite" "the same keys with 100,000 records and the attempt list"
