#!/usr/bin/env bash
# Runs the message-word libFuzzer target (the word and links of a stored message of any bytes,
# and the text of a key without a label) over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/ravuword/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" ravuword 8192 "${1:-120}"
