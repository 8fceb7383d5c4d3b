#!/usr/bin/env bash
# The headless tool posts a match's score only to a server it is pointed at: with no setting
# (ARENA_LEADERBOARD_URL, ARENA_SCORE_URL) and no --post-scores, a server listening on the
# local server's port hears nothing; each setting, or --post-scores, sends there and there only.
#   tests/apps/sim_scores_test.sh path/to/arena-sim
set -euo pipefail
sim=$1
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
problems=0
problem() {
  echo "sim_scores_test: $*"
  problems=$((problems + 1))
}

# A stand-in for the local server: it answers every request and writes down its path.
cat >"$work/server.mjs" <<'JS'
import fs from 'node:fs';
import http from 'node:http';
const [log, portFile] = process.argv.slice(2);
const server = http.createServer((request, response) => {
  fs.appendFileSync(log, request.url + '\n');
  response.end('');
});
server.listen(0, '127.0.0.1', () => fs.writeFileSync(portFile, String(server.address().port)));
JS
: >"$work/requests"
node "$work/server.mjs" "$work/requests" "$work/port" &
server_pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/port" ] && break
  sleep 0.1
done
[ -s "$work/port" ] || { echo "sim_scores_test: the stand-in server did not start"; exit 1; }
port=$(cat "$work/port")
base="http://127.0.0.1:$port"

# run NAME WANT_BOARD WANT_SCORE [env assignments...] -- [sim options...]: one match to the
# player's death (seed 1 ends after about 200 s of game time), then what reached the server
# during it: WANT_BOARD and WANT_SCORE are 1 when leaderboard and score requests must have come,
# 0 when none may. The tool waits for its requests' answers before it ends, so all it sent is
# written down by then.
run() {
  local name=$1 want_board=$2 want_score=$3
  shift 3
  local assignments=()
  while [ "$1" != -- ]; do
    assignments+=("$1")
    shift
  done
  shift
  : >"$work/requests"
  if ! env -u ARENA_LEADERBOARD_URL -u ARENA_SCORE_URL ARENA_LOCAL_SERVER_PORT="$port" \
    ${assignments[@]+"${assignments[@]}"} timeout 120 "$sim" --seed 1 --seconds 900 --until-death \
    --json "$@" >"$work/out" 2>"$work/err"; then
    problem "$name: arena-sim failed: $(head -3 "$work/err")"
    return
  fi
  if ! grep -q '"player_deaths": 1' "$work/out"; then
    problem "$name: the match did not end in the player's death: $(head -c 300 "$work/out")"
    return
  fi
  local board score
  board=$(grep -c '^/leaderboard_game/addscore.php?f=addscore&' "$work/requests" || true)
  score=$(grep -c '^/save.php?score=' "$work/requests" || true)
  if [ "$want_board" = 1 ] && [ "$board" = 0 ]; then
    problem "$name: the leaderboard heard no score post"
  fi
  if [ "$want_score" = 1 ] && [ "$score" = 0 ]; then
    problem "$name: the score server heard no match"
  fi
  if [ "$want_board" = 0 ] && grep -q '^/leaderboard_game/' "$work/requests"; then
    problem "$name: the leaderboard was asked, unpointed: $(grep '^/leaderboard_game/' "$work/requests" | head -2)"
  fi
  if [ "$want_score" = 0 ] && [ "$score" != 0 ]; then
    problem "$name: the score server was sent a match, unpointed"
  fi
  echo "sim_scores_test: $name: $(wc -l <"$work/requests") requests"
}

run "no setting" 0 0 --
run "--post-scores" 1 1 -- --post-scores
run "a leaderboard setting" 1 0 "ARENA_LEADERBOARD_URL=$base/leaderboard_game/addscore.php?" --
run "a score server setting" 0 1 "ARENA_SCORE_URL=$base/save.php?score=" --
# The first run's silence counts only if the stand-in was heard after it: the later runs were.
if [ $problems -gt 0 ]; then
  exit 1
fi
echo "sim_scores_test: ok"
