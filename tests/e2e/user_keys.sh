#!/usr/bin/env bash
# A user key holding a volume function steps its setting and, for the speaker, chip 216's
# level (Volume 19: 01 01 00 00 fe 00; VolumeUp to 20: 00 00 00 00 fe 00); one holding
# POWER-OFF powers the device off (on external power: the charger wait), and a close request
# then still ends the program in order; on a low battery without the charger it powers off too.
. "$(dirname "$0")/lib.bash"

# user_key_root CODE: a fresh root with Volume 19 and the function CODE (hex) on user key 1.
user_key_root() {
  local r settings
  r=$(new_root "$1")
  settings="$r/Storage Card/VOC/SETTINGS.1"
  grep -q $'^Udk1=A42B\r$' "$settings" || fail "no Udk1 setting in $settings"
  sed -i -e '0,/^Volume=10\r$/s//Volume=19\r/' -e "s/^Udk1=A42B\r\$/Udk1=A4$1\r/" "$settings"
  echo "$r"
}

printf 'idle\nkey F1\nidle\nquit\n' > "$WORK/s.txt"
# user key's function (hex), its code, chip 216 after the key, Volume and EarVolume after the run
while read -r code fn chip volume ear; do
  root=$(user_key_root "$code") || exit 1
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/$code.txt" 2>/dev/null || fail "$fn: exit status $?"
  grep -q "^dispatch function $fn " "$WORK/$code.txt" || fail "user key $code: no function $fn"
  levels=$(grep '^board i2c 216 ' "$WORK/$code.txt" | cut -d' ' -f4- | tr ' \n' '-|')
  [ "$levels" = "01-01-00-00-fe-00|$chip|" ] || fail "function $fn: chip 216 went $levels"
  settings="$root/Storage Card/VOC/SETTINGS.1"
  [ "$(grep -a -m1 '^Volume=' "$settings" | tr -d '\r')" = "Volume=$volume" ] || fail "function $fn: $(grep -a -m1 '^Volume=' "$settings")"
  [ "$(grep -a -m1 '^EarVolume=' "$settings" | tr -d '\r')" = "EarVolume=$ear" ] || fail "function $fn: $(grep -a -m1 '^EarVolume=' "$settings")"
done <<'TABLE'
21 33 01-01-00-00-fe-00 19 9
22 34 01-01-00-00-fe-00 19 11
23 35 02-02-00-00-fe-00 18 10
24 36 00-00-00-00-fe-00 20 10
TABLE

root=$(user_key_root 93) || exit 1
printf 'idle\nkey F1\nwait 3000\nquit\n' > "$WORK/off.txt"
"$TOLVERN" --root "$root" --script "$WORK/off.txt" --trace "$WORK/off.trace" 2>/dev/null || fail "POWER-OFF: exit status $?"
grep -q '^dispatch function 147 ' "$WORK/off.trace" || fail "user key: no POWER-OFF"
grep -q '^power off exit=0 key=0$' "$WORK/off.trace" || fail "POWER-OFF did not power off"
grep -q '^power charger wait$' "$WORK/off.trace" || fail "on external power POWER-OFF waits on the charger"
grep -q '^shutdown done$' "$WORK/off.trace" || fail "the close request did not end the program in order"

# On a low battery without the charger POWER-OFF still powers the device off (it suspends).
printf 'charger off\nbattery 10300\nidle\nwait 5000\nidle\nkey F1\nwait 3000\nquit\n' > "$WORK/low.txt"
"$TOLVERN" --root "$root" --script "$WORK/low.txt" --trace "$WORK/low.trace" 2>/dev/null || fail "low battery: exit status $?"
grep -q '^battery [0-9]* [0-9]* low 1 critical 0$' "$WORK/low.trace" || fail "the battery did not read low"
grep -q '^dispatch function 147 ' "$WORK/low.trace" || fail "low battery: no POWER-OFF"
[ "$(grep '^power ' "$WORK/low.trace" | head -2 | tr '\n' '|')" = 'power off exit=0 key=0|power suspend|' ] ||
  fail "on a low battery POWER-OFF did not power off: $(grep '^power ' "$WORK/low.trace")"
echo "ok"
