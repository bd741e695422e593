#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs tools/store-writer on a small filesystem that fills up, then frees space, then turns the
# filesystem read-only: a write that did not reach the disk must never be reported stored, writes
# must succeed again once space is back (without a restart), and nothing reported stored is lost.
# Needs root to mount a tmpfs; skipped (exit 77) where that is not possible.
set -euo pipefail
tools=$1
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
disk=$work/disk
mkdir -p "$disk"
cleanup() {
    [[ -n "${pid:-}" ]] && kill -KILL "$pid" 2>/dev/null || true
    [[ -n "${sampler:-}" ]] && kill "$sampler" 2>/dev/null || true
    mountpoint -q "$disk" && umount "$disk"
    rm -rf "$work"
}
trap cleanup EXIT
if [[ $(id -u) -ne 0 ]] || ! mount -t tmpfs -o size=3m tmpfs "$disk" 2>"$work/mount.err"; then
    echo "SKIP: mounting a small tmpfs needs root ($(cat "$work/mount.err" 2>/dev/null || echo "not root"))"
    exit 77
fi
store=$disk/preferences.sqlite
state=$work/state.json

count() { grep -c "$1" "$2" || true; }
wait_for() { # wait_for PATTERN FILE MIN SECONDS
    local deadline=$((SECONDS + $4))
    while (($(count "$1" "$2") < $3)); do
        if ((SECONDS > deadline)); then
            echo "timed out waiting for $3 lines matching '$1' in $2"; tail -n 5 "$2"; exit 1
        fi
        sleep 0.1
    done
}

# The largest the write-ahead log gets while the writer runs (on a nearly full disk it is what
# fills it), sampled every 20 ms into $work/log-peak.
echo 0 >"$work/log-peak"
sample_log() {
    local peak=0 size
    while :; do
        size=$(stat -c %s "$store-wal" 2>/dev/null || echo 0)
        if ((size > peak)); then peak=$size; echo "$peak" >"$work/log-peak"; fi
        sleep 0.02
    done
}
sample_log &
sampler=$!

# 1. Fill the disk, leaving a little room for the store to start in.
dd if=/dev/zero of="$disk/filler" bs=64k 2>/dev/null || true
rm -f "$disk/filler"
dd if=/dev/zero of="$disk/filler" bs=64k count=$(( ($(df -k --output=avail "$disk" | tail -n 1) - 512) / 64 )) 2>/dev/null
out=$work/out.full
"$tools/store-writer" "$store" >"$out" &
pid=$!
wait_for '^FAIL ' "$out" 20 120
ok_before=$(count '^OK ' "$out")
echo "disk full: $(count '^FAIL ' "$out") writes refused after $ok_before stored"

# 2. Free the space: the same process stores again.
rm -f "$disk/filler"
fails=$(count '^FAIL ' "$out")
wait_for '^OK ' "$out" $((ok_before + 20)) 60
kill -KILL "$pid"; wait "$pid" 2>/dev/null || true; pid=
python3 "$here/store_check.py" "$store" "$state" "$out"
echo "space freed: writes stored again without a restart ($(count '^OK ' "$out") stored in all, $fails refused)"

# 3. Read-only: nothing may be reported stored.
mount -o remount,ro "$disk"
out=$work/out.ro
status=0
STORE_WRITER_ROUNDS=20 "$tools/store-writer" "$store" >"$out" 2>"$work/ro.err" || status=$?
if (($(count '^OK ' "$out") > 0)); then
    echo "a write on a read-only filesystem was reported stored:"; grep '^OK ' "$out" | head -n 3; exit 1
fi
if ((status != 0)); then
    echo "read-only: refused at open ($(cat "$work/ro.err"))"
else
    echo "read-only: $(count '^FAIL ' "$out") writes refused, none reported stored"
fi
# Writable again, with room to spare (as when the administrator frees space).
mount -o remount,rw,size=8m "$disk"
python3 "$here/store_check.py" "$store" "$state" "$out"

# 4. Writable again: the first writes may still be refused until a checkpoint has folded the log
# that step 2 left behind, then all succeed.
out=$work/out.rw
STORE_WRITER_ROUNDS=40 "$tools/store-writer" "$store" >"$out"
if tail -n 20 "$out" | grep -q '^FAIL '; then
    echo "writes still refused after remounting read-write:"; grep "^FAIL " "$out" | tail -n 3; exit 1
fi
python3 "$here/store_check.py" "$store" "$state" "$out"
kill "$sampler" 2>/dev/null || true; sampler=
echo "write-ahead log: at most $(( $(cat "$work/log-peak") / 1024 )) KiB at any moment of the run"
echo "full-disk and read-only checks passed"
