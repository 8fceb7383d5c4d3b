#!/usr/bin/env bash
# What ./arena shows of a build (scripts/build_output.sh) against what ninja really prints: a
# build with nothing to do shows nothing; a build that builds shows its label, then ninja's
# lines and the compiler's messages as they came.
#   tests/scripts/build_output_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/build_output.sh
. "$root/scripts/build_output.sh"
problems=0

# expect NAME INPUT WANT: show_build_output's stderr for INPUT (not a terminal) must be WANT.
expect() {
  local name=$1 input=$2 want=$3 got
  got=$(printf '%s' "$input" | show_build_output "building the game (arena)" 2>&1 >/dev/null)
  if [ "$got" != "$want" ]; then
    echo "build_output_test: $name: got"
    printf '%s\n' "$got" | sed 's/^/  | /'
    echo "  wanted"
    printf '%s\n' "$want" | sed 's/^/  | /'
    problems=$((problems + 1))
  fi
}

expect "nothing to do" \
  $'[0/2] Re-checking globbed directories...\nninja: no work to do.\n' ""
expect "nothing to do, in a tree of one step" $'ninja: no work to do.\n' ""
expect "a file rebuilt" \
  $'[0/2] Re-checking globbed directories...\n[1/3] Building CXX object a.o\n[2/3] Linking CXX static library liba.a\n[3/3] Linking CXX executable arena\n' \
  $'arena: building the game (arena)\n[1/3] Building CXX object a.o\n[2/3] Linking CXX static library liba.a\n[3/3] Linking CXX executable arena'
expect "a compiler's warning stays" \
  $'[1/2] Building CXX object a.o\n../a.cpp:3:5: warning: unused variable \'x\'\n[2/2] Linking CXX executable arena\n' \
  $'arena: building the game (arena)\n[1/2] Building CXX object a.o\n../a.cpp:3:5: warning: unused variable \'x\'\n[2/2] Linking CXX executable arena'
expect "CMake ran again (a file was added)" \
  $'[0/2] Re-checking globbed directories...\n[1/2] Re-running CMake...\n-- Configuring done\nninja: no work to do.\n' \
  $'arena: building the game (arena)\n[1/2] Re-running CMake...\n-- Configuring done'
expect "a failed build" \
  $'[1/2] Building CXX object a.o\nFAILED: a.o\n../a.cpp:1:1: error: expected unqualified-id\nninja: build stopped: subcommand failed.\n' \
  $'arena: building the game (arena)\n[1/2] Building CXX object a.o\nFAILED: a.o\n../a.cpp:1:1: error: expected unqualified-id\nninja: build stopped: subcommand failed.'

if [ $problems -gt 0 ]; then
  exit 1
fi
echo "build_output_test: ok"
