#!/usr/bin/env bash
# Runs the icon category readers' libFuzzer target over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/iconcats/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" iconcats 65536 "${1:-120}"
