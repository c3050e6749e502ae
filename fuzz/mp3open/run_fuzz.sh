#!/usr/bin/env bash
# Runs the libFuzzer target over the media player's file opening (MP3, WAV holding MPEG layer 3,
# PCM and A-law WAV) over its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/mp3open/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" mp3open 8192 "${1:-120}"
