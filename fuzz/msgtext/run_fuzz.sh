#!/usr/bin/env bash
# Builds the libFuzzer target over stored messages as editor text with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz (or $FUZZ_BUILD) and runs it
# over the kept corpus for a bounded time. New inputs go to a scratch folder, so the kept
# corpus only changes by hand.
#   fuzz/msgtext/run_fuzz.sh [SECONDS]     (default 120)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-120}
build=${FUZZ_BUILD:-build-fuzz}
cd "$root"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTOLVERN_SANITIZE=ON -DTOLVERN_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j4 --target fuzz_msgtext
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=${FUZZ_ARTIFACTS:-$root/$build/fuzz-artifacts}
mkdir -p "$artifacts"
"./$build/fuzz_msgtext" -max_total_time="$seconds" -max_len=20000 -rss_limit_mb=2048 -timeout=30 \
  -artifact_prefix="$artifacts/" "$scratch" fuzz/msgtext/corpus
