#!/usr/bin/env bash
# A screenshot of a running match under a virtual X server: the desktop game must open its
# window on the opening scene, pass to the lobby, where the scripted player presses play two
# seconds later, play about 4 seconds of the match and write a picture with something in it.
# Arguments after the program's path go to the game (--scene room_craft: the workshop, shot
# after 3 seconds).
#   tests/apps/screenshot_test.sh [path/to/arena [game options...]]  (default: build/bin/arena)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$root/build/bin/arena}
[ $# -gt 0 ] && shift
if [ ! -x "$bin" ]; then
  echo "screenshot_test: $bin is not built"
  exit 1
fi
work=$(mktemp -d)
. "$root/tests/apps/virtual_display.sh"
trap 'stop_virtual_display; rm -rf "$work"' EXIT
png="$work/shot.png"
if ! start_virtual_display "$work"; then
  echo "screenshot_test: no X server"
  exit 1
fi

after=3
[ $# -eq 0 ] && after=9
# Settings and the log file go to folders of our own; no sound card is needed; llvmpipe keeps
# to few threads. The bound only limits how long a broken game takes to fail (a loaded machine
# takes well under a minute).
if ! line=$(XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" SDL_AUDIODRIVER=dummy \
  LP_NUM_THREADS=2 timeout 300 "$bin" "$@" --screenshot "$png" --after "$after" |
  grep '^screenshot: ' | tail -1); then
  echo "screenshot_test: the game wrote no screenshot"
  exit 1
fi
echo "$line"
# Through the lobby, the match scene tells the page (here: the log) that a match is on.
if [ $# -eq 0 ] && ! grep -q 'offVideoAds' "$work/state/arena/arena.log"; then
  echo "screenshot_test: the picture is not of a match: the scripted player never got into one"
  exit 1
fi

if [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != "89504e470d0a1a0a" ]; then
  echo "screenshot_test: $png is not a PNG file"
  exit 1
fi
colours=$(sed -n 's/.* colours=\([0-9]*\).*/\1/p' <<<"$line")
dominant=$(sed -n 's/.* dominant=\([0-9.]*\).*/\1/p' <<<"$line")
if [ -z "$colours" ] || [ "$colours" -lt 16 ]; then
  echo "screenshot_test: only ${colours:-?} colours; nothing was drawn"
  exit 1
fi
if ! awk -v d="$dominant" 'BEGIN { exit !(d < 0.95) }'; then
  echo "screenshot_test: one colour covers $dominant of the picture"
  exit 1
fi
# A second opinion from a decoder that is not ours, when ImageMagick is installed.
if [ -x /usr/bin/convert ]; then
  decoded=$(/usr/bin/convert "$png" -format %k info:)
  if [ "$decoded" -lt 16 ]; then
    echo "screenshot_test: the file decodes to only $decoded colours"
    exit 1
  fi
fi
echo "screenshot_test: ok"
