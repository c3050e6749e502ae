#!/usr/bin/env bash
# The menus of the user area menu, the transfer menu and the word index's search, each reached
# from the start screen as a person reaches it (walk.py: F9 twice for the toolbox, its key, then
# the items by the captions they are drawn with, typed text), shown by name ("menu run FILE
# NAME") and readable in a screenshot. Two devices: the default image as it comes, and the same
# with the icon-sequence method switched off (NoSequicon=1 in TL.INI, how such a device is
# configured: no menu of the device sets it), which shows the forms of the menus without
# sequences and the toolbox without them (NoSeqToolbox.mti).
. "$(dirname "$0")/lib.bash"

# The cases, one a line: the device ("fresh" or "nosequence") | the table shown | the path.
cases=(
  "fresh|areamenu.cpp kSecondMenu|F9 > F9 > toolbox USER-AREA-MENU > item More"
  "fresh|areamenu.cpp kUserAreaMenu|F9 > F9 > toolbox USER-AREA-MENU > item More > item More"
  "fresh|page_transfer.cpp kCopyMenu|F9 > F9 > toolbox USER-AREA-MENU > item Copy Pages/Activities"
  "fresh|areamenu.cpp kTemplateMenu|F9 > F9 > toolbox USER-AREA-MENU > item Templates"
  "fresh|overlay.cpp kExpandMenu|F9 > F9 > toolbox USER-AREA-MENU > item Expand User Area or Page"
  "fresh|overlay.cpp kSizeMenu|F9 > F9 > toolbox USER-AREA-MENU > item Expand User Area or Page > item Expand User Area > item First Words"
  "fresh|ravu_search.cpp kRavuResultMenu|F9 > F9 > toolbox RAVU-ZERAV > type morning > Return"
  "fresh|ravu_search.cpp kRavuResultMenu|F9 > F9 > toolbox RAVU-ZERAV > type zzqx > Return"
  "nosequence|areamenu.cpp kNoSeqUserAreaMenu|F9 > F9 > toolbox USER-AREA-MENU"
  "nosequence|areamenu.cpp kNoSeqUserAreaMenu|F9 > F9 > toolbox USER-AREA-MENU > item More > item More"
  "nosequence|page_transfer.cpp kCopyMenu|F9 > F9 > toolbox USER-AREA-MENU > item Copy Pages"
  "nosequence|mti_menu.cpp kTransferMenuNoSeq|F9 > F9 > toolbox TRANSFER-MEMORY-MENU"
  "nosequence|mti_menu.cpp kSaveMenuNoSeq|F9 > F9 > toolbox TRANSFER-MEMORY-MENU > item Save Pages"
)

# The device without icon sequences: started once (which writes TL.INI), then the switch set.
nosequence=$(new_root nosequence) || exit 1
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$nosequence" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
sed -i -e 's/^NoSequicon=[0-9]*\r$/NoSequicon=1\r/' "$nosequence/Storage Card/VOC/TL.INI"
grep -q $'^NoSequicon=1\r$' "$nosequence/Storage Card/VOC/TL.INI" || fail "no NoSequicon setting to change"

n=0
for c in "${cases[@]}"; do
  IFS='|' read -r device table path <<< "$c"
  n=$((n + 1))
  root="$WORK/case$n"
  case "$device" in
    fresh) root=$(new_root "case$n") || exit 1; toolbox=T ;;
    nosequence) cp -r "$nosequence" "$root"; toolbox=N ;;
    *) fail "case $n: no device $device" ;;
  esac
  python3 "$(dirname "$0")/walk.py" --toolbox "$toolbox" "$TOLVERN" "$root" "$WORK/case$n.png" "$table" "$path" ||
    fail "case $n ($device: $path)"
  rm -rf "$root"
done
echo "vocabulary_menus: ok"
