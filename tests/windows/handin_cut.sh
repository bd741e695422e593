#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A record that the Windows build hands in across a cut of its server arrives exactly once.
# Under Wine, tools/store-writer.exe is a lab machine (the program's own store, which writes the
# record and its outbox mark in one transaction, and its HandInSender) of the lab tests' server
# (tests/lab/test-server.sh started with "windows": TLS on 127.0.0.1, verify-full against the test
# CA), its store in the profile folder of the account "Zoë Łukasiewicz". Once its sender answers,
# the server is stopped as a power cut stops it (pg_ctl -m immediate); when the sender has said it
# no longer answers, the machine records one submitted attempt, which waits while the sender tries
# again; then the server is started again. Then:
# - the server holds one row for the record's id, submitted, with its score, from this machine,
#   and nothing else from it;
# - the server ran its hand-in function once (pg_stat_user_functions: track_functions is on
#   from the restart, which an immediate stop starts counting afresh), so the record went once;
# - the sender said one record waited during the cut and none at the end, and the store's outbox
#   is empty once the machine has ended.
# The machine's role, its rows and the statistics setting go again at the end.
#   handin_cut.sh STATE_DIR STORE_WRITER_EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
state=$(cd "$1" && pwd)
writer_exe=$2
source "$root/tests/lab/pg-cluster.sh"
: "${WINEPREFIX:?WINEPREFIX is not set: scripts/windows-test makes one}"
account=$(<"$WINEPREFIX/tallyfern-user")

pg_cluster_find "$state" || { echo "handin_cut: no test server in $state"; exit 1; }
PG_PORT=$(sed -n 's/^port=//p' "$state/pg_service.conf" | head -n 1)
role=lab_cut_$$
password=pw-$RANDOM$RANDOM
work=$(mktemp -d)
profile_temp="$WINEPREFIX/drive_c/users/$account/AppData/Local/Temp"
mkdir -p "$profile_temp"
store_folder=$(mktemp -d "$profile_temp/tallyfern-cut.XXXXXX")
store=$store_folder/preferences.sqlite
windows_store="C:\\users\\$account\\AppData\\Local\\Temp\\$(basename "$store_folder")\\preferences.sqlite"
writer=

