#!/usr/bin/env bash
# Runs the libFuzzer target over stored messages as editor text (convert and expand, round
# trips) over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/msgtext/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" msgtext 20000 "${1:-120}"
