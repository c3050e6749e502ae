#!/usr/bin/env bash
# Runs the libFuzzer target over the German word list loader (any text as each of the five
# list files, then the verb and adjective rules over what was loaded) over its kept corpus for
# a bounded time (fuzz/run_target.sh).
#   fuzz/gerlists/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" gerlists 4000 "${1:-120}"
