#!/usr/bin/env bash
# A fresh device from the default image loads the default toolbox at start and opens with the
# first vocabulary in user area 1, every key with its picture and word: two icon keys of a
# sequence complete it, and its message is shown and spoken (with the SAPI voices the WAV the
# headless driver writes is not silent); the top row's tool keys reach the core words and back.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" --trace "$WORK/first-trace.txt" 2>/dev/null ||
  fail "first start: status $?"
# The first screen: the 36 icon keys below the activity row, each drawn with a picture and a
# word (what keyboard.tsv authors), and no key drawn without a picture; the row shows the nine
# tool keys of the first activity, each with its picture and label (activities.txt).
keys=$(grep -a '^seqkeys key ' "$WORK/first-trace.txt")
[ "$(echo "$keys" | grep -c .)" -eq 36 ] || fail "the first screen drew $(echo "$keys" | grep -c .) keys: $keys"
echo "$keys" | grep -q '^seqkeys key 10 mark 1 style 0 icon "PERSON" label "I"$' || fail "the first icon key: $keys"
bare=$(echo "$keys" | grep -E 'icon ""|label ""')
[ -z "$bare" ] || fail "keys without a picture or a word: $bare"
grep -q '^activity ' "$WORK/first-trace.txt" && fail "the activity row changed at start: $(grep '^activity ' "$WORK/first-trace.txt")"
tools=$("$VOCDB" --root "$root" act show 0 | grep -v '^#')
[ "$(echo "$tools" | grep -c 'icon="[A-Z0-9]\{1,8\}" label="[^"]')" -eq 9 ] || fail "the tool keys: $tools"
echo "$tools" | grep -q '^0 0 .* icon="CHECKMAR" label="Yes" message=5965732E20$' || fail "the Yes key: $tools"
# Every page is headed with the 5 x 9 layout (1) it is authored for.
for p in 4 5 6 7 8 9 10 11 12 13; do
  header=$("$VOCDB" --root "$root" get page "64,$p,0") || fail "no header of page $p"
  echo "$header" | grep -q ' message=01$' || fail "page $p is not headed with layout 1: $header"
done
load=$(grep -a '^mti load ' "$WORK/first-trace.txt")
echo "$load" | grep -Eq '^mti load "\\\\Storage Card\\\\Voc\\\\Default\\\\Toolbox.mti" kind 1 records [1-9][0-9]* status -5$' ||
  fail "the toolbox load in the trace: $load"
settings="$root/Storage Card/VOC/SETTINGS.1"
sed -i -e 's/^Synth=[0-9]*\r$/Synth=1\r/' "$settings"
no_key_clicks "$root"
grep -q $'^Synth=1\r$' "$settings" || fail "no Synth setting to change"

# The icon keys of the first icon row: icon 1 "talk" and icon 2 "hello" say "Excuse me."
printf 'idle\ntap 100 300\ntap 200 300\nidle\nwait 6000\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" --wav "$WORK/out.wav" 2>/dev/null ||
  fail "exit status $?"
grep -q '^sequence state 2 icons 1 2$' "$WORK/trace.txt" ||
  fail "the sequence was not completed: $(grep '^sequence' "$WORK/trace.txt")"
grep -q '^output display "Excuse me. "$' "$WORK/trace.txt" ||
  fail "the message was not shown: $(grep '^output' "$WORK/trace.txt")"
grep -q '^speech pump 1 "Excuse me.' "$WORK/trace.txt" ||
  fail "the message did not reach the SAPI voice: $(grep -E '^(speech|sapi)' "$WORK/trace.txt")"
if command -v sox > /dev/null; then
  no_tones "$WORK/trace.txt"
  rms=$(sox "$WORK/out.wav" -n stat 2>&1 | awk '/RMS     amplitude/ {print $3}')
  awk -v r="$rms" 'BEGIN { exit !(r > 0.01) }' || fail "the WAV is silent (RMS $rms)"
else
  echo "sox is not installed (Debian package sox): the WAV was not measured"
fi
# One selection each way: "Words" shows the core page, its GOTO-HOME key the icon keyboard
# again; a link to a page of more words holds for one selection, then the core page is back.
printf 'idle\ntap 300 190\nidle\ntap 50 550\nidle\ntap 50 190\nidle\ntap 750 550\nidle\ntap 50 190\nidle\nquit\n' > "$WORK/nav.txt"
"$TOLVERN" --root "$root" --script "$WORK/nav.txt" --trace "$WORK/nav-trace.txt" 2>/dev/null || fail "navigation: exit status $?"
got=$(grep -E '^(page go|output display)' "$WORK/nav-trace.txt" | tr '\n' '|')
[ "$got" = 'page go 4 quiet 0|page go 5 quiet 0|output display "mom "|page go 4 quiet 0|output display "Yes. "|' ] ||
  fail "the way to the core words and back: $got"
echo "ok"
