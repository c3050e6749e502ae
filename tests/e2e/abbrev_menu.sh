#!/usr/bin/env bash
# The abbreviation expansion menu, from the word-prediction menu's "Set-Up Abbreviation
# Expansion": an abbreviation with a hyphen is refused with its reason and asked again; "ty"
# stored as "thank you" then expands when typed; deleting an absent one says so with the error
# buzz. The user area menu's "Copy All Abbreviation Expansions" copies area 1's abbreviations
# into area 2: answered No to "Replace matching abbreviations?" area 2 keeps its own
# expansion of one it had already, answered Yes it takes area 1's.
. "$(dirname "$0")/lib.bash"

# The place of a toolbox key by its function.
tool() {
  awk -F'\t' -v f="$1" '$1 !~ /^#/ && $3 == f && $4 ~ /T/ { print $1, $2 }' "$(dirname "$0")/../../data/vocab/toolbox.tsv"
}
message() { "$VOCDB" --root "$1" ${3:+--slot $3} get spell "t:C$2" | sed -n 's/.*message=//p' | xxd -r -p; }

root=$(page_mode_root menu) || exit 1
: > "$root/Storage Card/VOC/REPORTING.OFF"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool WORD-PREDICT-MENU); echo idle
  tap 3 3; echo idle
  tap 0 2; echo idle                                   # Abbreviation Expansion on
  tap 1 0; echo idle                                   # Add or Change
  echo "type t-y"; echo "answer 1"; echo "key Return"; echo idle
  echo "type ty"; echo "key Return"; echo idle
  echo "type thank you"; echo "key Return"; echo idle
  tap 1 1; echo idle                                   # Delete One
  echo "type zz"; echo "answer 1"; echo "key Return"; echo idle
  tap 4 8; echo idle                                   # OK
  tap 4 8; echo idle
  echo "key Escape"; echo idle
  echo "type ty."; echo idle
  echo quit
} > "$WORK/menu.txt"
"$TOLVERN" --root "$root" --script "$WORK/menu.txt" --trace "$WORK/menu.trace" 2>/dev/null || fail "menu: exit status $?"
grep -q '^abbrev menu$' "$WORK/menu.trace" || fail "the menu did not open"
grep -q '^msgbox .*Only alphabetic characters and numbers are permitted in the abbreviation\.' "$WORK/menu.trace" ||
  fail "no reason for t-y: $(grep '^msgbox' "$WORK/menu.trace")"
grep -q '^abbrev store "TY" result 1$' "$WORK/menu.trace" || fail "ty not stored: $(grep '^abbrev' "$WORK/menu.trace")"
grep -q '^msgbox .*ZZ not found\.' "$WORK/menu.trace" || fail "no box for zz: $(grep '^msgbox' "$WORK/menu.trace")"
grep -q '^tone rasp' "$WORK/menu.trace" || fail "no error buzz"
[ "$(message "$root" TY)" = "thank you" ] || fail "TY holds \"$(message "$root" TY)\""
grep -q '^abbrev "TY" "thank you."$' "$WORK/menu.trace" || fail "ty. was not expanded: $(grep '^abbrev' "$WORK/menu.trace")"

# The copy into area 2, which has its own BTW.
for answer in 0:"between the wars" 6:"by the way"; do
  root=$(page_mode_root "copy${answer%%:*}") || exit 1
  : > "$root/Storage Card/VOC/REPORTING.OFF"
  # Area 2 starts as a copy of area 1's files.
  for f in "$root/Storage Card/VOC/"*.1; do cp "$f" "${f%.1}.2"; done
  "$VOCDB" --root "$root" put spell t:CBTW "by the way" > /dev/null || fail "vocdb: BTW"
  "$VOCDB" --root "$root" put spell t:CASAP "as soon as possible" > /dev/null || fail "vocdb: ASAP"
  "$VOCDB" --root "$root" --slot 2 put spell t:CBTW "between the wars" > /dev/null || fail "vocdb: BTW of area 2"
  {
    echo idle; echo key F9; echo idle; echo key F9; echo idle
    tap $(tool USER-AREA-MENU); echo idle
    tap 4 0; echo idle                                 # Copy All Abbreviation Expansions
    echo "answer 6"; echo "answer ${answer%%:*}"
    echo "tap 130 280"; echo idle                      # area 2
    tap 4 8; echo idle
    echo quit
  } > "$WORK/copy.txt"
  "$TOLVERN" --root "$root" --script "$WORK/copy.txt" --trace "$WORK/copy.trace" 2>/dev/null || fail "copy: exit status $?"
  grep -q '^abbrev copied ' "$WORK/copy.trace" || fail "no copy: $(grep -E '^(abbrev|msgbox|area)' "$WORK/copy.trace")"
  [ "$(message "$root" BTW 2)" = "${answer#*:}" ] || fail "answer ${answer%%:*}: BTW of area 2 holds \"$(message "$root" BTW 2)\""
  [ "$(message "$root" ASAP 2)" = "as soon as possible" ] || fail "answer ${answer%%:*}: ASAP was not copied"
  [ "$(message "$root" BTW)" = "by the way" ] || fail "answer ${answer%%:*}: BTW of area 1 changed"
done
echo "ok"
