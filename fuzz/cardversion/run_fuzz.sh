#!/usr/bin/env bash
# Runs the card version reader's fuzzer over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/cardversion/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" cardversion 4096 "${1:-120}"
