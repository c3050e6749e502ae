#!/usr/bin/env bash
# Runs the libFuzzer target over the speech engine's phonetic clause driver over its kept
# corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/ttsphon/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" ttsphon 2048 "${1:-120}"
