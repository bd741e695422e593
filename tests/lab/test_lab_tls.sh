#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A lab machine reaches the server over TLS with sslmode=verify-full: a server whose certificate
# the test CA signed answers; another CA, a name the certificate does not hold, or no TLS at all
# are refused.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
setup_sql=$2
program=$3
source "$here/pg-cluster.sh"

work=$(mktemp -d)
trap 'pg_cluster_remove; rm -rf "$work"' EXIT
pg_cluster_create "$work/cluster"

# The test CA, another CA, and the server's certificate for the name localhost alone.
ca=$work/ca
pg_cluster_tls "$ca"
pg_cluster_start
pg_cluster_setup "$setup_sql"
pg_cluster_login lab1 tallyfern_lab "pw-$RANDOM$RANDOM"

failed=0
try() { # expectation, conninfo
    local expect=$1 conninfo="$2 port=$PG_PORT dbname=tallyfern user=lab1" answer
    if answer=$("$PG_BIN/psql" -X -At "$conninfo" -c "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()" 2>&1); then
        [[ $expect == answers && $answer == t ]] && return 0
    else
        [[ $expect == refused ]] && return 0
    fi
    echo "FAIL: $conninfo: expected it $expect, got: $answer"
    failed=1
}
try answers "host=localhost hostaddr=127.0.0.1 sslmode=verify-full sslrootcert=$ca/school.crt"
try refused "host=localhost hostaddr=127.0.0.1 sslmode=verify-full sslrootcert=$ca/other.crt"
try refused "host=127.0.0.1 sslmode=verify-full sslrootcert=$ca/school.crt"
try refused "host=localhost hostaddr=127.0.0.1 sslmode=disable"

# The program's own check goes the same way.
export XDG_CONFIG_DIRS=$work/xdg
mkdir -p "$XDG_CONFIG_DIRS/Tallyfern"
printf '[Server]\nconnection="host=localhost hostaddr=127.0.0.1 port=%s dbname=tallyfern user=lab1 sslmode=verify-full sslrootcert=%s passfile=%s"\n' \
    "$PG_PORT" "$ca/school.crt" "$PG_DIR/pgpass" >"$XDG_CONFIG_DIRS/Tallyfern/Tallyfern.conf"
if ! out=$(HOME=$work QT_QPA_PLATFORM=offscreen "$program" --check-server 2>&1) ||
    [[ $out != *"Server: answers, as lab1, over TLS"* ]]; then
    echo "FAIL: tallyfern --check-server over verify-full: $out"
    failed=1
fi
[[ $failed -eq 0 ]] && echo "verify-full: the test CA's server answers over TLS; another CA, another name, no TLS refused"
exit $failed
