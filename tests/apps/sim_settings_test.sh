#!/usr/bin/env bash
# The headless tool plays with a settings file given by --settings as the game reads it, and
# only reads it: with a stored design and "MY DESIGN" on, the player's vehicle starts with the
# design's parts (start_parts, design_used); with the switch off, as a bare core; the file and
# its folder are as they were afterwards; a file it cannot read whole is refused and left alone.
#   tests/apps/sim_settings_test.sh path/to/arena-sim
set -euo pipefail
sim=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
problems=0
problem() {
  echo "sim_settings_test: $*"
  problems=$((problems + 1))
}

# settings FILE SWITCH: a player's file with a design of five parts (53 points, within a new
# player's 290) and the switch "mydesign" at SWITCH.
settings() {
  {
    printf 'arena-settings 1\n'
    printf 's\tname\tAnn\n'
    printf 'i\tmydesign\t%s\n' "$2"
    printf 'i\tslot0\t5\n'
    local i=0
    while read -r name x y rz; do
      printf 's\tslot0_%dname\t%s\n' "$i" "$name"
      printf 'f\tslot0_%dpx\t%s\nf\tslot0_%dpy\t%s\nf\tslot0_%dpz\t0\n' "$i" "$x" "$i" "$y" "$i"
      printf 'f\tslot0_%drx\t0\nf\tslot0_%dry\t0\nf\tslot0_%drz\t%s\n' "$i" "$i" "$i" "$rz"
      i=$((i + 1))
    done <<'PARTS'
jet_twin -1 0 0
jet_small -2 0 0
gun_light 0 1 90
armor_light 1 0 270
box_light 0 -1 0
PARTS
  } >"$1"
}

# value JSON KEY: the value of a key of the tool's JSON object.
value() {
  sed -n "s/.*\"$2\": \([^,}]*\).*/\1/p" <<<"$1"
}

# play NAME SWITCH WANT_PARTS WANT_USED: one second of a match with that file.
play() {
  local dir="$work/$1"
  mkdir -p "$dir"
  settings "$dir/settings.txt" "$2"
  cp "$dir/settings.txt" "$work/$1.before"
  touch -d '2001-01-01 00:00:00' "$dir/settings.txt"
  local out
  if ! out=$("$sim" --settings "$dir/settings.txt" --seconds 1 --json 2>"$work/$1.err"); then
    problem "$1: the tool failed: $(cat "$work/$1.err")"
    return
  fi
  [ "$(value "$out" start_parts)" = "$3" ] ||
    problem "$1: start_parts is $(value "$out" start_parts), not $3"
  [ "$(value "$out" design_used)" = "$4" ] ||
    problem "$1: design_used is $(value "$out" design_used), not $4"
  cmp -s "$work/$1.before" "$dir/settings.txt" || problem "$1: the settings file changed"
  [ "$(stat -c %Y "$dir/settings.txt")" = "$(date -d '2001-01-01 00:00:00' +%s)" ] ||
    problem "$1: the settings file was written"
  [ "$(ls -A "$dir")" = "settings.txt" ] || problem "$1: the folder gained $(ls -A "$dir")"
}

play design 1 5 true
play switch_off 0 0 false

# Without --settings the tool plays as before, on an empty store: the bare core.
out=$("$sim" --seconds 1 --json)
[ "$(value "$out" start_parts)" = 0 ] || problem "no settings: start_parts $(value "$out" start_parts)"
[ "$(value "$out" design_used)" = false ] || problem "no settings: design_used"

# refused NAME WANT: the tool ends with 2 and says WANT, and leaves the file as it was.
refused() {
  local file="$work/$1.txt" status=0
  "$sim" --settings "$file" --seconds 1 --json >"$work/$1.out" 2>"$work/$1.err" || status=$?
  [ "$status" = 2 ] || problem "$1: the tool ended with $status, not 2"
  grep -q "$2" "$work/$1.err" || problem "$1: no \"$2\" in: $(cat "$work/$1.err")"
  [ ! -s "$work/$1.out" ] || problem "$1: it played: $(cat "$work/$1.out")"
}
refused missing "there is no settings file"
settings "$work/damaged.txt" 1
printf 'i\tslot0_9name\n' >>"$work/damaged.txt"
cp "$work/damaged.txt" "$work/damaged.before"
refused damaged "holds lines the game cannot read"
cmp -s "$work/damaged.before" "$work/damaged.txt" || problem "damaged: the file changed"
ls "$work" | grep -q damaged- && problem "damaged: the file was set aside"

if [ "$problems" -gt 0 ]; then
  exit 1
fi
echo "sim_settings_test: ok"
