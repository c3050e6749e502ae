#!/usr/bin/env bash
# Runs the usage data log loader's fuzzer over its kept corpus for a bounded time
# (fuzz/run_target.sh).
#   fuzz/datalog/run_fuzz.sh [SECONDS]     (default 120)
exec "$(dirname "$0")/../run_target.sh" datalog 300000 "${1:-120}"
