#!/usr/bin/env bash
# Runs the text-file fuzzer (the three readers, and the writers on what they read) over its
# kept corpus for a bounded time (fuzz/run_target.sh).
#   fuzz/textfile/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" textfile 65536 "${1:-120}"