server_runs() { pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DATA" status >/dev/null 2>&1; }
finish() {
    # The server is left running for the tests after this one, as the fixture started it, and
    # the machine is let finish against it (wine-run holds it to its limit).
    server_runs || pg_cluster_start || true
    [[ -z $writer ]] || wait "$writer" 2>/dev/null || true
    # What the test added goes, so that the lab tests after it find the server as they would have.
    pg_admin -c "ALTER SYSTEM RESET track_functions" -c "SELECT pg_reload_conf()" \
        -c "DELETE FROM tallyfern.attempts WHERE machine = '$role'" -c "DELETE FROM tallyfern.machines WHERE machine = '$role'" \
        -c "DROP ROLE IF EXISTS $role" >/dev/null 2>&1 || true
    rm -rf "$work" "$store_folder"
}
trap finish EXIT
fail() {
    echo "FAIL: $*"
    echo "--- the machine's output:"
    tr -d '\r' <"$work/out" 2>/dev/null || true
    exit 1
}
# Waits until the condition (a command) holds, looking every tenth of a second; fails with the
# description once the ceiling has passed. The ceiling only bounds a wait that went wrong.
wait_until() { # SECONDS DESCRIPTION COMMAND...
    local deadline=$((SECONDS + $1)) what=$2
    shift 2
    until "$@"; do
        ((SECONDS < deadline)) || fail "$what did not happen within the wait's ceiling"
        [[ -z $writer ]] || kill -0 "$writer" 2>/dev/null || fail "the machine ended before $what"
        sleep 0.1
    done
}
output() { tr -d '\r' <"$work/out"; }
said() { output | grep -q -- "$1"; }
said_after() { output | sed -n "/$1/,\$p" | tail -n +2 | grep -q -- "$2"; }

pg_admin -c "CREATE ROLE $role LOGIN IN ROLE tallyfern_lab PASSWORD '$password'"
printf '*:*:tallyfern:%s:%s\n' "$role" "$password" >"$work/pgpass"
windows_path() { echo "Z:$1"; } # libpq and OpenSSL take / in a Windows path
conninfo="host=localhost hostaddr=127.0.0.1 port=$PG_PORT dbname=tallyfern user=$role sslmode=verify-full"
conninfo+=" sslrootcert=$(windows_path "$state/ca/school.crt") passfile=$(windows_path "$work/pgpass")"
# Read at the next start, which the cut brings.
pg_admin -c "ALTER SYSTEM SET track_functions = 'pl'"

: >"$work/out"
STORE_WRITER_ROUNDS=1 STORE_WRITER_START_AFTER="$(windows_path "$work/cut")" bash "$root/scripts/wine-run" --limit 300 \
    --output "$work/out" "$writer_exe" --server "$conninfo" "$windows_store" >/dev/null &
writer=$!

wait_until 300 "the machine's first answer from the server" said 'store-writer: the server answers'
pg_cluster_stop immediate
wait_until 120 "the machine's notice of the cut" said 'store-writer: the server does not answer'
: >"$work/cut"
wait_until 120 "the record's local write" said '^OK '
# The start's mark made it 1; the submit's took that mark's place.
wait_until 120 "the sender's count of the waiting record" said_after 'store-writer: the server does not answer' \
    'store-writer: 1 waiting'
id=$(output | sed -n 's/^OK //p')
echo "the machine recorded $id during the cut, and its sender keeps it waiting"
pg_cluster_start
[[ $(sed -n 's/^port=//p' "$state/pg_service.conf" | head -n 1) == "$PG_PORT" ]] || fail "the server came back on another port"

status=0
wait "$writer" || status=$?
writer=
[[ $status -eq 0 ]] || fail "the machine failed (status $status)"
said_after 'store-writer: the server does not answer' 'store-writer: the server answers' ||
    fail "the machine never said the server answered again"
[[ $(output | grep 'store-writer: [0-9]* waiting' | tail -n 1) == 'store-writer: 0 waiting' ]] ||
    fail "the sender's last count of waiting records is not 0"
[[ $(output | grep -c '^OK ') -eq 1 && $(output | grep -c '^FAIL') -eq 0 ]] || fail "the machine did not report one write"

row=$(pg_admin -At -F ' ' -c "SELECT count(*), bool_and(submitted_at IS NOT NULL), max(score), max(machine)
                               FROM tallyfern.attempts WHERE id = '$id'")
[[ $row == "1 t 1 $role" ]] || fail "the server holds for $id: \"$row\", not one submitted row with score 1 from $role"
others=$(pg_admin -At -c "SELECT count(*) FROM tallyfern.attempts WHERE machine = '$role' AND id <> '$id'")
[[ $others == 0 ]] || fail "the server holds $others other rows from $role"
# The function's counts reach the statistics when the machine's sessions end.
sessions_ended() { [[ $(pg_admin -At -c "SELECT count(*) FROM pg_stat_activity WHERE usename = '$role'") == 0 ]]; }
wait_until 60 "the end of the machine's sessions" sessions_ended
calls=$(pg_admin -At -c "SELECT coalesce(sum(calls), 0) FROM pg_stat_user_functions
                         WHERE schemaname = 'tallyfern' AND funcname = 'hand_in_attempts'")
[[ $calls == 1 ]] || fail "the server ran its hand-in $calls times after the cut, not once"
outbox=$(sqlite3 "$store" "SELECT count(*) FROM outbox")
[[ $outbox == 0 ]] || fail "the store's outbox still holds $outbox marks"
echo "handin_cut: the record written during the cut reached the server once after it (one row, one hand-in)," \
    "and the machine's outbox is empty"
