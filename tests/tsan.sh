#!/usr/bin/env bash
# Builds the threaded code's tests with ThreadSanitizer in build-tsan and runs them: the
# platform's scheduler, windows, clipboard and wave output, the window's clipboard bridge, the
# frame's floor (timers, scratch buffers, the interrupt lock), the device services' input
# queue, board services and battery monitor thread (on the board model),
# the serial output link (the main port's reader thread draining the ring the sender fills),
# the speech engine, and the toolkit's suites whose work
# crosses threads (the caret blink, the soft key pad's windows between the logic thread that runs
# the pad, the UI thread that shows it and a third that closes it, the browser's media poll,
# the progress animation, the status strip), the language engine (the system message's timer,
# the pickers and fetches on the logic thread), the vocabulary store's text entry and
# function pickers and its icon sets (loaded lazily by whichever thread draws), the speech
# queue (its notifications come from other threads), the speech server client with its
# reader thread, switch scanning (the switch ring written by the timer and UI threads and read
# by the logic thread), the SAPI back end's speaking thread and recorded speech (the player's
# threads, the recorder's buffer ring), the media player (its decoding thread and the wave
# output) and the music player (its thread, the controls and the speech pausing), the notebook
# autosave (the copies the logic thread hands to the writer thread), and the hardware diagnostics
# (the switch test's signal timer, the pen read by the touch test).
set -euo pipefail
cd "$(dirname "$0")/.."
# The build-time generators are the plain build's: scripts/setup.sh makes it (./test.sh has).
scripts/setup.sh >/dev/null
if [ ! -f build-tsan/build.ninja ]; then
  # -O1 with line tables and eight sources to a unit, as for the other sanitizer build:
  # reports name file and line.
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DTOLVERN_GENERATORS_FROM="$PWD/build" >/dev/null
fi
start=$SECONDS
cmake --build build-tsan -j"$(nproc)" --target test_tts test_platform test_frame test_access test_device test_app test_host test_ui test_language test_vocab test_speech test_apps test_comm
echo "== built build-tsan in $((SECONDS - start)) s"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
# Each run: a title, the test program, and the suites it runs (a gtest filter, "*" all). The
# runs go as many at a time as there are cores, each into a log of its own; the logs are
# printed in this order when every run has ended.
runs=(
  "test_platform|test_platform|*"
  "test_frame|test_frame|*"
  # The pointer tests' dwell leaves a key drawn pressed on the shared test screen, whose
  # pixels the scan tests read: they run in a process of their own, as under ctest.
  "test_access|test_access|-Pointer*"
  "test_access (pointer)|test_access|Pointer*"
  "test_device|test_device|*"
  "test_app|test_app|*"
  "test_tts|test_tts|*"
  "test_host|test_host|*"
  # The dispatch tests start from the vocabulary a fresh process holds (the suites before
  # them leave records unsaved, whose save then waits on a message): a process of their own.
  "test_language|test_language|-Dispatch.*"
  "test_language (dispatch)|test_language|Dispatch.*"
  "test_speech|test_speech|*"
  "test_ui (threaded suites)|test_ui|EditorDisplay*:PadRunning*:PadWindows*:BrowserTest*:ProgressTest*"
  "test_vocab (text entry and pickers)|test_vocab|TextEntry*:Pickers*:IconFixture.SeveralThreads*"
  "test_comm (phone, modem and Bluetooth module threads)|test_comm|*"
  "test_apps (notebook autosave, the diagnostics' timers and touch)|test_apps|NotebookFiles*:Diag*"
)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
jobs=$(nproc)
for i in "${!runs[@]}"; do
  IFS='|' read -r title program filter <<< "${runs[$i]}"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  ( if build-tsan/tests/$program --gtest_brief=1 --gtest_filter="$filter" > "$logs/$i.log" 2>&1; then
      echo 0 > "$logs/$i.status"
    else
      echo 1 > "$logs/$i.status"
    fi ) &
done
wait
status=0
for i in "${!runs[@]}"; do
  echo "== ${runs[$i]%%|*} under ThreadSanitizer"
  cat "$logs/$i.log"
  if [ "$(cat "$logs/$i.status" 2>/dev/null)" != 0 ]; then
    echo "FAILED under ThreadSanitizer: ${runs[$i]%%|*}"
    status=1
  fi
done
exit $status
