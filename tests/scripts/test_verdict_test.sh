#!/usr/bin/env bash
# The verdict of `./arena test` (scripts/test_verdict.sh) against the outputs its suites
# really give: the last line must be the truth about the whole run, whatever came last.
#   tests/scripts/test_verdict_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
problems=0

# CTest's output when one test timed out (as the sanitizer run once did on a busy machine).
cat >"$work/asan-failed.log" <<'LOG'
349/351 Test #350: Determinism.TheSameSeedReplays ...   Passed    3.55 sec
350/351 Test #353: desktop_x_click ...***Timeout  90.01 sec

99% tests passed, 1 tests failed out of 351

Total Test time (real) =  95.80 sec

The following tests FAILED:
	353 - desktop_x_click (Timeout)
LOG
cat >"$work/release-ok.log" <<'LOG'
351/351 Test #157: GameWindowTest.TheMatchIsDrawn ...   Passed    7.21 sec

100% tests passed, 0 tests failed out of 351

Total Test time (real) =   7.80 sec
LOG
cat >"$work/ctest-two-failed.log" <<'LOG'
98% tests passed, 2 tests failed out of 100

The following tests FAILED:
	  3 - Settings.A (Failed)
	 70 - Settings.B (SEGFAULT)
LOG
cat >"$work/ctest-skipped.log" <<'LOG'
100% tests passed, 0 tests failed out of 10

Total Test time (real) =   1.00 sec

The following tests did not run:
	  4 - Settings.NeedsAFreeDescriptor (Skipped)
	  5 - Settings.Other (Skipped)
LOG
cat >"$work/ctest-crashed.log" <<'LOG'
CMake Error: Unknown argument --no-such-option
LOG
cat >"$work/tap-ok.log" <<'LOG'
# Subtest: the game starts
ok 1 - the game starts
1..12
# tests 12
# pass 12
# fail 0
# cancelled 0
LOG
cat >"$work/tap-failed.log" <<'LOG'
# Subtest: the game starts
not ok 1 - the game starts
  ---
  error: 'timed out'
  ...
# Subtest: nested
ok 2 - nested
    not ok 1 - a subtest inside
1..12
# tests 12
# pass 11
# fail 1
# cancelled 0
LOG
cat >"$work/tap-cancelled.log" <<'LOG'
1..3
# tests 3
# pass 2
# fail 0
# cancelled 1
LOG

# check NAME EXPECTED_CODE EXPECTED_OUTPUT COMMANDS: runs COMMANDS with the verdict sourced
# (as ./arena runs it, under set -e) and compares the whole output and the exit code.
check() {
  local name=$1 want_code=$2 want=$3 commands=$4
  local got code=0
  got=$(cd "$work" && bash -c "set -euo pipefail; . '$root/scripts/test_verdict.sh'; trap 'verdict \$?' EXIT; $commands") || code=$?
  if [ "$got" != "$want" ] || [ "$code" != "$want_code" ]; then
    echo "test_verdict_test: $name: exit $code (wanted $want_code), output:"
    echo "$got"
    echo "--- wanted:"
    echo "$want"
    problems=$((problems + 1))
  fi
}

check "a failed sanitizer run before a clean release run" 1 "arena test: failed:
  sanitizer: desktop_x_click (Timeout)
arena test: 701 passed, 1 failed" \
  'count_ctest_log sanitizer asan-failed.log 8; count_ctest_log release release-ok.log 0'

check "every suite passes" 0 "arena test: 364 passed, 0 failed" \
  'count_passed 1; count_tap_log browser tap-ok.log 0; count_ctest_log release release-ok.log 0'

check "each failed test is named" 1 "arena test: failed:
  release: Settings.A (Failed)
  release: Settings.B (SEGFAULT)
  browser: the game starts
arena test: 109 passed, 3 failed" \
  'count_ctest_log release ctest-two-failed.log 8; count_tap_log browser tap-failed.log 1'

check "skipped tests are not counted as passed" 0 "arena test: 8 passed, 0 failed" \
  'count_ctest_log release ctest-skipped.log 0'

check "ctest that gives no summary" 1 "arena test: failed:
  sanitizer: ctest gave no summary (exit code 2)
arena test: 351 passed, 1 failed" \
  'count_ctest_log sanitizer ctest-crashed.log 2; count_ctest_log release release-ok.log 0'

check "a passing summary with a failing exit code" 1 "arena test: failed:
  release: ctest ended with code 1
arena test: 351 passed, 1 failed" \
  'count_ctest_log release release-ok.log 1'

check "a cancelled browser test" 1 "arena test: failed:
  browser: a test the runner did not name (see its output above)
arena test: 2 passed, 1 failed" \
  'count_tap_log browser tap-cancelled.log 1'

check "a browser run that never started" 1 "arena test: failed:
  browser: the test runner gave no summary (exit code 1)
arena test: 0 passed, 1 failed" \
  'count_tap_log browser ctest-crashed.log 1'

check "a build that failed" 1 "arena test: failed:
  build: release
arena test: 1 passed, 1 failed" \
  'count_passed 1; count_failed "build: release"'

check "an error that stops the script" 1 "arena test: failed:
  arena test stopped early (exit code 3)
arena test: 351 passed, 1 failed" \
  'count_ctest_log release release-ok.log 0; false || exit 3'

if [ "$problems" -gt 0 ]; then
  echo "test_verdict_test: $problems case(s) wrong"
  exit 1
fi
echo "test_verdict_test: ok"
