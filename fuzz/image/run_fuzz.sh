#!/usr/bin/env bash
# Builds the image library's libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs it over the kept corpus for a bounded
# time. New inputs go to a scratch folder, so the kept corpus only changes by hand.
#   fuzz/image/run_fuzz.sh [SECONDS]     (default 120)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-120}
cd "$root"
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTOLVERN_SANITIZE=ON -DTOLVERN_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build build-fuzz --target fuzz_image
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The inputs found by earlier runs are kept packed beside the seeds.
tar -xJf fuzz/image/corpus-found.tar.xz -C "$scratch"
mkdir -p "$scratch/new"
artifacts=${FUZZ_ARTIFACTS:-$root/build-fuzz/fuzz-artifacts}
mkdir -p "$artifacts"
./build-fuzz/fuzz_image -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=30 \
  -artifact_prefix="$artifacts/" "$scratch/new" "$scratch/found" fuzz/image/corpus
# To keep what this run found: fuzz_image -merge=1 into a folder named found, pack it as
# fuzz/image/corpus-found.tar.xz.
