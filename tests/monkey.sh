#!/usr/bin/env bash
# Seeded random input for the program (tests/monkey/monkey.py): taps leaning towards what is
# drawn, host keys, switches, the toolbox and power buttons, text and waits, in touch access
# and one- and two-switch scanning at the seed's scan settings, on a fresh root of the default
# image.
#
#   tests/monkey.sh [--asan|--plain|--tsan] [--seed S] [--seeds K] [--steps N] [--access touch|one|two|mixed]
#                   [--settings 'NAME=VALUE ...'] [--fsize KB] [--x11] [--out DIR] [--keep]
#   tests/monkey.sh [--asan|--plain|--tsan] --replay STEPS [--repeat N] [--jobs J]
#                                       a run's steps.txt again (N times, J at a time)
#   tests/monkey.sh [--asan|--plain|--tsan] --shrink STEPS      the steps that still fail alike (STEPS-min.txt)
#
# --asan runs build-asan/tolvern (the default when it is built), --plain build/tolvern, --tsan
# the whole program built with ThreadSanitizer in build-tsan (configured and built here, the
# program alone; the device image and the file tools are the plain build's). --x11 runs the
# seeds in the program's window under a virtual X server that goes away at a step. A run that
# fails prints its seed, the failure and its last 50 steps, and keeps its folder (the steps
# sent, the trace, the program's output, gdb's stacks for a hang).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) build=build-asan ;;
    --plain) build=build ;;
    --tsan) build=build-tsan ;;
    *) args+=("$1") ;;
  esac
  shift
done
if [ -z "$build" ]; then
  if [ -x "$top/build-asan/tolvern" ]; then build=build-asan; else build=build; fi
fi
if [ "$build" = build-tsan ]; then
  # The build-time generators, the device image and the file tools are the plain build's.
  [ -x "$top/build/tolvern" ] || { echo "monkey: --tsan needs the plain build first (scripts/setup.sh)" >&2; exit 2; }
  if [ ! -f "$top/build-tsan/build.ninja" ]; then
    # As tests/tsan.sh configures it: -O1 with line tables and eight sources to a unit.
    cmake -S "$top" -B "$top/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
      -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DTOLVERN_GENERATORS_FROM="$top/build" >/dev/null
  fi
  cmake --build "$top/build-tsan" -j"${MONKEY_BUILD_JOBS:-$(nproc)}" --target tolvern >/dev/null ||
    { echo "monkey: building build-tsan/tolvern failed (cmake --build build-tsan --target tolvern)" >&2; exit 2; }
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
  # The program runs some five to ten times slower under ThreadSanitizer: the wall-clock
  # watchdogs wait as many times longer.
  args=(--image "$top/build/image" --tools "$top/build" --slowdown 8 "${args[@]}")
fi
[ -x "$top/$build/tolvern" ] || { echo "monkey: no $build/tolvern; build it first (scripts/setup.sh)" >&2; exit 2; }
exec python3 "$top/tests/monkey/monkey.py" --program "$top/$build/tolvern" "${args[@]}"
