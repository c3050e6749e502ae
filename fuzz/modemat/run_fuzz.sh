#!/usr/bin/env bash
# Runs the libFuzzer target over the modem card's AT replies over its kept corpus for a bounded
# time (fuzz/run_target.sh).
#   fuzz/modemat/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" modemat 2048 "${1:-120}"
