#!/usr/bin/env bash
# Runs the libFuzzer target over the speech engine's dictionary loader over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/ttsdict/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" ttsdict 65536 "${1:-120}"
