#!/usr/bin/env bash
# The on-screen keyboard of the text entry (reached through the transfer menu's "Save One User
# Area") in English, German, French and Spanish, letter layout and accent panel: every key's
# label shows whole on its key, no word of it broken or cut by the drawing ("keyboard key"
# trace lines: the label and the lines of it that showed).
. "$(dirname "$0")/lib.bash"
# Key places: the toolbox's TRANSFER-MEMORY-MENU (row 0, column 3), the menu's "Save One User
# Area", the area chooser's first area, and the keyboard's key that shows the accent panel.
for language in 0 1 2 3; do
  root=$(page_mode_root "$language") || exit 1
  sed -i -e "s/^Language=[0-9]*\r$/Language=$language\r/" "$root/Storage Card/VOC/SETTINGS.1"
  mkdir -p "$root/USB Storage"
  printf 'idle\nkey F9\nidle\nkey F9\nidle\ntap 309 187\nidle\ntap 45 460\nidle\ntap 130 190\nidle\ntap 610 178\nidle\nquit\n' \
    > "$WORK/kb.txt"
  "$TOLVERN" --root "$root" --script "$WORK/kb.txt" --trace "$WORK/kb$language.trace" 2>/dev/null ||
    fail "language $language: exit status $?"
  keys=$(grep -ac '^keyboard key ' "$WORK/kb$language.trace")
  # The function and text keys of both panels are traced.
  [ "$keys" -ge 30 ] || fail "language $language: the keyboard drew $keys labelled keys"
  # Line breaks and blanks alike separate the words compared.
  bad=$(grep -a '^keyboard key ' "$WORK/kb$language.trace" | LC_ALL=C awk -F'" "' '{
      label = $1; sub(/^[^"]*"/, "", label); shown = $2; sub(/"$/, "", shown)
      l = label; gsub(/\\x0A/, " ", l); s = shown; gsub(/\\x0A/, " ", s)
      if (l != s) print label " shows as " shown }' | sort -u)
  [ -z "$bad" ] || fail "language $language: labels not shown whole:
$bad"
done
echo "ok"
