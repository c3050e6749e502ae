#!/usr/bin/env bash
# Runs the libFuzzer target over learned infrared function records over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/irrecord/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" irrecord 9000 "${1:-120}"
