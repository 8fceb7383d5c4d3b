#!/usr/bin/env bash
# A screenshot run is a replay, not the player's game: through the lobby into a match it
# leaves the player's settings as they were (byte for byte, and no file where there was none),
# unless --settings names a file, which then gets what the run stored.
#   tests/apps/screenshot_settings_test.sh path/to/arena
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$1
work=$(mktemp -d)
. "$root/tests/apps/virtual_display.sh"
trap 'stop_virtual_display; rm -rf "$work"' EXIT
problems=0
problem() {
  echo "screenshot_settings_test: $*"
  problems=$((problems + 1))
}

if ! start_virtual_display "$work"; then
  echo "screenshot_settings_test: no X server"
  exit 1
fi

# shoot NAME [game options...]: a screenshot 5 s in (the lobby has passed: the scripted player
# pressed PLAY), with the player's settings in $work/NAME/config. The bound only limits how long
# a broken game takes to fail.
shoot() {
  local name=$1
  shift
  local home="$work/$name"
  mkdir -p "$home"
  if ! XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" SDL_AUDIODRIVER=dummy \
    LP_NUM_THREADS=2 timeout 300 "$bin" "$@" \
    --screenshot "$home/shot.png" --after 5 >"$home/out" 2>"$home/err" ||
    ! grep -q '^screenshot: ' "$home/out"; then
    problem "$name: no screenshot: $(head -3 "$home/err")"
    return 1
  fi
}

# A player who has played: their settings stay exactly as they were.
mkdir -p "$work/player/config/arena"
printf 'arena-settings 1\ns\tname\tAnn\ni\tdorvscore\t70\n' >"$work/player/config/arena/settings.txt"
cp "$work/player/config/arena/settings.txt" "$work/before.txt"
if shoot player; then
  cmp -s "$work/before.txt" "$work/player/config/arena/settings.txt" ||
    problem "player: the player's settings changed: $(cat "$work/player/config/arena/settings.txt")"
  extra=$(ls -A "$work/player/config/arena" | grep -vx settings.txt || true)
  [ -z "$extra" ] || problem "player: the run left files beside the settings: $extra"
fi

# A fresh machine: no settings file appears.
if shoot fresh; then
  [ ! -e "$work/fresh/config/arena" ] ||
    problem "fresh: the run wrote settings: $(ls -A "$work/fresh/config/arena")"
fi

# --settings FILE: the run keeps its settings there (the first-run keys and the fresh name),
# and still not in the player's own.
if shoot named --settings "$work/named.txt"; then
  grep -q "^s	name	Player" "$work/named.txt" 2>/dev/null ||
    problem "named: $work/named.txt lacks the run's name: $(cat "$work/named.txt" 2>&1 | head -5)"
  [ ! -e "$work/named/config/arena" ] || problem "named: the run also wrote the player's settings"
fi

if [ $problems -gt 0 ]; then
  exit 1
fi
echo "screenshot_settings_test: ok"
