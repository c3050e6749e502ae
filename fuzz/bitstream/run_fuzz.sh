#!/usr/bin/env bash
# Runs the libFuzzer target over the bitstream reader over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/bitstream/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" bitstream 4096 "${1:-120}"
