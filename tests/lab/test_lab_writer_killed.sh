#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A lab machine's tools/store-writer is killed with SIGKILL at random moments while it writes
# attempts and hands them in; a last run hands in what still waits. Then every record the store
# holds is on the server exactly once, started or submitted as the store holds it: none lost,
# none twice, none the store does not hold. 30 kills; the moments come from a seed, printed first:
# TALLYFERN_CRASH_SEED=<seed> repeats them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$1
setup_sql=$2
source "$here/pg-cluster.sh"
kills=30
seed=${TALLYFERN_CRASH_SEED:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
echo "seed $seed (TALLYFERN_CRASH_SEED=$seed repeats these kills)"
RANDOM=$seed

work=$(mktemp -d)
trap 'pg_cluster_remove; rm -rf "$work"' EXIT
pg_cluster_create "$work/cluster"
pg_cluster_start
pg_cluster_setup "$setup_sql"
pg_cluster_lab_logins 1
conninfo="host=$PG_SOCKET port=$PG_PORT dbname=tallyfern user=lab1 passfile=$PG_DIR/pgpass"
mkdir "$work/machine"
store=$work/machine/preferences.sqlite

for ((i = 1; i <= kills; i++)); do
    "$tools/store-writer" --server "$conninfo" "$store" >"$work/out.$i" 2>"$work/err.$i" &
    pid=$!
    # 0.3 to 4 s: sometimes while it starts (slow under the sanitizers), mostly amid a write or a
    # hand-in.
    ms=$((300 + RANDOM % 3700))
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
# No new round: what waits is handed in, then it ends.
STORE_WRITER_ROUNDS=0 "$tools/store-writer" --server "$conninfo" "$store" >"$work/out.last" 2>"$work/err.last" || {
    cat "$work/err.last"
    echo "the last store-writer failed"
    exit 1
}

python3 - "$store" >"$work/in-store" <<'PY'
import sqlite3, sys
db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
for row in db.execute("SELECT id, submitted_at IS NOT NULL FROM attempts ORDER BY id"):
    print(f"{row[0]} {'t' if row[1] else 'f'}")
PY
LC_ALL=C sort -o "$work/in-store" "$work/in-store"
pg_admin -At -F ' ' -c "SELECT id, CASE WHEN submitted_at IS NULL THEN 'f' ELSE 't' END FROM tallyfern.attempts ORDER BY id" \
    | LC_ALL=C sort >"$work/on-server"
held=$(wc -l <"$work/in-store")
lost=$(comm -23 "$work/in-store" "$work/on-server" | wc -l)
extra=$(comm -13 "$work/in-store" "$work/on-server" | wc -l)
twice=$(pg_admin -At -c "SELECT count(*) FROM (SELECT student_key FROM tallyfern.attempts GROUP BY student_key HAVING count(*) > 1) t")
echo "$kills kills: $held records in the store, $(wc -l <"$work/on-server") on the server: $lost lost, $twice twice, $extra the store does not hold as the server does"
[[ $held -gt 0 && $lost -eq 0 && $twice -eq 0 && $extra -eq 0 ]]
