#!/usr/bin/env bash
# Runs the libFuzzer target over the French word rules (the sed-style substitution with the
# rules' own commands and with any command, the verb, noun and adjective routines with any word
# and codes) over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/french/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" french 600 "${1:-120}"
