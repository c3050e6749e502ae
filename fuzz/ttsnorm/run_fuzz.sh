#!/usr/bin/env bash
# Runs the libFuzzer target over the speech engine's text normaliser and rule engine over its
# kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/ttsnorm/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" ttsnorm 16384 "${1:-120}"
