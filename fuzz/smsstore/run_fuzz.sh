#!/usr/bin/env bash
# Runs the libFuzzer target over the Bluetooth phone's message store file over its kept corpus
# for a bounded time (fuzz/run_target.sh).
#   fuzz/smsstore/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" smsstore 400000 "${1:-120}"
