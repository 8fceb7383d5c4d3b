#!/usr/bin/env bash
# The room servers as a cluster under failure, on this machine: Redis, N arena-server
# processes and M headless clients, each in a network namespace of its own on one bridge,
# the clients behind links with delay and jitter, then the checks of bench/cluster/checks.sh:
# a crowd joining at once, a client far away, Redis cut off for 10 s, a server killed. One
# line per check (check=<name> ok=<0|1> ...figures), then
#   servers=<n> clients=<m> joins_per_s=<x> dead_server_gone_s=<y>
# Everything it starts is ended and removed when it ends, also on a failure or Ctrl-C.
#
#   bench/cluster.sh --server PROGRAM --sim PROGRAM [--servers N] [--clients M]
#                    [--time-limit S] [--checks joins,far_client,redis_lost,server_killed]
# --checks runs and counts only those (the crowd joins all the same: the others need it).
# --time-limit (default 600) ends the whole run after S seconds, torn down like the rest,
# so that whoever runs it (a test with a timeout of its own) never leaves anything behind.
#
# It needs root (namespaces, bridges, nftables), /dev/net/tun, and Debian's redis-server,
# vde2, nftables and iproute2; without them it says why and exits 77 (skipped). With an
# arena-server that has no --redis option the servers cannot share a directory: it runs one
# server, and the parts of the checks that need the directory print "needs --redis".
# The exit code is 0 when every check that ran held, 1 otherwise.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

server=""
sim=""
servers=3
clients=60
time_limit=600
all_checks=joins,far_client,redis_lost,server_killed
checks=$all_checks
usage() {
  if [ "${1:-2}" = 0 ]; then
    sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'
  else
    sed -n '10,11p' "$0" | sed 's/^# \{0,1\}//' >&2
  fi
  exit "${1:-2}"
}
while [ $# -gt 0 ]; do
  case "$1" in
    --server) server=${2:-} && shift 2 ;;
    --sim) sim=${2:-} && shift 2 ;;
    --servers) servers=${2:-} && shift 2 ;;
    --clients) clients=${2:-} && shift 2 ;;
    --time-limit) time_limit=${2:-} && shift 2 ;;
    --checks) checks=${2:-} && shift 2 ;;
    -h | --help) usage 0 ;;
    *) echo "cluster: unknown option \"$1\"" >&2 && usage ;;
  esac
done
if [ ! -x "$server" ] || [ ! -x "$sim" ]; then
  echo "cluster: --server and --sim name the arena-server and arena-sim programs" >&2
  usage
fi
if ! [[ "$servers" =~ ^[0-9]+$ ]] || [ "$servers" -lt 2 ] || [ "$servers" -gt 50 ]; then
  echo "cluster: --servers wants 2 to 50 (one is killed, the others take over)" >&2
  exit 2
fi
if ! [[ "$clients" =~ ^[0-9]+$ ]] || [ "$clients" -lt 1 ] || [ "$clients" -gt 2000 ]; then
  echo "cluster: --clients wants 1 to 2000" >&2
  exit 2
