#!/usr/bin/env bash
# A default vocabulary file that the first start cannot load (damaged) is reported once
# start-up is done; the report's panel is still open when the close request comes, and the
# program ends in order all the same.
. "$(dirname "$0")/lib.bash"
# Start-up waits seconds of the device's time before the loop; the panel shows by then.
printf 'wait 10000\nquit\n' > "$WORK/s.txt"
for damaged in IR TTSDICT; do
  root=$(new_root "$damaged")
  blank_vocabulary "$root"
  mkdir -p "$root/Storage Card/VOC/DEFAULT"
  printf 'XX' > "$root/Storage Card/VOC/DEFAULT/$damaged"
  "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2> "$WORK/err.txt" \
    || fail "damaged $damaged: exit status $?: $(tail -1 "$WORK/err.txt")"
  got=$(grep -a -E '^(assert bVOCdefaultsOK|report |host exit)' "$WORK/trace.txt" | sed 's/ init.cpp [0-9]*//')
  want='assert bVOCdefaultsOK
report panel bVOCdefaultsOK
report close request
host exit'
  [ "$got" = "$want" ] || fail "damaged $damaged: the report and the end in the trace:
$got"
done
echo "ok"
