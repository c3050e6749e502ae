#!/usr/bin/env bash
# Runs the libFuzzer target over the speech server's replies over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/acapela/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" acapela 4096 "${1:-120}"
