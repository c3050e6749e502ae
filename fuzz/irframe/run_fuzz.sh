#!/usr/bin/env bash
# Runs the libFuzzer target over the infrared port's frame receiver over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/irframe/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" irframe 256 "${1:-120}"
