#!/usr/bin/env bash
# Runs the auditory prompts' libFuzzer target over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/audprompt/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" audprompt 20000 "${1:-120}"
