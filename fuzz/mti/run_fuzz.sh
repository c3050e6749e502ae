#!/usr/bin/env bash
# Runs the MTI libFuzzer target (the reader and the record handler) over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/mti/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" mti 300000 "${1:-120}"
