#!/usr/bin/env bash
# Runs the libFuzzer target over calculator key sequences and the result formatter over its
# kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/calc/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" calc 256 "${1:-120}"
