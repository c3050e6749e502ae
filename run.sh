#!/usr/bin/env bash
# Sets up what is missing, builds, prepares the default device image and starts the
# program. Extra arguments go to tolvern (for example --root DIR or --headless).
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIRS=build SETUP_FOR=run scripts/setup.sh
# The device's restart ends the program with status 75; the launcher starts it again.
while true; do
  status=0
  build/tolvern "$@" || status=$?
  [ "$status" -eq 75 ] || exit "$status"
done
