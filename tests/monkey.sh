#!/usr/bin/env bash
# Seeded random input for the program (tests/monkey/monkey.py): taps leaning towards what is
# drawn, host keys, switches, the toolbox and power buttons, text and waits, in touch access
# and one- and two-switch scanning, on a fresh root of the default image.
#
#   tests/monkey.sh [--asan|--plain] [--seed S] [--seeds K] [--steps N] [--access touch|one|two|mixed]
#                   [--fsize KB] [--out DIR] [--keep]
#   tests/monkey.sh [--asan|--plain] --replay STEPS      a run's steps.txt again, as a plain script
#   tests/monkey.sh [--asan|--plain] --shrink STEPS      the steps that still fail alike (STEPS-min.txt)
#
# --asan runs build-asan/tolvern (the default when it is built), --plain build/tolvern. A run
# that fails prints its seed, the failure and its last 50 steps, and keeps its folder (the steps
# sent, the trace, the program's output, gdb's stacks for a hang).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) build=build-asan ;;
    --plain) build=build ;;
    *) args+=("$1") ;;
  esac
  shift
done
if [ -z "$build" ]; then
  if [ -x "$top/build-asan/tolvern" ]; then build=build-asan; else build=build; fi
fi
[ -x "$top/$build/tolvern" ] || { echo "monkey: no $build/tolvern; build it first (scripts/setup.sh)" >&2; exit 2; }
exec python3 "$top/tests/monkey/monkey.py" --program "$top/$build/tolvern" "${args[@]}"
