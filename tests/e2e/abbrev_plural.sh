#!/usr/bin/env bash
# Abbreviation expansion and PLURAL on the default image. With "btw" stored as "by the way" and
# AbbrevExpand on, typing "btw " leaves "by the way " in the message window, and a peer on the
# main port gets "btw ", the SerialDel text (ESC "BACKSPACE.") four times, then "by the way ";
# a hyphenated word and a 31-letter word are not expanded; with AbbrevExpand off nothing is.
# PLURAL from user key 1 turns "lady" into "ladies" in English and "journal" into "journaux"
# in French.
. "$(dirname "$0")/lib.bash"

# abbrev_root NAME EXPAND: a root (started once) with output to the serial port, speech off,
# AbbrevExpand as given and "btw" and a 30-letter abbreviation stored.
abbrev_root() {
  local r settings
  r=$(new_root "$1")
  settings="$r/Storage Card/VOC/SETTINGS.1"
  grep -q $'^AbbrevExpand=0\r$' "$settings" || fail "no AbbrevExpand setting in $settings"
  sed -i -e "s/^AbbrevExpand=0\r\$/AbbrevExpand=$2\r/" -e 's/^Output=0\r$/Output=1\r/' \
    -e 's/^OutMethod=[0-9]*\r$/OutMethod=0\r/' -e 's/^SpeechOn=1\r$/SpeechOn=0\r/' "$settings"
  "$VOCDB" --root "$r" put spell t:CBTW "by the way" > /dev/null || fail "vocdb: btw"
  "$VOCDB" --root "$r" put spell "t:C$(printf 'A%.0s' {1..30})" "thirty" > /dev/null || fail "vocdb: 30 letters"
  echo "$r"
}

# The last text of the message window in a trace.
workspace() { grep '^editor workspace ' "$1" | tail -1 | sed 's/^editor workspace caret [0-9]* text //'; }

root=$(abbrev_root on 1) || exit 1
printf 'idle\ntype btw\nkey Space\nidle\nquit\n' > "$WORK/btw.txt"
start_serial_peer "$root" "$WORK/btw.got"
"$TOLVERN" --root "$root" --script "$WORK/btw.txt" --trace "$WORK/btw.trace" 2>"$WORK/btw.err" ||
  fail "btw: exit status $?: $(cat "$WORK/btw.err")"
wait "$SERIAL_PEER" || fail "btw: the peer failed"
[ "$(workspace "$WORK/btw.trace")" = '"by the way "' ] || fail "btw: the message window holds $(workspace "$WORK/btw.trace")"
grep -q '^abbrev "BTW" "by the way "$' "$WORK/btw.trace" || fail "btw: no abbrev line"
del=$'\eBACKSPACE.'
want="btw $del$del$del${del}by the way "
[ "$(cat "$WORK/btw.got")" = "$want" ] || fail "btw: the peer got $(od -c "$WORK/btw.got" | head -5)"

# Words that are no abbreviation stay; the 30-letter one expands, with its full stop.
thirty=$(printf 'a%.0s' {1..30})
while read -r typed want; do
  printf 'idle\ntype %s\nidle\nquit\n' "$typed" > "$WORK/w.txt"
  "$TOLVERN" --root "$root" --script "$WORK/w.txt" --trace "$WORK/w.trace" 2>/dev/null || fail "$typed: exit status $?"
  [ "$(workspace "$WORK/w.trace")" = "\"$want\"" ] || fail "$typed: the message window holds $(workspace "$WORK/w.trace")"
done <<TABLE
x-btw. x-btw.
${thirty}a. ${thirty}a.
${thirty}. thirty.
TABLE

root=$(abbrev_root off 0) || exit 1
"$TOLVERN" --root "$root" --script "$WORK/btw.txt" --trace "$WORK/off.trace" 2>/dev/null || fail "off: exit status $?"
[ "$(workspace "$WORK/off.trace")" = '"btw "' ] || fail "off: the message window holds $(workspace "$WORK/off.trace")"
! grep -q '^abbrev ' "$WORK/off.trace" || fail "off: expanded"

# PLURAL (function 63) on user key 1.
while read -r lang typed want; do
  root=$(new_root "plural$lang")
  settings="$root/Storage Card/VOC/SETTINGS.1"
  grep -q $'^Udk1=A42B\r$' "$settings" || fail "no Udk1 setting in $settings"
  sed -i -e $'s/^Udk1=A42B\r$/Udk1=A43F\r/' -e "s/^Language=[0-9]*\r\$/Language=$lang\r/" "$settings"
  printf 'idle\ntype %s\nkey F1\nidle\nquit\n' "$typed" > "$WORK/p.txt"
  "$TOLVERN" --root "$root" --script "$WORK/p.txt" --trace "$WORK/p$lang.trace" 2>/dev/null || fail "plural $typed: exit status $?"
  grep -q '^dispatch function 63 "PLURAL"$' "$WORK/p$lang.trace" || fail "plural $typed: no PLURAL"
  [ "$(workspace "$WORK/p$lang.trace")" = "\"$want\"" ] || fail "plural $typed: the message window holds $(workspace "$WORK/p$lang.trace")"
done <<'TABLE'
0 lady ladies
2 journal journaux
TABLE
echo "ok"
