#!/usr/bin/env bash
# Runs the libFuzzer target over the grammar parameter texts, the abbreviation candidate and
# PLURAL's endings over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/grammar/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" grammar 600 "${1:-120}"
