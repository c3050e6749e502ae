#!/usr/bin/env bash
# Runs the libFuzzer target over the phone book's file loader over its kept corpus for a bounded
# time (fuzz/run_target.sh).
#   fuzz/phbook/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" phbook 8192 "${1:-120}"
