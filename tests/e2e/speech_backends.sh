#!/usr/bin/env bash
# The speech queue goes on when the back end cannot speak: with the speech server missing, with a
# server that stops answering, and with the SAPI voices missing, ten taps of a page key are each
# queued and handed on, and no "Busy speaking!" wait stops the speech. The missing server and
# the missing voices are each told once at start-up, by their own box, with no error report.
# With the SAPI voices installed, their warm-up prompt at start-up ends as soon as it has been
# spoken.
. "$(dirname "$0")/lib.bash"
PEER="$(cd "$(dirname "$TOLVERN")" && pwd)/tests/acapela_peer_server"
[ -x "$PEER" ] || fail "no speech server stand-in at $PEER"
root=$(page4_root) || exit 1
no_key_clicks "$root"
"$VOCDB" --root "$root" put page x:040000 "hello " > /dev/null || fail "vocdb: the page key"
settings="$root/Storage Card/VOC/SETTINGS.1"
{ echo idle; for _ in 1 2 3 4 5 6 7 8 9 10; do printf 'tap 50 200\nidle\nwait 300\n'; done; echo quit; } > "$WORK/taps.txt"

# run NAME SYNTH [ENV...]: ten taps with the Synth setting; the trace goes to $WORK/NAME.txt.
run() {
  local name=$1 synth=$2
  shift 2
  sed -i -e "s/^Synth=[0-9]*\r$/Synth=$synth\r/" "$settings"
  env "$@" "$TOLVERN" --root "$root" --script "$WORK/taps.txt" --trace "$WORK/$name.txt" > /dev/null 2>&1 ||
    fail "$name: exit status $?"
  grep -q '^assert' "$WORK/$name.txt" && fail "$name: $(grep '^assert' "$WORK/$name.txt")"
  grep -q 'Too early' "$WORK/$name.txt" && fail "$name: an error report at start-up"
  local puts pumps
  puts=$(grep -c '^speech put 0xA3 "hello "$' "$WORK/$name.txt")
  pumps=$(grep -c "^speech pump $synth \"hello \"$" "$WORK/$name.txt")
  [ "$puts" = 10 ] && [ "$pumps" = 10 ] || fail "$name: $puts texts queued, $pumps handed on:
$(grep -E '^(speech|sapi|acapela)' "$WORK/$name.txt")"
  ! grep -q '^speech stop' "$WORK/$name.txt" || fail "$name: the wait for room in the queue was abandoned"
  [ "$(grep -c '^speech unheard$' "$WORK/$name.txt")" = 10 ] || fail "$name: not every text went unheard"
}

# No server and no server program: the box says so once, and nothing is reported as a fault of
# the program.
run no_server 2
[ "$(grep -c '^msgbox "" "No Acapela voices available." answer 1$' "$WORK/no_server.txt")" = 1 ] ||
  fail "no_server: the box: $(grep '^msgbox' "$WORK/no_server.txt")"

# A server that takes the first request and then never answers a speak request is given up at
# the first text.
mkdir -p "$root/Storage Card/Acapela"
printf '#!/bin/sh\nexec timeout 15 "%s" "$@"\n' "$PEER" > "$root/Storage Card/Acapela/acapelaSrv.exe"
chmod +x "$root/Storage Card/Acapela/acapelaSrv.exe"
run hung_server 2 ACAPELA_PEER_SILENT=ACA9
grep -q '^acapela send 0x0ACA9 size [0-9]* unanswered$' "$WORK/hung_server.txt" || fail "hung_server: the server was not asked to speak"
rm -f "$root/.AcapelaSrv.sock"

# No SAPI voices: a speech data folder without voices.
mkdir -p "$WORK/espeak/espeak-ng-data"
run no_voices 1 ESPEAK_DATA_PATH="$WORK/espeak"
[ "$(grep -c '^msgbox "" "No voices available." answer 1$' "$WORK/no_voices.txt")" = 1 ] ||
  fail "no_voices: the box: $(grep '^msgbox' "$WORK/no_voices.txt")"

# The SAPI voices' warm-up: the prompt takes about a second; the wait ends with it.
sed -i -e "s/^Synth=[0-9]*\r$/Synth=1\r/" "$settings"
printf 'idle\nquit\n' > "$WORK/start.txt"
"$TOLVERN" --root "$root" --script "$WORK/start.txt" --trace "$WORK/sapi.txt" 2>/dev/null || fail "SAPI: exit status $?"
ms=$(sed -n 's/^sapi warm-up \([0-9]*\) ms$/\1/p' "$WORK/sapi.txt")
[ -n "$ms" ] && [ "$ms" -gt 300 ] && [ "$ms" -lt 4000 ] || fail "SAPI: the warm-up took ${ms:-?} ms"
echo "ok"
