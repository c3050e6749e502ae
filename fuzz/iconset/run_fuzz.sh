#!/usr/bin/env bash
# Runs the libFuzzer target over icon sets (index loading, lookup, decoding in the device's
# format, BMP wrapping, picture entries) over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/iconset/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" iconset 70000 "${1:-120}"
