# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the lab tests: a throw-away PostgreSQL cluster on a port of its own and a Unix socket,
# with server/setup.sql run in it.
#
#   pg_cluster_create DIR   a new cluster; DIR (made if missing) receives pgpass and pg_service.conf
#   pg_cluster_start        start it (again); waits until it answers
#   pg_cluster_stop [MODE]  pg_ctl stop -m MODE (fast unless told)
#   pg_cluster_remove       stop it (immediate) if it runs and remove its folder: the scripts' traps
#   pg_cluster_find DIR     take up the cluster pg_cluster_create DIR made (another process's)
#   pg_cluster_setup SQL    run setup.sql as the superuser
#   pg_cluster_login ROLE GROUP PASSWORD   a login role in a group, its password in DIR/pgpass
#   pg_cluster_service NAME ROLE [CONNINFO...]   a pg_service.conf entry for ROLE
#   pg_cluster_tls CA_DIR   TLS on 127.0.0.1 alone (before a start): the test CA CA_DIR/school.crt (and
#                           another, other.crt) and a server certificate it signed for the name localhost
#   pg_admin [psql args]    psql as the superuser, in the database tallyfern
#   pg_check_reported OUT...   every id the store-writers reported (OK <id>) is on the server once,
#                              submitted, and nothing else is
#
# The cluster itself (data/, socket/, log/) lives in a folder of its own under ${TMPDIR:-/tmp}
# (mode 0700), wherever DIR is: DIR may lie in a folder only its owner can enter, and the socket's
# path stays short. DIR/cluster-folder names that folder, so that pg_cluster_find can stop and
# remove it from another process.
# Initdb and the server refuse to run as root: as root they run as the postgres system user
# (made by Debian's package), and the cluster's folder belongs to it.
# Sets PG_DIR (DIR), PG_CLUSTER (the cluster's folder), PG_DATA, PG_PORT, PG_SOCKET, PG_BIN;
# PGSERVICEFILE and PGPASSFILE point into PG_DIR.

# A Unix socket's path (sun_path) holds at most 107 bytes.
pg_socket_path_limit=107

pg_find_bin() {
    local dir
    for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [[ -x $dir/initdb && -x $dir/pg_ctl ]]; then
            echo "$dir"
            return 0
        fi
    done
    return 1
}

pg_install() {
    PG_BIN=$(pg_find_bin) && return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "PostgreSQL is not installed and installing it needs root (scripts/install-deps)" >&2
        return 1
    fi
    echo "Installing PostgreSQL" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q --no-install-recommends postgresql postgresql-common >&2 ||
        { apt-get update -q >&2 && apt-get install -y -q --no-install-recommends postgresql postgresql-common >&2; }
    PG_BIN=$(pg_find_bin)
}

# PG_NETNS, when set, is the network namespace the server runs in. As root the command runs in the
# cluster's folder: the postgres user may not be able to enter the caller's.
pg_as_owner() {
    local netns=()
    [[ -n ${PG_NETNS:-} ]] && netns=(ip netns exec "$PG_NETNS")
    if [[ $(id -u) -eq 0 ]]; then
        (cd "${PG_CLUSTER:-/}" && "${netns[@]}" runuser -u postgres -- "$@")
    else
        "${netns[@]}" "$@"
    fi
}

