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
status=0
for t in test_platform test_frame test_access test_device test_app test_tts test_host test_language test_speech; do
  echo "== $t under ThreadSanitizer"
  if [ $t = test_access ]; then
    # The pointer tests' dwell leaves a key drawn pressed on the shared test screen, whose
    # pixels the scan tests read: they run in a process of their own, as under ctest.
    build-tsan/tests/$t --gtest_brief=1 --gtest_filter='-Pointer*' || status=1
    build-tsan/tests/$t --gtest_brief=1 --gtest_filter='Pointer*' || status=1
  elif [ $t = test_language ]; then
    # The dispatch tests start from the vocabulary a fresh process holds (the suites before
    # them leave records unsaved, whose save then waits on a message): a process of their own.
    build-tsan/tests/$t --gtest_brief=1 --gtest_filter='-Dispatch.*' || status=1
    build-tsan/tests/$t --gtest_brief=1 --gtest_filter='Dispatch.*' || status=1
  else
    build-tsan/tests/$t --gtest_brief=1 || status=1
  fi
done
echo "== test_ui (threaded suites) under ThreadSanitizer"
build-tsan/tests/test_ui --gtest_brief=1 \
  --gtest_filter='EditorDisplay*:PadRunning*:PadWindows*:BrowserTest*:ProgressTest*' || status=1
echo "== test_vocab (text entry and pickers) under ThreadSanitizer"
build-tsan/tests/test_vocab --gtest_brief=1 --gtest_filter='TextEntry*:Pickers*:IconFixture.SeveralThreads*' || status=1
echo "== test_comm (phone, modem and Bluetooth module threads) under ThreadSanitizer"
build-tsan/tests/test_comm --gtest_brief=1 || status=1
echo "== test_apps (notebook autosave, the diagnostics' timers and touch) under ThreadSanitizer"
build-tsan/tests/test_apps --gtest_brief=1 --gtest_filter='NotebookFiles*:Diag*' || status=1
exit $status
