# The cluster's network on this machine, sourced by bench/cluster.sh: one network namespace
# per node (Redis, each server, each client) on one Ethernet bridge, the clients behind
# segments with delay and jitter (vde2's switches joined by a wirefilter: this kernel has no
# netem), and partitions with nftables. Nothing touches the machine's own network: the bridge
# lives in a namespace of its own too, and every name carries this run's prefix, so two runs
# never meet. net_teardown removes it all, and ends every process started inside it.
#
#   net_init PREFIX DIR          the bridge; DIR keeps the switches' sockets
#   net_node NAME ADDRESS        a namespace on the bridge (ADDRESS/16 on its eth0)
#   net_segment NAME DELAY       a segment behind a wirefilter (DELAY as wirefilter's -d,
#                                for example 150+30: each way 150 ms, give or take 30)
#   net_client NAME ADDRESS SEG  a namespace on that segment
#   net_run NAME COMMAND...      runs COMMAND in node NAME (exec: the pid is the command's)
#   net_partition NAME on|off    drops everything into and out of NAME but its loopback
#   net_teardown                 ends the processes of every namespace, then removes them

net_prefix=""
net_dir=""
net_namespaces=()

net_ns() { echo "$net_prefix$1"; }

net_init() {
  net_prefix=$1
  net_dir=$2
  mkdir -p "$net_dir"
  net_add_ns core || return 1
  ip -n "$(net_ns core)" link add br0 type bridge &&
    ip -n "$(net_ns core)" link set br0 up
}

net_add_ns() {
  local ns
  ns=$(net_ns "$1")
  ip netns add "$ns" || return 1
  net_namespaces+=("$ns")
  ip -n "$ns" link set lo up
}

# net_attach NAME ADDRESS BRIDGE_NODE BRIDGE: NAME's eth0, its peer on that bridge. The pair
# is made inside the namespaces, never in the machine's own.
net_attach() {
  local ns peer_ns peer
  ns=$(net_ns "$1")
  peer_ns=$(net_ns "$3")
  peer="v${#net_namespaces[@]}"
  ip -n "$ns" link add eth0 type veth peer name "$peer" netns "$peer_ns" &&
    ip -n "$peer_ns" link set "$peer" master "$4" up &&
    ip -n "$ns" addr add "$2/16" dev eth0 &&
    ip -n "$ns" link set eth0 up
}

net_node() {
  net_add_ns "$1" && net_attach "$1" "$2" core br0
}

# The segment: a switch on the bridge's side (its tap a port of the bridge), a switch on the
# segment's side (its tap a port of the segment's own bridge), the wirefilter between them.
net_segment() {
  local name=$1 delay=$2 seg
  net_add_ns "$name" || return 1
  seg=$(net_ns "$name")
  ip -n "$seg" link add br0 type bridge && ip -n "$seg" link set br0 up || return 1
  ip netns exec "$(net_ns core)" vde_switch -s "$net_dir/$name.core" -t "t$name" -d \
    -p "$net_dir/$name.core.pid" >/dev/null 2>&1 || return 1
  ip netns exec "$seg" vde_switch -s "$net_dir/$name.seg" -t uplink -d \
    -p "$net_dir/$name.seg.pid" >/dev/null 2>&1 || return 1
  # A switch makes its tap after it has gone to the background.
  net_wait_link "$(net_ns core)" "t$name" && net_wait_link "$seg" uplink || return 1
  ip -n "$(net_ns core)" link set "t$name" master br0 up &&
    ip -n "$seg" link set uplink master br0 up || return 1
  # In the segment's namespace, so that the teardown finds it with the rest.
  ip netns exec "$seg" wirefilter -v "$net_dir/$name.core:$net_dir/$name.seg" -d "$delay" \
    --daemon --pidfile "$net_dir/$name.wf.pid" >/dev/null 2>&1
}

# net_wait_link NAMESPACE DEVICE: true once the device is there (10 s at most).
net_wait_link() {
  local k
  for ((k = 0; k < 100; k++)); do
    ip -n "$1" link show "$2" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "cluster: no device $2 in $1 after 10 s" >&2
  return 1
}

net_client() {
  net_add_ns "$1" && net_attach "$1" "$2" "$3" br0
}

net_run() {
  local ns
  ns=$(net_ns "$1")
  shift
  exec ip netns exec "$ns" "$@"
}

net_partition() {
  local ns
  ns=$(net_ns "$1")
  if [ "$2" = on ]; then
    ip netns exec "$ns" nft -f - <<'EOF'
table inet partition {
  chain in { type filter hook input priority 0; policy drop; iif lo accept; }
  chain out { type filter hook output priority 0; policy drop; oif lo accept; }
}
EOF
  else
    ip netns exec "$ns" nft delete table inet partition
  fi
}

# Every process in one of this run's namespaces was started by this run.
net_teardown() {
  local ns pid round
  for round in TERM KILL; do
    for ns in "${net_namespaces[@]}"; do
      for pid in $(ip netns pids "$ns" 2>/dev/null); do
        kill -s "$round" "$pid" 2>/dev/null
      done
    done
    [ "$round" = TERM ] && sleep 0.3
  done
  for ns in "${net_namespaces[@]}"; do
    # A process may take a moment to go; the namespace goes once it is empty.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      [ -z "$(ip netns pids "$ns" 2>/dev/null)" ] && break
      sleep 0.1
    done
    ip netns delete "$ns" 2>/dev/null
  done
  net_namespaces=()
}