fi
for c in ${checks//,/ }; do
  if [[ ",$all_checks," != *",$c,"* ]]; then
    echo "cluster: no check \"$c\" (the checks: $all_checks)" >&2
    exit 2
  fi
done
if ! [[ "$time_limit" =~ ^[0-9]+$ ]] || [ "$time_limit" -lt 60 ]; then
  echo "cluster: --time-limit wants 60 seconds or more" >&2
  exit 2
fi

skip() {
  echo "cluster: skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root for network namespaces and nftables"
[ -c /dev/net/tun ] || skip "no /dev/net/tun for the delayed links"
for tool in ip nft vde_switch wirefilter redis-server redis-cli curl; do
  command -v "$tool" >/dev/null || skip "no $tool (Debian's iproute2, nftables, vde2, redis-server, curl)"
done
probe=ac$$probe
ip netns add "$probe" 2>/dev/null || skip "cannot make a network namespace here (a container without CAP_SYS_ADMIN?)"
nft_ok=1
ip netns exec "$probe" nft add table inet probe 2>/dev/null || nft_ok=0
ip netns delete "$probe"
[ $nft_ok = 1 ] || skip "nftables does not work in a namespace here"

# shellcheck source=bench/cluster/network.sh
. "$here/cluster/network.sh"
# shellcheck source=bench/cluster/clients.sh
. "$here/cluster/clients.sh"
# shellcheck source=bench/cluster/checks.sh
. "$here/cluster/checks.sh"

dir=$(mktemp -d "${TMPDIR:-/tmp}/arena-cluster.XXXXXX")
watchdog=""
finish() {
  local code=$?
  trap - EXIT INT TERM
  [ -n "$watchdog" ] && kill "$watchdog" 2>/dev/null
  net_teardown
  if [ "$code" -ne 0 ] && [ "$code" -ne 77 ] && [ -n "${ARENA_CLUSTER_KEEP:-}" ]; then
    echo "cluster: logs kept in $dir" >&2
  else
    rm -rf "$dir"
  fi
  exit "$code"
}
trap finish EXIT
trap 'exit 130' INT
trap 'echo "cluster: stopped (the time limit, or a TERM)" >&2 && exit 143' TERM
# A second at a time, so that nothing of it outlives the run by more than that.
(for ((t = 0; t < time_limit; t++)); do sleep 1; done && kill -TERM $$) &
watchdog=$!

# The directory needs servers that know --redis; an older arena-server runs alone.
with_redis=0
"$server" --help 2>&1 | grep -q -- '--redis' && with_redis=1
needs_redis="needs --redis (this arena-server keeps its room directory to itself)"
if [ $with_redis = 0 ]; then
  echo "cluster: this arena-server has no --redis: one server, no shared directory" >&2
  servers_run=1
else
  servers_run=$servers
fi

net_init "ac$$" "$dir" || {
  echo "cluster: the bridge could not be made" >&2
  exit 1
}
# The servers' secret for score posts: this run's own, never shown.
secret=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
redis_address=10.201.0.2
server_url=()
server_pid=()
server_ok() {
  ip netns exec "$(net_ns "s$1")" curl -s -m 1 -o /dev/null -D - \
    "http://10.201.0.$((10 + $1)):8787/save.php" 2>/dev/null | grep -qi '^server: arena-server'
}
start_server() {
  local i=$1 address=10.201.0.$((10 + $1)) directory=()
  server_url[$i]="ws://$address:8787/rooms"
  if [ $with_redis = 1 ]; then
    directory=(--redis "$redis_address:6379" --public-address "${server_url[$i]}" --region eu)
  fi
  mkdir -p "$dir/s$i"
  (export ARENA_LEADERBOARD_SECRET=$secret && net_run "s$i" "$server" --http --bind "$address" \
    --port 8787 --data "$dir/s$i" "${directory[@]}" >"$dir/s$i.log" 2>&1) &
  server_pid[$i]=$!
}

if [ $with_redis = 1 ]; then
  net_node redis "$redis_address" || exit 1
  (net_run redis redis-server --port 6379 --bind "$redis_address" 127.0.0.1 --save '' \
    --appendonly no --protected-mode no --daemonize no >"$dir/redis.log" 2>&1) &
  redis_cli() { ip netns exec "$(net_ns redis)" redis-cli -h 127.0.0.1 -p 6379 "$@"; }
  wait_for 10 bash -c "ip netns exec $(net_ns redis) redis-cli -p 6379 ping 2>/dev/null | grep -q PONG" || {
    echo "cluster: Redis did not answer" >&2
    exit 1
  }
fi
for ((i = 1; i <= servers_run; i++)); do
  net_node "s$i" "10.201.0.$((10 + i))" || exit 1
  start_server "$i"
done
for ((i = 1; i <= servers_run; i++)); do
  if ! wait_for 30 server_ok "$i"; then
    echo "cluster: server $i did not answer; its log:" >&2
    tail -n 20 "$dir/s$i.log" >&2
    exit 1
  fi
done
# The crowd's segment, a little away; the far client's, across an ocean.
net_segment near 20+5 || {
  echo "cluster: the crowd's segment could not be made" >&2
  exit 1
}
net_segment far 150+30 || {
  echo "cluster: the far segment could not be made" >&2
  exit 1
}

failed=0
check_joins
selected far_client && check_far_client
selected redis_lost && check_redis_lost
selected server_killed && check_server_killed
echo "servers=$servers_run clients=$clients joins_per_s=$joins_per_s dead_server_gone_s=$dead_server_gone_s"
exit $failed
