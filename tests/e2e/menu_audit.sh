#!/usr/bin/env bash
# The screen audit: "audit menus N" opens every menu table the program registered
# (ui/menu_audit.h) on a fresh device in English, German, French and Spanish, and
# menu_audit.py checks the "menu draw" and "menu preview" trace lines: every item that has a
# caption shows it whole, lies on the 800 x 600 screen, and is covered by no other item and
# no preview panel; every registered table was reached. Every MenuTab defined in src/ must be
# registered, so a new table is audited as soon as it exists.
. "$(dirname "$0")/lib.bash"
here="$(cd "$(dirname "$0")" && pwd)"
src="$here/../../src"
root=$(new_root)
: > "$root/Storage Card/VOC/REPORTING.OFF"
{
  echo idle
  for language in 0 1 2 3; do echo "audit menus $language"; done
  echo quit
} > "$WORK/audit.txt"
"$TOLVERN" --root "$root" --script "$WORK/audit.txt" --trace "$WORK/trace.txt" 2>"$WORK/stderr.txt" ||
  fail "exit status $?: $(tail -5 "$WORK/stderr.txt")"
for language in 0 1 2 3; do
  grep -q "^menu audit start language $language " "$WORK/trace.txt" || fail "no audit in language $language"
done
grep -q '^menu audit end$' "$WORK/trace.txt" || fail "the audit did not end"

# Every table defined in the sources is registered (file and variable name).
registered=$(sed -n 's/^menu audit table \([^ ]*\) \([^/ ]*\).*/\1 \2/p' "$WORK/trace.txt" | sort -u)
missing=""
while read -r file name; do
  # Tables made on the stack from other tables (message boxes, the progress panel's Cancel
  # key, the store screens' copies) are reached through the registered tables they copy.
  case "$name" in tab|table|cancel_menu_) continue ;; esac
  grep -qx "$file $name" <<< "$registered" || missing="$missing $file:$name"
done < <(grep -rnoE 'MenuTab +[A-Za-z_][A-Za-z0-9_]* *(=|\{)' "$src" --include=*.cpp |
         sed -E 's#^.*/([^/:]+):[0-9]+:.*MenuTab +([A-Za-z_][A-Za-z0-9_]*).*#\1 \2#' | sort -u)
[ -z "$missing" ] || fail "menu tables the audit does not know (register them with TOLVERN_MENU_AUDIT):$missing"

python3 "$here/menu_audit.py" --known "$here/menu_audit.known" "$WORK/trace.txt" > "$WORK/faults.txt" 2>"$WORK/summary.txt" ||
  fail "$(cat "$WORK/summary.txt")
$(cat "$WORK/faults.txt")"
echo "ok: $(cat "$WORK/summary.txt")"
