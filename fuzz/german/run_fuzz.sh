#!/usr/bin/env bash
# Runs the libFuzzer target over the German word rules (noun, verb and adjective forms, the
# forms word prediction offers, the adjustments of "+"-marked forms and the word entry's
# helpers, with any word and codes on a small dictionary) over its kept corpus for a bounded
# time (fuzz/run_target.sh).
#   fuzz/german/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" german 600 "${1:-120}"
