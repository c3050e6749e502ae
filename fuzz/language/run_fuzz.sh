#!/usr/bin/env bash
# Runs the libFuzzer target over stored messages (the element parser, CR LF collapsing, the
# display text and the resolved text) over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/language/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" language 12000 "${1:-120}"
