#!/usr/bin/env bash
# The sound keys. CALL plays its six notes (262, 293, 330, 392, 330, 392 Hz) at full level on
# the loudspeaker and then silences the generator. ALARM stops speech, queues the alarm's
# recorded message (type 3, code 84), sounds 440 and 550 Hz at full level after 2 s, and a
# key ends it: speech stops again and the audio settings are applied anew.
. "$(dirname "$0")/lib.bash"
root=$(page4_root) || exit 1
# CALL is function 148, ALARM 241.
"$VOCDB" --root "$root" put page x:040000 --hex A494 --label Call > /dev/null || fail "vocdb: the CALL key"
"$VOCDB" --root "$root" put page x:040001 --hex A4F1 --label Alarm > /dev/null || fail "vocdb: the ALARM key"

cat > "$WORK/s.txt" <<'S'
idle
tap 50 200
idle
tap 130 200
wait 3000
key a
idle
quit
S
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/t.txt" 2>"$WORK/err.txt" ||
  fail "exit status $?: $(cat "$WORK/err.txt")"

# The generator's writes: period (100000 / frequency), duration (ms x 10), level (0 loudest).
call=$(sed -n '/^tone fanfare$/,/^script line 4$/p' "$WORK/t.txt" | grep '^board tone' | tr '\n' '|')
want='board tone 381 5000 0x0000|board tone 341 5000 0x0000|board tone 303 5000 0x0000|'
want+='board tone 255 5000 0x0000|board tone 303 5000 0x0000|board tone 255 5000 0x0000|board tone 0 0 0x1414|'
[ "$call" = "$want" ] || fail "CALL: the tones: $call"
sed -n '/^tone fanfare$/,/^board tone 381/p' "$WORK/t.txt" | grep -q '^audio path on 1 4$' ||
  fail "CALL: the loudspeaker was not claimed"

alarm=$(sed -n '/^tone alarm$/,/^script line 8$/p' "$WORK/t.txt")
order=$(grep -E '^(speech stop|speech put|audio route|audio speaker taken|board tone (227|181) )' <<<"$alarm" | uniq | tr '\n' '|')
want='speech stop|audio route 32|audio speaker taken 4|speech put 0x00 "\x03T"|'
[ "${order#"$want"}" != "$order" ] || fail "ALARM: the start: $order"
grep -q '^board tone 227 5000 0x0000$' <<<"$alarm" || fail "ALARM: no 440 Hz at full level: $order"
grep -q '^board tone 181 5000 0x0000$' <<<"$alarm" || fail "ALARM: no 550 Hz at full level: $order"
end=$(sed -n '/^script line 6$/,/^script line 8$/p' "$WORK/t.txt" | grep -E '^(speech stop|audio route)' | tr '\n' '|')
[ "$end" = 'speech stop|audio route 4|' ] || fail "ALARM: the end after the key: $end"
echo "ok"
