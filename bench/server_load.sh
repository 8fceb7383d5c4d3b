#!/usr/bin/env bash
# A bounded load check of arena-server on loopback with wrk: score posts, then top lists.
#   bench/server_load.sh [SERVER_PROGRAM] [SECONDS] [--https] [--postgres CONNINFO] [--rows N]
# Starts its own server (no rate limit, a fresh data folder), runs each load for SECONDS
# (default 10) with 2 threads and 32 connections, prints requests per second and the count of
# 5xx answers, and stops the server by its process id. Then the large table (SQLite): N posts
# (1000000; 0: none) made beforehand by bench_board (beside the server program), posts at full
# rate alone, then with a reader of every kind of board beside them: one line per kind,
# rows= query= p50_ms= p99_ms=, and rows= posts_per_s= reader=. Beside each load, the server's
# CPU time in milliseconds per second of it (1000: one core busy). Exits 1 when any answer was a
# 5xx. The data goes in a fresh folder under TMPDIR (about 160 MB for a million rows).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-"$here/../build/bin/arena-server"}
seconds=${2:-10}
shift $(( $# < 2 ? $# : 2 ))
scheme=http
server_args=(--http)
rows=1000000
while [ $# -gt 0 ]; do
  case "$1" in
    --https) scheme=https; server_args=(); shift ;;
    --postgres) export ARENA_SERVER_POSTGRES="$2"; shift 2 ;;
    --rows) rows="$2"; shift 2 ;;
    *) echo "server_load: unknown option $1" >&2; exit 2 ;;
  esac
done
command -v wrk >/dev/null || { echo "server_load: wrk is not installed (apt-get install wrk)" >&2; exit 2; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

secret=bnc
# start_server DATA_DIR: a server of its own on that folder; sets pid and base.
start_server() {
  ARENA_LEADERBOARD_SECRET=$secret "$program" "${server_args[@]}" --port 0 --rate-limit 0 \
    --keepers 0 --data "$1" >"$work/server.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    grep -q 'listening on' "$work/server.log" 2>/dev/null && break
    sleep 0.05
  done
  base=$(grep -o 'listening on [^ ]*' "$work/server.log" | head -1 | cut -d' ' -f3)
  [ -n "$base" ] || { cat "$work/server.log"; exit 1; }
}
stop_server() {
  kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  pid=
}
start_server "$work/data"

# 200 distinct valid posts (names, scores and installations vary), each with its hash.
{
  echo "paths = {"
  for i in $(seq 1 200); do
    name="Player$i"; score=$(( (i * 7919) % 5000 + 1 )); uuid="bench-$(( i % 50 ))"
    hash=$(printf '%s' "$name${score}tobraio$uuid$secret" | openssl md5 -r | cut -c1-32)
    echo "  \"/leaderboard_game/addscore.php?f=addscore&name=$name&score=$score&game=tobraio&uuid=$uuid&hash=$hash\","
  done
  echo "}"
} >"$work/posts.lua"
cat >"$work/lists.lua" <<'LUA'
paths = {
  "/leaderboard_game/addscore.php?f=BoardMax&game=tobraio&num=10&day=0",
  "/leaderboard_game/addscore.php?f=BoardUserMax&game=tobraio&uuid=bench-7&day=0",
  "/leaderboard_game/addscore.php?f=BoardAll&game=tobraio&num=3&day=29",
  "/leaderboard_game/addscore.php?f=BoardAll&game=tobraio&num=3&day=6",
}
LUA
cat >"$work/count.lua" <<'LUA'
local threads = {}
local n = 0
function setup(thread) table.insert(threads, thread) end
function init(args) fivexx = 0; other = 0 end
function request()
  n = n % #paths + 1
  return wrk.format("GET", paths[n])
end
function response(status, headers, body)
  if status >= 500 then fivexx = fivexx + 1 elseif status ~= 200 then other = other + 1 end
end
function done(summary, latency, requests)
  local f, o = 0, 0
  for _, t in ipairs(threads) do f = f + t:get("fivexx"); o = o + t:get("other") end
  io.write(string.format("requests: %d, errors: %d, 5xx: %d, other non-200: %d\n",
    summary.requests, summary.errors.connect + summary.errors.read + summary.errors.write +
    summary.errors.timeout, f, o))
end
LUA

# The server's CPU time so far in milliseconds (user and system, all its threads).
tick=$(getconf CLK_TCK)
server_cpu_ms() {
  awk -v t="$tick" '{print int(($14 + $15) * 1000 / t)}' "/proc/$pid/stat"
}

status=0
run() {
  local what=$1 paths=$2 cpu
  cat "$paths" "$work/count.lua" >"$work/run.lua"
  echo "== $what: $seconds s, 2 threads, 32 connections, $scheme on loopback"
  cpu=$(server_cpu_ms)
  wrk -t2 -c32 -d"${seconds}s" --latency -s "$work/run.lua" "$base" | tee "$work/out.txt" |
    grep -E 'Requests/sec|Latency  |50%|99%|requests:'
  echo "server_cpu_ms_per_s: $(( ($(server_cpu_ms) - cpu) / seconds ))"
  if ! grep -q ' 5xx: 0,' "$work/out.txt" || ! grep -q 'other non-200: 0$' "$work/out.txt"; then
    status=1
  fi
}
run "score posts" "$work/posts.lua"
run "top lists and own rows" "$work/lists.lua"
stop_server

# The large table, on SQLite: posts at full rate, alone and with a reader beside them.
if [ "$rows" -gt 0 ] && [ -z "${ARENA_SERVER_POSTGRES:-}" ]; then
  board="$(dirname "$program")/bench_board"
  echo "== a table of $rows posts: made beforehand"
  mkdir -p "$work/large"
  "$board" fill "$work/large" "$rows"
  start_server "$work/large"
  export ARENA_HTTP_CA_FILE="$work/large/localhost-cert.pem"
  run "score posts on $rows rows" "$work/posts.lua"
  echo "rows=$rows posts_per_s=$(grep -o 'Requests/sec: *[0-9.]*' "$work/out.txt" | awk '{print $2}') reader=none"
  echo "== score posts on $rows rows with a reader of every board beside them"
  cat "$work/posts.lua" "$work/count.lua" >"$work/run.lua"
  wrk -t2 -c32 -d"${seconds}s" --latency -s "$work/run.lua" "$base" >"$work/out.txt" &
  load=$!
  "$board" read "$base" "$seconds" "$rows" || status=1
  wait "$load"
  grep -q ' 5xx: 0,' "$work/out.txt" || status=1
  echo "rows=$rows posts_per_s=$(grep -o 'Requests/sec: *[0-9.]*' "$work/out.txt" | awk '{print $2}') reader=beside"
  stop_server
fi
[ "$status" -eq 0 ] && echo "server_load: no 5xx" || echo "server_load: some answers were not 200"
exit $status
