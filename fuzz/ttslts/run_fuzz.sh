#!/usr/bin/env bash
# Runs the libFuzzer target over the speech engine's letter-to-sound word path over its kept
# corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/ttslts/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" ttslts 4096 "${1:-120}"
