#!/usr/bin/env bash
# Runs the libFuzzer target over user voice texts over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/voicedef/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" voicedef 1024 "${1:-120}"
