#!/usr/bin/env bash
# Runs the libFuzzer target over the Bluetooth phone's replies over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/btphone/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" btphone 2048 "${1:-120}"
