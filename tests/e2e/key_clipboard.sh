#!/usr/bin/env bash
# The key context menu on the default image: the right button over an icon key opens the menu
# ("popup item" lines), the script's answers copy the recorded sequence "talk" after "I" (icons
# 0 1) and paste it onto the empty key "question" (0 3): vocdb shows both records alike and the
# target's own recording equals the source's. A paste onto the stored sequence 0 2, undone,
# puts it back and leaves no recording. A menu left unanswered stays up until Escape or a tap
# elsewhere, which choose nothing; the right button off the key grid opens no menu.
. "$(dirname "$0")/lib.bash"
[ -x "$VOCDB" ] || fail "no vocdb beside $TOLVERN"
root=$(new_root)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$root" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
rsp="$root/Storage Card/RSP/1"
mkdir -p "$rsp"
# A short recording of its own for 0 1 (a 440 Hz tone, 0.2 s of 11025 Hz 16-bit mono).
python3 - "$rsp/M0001.WAV" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(11025)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 11025))) for i in range(2205)))
PY
"$VOCDB" --root "$root" put seq 0,1 "Please help me. " --recorded > /dev/null || fail "vocdb: the recorded sequence"
[ -z "$("$VOCDB" --root "$root" get seq 0,3 2>/dev/null)" ] || fail "the image already holds 0 3"
before02=$("$VOCDB" --root "$root" get seq 0,2) || fail "the image holds no 0 2"

# The key grid's icon keys of the second row: icon 0 at x 45, icon 1 at 133, 2 at 221, 3 at 309.
# copy_paste X [LINES]: enters icon 0, copies the key of icon 1 and pastes it onto the icon key at
# x X through the context menu, then runs the script lines given.
copy_paste() {
  printf 'idle\ntap 45 278\nidle\npopup 0x801B\nrtap 133 278\nidle\npopup 0x801C\nrtap %d 278\nidle\n%bquit\n' \
    "$1" "${2:-}"
}
copy_paste 309 > "$WORK/copy.txt"
"$TOLVERN" --root "$root" --script "$WORK/copy.txt" --trace "$WORK/copy.trace" 2>"$WORK/copy.err" ||
  fail "copy: exit status $? ($(tail -3 "$WORK/copy.err"))"
got=$(grep -E '^(popup|keyclip) ' "$WORK/copy.trace")
want='popup item 0x8019 "Setup"
popup item 0x801A "Cut"
popup item 0x801B "Copy"
popup item 0x801C "Paste"
popup choose 0x801B
keyclip copy 2 0001
popup item 0x8019 "Setup"
popup item 0x801A "Cut"
popup item 0x801B "Copy"
popup item 0x801C "Paste"
popup choose 0x801C
keyclip paste 2 0003'
[ "$got" = "$want" ] || fail "copy and paste in the trace:
$got"
src=$("$VOCDB" --root "$root" get seq 0,1) || fail "0 1 is gone"
dst=$("$VOCDB" --root "$root" get seq 0,3) || fail "0 3 was not written"
message() { sed -n 's/.* message=\([0-9A-F]*\)$/\1/p' <<< "$1"; }
recorded() { local f; f=$(sed -n 's/.* flags=\([0-9A-F]*\) .*/\1/p' <<< "$1"); echo $(((16#$f >> 9) & 1)); }
[ "$(message "$src")" = 506C656173652068656C70206D652E20 ] || fail "0 1 changed: $src"
[ "$(message "$dst")" = "$(message "$src")" ] || fail "0 3 holds another message: $dst"
[ "$(recorded "$src")$(recorded "$dst")" = 11 ] || fail "not both recorded: $src / $dst"
[ -f "$rsp/M0003.WAV" ] || fail "0 3 has no recording of its own"
cmp "$rsp/M0001.WAV" "$rsp/M0003.WAV" || fail "0 3's recording differs from 0 1's"

# Copy again, paste onto the stored 0 2, then Undo (offered as "Undo Paste" while 0 is entered).
copy_paste 221 > "$WORK/undo.txt"
"$TOLVERN" --root "$root" --script "$WORK/undo.txt" --trace "$WORK/paste.trace" 2>"$WORK/paste.err" ||
  fail "paste: exit status $? ($(tail -3 "$WORK/paste.err"))"
pasted=$("$VOCDB" --root "$root" get seq 0,2)
[ "$(message "$pasted")" = "$(message "$src")" ] && [ "$(recorded "$pasted")" = 1 ] || fail "0 2 was not pasted: $pasted"
cmp "$rsp/M0001.WAV" "$rsp/M0002.WAV" || fail "0 2's recording differs from 0 1's"
# The undo record lives as long as the program: paste and undo in one run.
copy_paste 221 'popup 0x8031\nrtap 221 278\nidle\n' > "$WORK/undo.txt"
"$VOCDB" --root "$root" put seq 0,2 --hex "$(message "$before02")" --label "$(sed -n 's/.* label="\([^"]*\)" .*/\1/p' <<< "$before02")" \
  > /dev/null || fail "vocdb: 0 2 back"
rm -f "$rsp/M0002.WAV"
"$TOLVERN" --root "$root" --script "$WORK/undo.txt" --trace "$WORK/undo.trace" 2>"$WORK/undo.err" ||
  fail "undo: exit status $? ($(tail -3 "$WORK/undo.err"))"
grep -q '^popup item 0x8031 "Undo Paste"$' "$WORK/undo.trace" || fail "no Undo Paste item:
$(grep '^popup' "$WORK/undo.trace")"
grep -q '^keyclip undo 2 0002$' "$WORK/undo.trace" || fail "no undo in the trace"
[ "$("$VOCDB" --root "$root" get seq 0,2)" = "$before02" ] || fail "0 2 is not as before: $("$VOCDB" --root "$root" get seq 0,2)"
[ ! -e "$rsp/M0002.WAV" ] || fail "the undone paste left a recording"
[ ! -e "$root/Storage Card/RSP/U01.WAV" ] || fail "the undo record's copy was left behind"

# Unanswered menus: Escape and a tap elsewhere close them without a choice; the right button
# above the key grid opens none.
cat > "$WORK/close.txt" <<'S'
idle
rtap 133 278
idle
key Escape
idle
rtap 133 278
idle
tap 600 560
idle
rtap 400 40
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/close.txt" --trace "$WORK/close.trace" 2>"$WORK/close.err" ||
  fail "close: exit status $? ($(tail -3 "$WORK/close.err"))"
[ "$(grep -c '^popup choose 0x0000$' "$WORK/close.trace")" = 2 ] || fail "two menus closed without a choice:
$(grep '^popup' "$WORK/close.trace")"
[ "$(grep -c '^popup choose' "$WORK/close.trace")" = 2 ] || fail "a menu opened off the key grid"
! grep -q '^keyclip ' "$WORK/close.trace" || fail "a closed menu changed a key"
# The tap that closed the menu reached no key.
! grep -qE '^sequence ' "$WORK/close.trace" || fail "the closing tap pressed a key:
$(grep -E '^sequence ' "$WORK/close.trace")"
echo ok