# The folder the cluster's own folder is made in: ${TMPDIR:-/tmp}, unless the socket's path would
# be too long there or (as root) the postgres user cannot enter it; then /tmp.
pg_cluster_base() {
    local base longest
    base=$(cd "${TMPDIR:-/tmp}" 2>/dev/null && pwd -P) || base=/tmp
    longest="$base/tallyfern-pg.XXXXXXXX/socket/.s.PGSQL.65535"
    if [[ ${#longest} -ge $pg_socket_path_limit ]] ||
        { [[ $(id -u) -eq 0 ]] && ! runuser -u postgres -- test -x "$base"; }; then
        base=/tmp
    fi
    echo "$base"
}

pg_cluster_create() {
    pg_install || return 1
    mkdir -p "$1"
    PG_DIR=$(cd "$1" && pwd)
    PG_CLUSTER=$(mktemp -d "$(pg_cluster_base)/tallyfern-pg.XXXXXXXX") || return 1
    chmod 700 "$PG_CLUSTER"
    echo "$PG_CLUSTER" >"$PG_DIR/cluster-folder"
    PG_DATA=$PG_CLUSTER/data
    PG_SOCKET=$PG_CLUSTER/socket
    mkdir "$PG_DATA" "$PG_SOCKET" "$PG_CLUSTER/log"
    if [[ $(id -u) -eq 0 ]]; then
        chown -R postgres "$PG_CLUSTER"
    fi
    : >"$PG_DIR/pgpass"
    chmod 600 "$PG_DIR/pgpass"
    : >"$PG_DIR/pg_service.conf"
    export PGPASSFILE=$PG_DIR/pgpass PGSERVICEFILE=$PG_DIR/pg_service.conf
    pg_as_owner "$PG_BIN/initdb" -D "$PG_DATA" -U tfadmin -E UTF8 --locale=C.UTF-8 --auth=trust -N \
        >"$PG_CLUSTER/log/initdb.log" 2>&1 || { cat "$PG_CLUSTER/log/initdb.log" >&2; return 1; }
    # The superuser comes in over the socket without a password; everyone else with SCRAM.
    pg_cluster_hba "local all tfadmin trust" "local all all scram-sha-256" \
        "host all all 127.0.0.1/32 scram-sha-256"
    PG_PORT=$((20000 + RANDOM % 30000))
    pg_cluster_conf "port = $PG_PORT" "unix_socket_directories = '$PG_SOCKET'" "listen_addresses = ''" \
        "max_connections = 200" "password_encryption = 'scram-sha-256'" "fsync = on"
}

pg_cluster_find() {
    local folder
    PG_DIR=$1
    folder=$(cat "$PG_DIR/cluster-folder" 2>/dev/null) || return 1
    # Only a folder pg_cluster_create made: the file is not trusted to name anything else.
    [[ $folder == /*/tallyfern-pg.* && $folder != *..* && -d $folder ]] || return 1
    PG_BIN=$(pg_find_bin) || return 1
    PG_CLUSTER=$folder
    PG_DATA=$PG_CLUSTER/data
    PG_SOCKET=$PG_CLUSTER/socket
}

pg_cluster_remove() {
    [[ -n ${PG_CLUSTER:-} && -d $PG_CLUSTER ]] || return 0
    if [[ -f $PG_DATA/postmaster.pid && -n ${PG_BIN:-} ]]; then
        pg_cluster_stop immediate 2>/dev/null || true
    fi
    rm -rf "$PG_CLUSTER"
    [[ -n ${PG_DIR:-} ]] && rm -f "$PG_DIR/cluster-folder"
    PG_CLUSTER=
}

# Replaces the cluster's pg_hba.conf with these lines (a reload or a start reads it).
pg_cluster_hba() {
    printf '%s\n' "$@" | pg_as_owner tee "$PG_DATA/pg_hba.conf" >/dev/null
}

# Appends lines to the cluster's postgresql.conf.
pg_cluster_conf() {
    printf '%s\n' "$@" | pg_as_owner tee -a "$PG_DATA/postgresql.conf" >/dev/null
}

pg_cluster_tls() {
    local ca=$1 name file
    mkdir -p "$ca"
    for name in school other; do
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tallyfern test CA $name" \
            -keyout "$ca/$name.key" -out "$ca/$name.crt" 2>/dev/null || return 1
    done
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$ca/server.key" -out "$ca/server.csr" \
        2>/dev/null || return 1
    printf 'subjectAltName = DNS:localhost\n' >"$ca/server.ext"
    openssl x509 -req -in "$ca/server.csr" -CA "$ca/school.crt" -CAkey "$ca/school.key" -CAcreateserial -days 2 \
        -extfile "$ca/server.ext" -out "$ca/server.crt" 2>/dev/null || return 1
    for file in server.crt server.key; do
        pg_as_owner tee "$PG_DATA/$file" <"$ca/$file" >/dev/null
    done
    pg_as_owner chmod 600 "$PG_DATA/server.key"
    pg_cluster_conf "ssl = on" "ssl_cert_file = 'server.crt'" "ssl_key_file = 'server.key'" \
        "listen_addresses = '127.0.0.1'"
    pg_cluster_hba "local all tfadmin trust" "hostssl all all 127.0.0.1/32 scram-sha-256" \
        "hostnossl all all 127.0.0.1/32 reject"
}

pg_cluster_start() {
    local tries
    for tries in 1 2 3 4 5; do
        if pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DATA" -l "$PG_CLUSTER/log/server.log" -w -t 60 start >/dev/null; then
            return 0
        fi
        # Most likely the port was taken: take another.
        PG_PORT=$((20000 + RANDOM % 30000))
        pg_cluster_conf "port = $PG_PORT"
    done
    cat "$PG_CLUSTER/log/server.log" >&2
    return 1
}

pg_cluster_stop() {
    pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_DATA" -m "${1:-fast}" -w stop >/dev/null
}

pg_admin() {
    "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_SOCKET" -p "$PG_PORT" -U tfadmin -d tallyfern "$@"
}

pg_cluster_setup() {
    "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_SOCKET" -p "$PG_PORT" -U tfadmin -d postgres -f "$1" >/dev/null
}

pg_cluster_login() {
    local role=$1 group=$2 password=$3
    pg_admin -c "CREATE ROLE \"$role\" LOGIN IN ROLE $group PASSWORD '$password'"
    # host:port:database:user:password, for the socket and for TCP.
    printf '%s:%s:tallyfern:%s:%s\n' "$PG_SOCKET" "$PG_PORT" "$role" "$password" >>"$PG_DIR/pgpass"
    printf '*:*:tallyfern:%s:%s\n' "$role" "$password" >>"$PG_DIR/pgpass"
}

# Login roles lab1 … labN of the lab group, each with a password of its own.
pg_cluster_lab_logins() {
    local m
    for ((m = 1; m <= $1; m++)); do
        pg_cluster_login "lab$m" tallyfern_lab "pw-$m-$RANDOM$RANDOM"
    done
}

pg_cluster_service() {
    local name=$1 role=$2
    shift 2
    {
        echo "[$name]"
        echo "dbname=tallyfern"
        echo "user=$role"
        if [[ $# -eq 0 ]]; then
            echo "host=$PG_SOCKET"
            echo "port=$PG_PORT"
        fi
        printf '%s\n' "$@"
    } >>"$PG_DIR/pg_service.conf"
}

pg_check_reported() {
    local reported=$PG_DIR/reported server=$PG_DIR/on-server
    if grep -h '^FAIL' "$@"; then
        echo "a store-writer reported a failed local write"
        return 1
    fi
    awk '$1 == "OK" { print $2 }' "$@" | sort >"$reported"
    pg_admin -At -c "SELECT id FROM tallyfern.attempts WHERE submitted_at IS NOT NULL" | sort >"$server"
    local total lost twice extra
    total=$(pg_admin -At -c "SELECT count(*) FROM tallyfern.attempts")
    lost=$(comm -23 "$reported" "$server" | wc -l)
    twice=$(uniq -d "$reported" | wc -l)
    extra=$((total - $(wc -l <"$reported")))
    echo "$(wc -l <"$reported") reported, $total on the server: $lost lost, $twice reported twice, $extra more on the server"
    [[ $lost -eq 0 && $twice -eq 0 && $extra -eq 0 && -s $reported ]]
}
