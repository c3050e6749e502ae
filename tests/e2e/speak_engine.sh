#!/usr/bin/env bash
# With the built-in engine (Synth 0) a page key's text is spoken: the queue takes it, the pump
# hands it to the engine behind the voice prefix and the start mark, then the 3 x 80 blanks
# and the end mark; the engine's marks come back as notifications 1 and 2, and the headless
# driver's WAV file holds the engine's sound format (11025 Hz, 16-bit, mono). The message of an
# icon sequence is spoken the same way. An engine that
# cannot start (a damaged dictionary) ends the program with its message and exit status 1.
. "$(dirname "$0")/lib.bash"
command -v soxi > /dev/null || { echo "skipped: soxi is not installed (Debian package sox)"; exit 0; }
root=$(page4_root) || exit 1
grep -q $'^Synth=0\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "the default settings do not choose the built-in engine"
"$VOCDB" --root "$root" put page x:040000 "hello " > /dev/null || fail "vocdb: the page key"
no_key_clicks "$root"

printf 'idle\ntap 50 200\nidle\nwait 5000\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" --wav "$WORK/out.wav" 2>/dev/null ||
  fail "exit status $?"
grep -qx 'speech builtin start 0' "$WORK/trace.txt" || fail "the engine did not start: $(grep '^speech' "$WORK/trace.txt")"
# The engine's notifications come from its own thread while the pump goes on, so the hand-overs
# and the notifications are each in order, but not against each other.
got=$(grep -E '^speech (put|pump)' "$WORK/trace.txt"; grep -E '^speech notify' "$WORK/trace.txt")
# The main voice's prefix (the default voice, Paul, at rate 175) and the start mark.
prefix='[:np :rate 175 :dv ap 120 pr 100]'
blanks=$(printf '%80s' '')
want="speech put 0xA3 \"hello \"
speech pump 0 \"${prefix}[:index mark 01][:sync]hello \"
speech pump 0 \"$blanks\"
speech pump 0 \"$blanks\"
speech pump 0 \"$blanks\"
speech pump 0 \"\\x0B[:index mark 02]\\x0B\"
speech notify 1
speech notify 2"
[ "$got" = "$want" ] || fail "the speech in the trace:
$got"
no_tones "$WORK/trace.txt"
[ "$(soxi -r "$WORK/out.wav")" = 11025 ] || fail "sample rate $(soxi -r "$WORK/out.wav")"
[ "$(soxi -b "$WORK/out.wav")" = 16 ] || fail "bits $(soxi -b "$WORK/out.wav")"
[ "$(soxi -c "$WORK/out.wav")" = 1 ] || fail "channels $(soxi -c "$WORK/out.wav")"

# The two icon keys of a sequence compose its message, which the engine speaks the same way.
sroot=$(new_root seq)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$sroot" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
"$VOCDB" --root "$sroot" put seq 1,2 "good morning " > /dev/null || fail "vocdb: the sequence 1 2"
printf 'idle\ntap 100 300\ntap 200 300\nidle\nwait 5000\nidle\nquit\n' > "$WORK/s3.txt"
"$TOLVERN" --root "$sroot" --script "$WORK/s3.txt" --trace "$WORK/trace3.txt" 2>/dev/null || fail "exit status $?"
got=$(grep -E '^(sequence state 2|speech pump)' "$WORK/trace3.txt"; grep -E '^speech notify' "$WORK/trace3.txt")
want="sequence state 2 icons 1 2
speech pump 0 \"${prefix}[:index mark 01][:sync]good morning \"
speech pump 0 \"$blanks\"
speech pump 0 \"$blanks\"
speech pump 0 \"$blanks\"
speech pump 0 \"\\x0B[:index mark 02]\\x0B\"
speech notify 1
speech notify 2"
[ "$got" = "$want" ] || fail "the sequence's speech in the trace:
$got"

# A dictionary that says it holds 5 entries and ends there cannot be read.
bad=$(new_root bad)
printf '\005\000\000\000' > "$bad/Storage Card/tts_us.dic"
printf 'idle\nquit\n' > "$WORK/s2.txt"
"$TOLVERN" --root "$bad" --script "$WORK/s2.txt" --trace "$WORK/trace2.txt" 2>/dev/null
status=$?
[ $status = 1 ] || fail "a damaged dictionary: exit status $status"
grep -q '^msgbox "" "Error Initializing Text To Speech System"' "$WORK/trace2.txt" ||
  fail "no message for the engine's failure: $(grep -E '^(msgbox|speech)' "$WORK/trace2.txt")"

# A main dictionary that is not there (the registry names another file) is reported as the
# missing dictionary.
gone=$(new_root gone)
{
  for key in 'HKEY_LOCAL_MACHINE' 'HKEY_LOCAL_MACHINE\SOFTWARE' 'HKEY_LOCAL_MACHINE\SOFTWARE\SpeechEngine' \
             'HKEY_LOCAL_MACHINE\SOFTWARE\SpeechEngine\4.60'; do
    printf '[%s]\n' "$key"
  done
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\SpeechEngine\\4.60\\US]\n"MainDict"=string:"NOWHERE.DIC"\n'
} >> "$gone/registry.txt"
"$TOLVERN" --root "$gone" --script "$WORK/s2.txt" --trace "$WORK/trace3.txt" 2>/dev/null
status=$?
[ $status = 1 ] || fail "a missing dictionary: exit status $status"
grep -q '^msgbox "" "Can.t find Speech Dictionary tts.dic, Shutting Down !"' "$WORK/trace3.txt" ||
  fail "no message for the missing dictionary: $(grep -E '^(msgbox|speech)' "$WORK/trace3.txt")"
echo "ok"
