#!/usr/bin/env bash
# The kill test (tests/killtest/killtest.py): on a fresh root of the default image a scripted
# morning of use changes every kind of file a person stores, the program is killed with SIGKILL
# at a seeded step of its file changes, and every file must then hold its content from before or
# after the change; the program starts again, every user file loads with the project's tools and
# a clean power-off saves again.
#
#   tests/killtest.sh [--seed S] [--seeds K] [--out DIR] [--keep]
#
# Runs build/tolvern (the preloaded library cannot go into the sanitizer build). A seed that
# fails prints the step it was killed at and what was wrong, and keeps its root.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
for f in build/tolvern build/tests/libkillshim.so; do
  [ -e "$top/$f" ] || { echo "killtest: no $f; build it first (scripts/setup.sh)" >&2; exit 2; }
done
exec python3 "$top/tests/killtest/killtest.py" --program "$top/build/tolvern" \
  --shim "$top/build/tests/libkillshim.so" "$@"
