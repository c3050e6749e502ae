#!/usr/bin/env bash
# The board model: the FPGA takes the bitstream's data (from its first 0xFF) at start-up; the
# first key click lasts 25 ms longer while the speaker amplifier comes up; a battery at
# 10300 mV without the charger sets the low flag and the low-battery output (latch A 0x100)
# within 32 s; the script's board commands refuse values out of range.
. "$(dirname "$0")/lib.bash"
root=$(new_root) || exit 1

printf 'idle\ntap 100 300\nidle\ntap 100 300\nidle\nbattery 10300\ncharger off\nwait 32000\nidle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" --wav "$WORK/out.wav" 2>/dev/null ||
  fail "exit status $?"
want=$(python3 -c "import sys,zlib;d=open(sys.argv[1],'rb').read();i=d.index(b'\xff');print('board fpga %d bytes crc32 %08X'%(len(d)-i,zlib.crc32(d[i:])))" "$root/Storage Card/SB2.BIT")
grep -qx "$want" "$WORK/trace.txt" || fail "no '$want': $(grep '^board fpga' "$WORK/trace.txt")"
clicks=$(grep -E '^board tone 83 ' "$WORK/trace.txt" | head -2 | tr '\n' ' ')
[ "$clicks" = "board tone 83 890 0x0606 board tone 83 640 0x0606 " ] || fail "the clicks: $clicks"
# The clicks are square waves of 100000 / 83 Hz on the wave output: 89 ms and 64 ms.
if command -v sox > /dev/null; then
  f=$(sox "$WORK/out.wav" -n trim 0 0.153 stat -freq 2>&1 |
    awk '$1 ~ /^[0-9.]+$/ && NF == 2 { if ($2 > m) { m = $2; f = $1 } } END { print f }')
  awk -v f="$f" 'BEGIN { exit !(f >= 1190 && f <= 1220) }' || fail "the clicks in the WAV: their peak is at $f Hz, not 1205 Hz"
fi
grep -q '^battery 1029[0-9] [0-9]* low 1 critical 0$' "$WORK/trace.txt" || fail "no low battery: $(grep '^battery' "$WORK/trace.txt")"
grep -Eq '^board latch A 0x01[0-9A-F]{2}$' "$WORK/trace.txt" || fail "the low-battery output was not set"

for bad in 'battery 20001' 'battery -1' 'charger maybe' 'switch 10 down' 'switch 3 sideways' 'modem COM3 xx on' 'modem LPT1 cts on'; do
  printf '%s\n' "$bad" > "$WORK/bad.txt"
  if "$TOLVERN" --root "$root" --script "$WORK/bad.txt" 2>"$WORK/err.txt"; then fail "$bad was taken"; fi
  grep -q 'needs' "$WORK/err.txt" || fail "$bad: $(cat "$WORK/err.txt")"
done
echo "ok"
