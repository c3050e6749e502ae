#!/usr/bin/env bash
# Sets up what is missing, builds the program twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in the plain build and the unit tests and the
# end-to-end scripts of damaged input in the sanitizer build, then runs the tests of
# the threaded code once more under ThreadSanitizer and each fuzz target for a bounded time;
# the rules of the source tree (scripts/check_structure.py) are checked after the builds, every
# source of src is compiled alone outside its unity batch (scripts/check_compile_alone.py), and
# a few seeds of random input (tests/monkey.sh) and of the kill test (tests/killtest.sh) run last.
# Each phase ends with a line giving its time ("== ... in N s"); the last lines name what
# failed, so that the end of a long log says it.
set -euo pipefail
cd "$(dirname "$0")"
failed=()
# The processor time of the finished children (user and system, whole seconds, in $cpu)
# beside a phase's wall time tells a phase that waits from one that computes. `times` runs in
# this shell, not in a command substitution's, whose children are not these.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu_seconds() {
  times > "$times_file"
  cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$times_file")
}
phase() {
  local cpu
  cpu_seconds
  echo "== $1 in $((SECONDS - phase_start)) s ($((cpu - phase_cpu)) s of processor time)"
  phase_start=$SECONDS
  phase_cpu=$cpu
}
phase_start=$SECONDS
phase_cpu=0
BUILD_DIRS="build build-asan" SETUP_FOR=test scripts/setup.sh
phase "setup and the two builds"
echo "== structure check"
python3 scripts/check_structure.py || failed+=("structure check (scripts/check_structure.py)")
jobs=$(nproc)
echo "== every source compiles alone"
# The program's sources; the tests' (scripts/check_compile_alone.py without --under) would
# double the time.
phase_start=$SECONDS
python3 scripts/check_compile_alone.py build --under src --jobs "$jobs" ||
  failed+=("a source compiles only after a neighbour in its unity batch (scripts/check_compile_alone.py)")
phase "sources compiled alone"
# Half as many tests again as cores: the end-to-end scripts spend part of their time waiting
# (peers that answer in real time, program starts), which kept a fifth of two cores idle with
# one test a core.
ctest_jobs=$((jobs + (jobs + 1) / 2))
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for dir in build build-asan; do
  echo "== tests in $dir"
  phase_start=$SECONDS
  # The sanitizer build runs the unit tests and the end-to-end scripts that feed the program
  # damaged files, peers and lines; the other end-to-end scripts (label "e2e", a screen flow
  # each) run in the plain build, and the random-input runs below walk the screens sanitized.
  select=()
  [ "$dir" = build-asan ] && select=(-LE '^e2e$')
  if ! ctest --test-dir "$dir" --output-on-failure -j "$ctest_jobs" "${select[@]}"; then
    while read -r line; do failed+=("$dir: ${line#*:}"); done < "$dir/Testing/Temporary/LastTestsFailed.log"
    [ -s "$dir/Testing/Temporary/LastTestsFailed.log" ] || failed+=("$dir: ctest")
  fi
  phase "tests in $dir"
done
echo "== threaded code under ThreadSanitizer"
tests/tsan.sh || failed+=("ThreadSanitizer run (tests/tsan.sh)")
phase "ThreadSanitizer build and run"
echo "== fuzz targets, bounded"
tests/fuzz.sh || failed+=("fuzz targets (tests/fuzz.sh)")
phase "fuzz build and runs"
echo "== random input (monkey), bounded"
# A few seeds of tests/monkey.sh in the sanitizer build, touch and one- and two-switch scanning
# and a full medium, then one seed of one-switch scanning at the fastest rates with the scan
# left where a choice ends it and the auditory prompts; a failure prints its seed, its last
# steps and how to replay it.
tests/monkey.sh --asan --seed 5 --seeds 4 --steps 300 --out build-asan/monkey ||
  failed+=("random input (tests/monkey.sh: the seed and the replay are in its output)")
tests/monkey.sh --asan --seed 9 --steps 200 --access one --out build-asan/monkey \
  --settings "ScanSpeed=0 AccTime=0 ReleaseTime=0 AutoRestart=0 AudPrompts=1" ||
  failed+=("random input, fast one-switch scanning (tests/monkey.sh: the seed and the replay are in its output)")
phase "random input"
echo "== kill test, bounded"
# A scripted morning of use killed with SIGKILL at a seeded step of its file changes (plain
# build): every file before or after its change, a new start, every file loads, saves again.
tests/killtest.sh --seed 1 --seeds 8 --out build/killtest ||
  failed+=("kill test (tests/killtest.sh: the seed, its step and the replay are in its output)")
phase "kill test"
if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "== all passed"
