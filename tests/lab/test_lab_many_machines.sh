#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# 40 lab machines hand in 100 attempts each, all at once, each as its own login role: the server
# ends with exactly 4,000 records, one per id the machines reported stored.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$1
setup_sql=$2
source "$here/pg-cluster.sh"
machines=40
rounds=100

work=$(mktemp -d)
trap 'pg_cluster_remove; rm -rf "$work"' EXIT
pg_cluster_create "$work/cluster"
pg_cluster_start
pg_cluster_setup "$setup_sql"
pg_cluster_lab_logins "$machines"

pids=()
for ((m = 1; m <= machines; m++)); do
    mkdir -p "$work/machine$m"
    STORE_WRITER_ROUNDS=$rounds "$tools/store-writer" --server \
        "host=$PG_SOCKET port=$PG_PORT dbname=tallyfern user=lab$m passfile=$PG_DIR/pgpass" "$work/machine$m/preferences.sqlite" \
        >"$work/out.$m" &
    pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
[[ $status -eq 0 ]] || { echo "a store-writer failed"; exit 1; }

pg_check_reported "$work"/out.*
count=$(pg_admin -At -c "SELECT count(*) FROM tallyfern.attempts")
machines_seen=$(pg_admin -At -c "SELECT count(DISTINCT machine) FROM tallyfern.attempts")
waiting=$(pg_admin -At -c "SELECT coalesce(sum(waiting), -1) FROM tallyfern.machines")
if [[ $count -ne $((machines * rounds)) || $machines_seen -ne $machines || $waiting -ne 0 ]]; then
    echo "FAIL: $count records from $machines_seen machines, $waiting still waiting by their reports"
    exit 1
fi
echo "$count records from $machines_seen machines"
