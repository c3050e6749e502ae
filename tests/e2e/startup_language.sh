#!/usr/bin/env bash
# The screen texts before start-up sets the language of the settings: an English device whose
# KEYS.1 carries a word over its length reports it while its area is read, before the screen
# language is set, and the report's texts are English.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
grep -q $'^Language=0\r$' "$root/Storage Card/VOC/SETTINGS.1" || fail "the image is no English device"
keys="$root/Storage Card/VOC/KEYS.1"
long=$(printf 'L%.0s' $(seq 1 40))
sed -i -e "s/^IconName=talk\r\$/IconName=talk$long\r/" "$keys"
grep -q "$long" "$keys" || fail "the fixture did not damage a word"
printf 'idle\nquit\n' > "$WORK/s.txt"
"$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
first=$(grep -a -n -m1 '^msgbox "Error Report" ' "$WORK/trace.txt" | cut -d: -f1)
[ -n "$first" ] || fail "no report of the damaged KEYS.1"
report=$(sed -n "${first}p" "$WORK/trace.txt")
case "$report" in
  *'"Please write down the information below and call the service line.'*'Do you want to keep running anyway?"'*) ;;
  *) fail "the report is not in English: $report" ;;
esac
echo "ok"
