#!/usr/bin/env bash
# Runs the libFuzzer target over the Bluetooth module's parsers and the "BTDEVICES" loader over
# its kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/btmodule/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" btmodule 12000 "${1:-120}"
