#!/usr/bin/env bash
# Runs the record database's libFuzzer target (the area-file loader) over its kept corpus for
# a bounded time (fuzz/run_target.sh).
#   fuzz/vocab/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" vocab 200000 "${1:-120}"
