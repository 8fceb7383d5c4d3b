#!/usr/bin/env bash
# What the desktop game and the headless tool show on the terminal: a player's terminal shows
# warnings and errors only (the game's lines go to the log file under XDG_STATE_HOME, and to
# the terminal too with --verbose); without a display the game says so in one line and fails;
# --help ends with a line end; the headless tool's --json output is JSON and nothing else.
#   tests/apps/terminal_test.sh path/to/arena path/to/arena-sim
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$1
sim=$2
work=$(mktemp -d)
. "$root/tests/apps/virtual_display.sh"
trap 'stop_virtual_display; rm -rf "$work"' EXIT
problems=0
problem() {
  echo "terminal_test: $*"
  problems=$((problems + 1))
}
log="$work/state/arena/arena.log"
# The game with settings and log file in folders of our own, no sound, few llvmpipe threads;
# the bound only limits how long a broken game takes to fail (a loaded machine takes well under
# a minute).
game() {
  XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy \
    LP_NUM_THREADS=2 timeout 300 "$@"
}

# --help: the usage, ending with a line end, on stdout.
for program in "$root/arena" "$bin" "$sim"; do
  if ! "$program" --help >"$work/help" 2>"$work/help.err"; then
    problem "$(basename "$program") --help failed"
  elif [ ! -s "$work/help" ] || [ "$(tail -c 1 "$work/help" | od -An -tx1 | tr -d ' ')" != 0a ]; then
    problem "$(basename "$program") --help does not end with a line end"
  fi
done

# A screenshot run into a match (the opening scene, the lobby, whose play button the scripted
# player presses, then a few seconds of the match): the terminal shows its one result line and
# nothing else; the log file has the game's lines, the HUD's score line among them.
if ! start_virtual_display "$work"; then
  echo "terminal_test: no X server"
  exit 1
fi
if ! game "$bin" --screenshot "$work/shot.png" --after 9 >"$work/out" 2>"$work/err"; then
  problem "the screenshot run failed: $(cat "$work/err")"
fi
if [ "$(grep -vc '^screenshot: ' "$work/out")" != 0 ] || [ "$(grep -c '^screenshot: ' "$work/out")" != 1 ]; then
  problem "stdout of a screenshot run is not its one result line: $(head -5 "$work/out")"
fi
if [ -s "$work/err" ]; then
  problem "the terminal shows more than warnings and errors: $(head -5 "$work/err")"
fi
if ! grep -q '^ErSCOROOREEE' "$log" 2>/dev/null || ! grep -q '^video: ' "$log"; then
  problem "the log file $log lacks the game's lines"
fi

# --verbose: the game's lines on the terminal too.
rm -f "$log"
if ! game "$bin" --verbose --screenshot "$work/shot.png" --after 9 >"$work/out" 2>"$work/err"; then
  problem "the verbose screenshot run failed: $(tail -5 "$work/err")"
fi
if ! grep -q '^ErSCOROOREEE' "$work/err"; then
  problem "--verbose does not show the game's lines on the terminal"
fi
if ! grep -q '^ErSCOROOREEE' "$log" 2>/dev/null; then
  problem "with --verbose the log file lacks the game's lines"
fi

# No display: one line that says so, and a failure.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work" \
  XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" timeout 60 "$bin" \
  >"$work/out" 2>"$work/err" || code=$?
if [ "$code" = 0 ] || [ "$code" = 124 ]; then
  problem "without a display the game ran (exit code $code)"
fi
if [ "$(wc -l <"$work/err")" != 1 ] || ! grep -q 'no display' "$work/err" || [ -s "$work/out" ]; then
  problem "without a display the game did not say so in one line: $(head -5 "$work/err")"
fi

# ./arena itself says so before building or starting anything.
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$root/arena" >"$work/out" 2>"$work/err" || code=$?
if [ "$code" != 1 ] || [ "$(wc -l <"$work/err")" != 1 ] || ! grep -q 'no display' "$work/err" ||
  [ -s "$work/out" ]; then
  problem "./arena without a display: exit $code, said: $(head -5 "$work/err")"
fi

# The headless tool's --json: one JSON object on stdout, nothing else.
if ! "$sim" --json --seconds 2 >"$work/json" 2>"$work/json.err"; then
  problem "arena-sim --json failed: $(head -5 "$work/json.err")"
elif ! node -e 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"))' "$work/json" 2>"$work/parse.err"; then
  problem "arena-sim --json is not JSON alone: $(head -c 300 "$work/json") $(cat "$work/parse.err" | head -3)"
fi

if [ "$problems" -gt 0 ]; then
  exit 1
fi
echo "terminal_test: ok"
