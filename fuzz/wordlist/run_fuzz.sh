#!/usr/bin/env bash
# Runs the Word List reader's libFuzzer target (a list file of any bytes: its lines whole and in
# pieces, the words an import takes, the sorted list text, a list name) over its kept corpus for
# a bounded time (fuzz/run_target.sh).
#   fuzz/wordlist/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" wordlist 70000 "${1:-120}"
