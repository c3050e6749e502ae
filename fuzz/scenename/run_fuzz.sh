#!/usr/bin/env bash
# Runs the libFuzzer target over scene names (the scene-name list file loaded and searched, the
# name a picture file proposes and the check of a typed name) over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/scenename/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" scenename 4096 "${1:-120}"
