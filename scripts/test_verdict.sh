# The verdict of `./arena test`, sourced by ./arena (and by its test): every suite's results
# are counted here, and the last line of the run is their sum:
#   arena test: N passed, M failed
# with the failed tests listed above it. The exit code is non-zero exactly when M > 0.

passed=0
failed=0
failures=()

count_passed() { passed=$((passed + $1)); }
count_failed() {
  failed=$((failed + 1))
  failures+=("$1")
}

# count_ctest_log LABEL LOG CODE: the results of one ctest run whose output is in LOG and
# whose exit code was CODE. A run without its summary line (ctest itself failed) is a failure.
count_ctest_log() {
  local label=$1 log=$2 code=$3
  # "100% tests passed, 0 tests failed out of 351"
  local summary
  summary=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" | tail -1)
  if [ -z "$summary" ]; then
    count_failed "$label: ctest gave no summary (exit code $code)"
    return 0
  fi
  local fail total skipped
  read -r fail total <<<"$summary"
  # Tests that did not run (skipped) are neither passed nor failed.
  skipped=$(sed -n '/^The following tests did not run:/,/^$/ s/^[[:space:]]*[0-9]* - .*$/x/p' "$log" | wc -l)
  count_passed $((total - fail - skipped))
  local name named=0
  while IFS= read -r name; do
    count_failed "$label: $name"
    named=$((named + 1))
  done < <(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\)$/\1/p' "$log")
  while [ "$named" -lt "$fail" ]; do
    count_failed "$label: a test ctest did not name (see its output above)"
    named=$((named + 1))
  done
  if [ "$code" -ne 0 ] && [ "$fail" -eq 0 ]; then
    count_failed "$label: ctest ended with code $code"
  fi
}

# count_tap_log LABEL LOG CODE: the results of a `node --test --test-reporter=tap` run.
count_tap_log() {
  local label=$1 log=$2 code=$3
  local pass fail cancelled
  pass=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$log" | tail -1)
  fail=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$log" | tail -1)
  cancelled=$(sed -n 's/^# cancelled \([0-9]*\)$/\1/p' "$log" | tail -1)
  if [ -z "$pass" ] || [ -z "$fail" ]; then
    count_failed "$label: the test runner gave no summary (exit code $code)"
    return 0
  fi
  count_passed "$pass"
  local name named=0
  while IFS= read -r name; do
    count_failed "$label: $name"
    named=$((named + 1))
  done < <(sed -n 's/^not ok [0-9]* - //p' "$log")
  # Failures counted but not named at the top level (a test file that was cancelled...).
  local bad=$((fail + ${cancelled:-0}))
  while [ "$named" -lt "$bad" ]; do
    count_failed "$label: a test the runner did not name (see its output above)"
    named=$((named + 1))
  done
  if [ "$code" -ne 0 ] && [ "$bad" -eq 0 ]; then
    count_failed "$label: the test runner ended with code $code"
  fi
}

# The EXIT trap of `./arena test`: the failed tests, then the verdict line. An exit that no
# suite accounts for (a missing package, an error in the script) is a failure too.
verdict() {
  local code=$1
  trap - EXIT
  if [ "$code" -ne 0 ] && [ "$failed" -eq 0 ]; then
    count_failed "arena test stopped early (exit code $code)"
  fi
  if [ "$failed" -gt 0 ]; then
    echo "arena test: failed:"
    printf '  %s\n' "${failures[@]}"
  fi
  echo "arena test: $passed passed, $failed failed"
  if [ "$failed" -gt 0 ]; then
    exit 1
  fi
  exit 0
}
