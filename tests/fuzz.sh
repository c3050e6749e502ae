#!/usr/bin/env bash
# Runs every libFuzzer target (clang, AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-fuzz) over its kept corpus for a bounded time: FUZZ_SECONDS each (default 15),
# with a fixed seed (FUZZ_SEED, default 1) so that a run repeats; longer searches run by hand
# with fuzz/*/run_fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
export FUZZ_SEED=${FUZZ_SEED:-1}
status=0
for script in fuzz/*/run_fuzz.sh; do
  echo "== $script for ${seconds}s"
  "$script" "$seconds" 2>&1 | tail -20 || { echo "FAILED: $script"; status=1; }
done
exit $status
