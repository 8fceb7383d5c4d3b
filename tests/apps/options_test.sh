#!/usr/bin/env bash
# The command lines of the desktop game and the headless tool: numbers out of range or not
# whole are refused with a clear line and exit code 2 (before any window opens); the seed
# keeps all its digits; the headless tool plays through matches and says how many; a
# screenshot that cannot be written whole is a failure, never a success line.
#   tests/apps/options_test.sh path/to/arena path/to/arena-sim
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$1
sim=$2
work=$(mktemp -d)
. "$root/tests/apps/virtual_display.sh"
trap 'stop_virtual_display; rm -rf "$work"' EXIT
problems=0
problem() {
  echo "options_test: $*"
  problems=$((problems + 1))
}
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy \
  LP_NUM_THREADS=2

# refused WANT PROGRAM ARGS...: the program must exit 2 at once, saying WANT on stderr.
refused() {
  local want=$1
  shift
  local code=0
  timeout 60 "$@" >"$work/out" 2>"$work/err" </dev/null || code=$?
  if [ "$code" != 2 ] || ! grep -qF -- "$want" "$work/err"; then
    problem "$(basename "$1") ${*:2}: exit $code, wanted 2 with \"$want\"; it said: $(head -3 "$work/err")"
  fi
}
for seed in 1e30 inf 1.5 -1 '' 18446744073709551616 ' 7' 0x10; do
  refused "--seed wants a whole number from 0 to 18446744073709551615, not \"$seed\"" \
    "$sim" --seed "$seed"
  refused "--seed wants a whole number from 0 to 18446744073709551615, not \"$seed\"" \
    "$bin" --seed "$seed"
done
for fps in 0 1.5 1001 1e3 inf; do
  refused "--fps wants a whole number from 1 to 1000, not \"$fps\"" "$sim" --fps "$fps"
  refused "--fixed-fps wants a whole number from 1 to 1000, not \"$fps\"" "$bin" --fixed-fps "$fps"
done
for seconds in inf 1e308 nan -1 86401 1e3; do
  refused "--seconds wants a number of seconds from 0 to 86400, not \"$seconds\"" \
    "$sim" --seconds "$seconds"
  refused "--after wants a number of seconds from 0 to 86400, not \"$seconds\"" \
    "$bin" --screenshot "$work/x.png" --after "$seconds"
done
refused "--screenshot wants the name of the PNG file to write" "$bin" --screenshot ''
refused "--settings wants the name of the settings file" "$bin" --settings ''
refused "--after is the time before the screenshot; it needs --screenshot" "$bin" --after 2
refused "unknown option \"--sceen\"" "$bin" --sceen x
refused "unknown option \"--sed\"" "$sim" --sed 3
refused "--seed needs a value" "$sim" --seed

# json FILE KEY: the value of KEY in the JSON object in FILE (node parses it: JSON alone).
json() {
  node -e 'const o = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
           if (!(process.argv[2] in o)) process.exit(3);
           process.stdout.write(String(o[process.argv[2]]));' "$1" "$2"
}
# Every digit of the largest seed comes back.
if ! timeout 120 "$sim" --seed 18446744073709551615 --seconds 0.5 --json >"$work/big.json"; then
  problem "arena-sim with the largest seed failed"
elif [ "$(node -e 'process.stdout.write(/"seed": (\d+)/.exec(require("fs").readFileSync(process.argv[1], "utf8"))[1])' "$work/big.json")" != 18446744073709551615 ]; then
  problem "the seed did not come back whole: $(cat "$work/big.json")"
fi

# Ten minutes of game time go on through the player's deaths into further matches, as a
# player's would; --until-death stops when the first match ends.
if ! timeout 600 "$sim" --seconds 600 --json >"$work/long.json" 2>"$work/long.err"; then
  problem "arena-sim --seconds 600 failed: $(head -3 "$work/long.err")"
else
  matches=$(json "$work/long.json" matches || echo missing)
  deaths=$(json "$work/long.json" player_deaths || echo missing)
  game=$(json "$work/long.json" game_seconds || echo missing)
  if [ "$game" != 600 ]; then
    problem "--seconds 600 played $game s of game time"
  fi
  # A new match follows a death about 64 s later (the end panel's 2 s, its minute, the lobby
  # until play is pressed): a death in the last 70 s may have none yet.
  last=$(json "$work/long.json" player_last_died_at || echo missing)
  wanted=$((deaths + 1))
  if awk -v t="$last" 'BEGIN { exit !(t > 600 - 70) }'; then
    wanted=$deaths
  fi
  if ! [ "$deaths" -ge 1 ] 2>/dev/null || ! [ "$matches" -ge "$wanted" ] 2>/dev/null; then
    problem "600 s: $matches matches and $deaths deaths (the last at $last s); wanted a death and a match after each but a late one"
  fi
fi
if ! timeout 600 "$sim" --seconds 600 --until-death --json >"$work/one.json" 2>"$work/one.err"; then
  problem "arena-sim --until-death failed: $(head -3 "$work/one.err")"
elif [ "$(json "$work/one.json" matches)" != 1 ] || [ "$(json "$work/one.json" scene)" = room_game ]; then
  problem "--until-death did not stop at the end of the first match: $(cat "$work/one.json")"
fi

# A screenshot on a full disk: an error and exit code 1, no success line.
code=0
if ! start_virtual_display "$work"; then
  echo "options_test: no X server"
  exit 1
fi
timeout 300 "$bin" --screenshot /dev/full --after 0.5 >"$work/out" 2>"$work/err" || code=$?
if [ "$code" != 1 ] || grep -q '^screenshot: /dev/full ' "$work/out" ||
  ! grep -q 'cannot write /dev/full' "$work/err"; then
  problem "a screenshot to /dev/full: exit $code; out: $(head -2 "$work/out"); err: $(head -2 "$work/err")"
fi

if [ "$problems" -gt 0 ]; then
  exit 1
fi
echo "options_test: ok"
