#!/usr/bin/env bash
# Runs the libFuzzer target over the text-message coding over its kept corpus for a bounded
# time (fuzz/run_target.sh).
#   fuzz/smspdu/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" smspdu 1024 "${1:-120}"
