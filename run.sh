#!/usr/bin/env bash
# Sets up what is missing, builds, prepares the default device image and starts the
# program. Extra arguments go to tolvern (for example --root DIR or --headless).
set -euo pipefail
cd "$(dirname "$0")"
BUILD_DIRS=build scripts/setup.sh
exec build/tolvern "$@"
