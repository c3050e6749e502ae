#!/usr/bin/env bash
# Runs every libFuzzer target (clang, AddressSanitizer and UndefinedBehaviorSanitizer, in the
# sanitizer build, build-asan): each replays its whole kept corpus first (however long that
# takes), then searches until FUZZ_SECONDS have passed since its start (default 8; the speech
# engine's ttscmd and ttsdict four times that), with a fixed seed (FUZZ_SEED, default 1) so
# that a run repeats; longer searches run by hand with
# fuzz/*/run_fuzz.sh. The targets are built first (./test.sh has built them with the rest of
# the sanitizer build), then run as many at a time as there are cores (FUZZ_JOBS), each for
# its whole time; each target's last lines are printed when it ends, with a FAILED line for a
# target that found a fault, and the faults are summed up at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-8}
jobs=${FUZZ_JOBS:-$(nproc)}
export FUZZ_SEED=${FUZZ_SEED:-1}
build=${FUZZ_BUILD:-build-asan}
targets=()
for script in fuzz/*/run_fuzz.sh; do
  name=$(basename "$(dirname "$script")")
  targets+=("fuzz_$name")
done
start=$SECONDS
fuzz/run_target.sh --configure
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
echo "== built $build in $((SECONDS - start)) s"
export FUZZ_PREBUILT=1
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# The speech engine's command and dictionary targets speak and reset an engine for every
# input, a few hundred inputs in the common time: they get four times that time, so that
# their search still covers thousands of inputs.
run_one() {
  local script=$1 seconds=$2 logs=$3
  local name
  name=$(basename "$(dirname "$script")")
  case "$name" in
    ttscmd | ttsdict) seconds=$((seconds * 4)) ;;
  esac
  if "$script" "$seconds" >"$logs/$name.log" 2>&1; then
    { echo "== $script for ${seconds}s"; tail -20 "$logs/$name.log"; } >"$logs/$name.out"
  else
    { echo "== $script for ${seconds}s"; tail -20 "$logs/$name.log"; echo "FAILED: $script"; } >"$logs/$name.out"
  fi
  cat "$logs/$name.out"
}
export -f run_one
printf '%s\n' fuzz/*/run_fuzz.sh | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$logs"
# The outputs above can be long and a log's end may be all that is kept: the faults found are
# named once more, last, with the lines that say what and where.
failed=$(grep -l '^FAILED: ' "$logs"/*.out 2>/dev/null || true)
if [ -n "$failed" ]; then
  for out in $failed; do
    name=$(basename "$out" .out)
    echo "== fault found by fuzz_$name:"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|out-of-memory|timeout|^fuzz:|#[0-9]+ 0x' \
      "$logs/$name.log" | head -30 || tail -10 "$logs/$name.log"
  done
  exit 1
fi
