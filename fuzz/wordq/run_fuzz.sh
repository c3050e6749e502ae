#!/usr/bin/env bash
# Runs the libFuzzer target over the WordQ server's answer file over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/wordq/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" wordq 2048 "${1:-120}"
