#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A lab machine in a network namespace of its own reaches the server (in another namespace of its
# own) over a veth pair; nftables in the machine's namespace then drops everything to the server
# for a while. The records written meanwhile wait, and arrive after the cut. Only the two
# namespaces made here are touched, never the host's own network.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tools=$1
setup_sql=$2
source "$here/pg-cluster.sh"

if [[ $(id -u) -ne 0 ]] || ! command -v nft >/dev/null || ! ip netns add "tf-probe-$$" 2>/dev/null; then
    echo "needs root, nftables and network namespaces (scripts/install-deps; CI runs as root)"
    exit 77
fi
ip netns del "tf-probe-$$"

server_ns=tf-server-$$
client_ns=tf-client-$$
net=10.254.$((RANDOM % 250))
work=$(mktemp -d)
cleanup() {
    pg_cluster_remove
    ip netns del "$client_ns" 2>/dev/null || true
    ip netns del "$server_ns" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ip netns add "$server_ns"
ip netns add "$client_ns"
ip -n "$server_ns" link add tf-server type veth peer name tf-client netns "$client_ns"
ip -n "$server_ns" addr add "$net.1/30" dev tf-server
ip -n "$client_ns" addr add "$net.2/30" dev tf-client
for ns in "$server_ns" "$client_ns"; do
    ip -n "$ns" link set lo up
done
ip -n "$server_ns" link set tf-server up
ip -n "$client_ns" link set tf-client up

pg_cluster_create "$work/cluster"
PG_NETNS=$server_ns
pg_cluster_conf "listen_addresses = '$net.1'"
pg_cluster_hba "local all tfadmin trust" "host all all $net.2/32 scram-sha-256"
pg_cluster_start
pg_cluster_setup "$setup_sql"
pg_cluster_login labnet tallyfern_lab "pw-$RANDOM$RANDOM"

reported() { grep -c '^OK' "$work/out" || true; }
on_server() { pg_admin -At -c "SELECT count(*) FROM tallyfern.attempts WHERE submitted_at IS NOT NULL"; }

mkdir -p "$work/machine"
STORE_WRITER_ROUNDS=800 STORE_WRITER_PAUSE_MS=20 ip netns exec "$client_ns" "$tools/store-writer" --server \
    "host=$net.1 port=$PG_PORT dbname=tallyfern user=labnet passfile=$PG_DIR/pgpass" "$work/machine/preferences.sqlite" >"$work/out" \
    2>"$work/err" &
writer=$!

while [[ $(reported) -lt 50 ]]; do sleep 0.05; done
ip netns exec "$client_ns" nft -f - <<NFT
table inet tallyfern_cut {
    chain out { type filter hook output priority 0; policy accept; ip daddr $net.1 drop; }
    chain in { type filter hook input priority 0; policy accept; ip saddr $net.1 drop; }
}
NFT
at_cut=$(reported)
# The cut lasts until the machine has given its connection up (its TCP timeout, some seconds).
while ! grep -q 'does not answer' "$work/err"; do sleep 0.2; done
while [[ $(reported) -lt $((at_cut + 100)) ]]; do sleep 0.05; done
during=$(on_server)
written=$(reported)
ip netns exec "$client_ns" nft delete table inet tallyfern_cut
echo "cut after $at_cut records; $written written by the end of the cut, $during of them on the server then"
if [[ $during -ge $written ]]; then
    echo "FAIL: the records written during the cut reached the server through it"
    exit 1
fi

wait "$writer" || { echo "the store-writer failed"; exit 1; }
[[ $(grep -c "the server answers" "$work/err") -ge 2 ]] || { echo "FAIL: the machine never said the server answered again"; exit 1; }
pg_check_reported "$work/out"
