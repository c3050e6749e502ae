#!/usr/bin/env bash
# Builds one libFuzzer target in the sanitizer build (build-asan, or $FUZZ_BUILD; clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, made by scripts/setup.sh) and runs it over
# its kept corpus (fuzz/NAME/corpus, and any more folders given) for a bounded time. New inputs
# go to a scratch folder, so the kept corpus only changes by hand; crashes go to
# $FUZZ_ARTIFACTS (build-asan/fuzz-artifacts). FUZZ_SEED fixes
# libFuzzer's seed (the test run uses one, so a run that passed passes again).
# FUZZ_PREBUILT=1 skips the build (tests/fuzz.sh builds every target first, then runs several
# at once); `fuzz/run_target.sh --configure` only makes the build folder.
#   fuzz/run_target.sh NAME MAX_LEN SECONDS [MORE_CORPUS_FOLDERS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-build-asan}
cd "$root"
if [ ! -f "$build/build.ninja" ]; then
  BUILD_DIRS=$build SETUP_CONFIGURE_ONLY=1 scripts/setup.sh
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
