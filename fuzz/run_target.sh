#!/usr/bin/env bash
# Builds one libFuzzer target with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz (or $FUZZ_BUILD) and runs it over its kept corpus (fuzz/NAME/corpus, and any more
# folders given) for a bounded time. New inputs go to a scratch folder, so the kept corpus only
# changes by hand; crashes go to $FUZZ_ARTIFACTS (build-fuzz/fuzz-artifacts). FUZZ_SEED fixes
# libFuzzer's seed (the test run uses one, so a run that passed passes again).
# FUZZ_PREBUILT=1 skips the build (tests/fuzz.sh builds every target first, then runs several
# at once); `fuzz/run_target.sh --configure` only makes the build folder.
#   fuzz/run_target.sh NAME MAX_LEN SECONDS [MORE_CORPUS_FOLDERS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-build-fuzz}
cd "$root"
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTOLVERN_SANITIZE=ON -DTOLVERN_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 >/dev/null
fi
[ "${1:-}" = --configure ] && exit 0
name=$1 max_len=$2 seconds=$3
shift 3
[ -n "${FUZZ_PREBUILT:-}" ] || cmake --build "$build" --target "fuzz_$name"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
artifacts=${FUZZ_ARTIFACTS:-$root/$build/fuzz-artifacts}
mkdir -p "$artifacts"
seed=()
[ -n "${FUZZ_SEED:-}" ] && seed=(-seed="$FUZZ_SEED")
"./$build/fuzz_$name" "${seed[@]}" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 -timeout=30 \
  -artifact_prefix="$artifacts/" "$scratch" "fuzz/$name/corpus" "$@"
