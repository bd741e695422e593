#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The server is stopped with pg_ctl -m immediate (as a power cut would) twice while 10 lab
# machines hand in, and started again: every record the machines reported stored reaches the
# server, none twice.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$1
setup_sql=$2
source "$here/pg-cluster.sh"
machines=10
rounds=300

work=$(mktemp -d)
trap 'pg_cluster_remove; rm -rf "$work"' EXIT
pg_cluster_create "$work/cluster"
pg_cluster_start
pg_cluster_setup "$setup_sql"
pg_cluster_lab_logins "$machines"

reported() { cat "$work"/out.* 2>/dev/null | grep -c '^OK' || true; }

pids=()
for ((m = 1; m <= machines; m++)); do
    mkdir -p "$work/machine$m"
    STORE_WRITER_ROUNDS=$rounds STORE_WRITER_PAUSE_MS=10 "$tools/store-writer" --server \
        "host=$PG_SOCKET port=$PG_PORT dbname=tallyfern user=lab$m passfile=$PG_DIR/pgpass" "$work/machine$m/preferences.sqlite" \
        >"$work/out.$m" &
    pids+=($!)
done

for crash_after in 600 1800; do
    while [[ $(reported) -lt $crash_after ]]; do sleep 0.05; done
    on_server=$(pg_admin -At -c "SELECT count(*) FROM tallyfern.attempts WHERE submitted_at IS NOT NULL")
    pg_cluster_stop immediate
    echo "stopped the server with $(reported) records reported, $on_server of them on the server a moment before"
    sleep 1
    pg_cluster_start
done

status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
[[ $status -eq 0 ]] || { echo "a store-writer failed"; exit 1; }
pg_check_reported "$work"/out.*
