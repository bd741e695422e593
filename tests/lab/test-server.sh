#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lab tests' shared server, a ctest fixture:
#   test-server.sh start STATE_DIR SETUP_SQL   a fresh cluster with the setup run and login roles
#                                              lab1 … lab4, teacher
#   test-server.sh start STATE_DIR SETUP_SQL windows   the same for the Windows build's tests under
#                                              Wine, which have no Unix sockets: over TCP on 127.0.0.1
#                                              alone, with TLS and SCRAM only, and services that ask for
#                                              sslmode=verify-full against the test CA (STATE_DIR/ca),
#                                              its paths written as Windows paths (Z:\…)
#   test-server.sh stop STATE_DIR              stops it, removes its folder and STATE_DIR
# Tests find the server through STATE_DIR/pg_service.conf (services lab1 … lab4, teacher,
# admin) and STATE_DIR/pgpass. The cluster itself lies in a folder of its own under
# ${TMPDIR:-/tmp}, which STATE_DIR/cluster-folder names (tests/lab/pg-cluster.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/pg-cluster.sh"
command=$1
state=$2

stop_old() {
    if pg_cluster_find "$state"; then
        pg_cluster_remove
    elif [[ -f $state/data/postmaster.pid ]]; then
        # A cluster an earlier version of this script started inside STATE_DIR.
        PG_BIN=$(pg_find_bin) && PG_DATA=$state/data && pg_cluster_stop immediate || true
    fi
    rm -rf "$state"
}

case "$command" in
start)
    stop_old
    # A start that fails leaves nothing running and no folder behind.
    trap '[[ $? -eq 0 ]] || pg_cluster_remove' EXIT
    pg_cluster_create "$state"
    tcp=()
    if [[ ${4:-} == windows ]]; then
        pg_cluster_tls "$state/ca"
        windows_ca="Z:${PG_DIR//\//\\}\\ca"
    fi
    pg_cluster_start
    if [[ ${4:-} == windows ]]; then
        # A service file takes plain backslashes.
        tcp=(host=localhost hostaddr=127.0.0.1 "port=$PG_PORT" sslmode=verify-full "sslrootcert=$windows_ca\\school.crt")
    fi
    pg_cluster_setup "$3"
    pg_cluster_setup "$3" # a second run must change nothing and fail nowhere
    for role in lab1 lab2 lab3 lab4; do
        pg_cluster_login "$role" tallyfern_lab "pw-$role-$RANDOM$RANDOM"
        pg_cluster_service "$role" "$role" "${tcp[@]}"
    done
    pg_cluster_login teacher tallyfern_teacher "pw-teacher-$RANDOM$RANDOM"
    pg_cluster_service teacher teacher "${tcp[@]}"
    if [[ ${4:-} == windows ]]; then
        # Over TCP the superuser, too, logs in with a password.
        password="pw-tfadmin-$RANDOM$RANDOM"
        pg_admin -c "ALTER ROLE tfadmin PASSWORD '$password'"
        printf '*:*:tallyfern:tfadmin:%s\n' "$password" >>"$state/pgpass"
    fi
    pg_cluster_service admin tfadmin "${tcp[@]}"
    echo "server on port $PG_PORT, socket $PG_SOCKET${tcp:+, for Windows over TLS on 127.0.0.1}"
    ;;
stop)
    stop_old
    ;;
*)
    echo "usage: test-server.sh start|stop STATE_DIR [SETUP_SQL]" >&2
    exit 2
    ;;
esac
