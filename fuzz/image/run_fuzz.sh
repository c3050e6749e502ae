#!/usr/bin/env bash
# Runs the image library's libFuzzer target over its kept corpus for a bounded time
# (fuzz/run_target.sh), with the inputs found by earlier runs, kept packed beside the seeds.
#   fuzz/image/run_fuzz.sh [SECONDS]     (default 120)
# To keep what a run found: fuzz_image -merge=1 into a folder named found, pack it as
# fuzz/image/corpus-found.tar.xz.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
tar -xJf "$here/corpus-found.tar.xz" -C "$found"
"$here/../run_target.sh" image 65536 "${1:-120}" "$found/found"
