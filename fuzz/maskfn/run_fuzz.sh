#!/usr/bin/env bash
# Runs the masks' function-list libFuzzer target (a function list and a message of any bytes:
# the function-only test with the given and the stored list, and the link the message names)
# over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/maskfn/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" maskfn 8400 "${1:-120}"
