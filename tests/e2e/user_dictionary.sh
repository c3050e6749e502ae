#!/usr/bin/env bash
# The speech engine's user dictionary is the user's own, optional data. A damaged USER_US.DIC
# does not keep the device from starting: the file is kept whole beside its place as
# USER_US.DIC.bad, the user is told once, and speech goes on (a page key is spoken). A user
# dictionary whose entries are not in the order of their spellings still has every word found.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
"$VOCDB" --root "$root" put page x:040000 "hello " > /dev/null || fail "vocdb: the page key"
printf 'not a dictionary at all' > "$root/USER_US.DIC"
cp "$root/USER_US.DIC" "$WORK/damaged"
printf 'idle\ntap 50 200\nidle\nwait 3000\nidle\nquit\n' > "$WORK/s.txt"
for run in 1 2; do
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t$run.txt" > /dev/null 2>&1 || fail "start $run: exit status $?"
  grep -qx 'speech builtin start 0' "$WORK/t$run.txt" || fail "start $run: $(grep '^speech builtin' "$WORK/t$run.txt")"
  grep -q '^speech notify 2$' "$WORK/t$run.txt" || fail "start $run: the page key was not spoken"
done
box='msgbox "" "The user dictionary USER_US.DIC is damaged. It was kept as USER_US.DIC.bad, and speech goes on with an empty user dictionary." answer 1'
[ "$(grep -c '^msgbox' "$WORK/t1.txt")" = 1 ] && grep -qxF "$box" "$WORK/t1.txt" || fail "the first start's boxes: $(grep '^msgbox' "$WORK/t1.txt")"
! grep -q '^msgbox' "$WORK/t2.txt" || fail "told again at the second start: $(grep '^msgbox' "$WORK/t2.txt")"
[ ! -e "$root/USER_US.DIC" ] || fail "the damaged dictionary is still in its place"
cmp -s "$WORK/damaged" "$root/USER_US.DIC.bad" || fail "the damaged dictionary was not kept whole as USER_US.DIC.bad"

# Entries out of order (glorp, blat, flurb): each stem is found, so its suffixed forms take the
# stem's own pronunciation.
TTSDRV="$(dirname "$TOLVERN")/ttsdrv"
[ -x "$TTSDRV" ] || fail "no ttsdrv beside $TOLVERN"
python3 - "$WORK/user.dic" <<'PY'
import struct, sys
entries = [(b"glorp", [41, 103, 2, 45]), (b"blat", [24, 103, 3, 47]), (b"flurb", [42, 103, 14])]
data, offsets = b"", []
for spelling, codes in entries:
    offsets.append(len(data))
    data += struct.pack("<I", 0) + spelling + b"\0" + bytes(codes) + b"\0"
open(sys.argv[1], "wb").write(struct.pack("<II", len(entries), len(data)) + b"".join(struct.pack("<I", o) for o in offsets) + data)
PY
while IFS='|' read -r text want; do
  got=$("$TTSDRV" --root "$WORK" --no-audio --dict "$IMAGE/Storage Card/tts_us.dic" --user-dict "$WORK/user.dic" --dump lts --text "$text" |
    awk 'NF >= 2 && $2 != "form_class" && $2 != "breath_break" && $2 != "char" && $2 != "last_voice" && $2 != "sync" {print $2}' |
    tr '\n' ' ' | sed 's/ *$//')
  case "$got" in *"$want"*) ;; *) fail "$text with an unsorted user dictionary: got [$got], want [$want] in it" ;; esac
done <<'CASES'
glorps|s ' ih p s
blats|w ' ey t s
flurbs|z ' uw z
CASES
echo "ok"
