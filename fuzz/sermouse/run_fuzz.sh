#!/usr/bin/env bash
# Runs the libFuzzer target over the serial mouse's packet reader (bytes of any kind: outside
# packets, cut packets, floods; any speed settings) over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/sermouse/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" sermouse 4096 "${1:-120}"
