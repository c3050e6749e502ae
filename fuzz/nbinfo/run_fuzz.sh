#!/usr/bin/env bash
# Runs the libFuzzer target over the notebook info reader and name check over its kept corpus
# for a bounded time (fuzz/run_target.sh).
#   fuzz/nbinfo/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" nbinfo 128 "${1:-120}"
