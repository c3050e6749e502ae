#!/usr/bin/env bash
# Runs the libFuzzer target over the IrDA sockets' line framing over its kept corpus for a
# bounded time (fuzz/run_target.sh).
#   fuzz/irda/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" irda 4096 "${1:-120}"
