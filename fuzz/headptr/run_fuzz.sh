#!/usr/bin/env bash
# Runs the libFuzzer target over the head pointer's packet reader (bytes of any kind: outside
# packets, cut packets, floods; any scale and dead-band settings) over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/headptr/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" headptr 4096 "${1:-120}"
