#!/usr/bin/env bash
# Runs the libFuzzer target over the music player's tag reader, playlist loader and sound-file
# copy over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/mp3list/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" mp3list 8192 "${1:-120}"
