#!/usr/bin/env bash
# Runs the libFuzzer target over the WAV reader over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/wav/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" wav 4096 "${1:-120}"
