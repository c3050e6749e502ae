#!/usr/bin/env bash
# Runs the sequence-set libFuzzer target (the set stream reader, the loading of a stored set and
# its report) over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/seqset/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" seqset 65536 "${1:-120}"
