#!/usr/bin/env bash
# Runs the help indexer's fuzzer over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/help/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" help 200000 "${1:-120}"
