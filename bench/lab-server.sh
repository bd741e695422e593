#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lab server's figures, all in one run against one throw-away cluster:
#   40 lab machines handing in at once (latency from hand-in to committed on the server, median
#   and p99, and throughput) beside pgbench calling the same hand-in function with 40 clients;
#   10,000 waiting records sent after a cut beside one COPY of the same rows.
# bench/lab-server.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
source "$here/../tests/lab/pg-cluster.sh"
clients=40
rounds=200

work=$(mktemp -d)
trap 'pg_cluster_remove; rm -rf "$work"' EXIT
pg_cluster_create "$work/cluster"
pg_cluster_start
pg_cluster_setup "$here/../server/setup.sql"
for ((m = 1; m <= clients; m++)); do
    pg_cluster_login "lab$m" tallyfern_lab "pw-$m-$RANDOM$RANDOM"
done
mkdir -p "$work/queues"

echo "(server: PostgreSQL $("$PG_BIN/postgres" --version | awk '{print $3}') on a Unix socket, fsync on; queues in $work)"
"$build/bench/lab-handin" clients "host=$PG_SOCKET port=$PG_PORT dbname=tallyfern user=lab%1 passfile=$PG_DIR/pgpass" $clients $rounds \
    "$work/queues"

# pgbench: the same function, one record per call, 40 clients on 8 threads.
cat >"$work/handin.sql" <<'SQL'
SELECT tallyfern.hand_in_attempts(jsonb_build_array(jsonb_build_object(
    'id', gen_random_uuid(), 'roll_number', '7', 'name', 'student', 'name_typed', 'student', 'class', '7th',
    'subject', 'science', 'student_key', '7-student-7th-science', 'question_set', '', 'started_at', now(),
    'submitted_at', now(), 'question_count', 20, 'score', 7,
    'answers', '[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]'::jsonb, 'host', 'pgbench', 'account', 'student',
    'carried_over', false)));
SQL
(cd "$work" && "$PG_BIN/pgbench" -n -h "$PG_SOCKET" -p "$PG_PORT" -U lab1 -c $clients -j 8 -t $rounds \
    -f handin.sql -l --log-prefix=pgb tallyfern >"$work/pgbench.out" 2>&1) || { cat "$work/pgbench.out"; exit 1; }
cat "$work"/pgb.* | python3 -c '
import sys
lat = sorted(int(line.split()[2]) / 1000 for line in sys.stdin)
n = len(lat)
print(f"pgbench, same function, {'"$clients"'} clients: median {lat[n // 2]:.2f} ms, p99 {lat[min(n - 1, int(n * 0.99))]:.2f} ms, ", end="")
'
grep -E '^tps' "$work/pgbench.out" | awk '{printf "%.0f calls/s\n", $3}'

"$build/bench/lab-handin" backlog "host=$PG_SOCKET port=$PG_PORT dbname=tallyfern user=lab1 passfile=$PG_DIR/pgpass" \
    "host=$PG_SOCKET port=$PG_PORT dbname=tallyfern user=tfadmin" 10000 "$work/queues"
