#!/usr/bin/env bash
# Runs the libFuzzer target over the word-prediction dictionary loader over its kept corpus for
# a bounded time (fuzz/run_target.sh).
#   fuzz/wpdict/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" wpdict 8192 "${1:-120}"
