#!/usr/bin/env bash
# Runs the text-file fuzzer (the three readers, and the writers on what they read) for a bounded
# time over the kept corpus, built with clang and the sanitizers in build-fuzz (or $FUZZ_BUILD).
# What it finds goes to a scratch folder; the kept corpus changes by hand only.
#   fuzz/textfile/run_fuzz.sh [SECONDS]     (default 120)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${FUZZ_BUILD:-build-fuzz}
[ -f "$build/build.ninja" ] || CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTOLVERN_FUZZ=ON \
  -DTOLVERN_SANITIZE=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" --target fuzz_textfile
mkdir -p "${FUZZ_ARTIFACTS:=$PWD/$build/fuzz-artifacts}"
scratch=$(mktemp -d) && trap 'rm -rf "$scratch"' EXIT
"$build/fuzz_textfile" -artifact_prefix="$FUZZ_ARTIFACTS/" -max_total_time="${1:-120}" -max_len=65536 \
  -timeout=30 -rss_limit_mb=2048 "$scratch" fuzz/textfile/corpus
