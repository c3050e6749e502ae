#!/usr/bin/env bash
# The menus of the user area menu, the transfer menu, the word index's search and the details of
# a sequence set, each reached from the start screen as a person reaches it (walk.py: F9 twice
# for the toolbox, its key, then the items by the captions they are drawn with, typed text),
# shown by name ("menu run FILE NAME") and readable in a screenshot. Two devices: the default
# image as it comes, and the same with the icon-sequence method switched off (NoSequicon=1 in
# TL.INI, how such a device is configured: no menu of the device sets it), which shows the forms
# of the menus without sequences and the toolbox without them (NoSeqToolbox.mti).
. "$(dirname "$0")/lib.bash"

# User key 1 made CAPS-LOCK and user key 2 CTRL (the user area menu's second form, Modify User
# Keys: each key cleared, then the tool inserted into its assignment); the menu closes on the
# toolbox. With both on as the masking menu opens, its sequence sets menu offers a set's details.
user_keys="F9 > F9 > toolbox USER-AREA-MENU > item More > item Modify User Keys"
user_keys+=" > item Clear Key > item Enter Assignment > item INSERT TOOL > item CAPS LOCK > Return"
user_keys+=" > place 2 0 > item Clear Key > item Enter Assignment > item INSERT TOOL > item More > item CTRL > Return"
user_keys+=" > item OK > item OK"
details="$user_keys > F1 > F2 > toolbox ZIRERURURI-DIVEVAV-MENU > item Save As Sequence Set > type Trip > Return"
details+=" > item Advanced Options > item Use Sequence Sets... > item Sequence Set Details > item Trip"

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
  "fresh|seqset_report.cpp kDetailsMenu|$details"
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
