#!/usr/bin/env bash
# Runs the word index libFuzzer target (the RAVU file reader, lookups, the merge of paths and
# the word of a message) over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/ravu/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" ravu 65536 "${1:-120}"
