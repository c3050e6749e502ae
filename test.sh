#!/usr/bin/env bash
# Sets up what is missing, builds the program twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds, then runs the tests of
# the threaded code once more under ThreadSanitizer and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIRS="build build-asan" scripts/setup.sh
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for dir in build build-asan; do
  echo "== tests in $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
done
echo "== threaded code under ThreadSanitizer"
tests/tsan.sh || status=1
echo "== fuzz targets, bounded"
tests/fuzz.sh || status=1
exit $status
