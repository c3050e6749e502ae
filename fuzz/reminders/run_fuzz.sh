#!/usr/bin/env bash
# Runs the libFuzzer target over the reminders file reader over its kept corpus for a bounded
# time (fuzz/run_target.sh).
#   fuzz/reminders/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" reminders 16384 "${1:-120}"
