#!/usr/bin/env bash
# Runs the scan pattern reader's libFuzzer target over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/scanpattern/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" scanpattern 100000 "${1:-120}"
