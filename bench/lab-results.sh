#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The teacher's results page over 100,000 records on a throw-away lab server, beside the same page
# over the machine's own store, in one run:
# bench/lab-results.sh [BUILD_DIR] [COUNT]   (default build/release, 100000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
count=${2:-100000}
source "$here/../tests/lab/pg-cluster.sh"

work=$(mktemp -d)
trap 'pg_cluster_remove; rm -rf "$work"' EXIT
pg_cluster_create "$work/cluster"
pg_cluster_start
pg_cluster_setup "$here/../server/setup.sql"
pg_cluster_lab_logins 1
pg_cluster_login teacher tallyfern_teacher "pw-teacher-$RANDOM$RANDOM"

server="host=$PG_SOCKET port=$PG_PORT dbname=tallyfern passfile=$PG_DIR/pgpass"
echo "(server: PostgreSQL $("$PG_BIN/postgres" --version | awk '{print $3}') on a Unix socket, fsync on)"
"$build/bench/lab-results" "$server user=tfadmin" "$server user=teacher" "$server user=lab1" "$count"
