#!/usr/bin/env bash
# Runs the libFuzzer target over the OS image reader over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/osimage/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" osimage 8192 "${1:-120}"
