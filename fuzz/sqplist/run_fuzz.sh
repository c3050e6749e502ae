#!/usr/bin/env bash
# Runs the program-list reader's libFuzzer target over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/sqplist/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" sqplist 100000 "${1:-120}"
