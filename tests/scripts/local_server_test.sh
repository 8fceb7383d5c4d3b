#!/usr/bin/env bash
# The local server belongs to its checkout (scripts/local_server.sh): started from checkout A
# it keeps its data and pid file under A's build/ (and is found without its pid file); checkout
# B sees the port taken and never takes A's server for its own (nor sends its scores there),
# nor a pid file whose process is no arena-server of its own;
# A's stop ends it cleanly (SIGTERM, exit 0) and a second stop says there is none.
#   tests/scripts/local_server_test.sh ARENA_SERVER_PROGRAM
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:?the arena-server program}
problems=0
fail() {
  echo "local_server_test: $*"
  problems=$((problems + 1))
}

top=$(mktemp -d "${TMPDIR:-/tmp}/arena-local-server.XXXXXX")
started=()
finish() {
  local pid
  for pid in "${started[@]}"; do
    kill -TERM "$pid" 2>/dev/null
  done
  rm -rf "$top"
}
trap finish EXIT
for checkout in a b; do
  mkdir -p "$top/$checkout/build/bin"
  cp "$program" "$top/$checkout/build/bin/arena-server"
done
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
port=$(free_port)
other_port=$(free_port)

# in_checkout CHECKOUT PORT COMMAND...: runs COMMAND with the checkout's local server functions.
in_checkout() {
  local checkout=$1
  (
    root=$top/$checkout
    local_server_port=$2
    shift 2
    # shellcheck source=scripts/local_server.sh
    . "$here/scripts/local_server.sh"
    "$@"
  )
}
print_pid() { local_server_running && echo "$local_server_pid"; }

in_checkout a "$port" local_server_running && fail "a server runs before any was started"
in_checkout a "$port" launch_local_server || fail "checkout a's server did not start: $(cat "$top/a/build/local-server.log")"
pid=$(in_checkout a "$port" print_pid) || fail "checkout a does not find the server it started"
started+=("$pid")
read -r file_pid file_port <"$top/a/build/local-server.pid"
[ "$file_pid" = "$pid" ] && [ "$file_port" = "$port" ] || fail "the pid file says \"$file_pid $file_port\""
in_checkout a "$port" local_server_answers || fail "checkout a's server does not answer"
[ -f "$top/a/build/local-server-data/scores.sqlite3" ] || fail "its data is not under build/"
in_checkout a "$port" local_server_port_taken && fail "checkout a takes its own server for another's"
in_checkout a "$port" launch_local_server || fail "a second start of checkout a's server failed"
[ "$(in_checkout a "$port" print_pid)" = "$pid" ] || fail "a second start started another server"
# Its pid file lost (or a server started before there were pid files): still found as ours.
rm -f "$top/a/build/local-server.pid"
[ "$(in_checkout a "$port" print_pid)" = "$pid" ] || fail "without its pid file it is not found"
[ -f "$top/a/build/local-server.pid" ] || fail "the pid file is not written again"
in_checkout a "$other_port" local_server_answers && fail "taken to answer on a port it does not serve"

# Checkout b, on the same port: taken, and not its own.
in_checkout b "$port" local_server_answers && fail "checkout b takes checkout a's server for its own"
in_checkout b "$port" local_server_port_taken || fail "checkout b does not see the port taken"
in_checkout b "$other_port" local_server_port_taken && fail "a free port is seen taken"
# The game's score addresses named the port: left pointing there only where the server is the
# checkout's own; on a taken port they go, and the port is named.
scores_after_leave() {
  export ARENA_LEADERBOARD_URL="http://127.0.0.1:$local_server_port/leaderboard_game/addscore.php?"
  export ARENA_SCORE_URL="http://127.0.0.1:$local_server_port/save.php?score="
  local said
  said=$(leave_taken_port 2>&1 >/dev/null)
  leave_taken_port 2>/dev/null
  echo "left=$? board=${ARENA_LEADERBOARD_URL:-} save=${ARENA_SCORE_URL:-} said=$said"
}
for case in "b $port taken" "a $port own" "b $other_port free"; do
  read -r checkout case_port kind <<<"$case"
  out=$(in_checkout "$checkout" "$case_port" scores_after_leave)
  if [ "$kind" = taken ]; then
    [[ "$out" == "left=0 board= save= said="*"port $case_port is taken"* ]] ||
      fail "on a port taken by another checkout's server: $out"
  else
    [[ "$out" == "left=1 board=http://127.0.0.1:$case_port/"*" save=http://127.0.0.1:$case_port/"*" said=" ]] ||
      fail "on a port $kind: $out"
  fi
done
# A pid file whose process is no arena-server of checkout b: a live shell, and a's server.
echo "$$ $port" >"$top/b/build/local-server.pid"
in_checkout b "$port" local_server_running && fail "checkout b takes a shell for its server"
echo "$pid $port" >"$top/b/build/local-server.pid"
in_checkout b "$port" local_server_running && fail "checkout b takes checkout a's server by its pid"
in_checkout b "$port" stop_local_server 2>/dev/null
kill -0 "$pid" 2>/dev/null || fail "checkout b's stop ended checkout a's server"

# Checkout a stops its own: SIGTERM, a clean drain, exit 0, the pid file gone.
out=$(in_checkout a "$port" stop_local_server 2>&1) || fail "the stop failed: $out"
kill -0 "$pid" 2>/dev/null && fail "the server still runs after its stop"
grep -q "arena-server: stopped" "$top/a/build/local-server.log" ||
  fail "the server did not stop cleanly: $(tail -5 "$top/a/build/local-server.log")"
[ -f "$top/a/build/local-server.pid" ] && fail "the pid file is left behind"
out=$(in_checkout a "$port" stop_local_server 2>&1)
[[ "$out" == *"not running"* ]] || fail "a stop with none running says \"$out\""

if [ $problems -gt 0 ]; then
  exit 1
fi
echo "local_server_test: ok"
