#!/usr/bin/env bash
# Sets up what is missing, builds, prepares the default device image and starts the
# program. Extra arguments go to tolvern (for example --root DIR or --headless).
set -euo pipefail
cd "$(dirname "$0")"
# A device root named with --root is made first (with the folders above it that are missing),
# so that one that cannot be made is told now, not after the build.
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  [ "${args[i]}" = --root ] || continue
  root=${args[i + 1]}
  if ! error=$(mkdir -p -- "$root" 2>&1) || [ ! -d "$root" ]; then
    echo "run.sh: the device root $root cannot be made: ${error:-not a folder}" >&2
    exit 2
  fi
done
BUILD_DIRS=build SETUP_FOR=run scripts/setup.sh
# The device's restart ends the program with status 75; the launcher starts it again.
while true; do
  status=0
  build/tolvern "$@" || status=$?
  [ "$status" -eq 75 ] || exit "$status"
done
