#!/usr/bin/env bash
# Runs the libFuzzer target over scene records (the record reader, the rectangle of covered keys
# and the blended drawing of a small picture) over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/scene/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" scene 64 "${1:-120}"
