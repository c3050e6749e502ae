#!/usr/bin/env bash
# Runs the libFuzzer target over the USB keyboard's translator (any text with commands of any
# length, numbers of any size, any layout, a device that answers busy or fails) over its kept
# corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/hidtext/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" hidtext 512 "${1:-120}"
