#!/usr/bin/env bash
# Runs the libFuzzer target over infrared signals over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/irsignal/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" irsignal 9000 "${1:-120}"
