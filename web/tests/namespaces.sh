#!/usr/bin/env bash
# The web game from another machine, with no loopback in the way: arena-server in a network
# namespace of its own, headless Chromium in a second, a headless client in a third, on one
# bridge (the cluster test's own tooling, bench/cluster/network.sh). The browser loads the page
# by the server's address (served by the server itself, with its own config.js), reaches the
# lobby, presses PLAY online, and meets the headless client in one room.
#   web/tests/namespaces.sh SERVER_PROGRAM SIM_PROGRAM WEB_DIST
# Exit 0 when they met, 1 otherwise, 77 (skipped, with the reason) where namespaces cannot be
# made. Everything it makes is removed when it ends.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
server=${1:?the arena-server program}
sim=${2:?the arena-sim program}
dist=${3:?the built web game}

skip() {
  echo "namespaces: skipped: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root for network namespaces"
command -v ip >/dev/null || skip "no ip (Debian's iproute2)"
probe=aw$$probe
ip netns add "$probe" 2>/dev/null || skip "cannot make a network namespace here (a container without CAP_SYS_ADMIN?)"
ip netns delete "$probe"

# shellcheck source=bench/cluster/network.sh
. "$here/../../bench/cluster/network.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/arena-namespaces.XXXXXX")
finish() {
  local code=$?
  trap - EXIT
  net_teardown
  rm -rf "$dir"
  exit "$code"
}
trap finish EXIT
trap 'exit 130' INT TERM

address=10.203.0.10
net_init "aw$$" "$dir" && net_node srv "$address" && net_node web 10.203.0.20 &&
  net_node sim 10.203.0.30 || {
  echo "namespaces: the bridge and its namespaces could not be made"
  exit 1
}
# A deployment's server: beyond loopback, so a secret of its own; nothing but its own origin
# in the page's settings.
secret=$(head -c 2 /dev/urandom | od -An -tx1 | tr -d ' \n' | cut -c1-3)
(
  unset ARENA_ROOM_SERVER ARENA_LEADERBOARD_URL ARENA_SCORE_URL
  export ARENA_LEADERBOARD_SECRET=$secret
  net_run srv "$server" --http --bind "$address" --port 8787 --data "$dir/data" --web "$dist" \
    --keepers 1 --rate-limit 0 --drain-seconds 5 >"$dir/server.log" 2>&1
) &
up=0
for _ in $(seq 1 300); do
  if ip netns exec "$(net_ns web)" curl -s -m 1 -o /dev/null "http://$address:8787/healthz"; then
    up=1
    break
  fi
  sleep 0.1
done
if [ $up = 0 ]; then
  echo "namespaces: the server did not answer from the browser's namespace; its log:"
  tail -20 "$dir/server.log"
  exit 1
fi

# The browser, then the headless client once the browser's player is in a room.
(net_run web node "$here/namespace_page.mjs" "http://$address:8787/" >"$dir/page.log" 2>&1) &
page=$!
in_room=0
for _ in $(seq 1 3000); do
  grep -q "^page: in a room" "$dir/page.log" && in_room=1 && break
  kill -0 "$page" 2>/dev/null || break
  sleep 0.1
done
if [ $in_room = 0 ]; then
  cat "$dir/page.log"
  echo "namespaces: the browser never got into a room; the server's log:"
  tail -20 "$dir/server.log"
  exit 1
fi
(net_run sim "$sim" --online "ws://$address:8787/rooms" --seconds 20 --json >"$dir/sim.log" 2>&1) &
client=$!
wait "$page"
page_code=$?
wait "$client"
client_code=$?
cat "$dir/page.log"
tail -1 "$dir/sim.log"
if [ $page_code -ne 0 ] || ! grep -q "^page: met" "$dir/page.log"; then
  echo "namespaces: the browser and the headless client did not meet; the server's log:"
  tail -20 "$dir/server.log"
  exit 1
fi
if [ $client_code -ne 0 ] || ! tail -1 "$dir/sim.log" | grep -q '"players_in_room": *2[,}]'; then
  echo "namespaces: the headless client did not see the browser's player (exit $client_code)"
  exit 1
fi
echo "namespaces: the page from $address:8787 and a headless client met in one room"
