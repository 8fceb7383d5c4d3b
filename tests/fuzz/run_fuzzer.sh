#!/usr/bin/env bash
# One fuzz target for ARENA_FUZZ_SECONDS seconds (5), from its seeds and from what its earlier
# runs learnt (kept in CORPUS for the next run); the options after the four paths go to the
# fuzzer. A crash or a failed check leaves its input in ARTIFACTS and fails the run, which
# then shows the end of the fuzzer's output; so does a run that did not say it was done.
#   tests/fuzz/run_fuzzer.sh FUZZER SEEDS CORPUS ARTIFACTS [fuzzer options...]
set -euo pipefail
fuzzer=$1 seeds=$2 corpus=$3 artifacts=$4
shift 4
mkdir -p "$corpus" "$artifacts"
log="$artifacts/$(basename "$fuzzer").log"
code=0
"$fuzzer" -max_total_time="${ARENA_FUZZ_SECONDS:-5}" -artifact_prefix="$artifacts/" "$@" \
  "$corpus" "$seeds" >"$log" 2>&1 || code=$?
done_line=$(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -1 || true)
if [ "$code" -ne 0 ] || [ -z "$done_line" ]; then
  tail -60 "$log"
  echo "$(basename "$fuzzer"): failed with exit code $code (its input is in $artifacts, its output in $log)"
  exit 1
fi
echo "$(basename "$fuzzer"): $done_line"
