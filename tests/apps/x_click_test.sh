#!/usr/bin/env bash
# Real clicks under a virtual X server: the desktop game opens its window on the opening
# scene and passes to the lobby by itself ("dropboxSV:" in its log); the pointer is moved onto
# the lobby's PLAY button with xdotool and clicked there, which starts a match (its page hook
# "offVideoAds" is logged); then a click on the HUD's EXIT button asks whether to leave ("match:
# asked whether to leave") and a click on the question's LEAVE button leaves the room ("match:
# left the room"). Then SIGTERM closes the window the way a window manager would, and the game must
# end by itself with code 0.
# Every step waits for the game's state (the window mapped, the lobby open, the HUD drawn with
# the hero in it), never for a time; the bounds only limit how long a broken game takes to fail, and are
# generous because a sanitizer build on a loaded machine starts slowly.
#   tests/apps/x_click_test.sh [path/to/arena]      (default: build/bin/arena)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build/bin/arena}
if [ ! -x "$bin" ]; then
  echo "x_click_test: $bin is not built"
  exit 1
fi
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "x_click_test: $tool is not installed"
    exit 1
  fi
done

work=$(mktemp -d)
log="$work/state/arena/arena.log"
. "$root/tests/apps/virtual_display.sh"
game_pid=
# A child that has ended stays a zombie until it is waited for; that counts as gone.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]
}
cleanup() {
  # Only what this script started, by process id.
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
    kill -KILL "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  stop_virtual_display
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "x_click_test: $*"
  if [ -s "$work/game.log" ]; then
    echo "--- the game's terminal (last lines)"
    uniq -c "$work/game.log" | tail -20
  fi
  if [ -s "$log" ]; then
    echo "--- the game's log file (last lines)"
    uniq -c "$log" | tail -20
  fi
  exit 1
}

# Polls `condition` (a command) every 0.1 s for at most `seconds`; false on time-out.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ! "$@"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      return 1
    fi
    sleep 0.1
  done
}

# A server of our own on a free display.
if ! start_virtual_display "$work" 1600x900; then
  fail "no X server"
fi

# Settings and the log file go to folders of our own; no sound card is needed; llvmpipe
# keeps to few threads.
XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy \
  LP_NUM_THREADS=2 "$bin" --seed 1 >"$work/game.log" 2>&1 &
game_pid=$!

if ! wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Arena$' | head -1) ||
  [ -z "$wid" ]; then
  fail "no visible window named Arena within 60 s"
fi
geometry=$(xdotool getwindowgeometry --shell "$wid")
width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
if [ "$width" != 1280 ] || [ "$height" != 720 ]; then
  fail "the window is ${width}x${height}, not the 1280x720 the HUD layout below assumes"
fi

# Clicks at x,y every half second until `condition` holds, for at most `seconds`.
click_until() {
  local x=$1 y=$2 seconds=$3
  shift 3
  local tries=$((seconds * 2))
  while ! "$@"; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      return 1
    fi
    xdotool mousemove --window "$wid" "$x" "$y"
    xdotool click 1
    sleep 0.5
  done
}

seen_lobby() { grep -q '^dropboxSV:' "$log" 2>/dev/null; }
if ! wait_for 60 seen_lobby; then
  alive "$game_pid" || fail "the game died"
  fail "the lobby did not open within 60 s"
fi
# PLAY is the lobby's wide gold button, 80 px below the middle of the window.
play_x=$((width / 2))
play_y=$((height / 2 + 80))
seen_match() { grep -q 'offVideoAds' "$log" 2>/dev/null; }
if ! click_until "$play_x" "$play_y" 60 seen_match; then
  alive "$game_pid" || fail "the game died"
  fail "clicks on PLAY at $play_x,$play_y did not start a match within 60 s"
fi
echo "x_click_test: the click on PLAY started a match"

# The EXIT button hangs from the top-right corner: 16 px in, 226 px down, 96 x 40.
exit_x=$((width - 16 - 48))
exit_y=$((226 + 20))
seen_exit() { grep -q 'match: left the room' "$log" 2>/dev/null; }
# The HUD writes its score line every 30 frames once the room is joined and the hero bound
# to it; two of them mean the HUD, its EXIT button among it, has been drawn and is live.
hud_live() { [ "$(grep -c '^ErSCOROOREEE' "$log" 2>/dev/null)" -ge 2 ]; }
if ! wait_for 60 hud_live; then
  alive "$game_pid" || fail "the game died"
  fail "the HUD did not show the hero within 60 s"
fi
if seen_exit; then
  fail "the game left the room before the click"
fi
xdotool mousemove --window "$wid" "$exit_x" "$exit_y"
xdotool click 1
seen_question() { grep -q 'match: asked whether to leave' "$log" 2>/dev/null; }
if ! wait_for 30 seen_question; then
  alive "$game_pid" || fail "the game died"
  fail "the click on EXIT at $exit_x,$exit_y did not ask whether to leave within 30 s"
fi
if seen_exit; then
  fail "the click on EXIT left the room without asking"
fi
# The question's LEAVE button: 106 px left of the middle and 18 px below it (the panel stands
# 40 px above the middle, the button 58 px below the panel's middle).
leave_x=$((width / 2 - 106))
leave_y=$((height / 2 + 18))
xdotool mousemove --window "$wid" "$leave_x" "$leave_y"
xdotool click 1
if ! wait_for 30 seen_exit; then
  alive "$game_pid" || fail "the game died"
  fail "the click on LEAVE at $leave_x,$leave_y did not take the game out of the room within 30 s"
fi
echo "x_click_test: EXIT asked, and LEAVE left the room"

# SDL turns SIGTERM into a quit event: the game closes its window and ends cleanly.
kill -TERM "$game_pid"
game_gone() { ! alive "$game_pid"; }
if ! wait_for 30 game_gone; then
  fail "the game did not end within 30 s of SIGTERM"
fi
code=0
wait "$game_pid" || code=$?
game_pid=
if [ "$code" -ne 0 ]; then
  fail "the game ended with code $code"
fi
# The terminal of a player shows warnings and errors only: the game's own lines are in the
# log file.
if grep -v -e '^warning: ' -e '^error: ' "$work/game.log" | grep -q .; then
  fail "the terminal shows more than warnings and errors"
fi
echo "x_click_test: ok"
