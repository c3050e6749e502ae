#!/usr/bin/env bash
# The screen texts before the settings are read: an English device whose TL.INI is larger than
# a settings file may be reports it while starting, and the report's texts are English.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
grep -q $'^Language=0\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "the image is no English device"
head -c 1100000 /dev/zero | tr '\0' ';' >> "$root/Storage Card/VOC/TL.INI"
printf 'idle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
report=$(grep -a '^msgbox "Error Report" ' "$WORK/trace.txt" | head -1)
[ -n "$report" ] || fail "no report of the oversized TL.INI"
case "$report" in
  *'"Please write down the information below and call the service line.'*'Do you want to keep running anyway?"'*) ;;
  *) fail "the report is not in English: $report" ;;
esac
echo "ok"
