#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Kills tools/store-writer with SIGKILL at random moments and checks after each kill that the store
# file is intact and holds everything the writer reported stored.
# 50 kills; TALLYFERN_SOAK=1 makes it 1,000. The moments come from a seed, printed first: run it
# again with TALLYFERN_CRASH_SEED=<seed> to kill at the same moments.
set -euo pipefail
tools=$1
here=$(cd "$(dirname "$0")" && pwd)
kills=50
[[ -n "${TALLYFERN_SOAK:-}" ]] && kills=1000
seed=${TALLYFERN_CRASH_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
echo "seed $seed (TALLYFERN_CRASH_SEED=$seed repeats these kills)"
RANDOM=$seed

work=$(mktemp -d)
# A run that fails keeps its folder: the store as the check left it, as-killed/ (the store's files
# as the failing kill left them, copied before the check opened them), state.json (what the checks
# before had verified), and the failing round's writer output (out.N) and check (check.N).
finish() {
    local status=$?
    if [[ $status -eq 0 ]]; then
        rm -rf "$work"
    else
        echo "the failed run's store, writer output and check are kept in $work"
    fi
    return $status
}
trap finish EXIT
store=$work/preferences.sqlite
state=$work/state.json

for ((i = 1; i <= kills; i++)); do
    out=$work/out.$i
    "$tools/store-writer" "$store" >"$out" &
    pid=$!
    # 20 to 600 ms: sometimes before the first write, mostly in the middle of one.
    sleep "$(printf '0.%03d' $((20 + RANDOM % 580)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$work/as-killed"
    mkdir "$work/as-killed"
    for file in "$store" "$store-wal" "$store-shm"; do
        if [[ -e $file ]]; then cp "$file" "$work/as-killed/"; fi
    done
    if ! python3 "$here/store_check.py" "$store" "$state" "$out" >"$work/check.$i"; then
        cat "$work/check.$i"
        echo "kill $i of $kills: the store lost or damaged data (seed $seed)"
        exit 1
    fi
    rm -f "$out"
done
echo "$kills kills survived; $(tail -n 1 "$work/check.$kills")"
