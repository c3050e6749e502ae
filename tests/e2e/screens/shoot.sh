#!/usr/bin/env bash
# shoot.sh TOLVERN IMAGE OUT: the screens a person sees on a fresh device of the default image,
# as PNG files in OUT (one per screen, named after it), in a few headless runs:
#   tour      the start screen, the soft key pad (F9), the toolbox (F9 F9), every page of the
#             first vocabulary (through the page keys of the icon keyboard and the pages, back
#             through the toolbox's GOTO-HOME each time) and the first page after its first key
#             was pressed ten times (screens.py tour)
#   toolbox   the first screen of every toolbox key that opens a menu or screen of its own, the
#             MP3 screen's playlist editor, and the icon chooser on one category
#   ravu      the word index's search: the result menu of a word found and of one not found
#   area      the user area menu's More Items and, from there, the user keys menu; the area
#             chooser of its Switch User Area
#   browser   the file browser of "Load One User Area" on a folder of MTI files
#   store     the Store menu on an icon sequence that holds a message, and (assign) the ASSIGN
#             CORE KEY screen, reached through the soft key pad's user keys set to those functions;
#             (dice) ROLL-DICE's "How Many Dice?" menu, chosen in the tool picker of the message's
#             text entry; (mouse) the four mouse-action menus, chosen in the same picker;
#             (seqset-chooser) LOAD-SEQUENCE-SET's chooser of 37 sets, both its pages; (seqset-
#             menu) the sequence sets menu of the masking menu, its review chooser and a set's
#             details
#             (calibrate) the mouse calibration menu, opened with the script's "audit open"
#   calculator  the scientific calculator after 2 + 3 x 4 =, and the calculators of the 6 x 10
#             and 7 x 12 layouts
#   help      the manual's document viewer on a small help fixture (its first page, the large
#             font, the table of contents, a found word) and the tool help of CALCULATOR
#   reminders the reminder list of three reminders, its edit screen, date picker, time pad,
#             repeat and sound screens (also in the 6 x 10 and 7 x 12 layouts) and the yellow
#             alert of a reminder that fires
#   phone     the dial pad, the phone book, the contact edit dialog, the ringer menu, the modem
#             card's configuration menu and a message's view (opened with "audit open")
#   btphone   the Bluetooth phone's message list of three stored messages
#   bluetooth the Bluetooth menus opened with "audit open" on a device without the Bluetooth
#             hardware: the BlueTooth Menu with its status panel, the speaker menu, the test menu,
#             the paired, available and connected device lists, the switch menu and the Bluetooth
#             phone's configuration menu with its status panel; and the IrDA link's device menu
#             with two devices in range
#   infrared  the infrared menus opened with "audit open": the IR setup menu, a device's function
#             menu, the advanced infrared setup, the device choice and the remote control
#   activity  the activity key editor, the activity choice, the row with an activity's keys and
#             the row's tool editor (an activity place, a tool)
#   manager   the activity manager, the list that chooses one activity and the list that selects
#             several, on 40 activities
#   keyboard  the icon keyboard after one of its keys was pressed ten times
#   divevav   the Zirerururi Divevav menu's advanced options and its words-only lists
#   access    the access-method menu of one switch, the chooser's groups and one-switch list,
#             the scan pattern menu and the default pattern's editor
#   prediction  the prediction list in the strip, the word-prediction sub-menus, the review of
#             the words beginning with "th", the colour chooser of the strip's highlight colours
#   context   the key context menu opened with the right button over the key "talk"
#   abbrev    the abbreviation expansion menu and its list of abbreviations
#   keys      SETUP-KEY's choice of a key with its status keys, and STORE-TEXT-AREA's message line
#             naming a long text by its start, both from the soft key pad's user keys
#   language  the start screen and the toolbox (whose keys show their functions' names in the
#             screen language) in German, French and Spanish (the Language setting)
#   french    on a French device, Add A Word "parler" (already there: replaced): the word type
#             menu and the conjugation review of a regular verb
#   german    on a German device, Add A Word "Quarxel": the word type menu, the noun dialog with
#             and without a plural, its plural and genitive ending menus, the adjective type menu
#   scene     page 4 with a scene, then its scene settings menu (full and both SimpleMode forms),
#             the scene picture list and the scene import's options menu
#   masking   the masking-on-the-fly screen's page view (a key marked, all masked) and icon view
#             (as it opens, all masked), on the root of "activity" the activity choice with a
#             hidden activity and the row with a masked key; the naming dialog of a sequence set, the Word List save
#             dialog, the question before deleting a list and the words a loaded list did not find
#   feedback  the feedback menu's two pages and the USB output menu, opened by user keys 1
#             (FEEDBACK-MENU) and 2 (OUTPUT-MENU); the BlueTooth output menu with its status
#             panel, opened with "audit open" (a device without a module never shows it)
#   maint     the maintenance menu with its system information panel, the system lock menu, the
#             maintenance menu's SimpleMode form, and the hidden menus of Shift and Ctrl: the
#             debugging menu, the SQP menu, its advanced menu, Resize Pages and its page-size menu,
#             all from the soft key pad's user keys
#   diag      the hardware diagnostics menu, the serial test's lamps (loop-back plug), the speech
#             and amplifier menu with the codec dump, the LCD colour bars, the touch test and the
#             switch test
# Everything runs on the program's virtual clock, so the pictures are the same every time.
# Beside each picture NAME.png lies NAME.text: the texts the program drew before it was taken
# (the trace's "text" lines), for readable.py.
set -u
# The system's programs come first on PATH: the scripts run the python3 that scripts/setup.sh
# installs, not one of a version manager earlier on PATH, whose wrapper scripts cost a tenth of a
# second or more at every call.
PATH=/usr/bin:/bin:$PATH
TOLVERN="$1"
IMAGE="$2"
OUT="$3"
HERE="$(cd "$(dirname "$0")" && pwd)"
DATA="$HERE/../../../data"
SCREENS="$HERE/screens.py"
READABLE="$HERE/../readable.py"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The file browser shows the files' dates in the host's local time.
export TZ=UTC
# The trace holds every text drawn on the screen.
export TOLVERN_TRACE_TEXT=1
mkdir -p "$OUT"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A fresh device root of the image, started once so that it holds the settings of user area 1.
base="$WORK/base"
mkdir -p "$base"
cp -r "$IMAGE/." "$base/"
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$base" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
settings="Storage Card/VOC/SETTINGS.1"
[ -f "$base/$settings" ] || fail "no settings file after the first start"

# run NAME SCRIPT: the script on a copy of the fresh root (prepared by the caller when it exists).
run() {
  local root="$WORK/root-$1"
  [ -d "$root" ] || { mkdir -p "$root" && cp -r "$base/." "$root/"; }
  "$TOLVERN" --root "$root" --script "$2" --trace "$WORK/$1.trace" 2> "$WORK/$1.err" ||
    fail "$1: exit status $? ($(tail -3 "$WORK/$1.err"))"
  python3 "$READABLE" split "$2" "$WORK/$1.trace" || fail "$1: the texts of its pictures"
}
new_root() {
  mkdir -p "$WORK/root-$1"
  cp -r "$base/." "$WORK/root-$1/"
  echo "$WORK/root-$1"
}
# The centre of key place ROW COLUMN of the 5 x 9 grid (menus use the same grid).
tap() { echo "tap $((5 + $2 * 88 + 40)) $((146 + $1 * 91 + 41))"; }
# The place of a toolbox key by its function.
tool() {
  awk -F'\t' -v f="$1" '$1 !~ /^#/ && $3 == f && $4 ~ /T/ { print $1, $2 }' "$DATA/vocab/toolbox.tsv"
}
shot() { echo "screenshot $OUT/$1.png"; }

# ---- tour
python3 "$SCREENS" tour "$DATA" "$OUT" "$WORK/tour.txt" "$WORK/tour.manifest" --pad --presses 10 || fail "the tour"
run tour "$WORK/tour.txt"

# ---- toolbox: each key that opens a menu or a screen of its own (a function that only sets
# something, or leaves the toolbox, has no picture; a menu not built yet leaves the toolbox on
# the screen, so its picture changes once it is), then the icon chooser on a category.
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  for f in SETTINGS-MENU SPEECH-MENU ACCESS-METHOD-MENU TRANSFER-MEMORY-MENU USER-AREA-MENU CLOCK-MENU \
           NOTEBOOK-MENU CALCULATOR FILE-ORGANIZER PAGE-MENU CREATE-PAGE MODIFY-PAGE DELETE-PAGE \
           CREATE-ACTIVITY MODIFY-ACTIVITY WORD-PREDICT-MENU DICTIONARY-MENU MP3-PLAYER-MENU IR-SETUP-MENU \
           ZIRERURURI-DIVEVAV-MENU REVIEW-VOCAB-MENU RAVU-ZERAV REMINDERS-MENU HELP BROWSE-ICONS; do
    place=$(tool "$f")
    [ -n "$place" ] || fail "no toolbox key $f in toolbox.tsv"
    tap $place; echo idle
    shot "toolbox-$(tr 'A-Z' 'a-z' <<< "$f")"
    # The image has no activities: the manager's message box is closed with its OK.
    [ "$f" = MODIFY-ACTIVITY ] && { echo key Return; echo idle; }
    # The MP3 screen's Playlist key: the playlist editor, left with its Cancel.
    [ "$f" = MP3-PLAYER-MENU ] && { tap 4 5; echo idle; shot mp3-playlist-editor; echo key Escape; echo idle; }
    # HELP waits for the key to explain: HELP again explains nothing.
    [ "$f" = HELP ] && { tap $place; echo idle; continue; }
    # The Zirerururi Divevav menu has no Cancel: its OK leaves it.
    [ "$f" = ZIRERURURI-DIVEVAV-MENU ] && { tap 4 8; echo idle; continue; }
    [ "$f" = BROWSE-ICONS ] || { echo key Escape; echo idle; }
  done
  # The chooser's second category.
  tap 0 1; echo idle
  shot icon-chooser-category
  echo quit
} > "$WORK/toolbox.txt"
run toolbox "$WORK/toolbox.txt"

# ---- ravu: the word index's search from the toolbox: the result menu of "after" (an icon
# sequence of the first vocabulary) and of a word the vocabulary does not say.
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool RAVU-ZERAV); echo idle
  echo "type after"; echo key Return; echo idle
  shot ravu-search-matches
  tap 4 8; echo idle
  tap $(tool RAVU-ZERAV); echo idle
  echo "type zebra"; echo key Return; echo idle
  shot ravu-search-none
  tap 4 8; echo idle
  echo quit
} > "$WORK/ravu.txt"
run ravu "$WORK/ravu.txt"

# ---- area: the user area menu, its More Items (the key left of Cancel) and Modify User Keys.
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool USER-AREA-MENU); echo idle
  tap 4 6; echo idle
  shot user-area-more-items
  tap 0 1; echo idle
  shot user-keys-menu
  echo quit
} > "$WORK/area.txt"
run area "$WORK/area.txt"
# Switch User Area (the top left key): the chooser of the six areas.
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool USER-AREA-MENU); echo idle
  tap 0 0; echo idle
  shot area-chooser
  tap 4 7; echo idle
  echo quit
} > "$WORK/area-chooser.txt"
run area-chooser "$WORK/area-chooser.txt"

# ---- browser: the default image's MTI files on the USB disk, with a fixed date.
root=$(new_root browser)
mkdir -p "$root/USB Storage"
cp "$IMAGE/Storage Card/VOC/DEFAULT/"*.mti "$root/USB Storage/"
touch -d "2025-06-02 12:00:00 UTC" "$root/USB Storage/"*.mti
# "Load One User Area" (first column, third row), area 2 (second row), Yes to erasing it first.
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool TRANSFER-MEMORY-MENU); echo idle
  tap 2 0; echo idle
  echo answer 6
  tap 1 1; echo idle
  shot file-browser-mti
  echo quit
} > "$WORK/browser.txt"
run browser "$WORK/browser.txt"

# ---- store: user key 1 holds STORE-CORE (114), user key 3 ASSIGN-CORE-KEYS (18).
root=$(new_root store)
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A472\r/' -e 's/^Udk3=[0-9A-F]*\r$/Udk3=A412\r/' "$root/$settings"
grep -q $'^Udk1=A472\r$' "$root/$settings" || fail "no user key setting to change"
cp -r "$root" "$WORK/root-assign"
cp -r "$root" "$WORK/root-dice"
for name in mouse-button-menu mouse-go-menu mouse-move-menu mouse-set-menu; do cp -r "$root" "$WORK/root-$name"; done
# The pad's keys are the rows 1 to 3 of its column. The sequence "talk" "hello" holds a
# message; OK is the middle key of the status strip.
store_menu() {
  echo idle
  echo key F9; echo idle
  tap 1 0; echo idle
  tap 1 1; echo idle
  tap 1 2; echo idle
  echo "tap 660 100"; echo idle
}
{
  store_menu
  shot store-menu
  echo quit
} > "$WORK/store.txt"
run store "$WORK/store.txt"
# ASSIGN CORE KEY on the "hello" key.
{
  echo idle
  echo key F9; echo idle
  tap 3 0; echo idle
  tap 1 2; echo idle
  shot assign-core-key
  echo quit
} > "$WORK/assign.txt"
run assign "$WORK/assign.txt"
# The dice menu: on the Store menu "Spell Message or Define Key Function", the text entry's
# INSERT TOOL key, the picker's fourth page (More Items three times) and its ROLL DICE key.
{
  store_menu
  echo "tap 133 280"; echo idle
  echo "tap 181 562"; echo idle
  for i in 1 2 3; do tap 4 7; echo idle; done
  tap 1 4; echo idle
  shot roll-dice-menu
  echo quit
} > "$WORK/dice.txt"
run dice "$WORK/dice.txt"
grep -q '^tools picker chose 8$' "$WORK/dice.trace" || fail "dice: ROLL-DICE was not chosen in the tool picker"
# The mouse-action menus: the picker's third page holds MOUSE BUTTON (0, 8), MOUSE GO (1, 0),
# MOUSE MOVE (1, 1) and MOUSE SET (1, 2).
for menu in '0 8 mouse-button-menu' '1 0 mouse-go-menu' '1 1 mouse-move-menu' '1 2 mouse-set-menu'; do
  read -r row column name <<< "$menu"
  {
    store_menu
    echo "tap 133 280"; echo idle
    echo "tap 181 562"; echo idle
    for i in 1 2; do tap 4 7; echo idle; done
    tap "$row" "$column"; echo idle
    shot "$name"
    echo quit
  } > "$WORK/$name.txt"
  run "$name" "$WORK/$name.txt"
  grep -q '^menu drawall 0 items ' "$WORK/$name.trace" || fail "$name: no menu"
done
# The sequence-set chooser of LOAD-SEQUENCE-SET (the picker's third page, its first key) on 37
# set directory records made with vocdb: its first page and its second, which holds one name.
root="$WORK/root-seqset-chooser"
mkdir -p "$root" && cp -r "$base/." "$root/"
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A472\r/' "$root/$settings"
for i in $(seq 0 36); do
  "$(dirname "$TOLVERN")/vocdb" --root "$root" put seq "x:E0$(printf '%02X' "$i")00" --hex 01 \
    --label "$(printf 'Set %02d' $((i + 1)))" > /dev/null || fail "vocdb: set $i"
done
{
  store_menu
  echo "tap 133 280"; echo idle
  echo "tap 181 562"; echo idle
  for i in 1 2; do tap 4 7; echo idle; done
  tap 0 0; echo idle
  shot seqset-chooser
  tap 4 7; echo idle
  shot seqset-chooser-last
  echo quit
} > "$WORK/seqset-chooser.txt"
run seqset-chooser "$WORK/seqset-chooser.txt"
grep -q '^chooser first 36 of 37$' "$WORK/seqset-chooser.trace" || fail "seqset-chooser: no second page"
# The sequence sets menu of the Zirerururi Divevav menu's advanced options, opened with both
# modifier lamps on (user keys 1 and 2: CAPS-ON and CTRL; user key 3 the menu, whose question
# about the index's automatic update is answered Yes): the menu with its details item, the
# chooser of the set to review, and the details of "Greetings" (two sequences and a grid key).
root="$WORK/root-seqset-menu"
mkdir -p "$root" && cp -r "$base/." "$root/"
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A4AE\r/' -e 's/^Udk2=[0-9A-F]*\r$/Udk2=A483\r/' \
  -e 's/^Udk3=[0-9A-F]*\r$/Udk3=A4CF\r/' "$root/$settings"
for set in 'x:E00000 01 Greetings' 'x:E4000000 0409FF3102FFFFC700FFFF01FFFFFFFFFF' 'x:E00100 01 Food and drink'; do
  read -r key hex label <<< "$set"
  "$(dirname "$TOLVERN")/vocdb" --root "$root" put seq "$key" --hex "$hex" ${label:+--label "$label"} > /dev/null ||
    fail "vocdb: $key"
done
{
  echo idle
  echo key F9; echo idle; tap 1 0; echo idle
  echo key F9; echo idle; tap 2 0; echo idle
  echo "answer 6"
  echo key F9; echo idle; tap 3 0; echo idle
  tap 4 2; echo idle
  tap 0 0; echo idle
  shot seqsets-menu
  tap 4 0; echo idle
  shot seqset-review-chooser
  tap 0 1; echo idle
  shot seqset-details
  echo quit
} > "$WORK/seqset-menu.txt"
run seqset-menu "$WORK/seqset-menu.txt"
grep -q '^seqset report written' "$WORK/seqset-menu.trace" || fail "seqset-menu: no report"
{
  echo idle
  echo "audit open kCalibrateMenu"
  echo idle
  shot calibrate-mouse-menu
  tap 4 7; echo idle
  echo quit
} > "$WORK/calibrate.txt"
run calibrate "$WORK/calibrate.txt"
grep -q '^menu audit open kCalibrateMenu ended$' "$WORK/calibrate.trace" || fail "calibrate: the menu did not end by Cancel"

# ---- calculator: the scientific calculator after 2 + 3 x 4 = (the basic one is the toolbox's
# CALCULATOR picture), and the calculators of the 6 x 10 and 7 x 12 page layouts, opened with
# the script's "audit open" (a page of that layout would lead to them).
{
  echo idle
  echo "audit open kCalcScientific1Menu"
  echo idle
  tap 2 2; tap 3 4; tap 2 3; tap 1 4; tap 1 1; tap 3 5; echo idle
  shot calculator-scientific
  tap 4 7; echo idle
  echo "audit open kCalcScientific7Menu"
  echo idle
  shot calculator-scientific-6x10
  tap 4 7; echo idle
  echo "audit open kCalcBasic5Menu"
  echo idle
  shot calculator-basic-7x12
  tap 4 7; echo idle
  echo quit
} > "$WORK/calculator.txt"
run calculator "$WORK/calculator.txt"
[ "$(grep -c '^menu audit open kCalc.* ended$' "$WORK/calculator.trace")" = 3 ] || fail "calculator: a calculator did not end by Cancel"
grep -q '^calc show "20"$' "$WORK/calculator.trace" || fail "calculator: no 20 shown"
# ---- notebooks: the chooser of Open Notebook over the area's three notebooks.
root=$(new_root notebooks)
mkdir -p "$root/Storage Card/Notebooks/1"
for n in "Shopping list" "Holiday plans" "Questions for the doctor"; do
  printf 'Some text\r\n' > "$root/Storage Card/Notebooks/1/$n.txt"
done
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool NOTEBOOK-MENU); echo idle
  tap 1 0; echo idle
  shot notebook-chooser
  echo key Escape; echo idle; echo key Escape; echo idle
  echo quit
} > "$WORK/notebooks.txt"
run notebooks "$WORK/notebooks.txt"
grep -q '^chooser first 0 of 3$' "$WORK/notebooks.trace" || fail "notebooks: the chooser did not list the three notebooks"
# ---- help: the help viewers on the image's own help files, as the device carries them: the
# manual's first page, the same page in the large font, its table of contents, a found word
# inverted, and the tool help of CALCULATOR reached through the toolbox's HELP key.
root=$(new_root help)
{
  echo idle
  echo "audit open kHelpDocumentMenu"
  echo idle
  shot help-manual
  tap 4 2; echo idle
  shot help-manual-large
  tap 4 2; echo idle
  tap 4 0; echo idle
  shot help-manual-contents
  tap 4 0; echo idle
  tap 4 3; echo idle
  echo "type switch"; echo "key Return"; echo idle
  shot help-manual-find
  tap 4 8; echo idle
  echo key F9; echo idle; echo key F9; echo idle
  tap $(tool HELP); echo idle
  tap $(tool CALCULATOR); echo idle
  shot help-tool
  tap 4 8; echo idle
  echo quit
} > "$WORK/help.txt"
run help "$WORK/help.txt"
grep -Eq '^help open D "\{Document" pages [0-9]+$' "$WORK/help.trace" || fail "help: the manual: $(grep '^help' "$WORK/help.trace")"
grep -Eq '^help match [0-9]+ [0-9]+ [0-9]+$' "$WORK/help.trace" || fail "help: the find: $(grep '^help' "$WORK/help.trace")"
grep -Eq '^help open T "\{T151" pages [0-9]+$' "$WORK/help.trace" || fail "help: the tool help: $(grep '^help' "$WORK/help.trace")"

# ---- reminders: the list of three reminders (one earlier than now and done, one today, one later),
# selected through the toolbox; its edit screen on the selected one; the sub-screens of the
# three layouts opened with "audit open"; the alert of a reminder due at 08:00.
root=$(new_root reminders)
for n in 1 2 3; do
  case $n in 1) d=28; h=9; t="Water the plants";; 2) d=1; h=8; t="Take the tablets";; 3) d=15; h=17; t="Call Mum";; esac
  m=$([ $n = 1 ] && echo 2 || echo 3)
  printf '[Reminder %s]\r\nId=%s\r\nMonth=%s\r\nDay=%s\r\nYear=2024\r\nHour=%s\r\nMinute=0\r\nRepeatType=%s\r\nRepeatInterval=3\r\nSound=%s\r\nState=%s\r\nText=%s\r\n' \
    $n $((n + 10)) $m $d $h $((n - 1)) $((n + 4)) $([ $n = 1 ] && echo 2 || echo 0) "$t"
done > "$WORK/reminders.ini"
cp "$WORK/reminders.ini" "$root/Storage Card/VOC/Reminders.ini"
{
  echo idle; echo "clock 2024-03-01 07:58"; echo idle
  echo key F9; echo idle; echo key F9; echo idle
  tap $(tool REMINDERS-MENU); echo idle
  shot reminders-list
  tap 4 3; echo idle
  shot reminder-edit
  tap 4 7; echo idle; tap 4 7; echo idle
  for menu in kReminderDateMenu:reminder-date kReminderTimeMenu:reminder-time kReminderRepeatMenu:reminder-repeat \
      kReminderSoundMenu:reminder-sound; do
    echo "audit open ${menu%%:*}"; echo idle
    shot "${menu#*:}"
    if [ "${menu%%:*}" = kReminderDateMenu ]; then tap 0 0; else tap 4 7; fi; echo idle
  done
  for layout in 6x10 7x12; do
    for menu in kReminderEditMenu:reminder-edit kReminderDateMenu:reminder-date kReminderTimeMenu:reminder-time \
        kReminderRepeatMenu:reminder-repeat kReminderSoundMenu:reminder-sound; do
      echo "audit open ${menu%%:*}/$layout"; echo idle
      shot "${menu#*:}-$layout"
      # Cancel: the bottom row's last key but one (the date picker's last key) of that grid.
      last=$([ "${menu%%:*}" = kReminderDateMenu ] && echo 1 || echo 2)
      if [ $layout = 6x10 ]; then echo "tap $((5 + (10 - last) * 79 + 39)) $((146 + 5 * 75 + 37))"
      else echo "tap $((5 + (12 - last) * 66 + 33)) $((146 + 6 * 65 + 32))"; fi
      echo idle
    done
  done
  echo quit
} > "$WORK/reminders.txt"
run reminders "$WORK/reminders.txt"
# The alert over the home page, as a person meets it: a fresh start a minute before it is due.
root=$(new_root reminder_alert)
cp "$WORK/reminders.ini" "$root/Storage Card/VOC/Reminders.ini"
{
  echo idle; echo "clock 2024-03-01 07:59"; echo idle
  echo "wait 61000"; echo idle
  shot reminder-alert
  echo "tap 485 370"; echo idle
  echo quit
} > "$WORK/reminder_alert.txt"
run reminder_alert "$WORK/reminder_alert.txt"
grep -q '^reminder fire 12$' "$WORK/reminder_alert.trace" || fail "reminders: the reminder at 08:00 did not fire"
[ "$(grep -c '^menu audit open kReminder.* ended$' "$WORK/reminders.trace")" = 14 ] || fail "reminders: a screen did not end by Cancel"

# ---- phone: the phone screens opened with the script's "audit open" (no phone back end is
# configured on the default image, so the dial pad's key does nothing there): the dial pad after
# 1 and 2, the phone book of four contacts, the contact edit dialog, the ringer menu and the view
# of one message.
root=$(new_root phone)
python3 -c '
import sys
t = "Anna Berg=+49 30 1234567\r\nBob Smith=5551234\r\nCarla Diaz=+34 91 555 0101\r\nDoctor Office=555 0199\r\n"
open(sys.argv[1], "wb").write(b"\xff\xfe" + t.encode("utf-16-le"))' "$root/Storage Card/VOC/phBook.ini" || fail "phone book"
{
  echo idle
  echo "audit open kDialPadMenu"; echo idle
  tap 0 2; echo idle; tap 0 3; echo idle
  shot phone-dial-pad
  tap 0 1; echo idle
  echo "audit open kPhoneBookMenu"; echo idle
  shot phone-book
  tap 4 8; echo idle
  echo "audit open kContactEditMenu"; echo idle
  shot phone-contact-edit
  tap 4 7; echo idle
  echo "audit open kRingerMenu"; echo idle
  shot phone-ringer-menu
  tap 4 7; echo idle
  echo "audit open kAcConfigMenu"; echo idle
  shot phone-modem-config
  tap 4 8; echo idle
  echo "audit open kMessageViewMenu"; echo idle
  shot phone-message-view
  tap 4 8; echo idle
  echo quit
} > "$WORK/phone.txt"
run phone "$WORK/phone.txt"
for m in kDialPadMenu kPhoneBookMenu kContactEditMenu kRingerMenu kAcConfigMenu kMessageViewMenu; do
  grep -q "^menu audit open $m ended$" "$WORK/phone.trace" || fail "phone: $m did not end"
done

# ---- btphone: the Bluetooth phone's message list on the Bluetooth board (no module answers on
# its port here): the three messages of its store "sms", newest first.
root=$(new_root btphone)
cat > "$root/registry.txt" <<'REG'
[HKEY_LOCAL_MACHINE\Drivers]
[HKEY_LOCAL_MACHINE\Drivers\Display]
[HKEY_LOCAL_MACHINE\Drivers\Display\SMIVGX]
REG
mkdir -p "$root/Storage Card/PHONE"
python3 - "$root/Storage Card/PHONE/sms" <<'PY' || fail "sms store"
import struct, sys
def record(index, stamp, number, text):
    text = text.encode("latin-1")
    return (struct.pack("<HBBBB", index, 1, 0, 0, len(text)) + stamp.encode().ljust(15, b"\0") +
            number.encode().ljust(24, b"\0") + text.ljust(256, b"\0"))
data = (record(1, "26010109300000", "+4930123456", "See you at the station at ten") +
        record(2, "26010312150000", "+4930654321", "Running ten minutes late") +
        record(3, "26010208000000", "5551234", "Lunch tomorrow?"))
open(sys.argv[1], "wb").write(data + bytes(301 * 1024 - len(data)))
PY
{
  echo idle
  echo "audit open kMessageListMenu"; echo idle
  shot phone-message-list
  tap 4 8; echo idle
  echo quit
} > "$WORK/btphone.txt"
run btphone "$WORK/btphone.txt"
grep -q "^menu audit open kMessageListMenu ended$" "$WORK/btphone.trace" || fail "btphone: kMessageListMenu did not end"

# ---- bluetooth: the Bluetooth menus, each opened with "audit open" (the settings and the dial pad
# that lead to them need the Bluetooth hardware or a Bluetooth phone) and left by its Cancel or OK.
{
  echo idle
  for menu in kBtMenu:bt-menu:4,7 kSpeakerMenu:bt-speaker-menu:4,7 kTestMenu:bt-test-menu:4,7 \
              kPairedMenu:bt-paired-devices:4,8 kFoundMenu:bt-available-devices:4,8 \
              kConnectedMenu:bt-connected-devices:4,8 kSwitchMenu:bt-switch-menu:4,7 \
              kBtPhoneConfigMenu:phone-bt-config:4,7 kIrdaConnectMenu:irda-connect:4,8; do
    IFS=: read -r table name key <<< "$menu"
    echo "audit open $table"; echo idle
    shot "$name"
    tap ${key%,*} ${key#*,}; echo idle
  done
  echo quit
} > "$WORK/bluetooth.txt"
run bluetooth "$WORK/bluetooth.txt"
for m in kBtMenu kSpeakerMenu kTestMenu kPairedMenu kFoundMenu kConnectedMenu kSwitchMenu kBtPhoneConfigMenu kIrdaConnectMenu; do
  grep -q "^menu audit open $m ended$" "$WORK/bluetooth.trace" || fail "bluetooth: $m did not end"
done

# ---- infrared: the infrared menus, each opened with "audit open" and left by its Cancel.
{
  echo idle
  for menu in kIrSetupMenu:ir-setup-menu kIrFunctionMenu:ir-function-menu kIrAdvancedMenu:ir-advanced-setup \
              kIrChoiceMenu:ir-choose-device kIrRemoteMenu:ir-remote-control; do
    IFS=: read -r table name <<< "$menu"
    echo "audit open $table"; echo idle
    shot "$name"
    tap 4 7; echo idle
  done
  echo quit
} > "$WORK/infrared.txt"
run infrared "$WORK/infrared.txt"
for m in kIrSetupMenu kIrFunctionMenu kIrAdvancedMenu kIrChoiceMenu kIrRemoteMenu; do
  grep -q "^menu audit open $m ended$" "$WORK/infrared.trace" || fail "infrared: $m did not end"
done

# ---- activity: the first key row hosts the activity row (A4 2A) without the first
# vocabulary's activities (an empty activity area, the program's own activity settings); user
# key 1 holds CREATE-ACTIVITY (66), user key 3 ASSIGN-ACTIVITY-KEYS (91). "Meal" is created
# with "I am hungry" on its first key and a second row: the key editor, the activity choice,
# the row with the activity's keys, then the tool editor of the last row position as an
# activity place and as a tool.
root=$(new_root activity)
python3 - "$root/Storage Card/VOC/KEYS.1" "$root/$settings" <<'PY' || fail "no first key row to change"
import os, re, sys
keys = open(sys.argv[1], "rb").read().decode("latin-1")
for c in range(1, 10):
    keys, n = re.subn(r"(\[Row1,Col%d\]\r\n[^\[]*?)Contents=[0-9A-F]*\r\n" % c,
                      lambda m: m.group(1) + "Contents=A42A\r\n", keys, count=1)
    if n != 1:
        sys.exit(1)
open(sys.argv[1], "wb").write(keys.encode("latin-1"))
open(os.path.join(os.path.dirname(sys.argv[1]), "ACT.1"), "wb").write(b"DB1")
settings = open(sys.argv[2], "rb").read().decode("latin-1")
for name, value in (("CrntActivity", 0), ("GetActivity", 1), ("StaticActivity", -1), ("PictPred", 0)):
    settings, n = re.subn(r"^%s=-?[0-9]*\r$" % name, "%s=%d\r" % (name, value), settings, flags=re.M)
    if n < 1:
        sys.exit(1)
open(sys.argv[2], "wb").write(settings.encode("latin-1"))
PY
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A442\r/' -e 's/^Udk3=[0-9A-F]*\r$/Udk3=A45B\r/' "$root/$settings"
grep -q $'^Udk3=A45B\r$' "$root/$settings" || fail "no user key setting to change"
# The name keyboard's OK (757 562), the icon chooser's Cancel (750 552).
{
  echo idle; echo key F1; echo idle; echo type Meal; echo idle
  echo "tap 757 562"; echo idle; echo "tap 750 552"; echo idle
  tap 2 0; echo idle; echo type I am hungry; echo idle; echo "tap 757 562"; echo idle
  echo answer 0; tap 2 8; echo idle
  shot activity-key-editor
  tap 4 8; echo idle
  shot activity-choice
  tap 0 0; echo idle
  shot activity-row
  echo key F3; echo idle
  tap 0 8; echo idle
  shot activity-tool-place
  tap 0 5; echo idle
  shot activity-tool-editor
  tap 4 7; echo idle
  echo quit
} > "$WORK/activity.txt"
run activity "$WORK/activity.txt"

# ---- manager: the activity root of "activity" with 40 activities ("Act 0" to "Act 39", the
# second not shown), user key 2 holding MODIFY-ACTIVITY (60): the activity manager on the first
# activity and its rearrange menu, then, through the transfer menu's save sub-menu, the list that chooses one activity
# and the list that selects several (its first two selected).
root=$(new_root manager)
cp "$WORK/root-activity/Storage Card/VOC/KEYS.1" "$root/Storage Card/VOC/KEYS.1"
sed -i -e 's/^Udk2=[0-9A-F]*\r$/Udk2=A43C\r/' "$root/$settings"
grep -q $'^Udk2=A43C\r$' "$root/$settings" || fail "no user key setting to change"
vocdb="$(dirname "$TOLVERN")/vocdb"
directory=""
for i in $(seq 0 39); do
  a=$((100 + i))
  directory="$directory$(printf '%02X%02X' $((a & 255)) $((a >> 8)))"
  "$vocdb" --root "$root" put act "x:48$(printf '%02X%02X' $((a & 63)) $((a >> 6)))" --hex "0$((i == 1 ? 0 : 1))0100" \
    --label "Act $i" > /dev/null || fail "vocdb put"
done
"$vocdb" --root "$root" put act x:44 --hex "$directory" > /dev/null || fail "vocdb put"
{
  echo idle; echo key F2; echo idle
  shot activity-manager
  # The manager's Rearrange Activity Keys: the rearrange menu, closed again with Escape.
  tap 3 0; echo idle
  shot activity-rearrange
  echo key Escape; echo idle
  tap 4 8; echo idle
  echo key F9; echo idle; echo key F9; echo idle
  tap $(tool TRANSFER-MEMORY-MENU); echo idle
  tap 3 2; echo idle
  tap 1 3; echo idle
  shot activity-list-choose
  tap 4 8; echo idle
  tap 3 3; echo idle
  tap 0 0; echo idle; tap 0 1; echo idle
  shot activity-list-select
  tap 4 7; echo idle
  echo quit
} > "$WORK/manager.txt"
run manager "$WORK/manager.txt"

# ---- keyboard: "hello" ten times (two presses say "Hi there!").
{
  echo idle
  for i in 1 2 3 4 5 6 7 8 9 10; do tap 1 2; echo idle; done
  shot keyboard-10-presses
  echo quit
} > "$WORK/keyboard.txt"
run keyboard "$WORK/keyboard.txt"

# ---- divevav: the Zirerururi Divevav menu's advanced options (the menu itself is the toolbox's
# picture), and the lists in the words-only style chosen there.
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool ZIRERURURI-DIVEVAV-MENU); echo idle
  tap 4 2; echo idle
  shot divevav-advanced
  tap 0 3; echo idle; tap 4 8; echo idle
  shot divevav-words-only
  tap 4 8; echo idle
  echo quit
} > "$WORK/divevav.txt"
run divevav "$WORK/divevav.txt"

# ---- access: one switch (SelTech 1): the access-method menu, the chooser's groups and its
# one-switch list, the scan pattern menu and the default pattern's editor.
root=$(new_root access)
sed -i -e 's/^SelTech=0\r$/SelTech=1\r/' "$root/$settings"
grep -q $'^SelTech=1\r$' "$root/$settings" || fail "no SelTech setting to change"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool ACCESS-METHOD-MENU); echo idle
  shot access-settings-one-switch
  tap 0 0; echo idle
  shot access-chooser
  tap 1 3; echo idle
  shot access-chooser-one-switch
  tap 4 7; echo idle; tap 4 7; echo idle
  tap 1 6; echo idle
  shot scan-pattern-menu
  tap 2 2; echo idle
  shot scan-pattern-editor
  echo quit
} > "$WORK/access.txt"
run access "$WORK/access.txt"

# ---- prediction: word prediction on in communication mode (WpActive, SequiconPred), the
# list "th" gives in the strip; then the word-prediction menu's set-up and WordQ sub-menus.
root=$(new_root prediction)
sed -i -e 's/^WpActive=[0-9]*\r$/WpActive=1\r/' -e 's/^SequiconPred=[0-9]*\r$/SequiconPred=1\r/' "$root/$settings"
{
  echo idle; echo type th; echo idle
  shot prediction-list
  echo quit
} > "$WORK/prediction.txt"
run prediction "$WORK/prediction.txt"

# ---- context: the right button over the second row's "talk" key; the menu stays up unanswered.
{
  echo idle
  echo "rtap 133 278"; echo idle
  shot key-context-menu
  echo key Escape; echo idle
  echo quit
} > "$WORK/context.txt"
run context "$WORK/context.txt"

# ---- abbreviations: the word-prediction menu's "Set-Up Abbreviation Expansion" (third key of
# its fourth row), then the list shown step by step ("Review Method" left cell, then "REVIEW TO
# DISPLAY") with three abbreviations stored.
root=$(new_root abbrev)
for a in "BTW:by the way" "ASAP:as soon as possible" "4U:for you"; do
  "$(dirname "$TOLVERN")/vocdb" --root "$root" put spell "t:C${a%%:*}" "${a#*:}" > /dev/null || fail "vocdb: ${a%%:*}"
done
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool WORD-PREDICT-MENU); echo idle
  tap 3 3; echo idle
  shot abbreviation-menu
  tap 0 4; echo idle; tap 2 4; echo idle
  shot abbreviation-list
  echo quit
} > "$WORK/abbrev.txt"
run abbrev "$WORK/abbrev.txt"

# The review of the dictionary: the toolbox's WORD-PREDICT-MENU key, "Set Up Word Prediction",
# "REVIEW TO DISPLAY" with the start letters "th".
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool WORD-PREDICT-MENU); echo idle
  tap 3 1; echo idle
  tap 2 4; echo idle; echo "type th"; echo key Return; echo idle
  shot prediction-review
  echo quit
} > "$WORK/review.txt"
run review "$WORK/review.txt"
# The strip's colours: the word-prediction menu's "Highlight Color" key. The device's screen has
# more than 8 bits a pixel, so the colour mixer with the word prediction preview chooses them
# (the palette chooser serves only screens without the mixer).
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool WORD-PREDICT-MENU); echo idle
  tap 2 4; echo idle
  shot prediction-highlight-color
  echo quit
} > "$WORK/highlight.txt"
run highlight "$WORK/highlight.txt"

# ---- keys: user key 1 holds SETUP-KEY (101), user key 2 STORE-TEXT-AREA (246).
root=$(new_root keys)
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A465\r/' -e 's/^Udk2=[0-9A-F]*\r$/Udk2=A4F6\r/' "$root/$settings"
grep -q $'^Udk2=A4F6\r$' "$root/$settings" || fail "no user key setting to change"
{
  echo idle
  echo key F9; echo idle
  tap 1 0; echo idle
  shot key-setup-choose
  echo "tap 751 100"; echo idle
  echo "type Could you please open the window a little, it is warm in here"; echo idle
  echo key F9; echo idle
  tap 2 0; echo idle
  shot store-text-choose
  echo key Escape; echo idle
  echo quit
} > "$WORK/keys.txt"
run keys "$WORK/keys.txt"

# ---- language: the Language setting of user area 1 (1 German, 2 French, 3 Spanish).
for l in 1:de 2:fr 3:es; do
  root=$(new_root "lang-${l#*:}")
  sed -i -e "s/^Language=[0-9]*\r$/Language=${l%%:*}\r/" "$root/$settings"
  grep -q "^Language=${l%%:*}"$'\r$' "$root/$settings" || fail "no Language setting to change"
  printf 'idle\n%s\nkey F9\nidle\nkey F9\nidle\n%s\nquit\n' "$(shot "start-${l#*:}")" "$(shot "toolbox-${l#*:}")" \
    > "$WORK/lang.txt"
  run "lang-${l#*:}" "$WORK/lang.txt"
done

# ---- french: the prediction set-up's Add A Word on a French device: "parler", replaced (Yes),
# the word type menu, "regular verb infinitive" and its conjugation review.
root=$(new_root french)
sed -i -e 's/^Language=[0-9]*\r$/Language=2\r/' "$root/$settings"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool WORD-PREDICT-MENU); echo idle; tap 3 1; echo idle; tap 1 1; echo idle
  echo "type parler"; echo "answer 6"; echo key Return; echo idle
  shot french-word-type
  tap 0 0; echo idle
  shot french-conjugation-review
  tap 4 7; echo idle; tap 4 7; echo idle
  echo quit
} > "$WORK/french.txt"
run french "$WORK/french.txt"

# ---- german: the prediction set-up's Add A Word on a German device: "Quarxel", the word type
# menu; "noun": the noun dialog, its plural ending menu and genitive ending menu (each left with
# Cancel), the dialog without a plural; Cancel, then "adjective": the adjective type menu.
root=$(new_root german)
sed -i -e 's/^Language=[0-9]*\r$/Language=1\r/' "$root/$settings"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool WORD-PREDICT-MENU); echo idle; tap 3 1; echo idle; tap 1 1; echo idle
  echo "type Quarxel"; echo key Return; echo idle
  shot german-word-type
  tap 0 3; echo idle
  shot german-noun-dialog
  tap 2 0; echo idle
  shot german-plural-ending
  tap 4 7; echo idle; tap 1 3; echo idle
  shot german-genitive-ending
  tap 4 7; echo idle; tap 0 0; echo idle
  shot german-noun-no-plural
  tap 4 7; echo idle; tap 1 3; echo idle
  shot german-adjective-type
  tap 4 7; echo idle; tap 4 7; echo idle
  echo quit
} > "$WORK/german.txt"
run german "$WORK/german.txt"

# ---- scene: page mode on page 4 (the first vocabulary's core words) with a visual scene, a sky
# over a field, laid over rows 1 to 2 and columns 1 to 3 at transparency 30.
root=$(new_root scene)
sed -i -e 's/^SpCom=[0-9]*\r$/SpCom=0\r/' -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$root/$settings"
mkdir -p "$root/Storage Card/SCENES"
python3 -c '
import sys
w, h = 320, 220
out = bytearray(b"P6\n%d %d\n255\n" % (w, h))
for y in range(h):
    for x in range(w):
        out += bytes((60 + y // 2, 150 + y // 3, 250 - y // 2) if y < 140 else (40 + x // 8, 140 + (x * y) % 40, 30))
sys.stdout.buffer.write(out)' | cjpeg -quality 90 > "$root/Storage Card/SCENES/FIELD.ZYN" || fail "the scene picture"
"$(dirname "$TOLVERN")/vocdb" --root "$root" put page x:D00400 --mark-b \
  --hex 01004649454C440000000000010000000100000002000000030000001E000000 > /dev/null || fail "the scene record"
# Then the scene menus on that page, each opened through its screen-audit opener and left with
# Cancel: the scene settings menu, its two SimpleMode forms, the picture list (the image's
# scenes and FIELD, thumbnails made on first use) and the import's options menu (over the
# Tools key picture).
{
  echo idle
  shot page-scene
  for menu in kSceneSettingsMenu:scene-settings kScenePictureForm:scene-settings-simple \
      kSceneSizeForm:scene-size-simple kScenePictureMenu:scene-pictures kSceneOptionsMenu:scene-options; do
    echo "audit open ${menu%%:*}"; echo idle
    shot "${menu#*:}"
    tap 4 7; echo idle
  done
  echo quit
} > "$WORK/scene.txt"
run scene "$WORK/scene.txt"
grep -q '^menu audit open kSceneOptionsMenu ended$' "$WORK/scene.trace" || fail "scene: the options menu did not end"

# ---- masking: masking on (VocabMasking), user key 1 holding VOCABULARY-MASKING-ON THE FLY
# (247). The page view on page 4 after its key "like" was touched (marked) and after the status
# strip's "Mask These Page Keys"; the icon view as it opens and after "Mask All" (masked keys
# greyed).
root=$(new_root masking)
sed -i -e 's/^VocabMasking=[0-9]*\r$/VocabMasking=1\r/' -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A4F7\r/' "$root/$settings"
grep -q $'^VocabMasking=1\r$' "$root/$settings" || fail "no VocabMasking setting to change"
cp -r "$root" "$WORK/root-masking-page"
cp -r "$root" "$WORK/root-masking-lists"
sed -i -e 's/^SpCom=[0-9]*\r$/SpCom=0\r/' -e 's/^CrntPage=[0-9]*\r$/CrntPage=4\r/' "$WORK/root-masking-page/$settings"
{
  echo idle; echo key F9; echo idle; tap 1 0; echo idle
  tap 1 1; echo idle
  shot masking-page-view
  echo "tap 660 100"; echo idle
  shot masking-page-all-masked
  echo "tap 20 20"; echo idle
  echo quit
} > "$WORK/masking-page.txt"
run masking-page "$WORK/masking-page.txt"
grep -q '^mask screen open view page$' "$WORK/masking-page.trace" || fail "masking-page: no page view"
{
  echo idle; echo key F9; echo idle; tap 1 0; echo idle
  shot masking-icon-view
  echo "tap 660 100"; echo idle
  shot masking-icon-all-masked
  echo "tap 20 20"; echo idle
  echo quit
} > "$WORK/masking.txt"
run masking "$WORK/masking.txt"
grep -q '^mask screen open view icons$' "$WORK/masking.trace" || fail "masking: no icon view"
# The root of "activity" with masking on: its activity "Meal" hidden in the choice (greyed),
# then opened in navigate mode and its key "I am hungry" masked (greyed).
cp -r "$WORK/root-activity" "$WORK/root-masking-activity"
sed -i -e 's/^VocabMasking=[0-9]*\r$/VocabMasking=1\r/' -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A4F7\r/' \
  "$WORK/root-masking-activity/$settings"
{
  echo idle; echo key F9; echo idle; tap 1 0; echo idle
  tap 0 0; echo idle
  shot masking-choice-activity-hidden
  echo "tap 748 100"; echo idle; tap 0 0; echo idle
  tap 0 0; echo idle
  shot masking-activity-key-masked
  echo "tap 20 20"; echo idle
  echo quit
} > "$WORK/masking-activity.txt"
run masking-activity "$WORK/masking-activity.txt"
grep -q '^mask navigate activity ' "$WORK/masking-activity.trace" || fail "masking-activity: Meal was not opened"
grep -q '^mask toggle 7 00000000 mark$' "$WORK/masking-activity.trace" ||
  fail "masking-activity: the key of Meal was not masked"
# The dialogs of the Zirerururi Divevav menu with a teacher's list "Animals" beside the image's
# lists: the naming dialog of "Save As Sequence Set", then from the advanced options "Save As
# Word List", the Word Lists menu's question before deleting "core", and loading "Animals",
# three messages the vocabulary says and "zebra", which it does not: the question about the one
# word not found.
printf 'can i pet your dog\r\nplease feed the dog\r\nthis is my dog\r\nzebra\r\n' \
  > "$WORK/root-masking-lists/Storage Card/WordLists/Animals.txt"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $(tool ZIRERURURI-DIVEVAV-MENU); echo idle
  tap 4 3; echo idle
  shot seqset-name-dialog
  echo key Escape; echo idle
  tap 4 2; echo idle
  tap 3 0; echo idle
  shot wordlist-save-dialog
  echo key Escape; echo idle
  tap 1 0; echo idle; tap 2 0; echo idle; tap 0 2; echo idle
  shot wordlist-delete-question
  echo key Escape; echo idle
  tap 0 0; echo idle; tap 0 1; echo idle
  shot wordlist-words-not-found
  echo key Escape; echo idle
  echo quit
} > "$WORK/masking-lists.txt"
run masking-lists "$WORK/masking-lists.txt"
grep -q '^wordlist apply "Animals" unmasked [1-9][0-9]* rejected 1$' "$WORK/masking-lists.trace" ||
  fail "masking-lists: Animals was not applied with only zebra rejected"

# ---- feedback: user key 1 holds FEEDBACK-MENU (11), user key 2 OUTPUT-MENU (5); the image's
# output method is USB.
root=$(new_root feedback)
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A40B\r/' -e 's/^Udk2=[0-9A-F]*\r$/Udk2=A405\r/' "$root/$settings"
grep -q $'^Udk2=A405\r$' "$root/$settings" || fail "no user key setting to change"
{
  echo idle; echo key F1; echo idle
  shot feedback-menu
  tap 4 6; echo idle
  shot feedback-menu-page2
  tap 4 7; echo idle
  echo key F2; echo idle
  shot output-menu-usb
  tap 4 7; echo idle
  echo "audit open kBluetoothMenu"; echo idle
  shot output-menu-bluetooth
  tap 4 7; echo idle
  echo quit
} > "$WORK/feedback.txt"
run feedback "$WORK/feedback.txt"

# ---- maint: user key 1 holds MAINT-MENU (21); user key 2 SHIFT, CTRL and TRANSFER-MEMORY-MENU
# (130, 131, 14), which open the debugging menu; user key 3 SHIFT, CTRL and MAINT-MENU, the SQP menu.
root=$(new_root maint)
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A415\r/' -e 's/^Udk2=[0-9A-F]*\r$/Udk2=A482A483A40E\r/' \
  -e 's/^Udk3=[0-9A-F]*\r$/Udk3=A482A483A415\r/' "$root/$settings"
grep -q $'^Udk3=A482A483A415\r$' "$root/$settings" || fail "no user key setting to change"
{
  echo idle; echo key F1; echo idle
  shot maintenance-menu
  tap 0 0; echo idle
  shot system-lock-menu
  tap 4 7; echo idle; tap 4 7; echo idle
  echo key F2; echo idle
  shot debugging-menu
  tap 4 7; echo idle
  echo key F3; echo idle
  shot sqp-menu
  tap 0 3; echo idle
  shot sqp-advanced-menu
  tap 0 6; echo idle
  shot resize-pages-menu
  tap 1 0; echo idle
  shot resize-page-size-menu
  tap 4 7; echo idle; tap 4 7; echo idle; tap 4 7; echo idle; tap 4 7; echo idle
  echo quit
} > "$WORK/maint.txt"
run maint "$WORK/maint.txt"
[ "$(grep -c '^menu open .*"\(MAINTENANCE MENU\|SYSTEM LOCK MENU\|DEBUGGING MENU\|SQPs Menu\|Advanced SQPs Menu\|Resize Pages Menu\|Select a Page Size -  Shrink ALL Pages\)"' "$WORK/maint.trace")" = 7 ] ||
  fail "maint: a menu did not open: $(grep '^menu open' "$WORK/maint.trace")"
# SimpleMode: the maintenance menu offers the System Lock switch alone.
root=$(new_root maint-simple)
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A415\r/' "$root/$settings"
sed -i -e 's/^SimpleMode=[0-9]*\r$/SimpleMode=1\r/' "$root/Storage Card/VOC/TL.INI"
grep -q $'^SimpleMode=1\r$' "$root/Storage Card/VOC/TL.INI" || fail "no SimpleMode setting to change"
{ echo idle; echo key F1; echo idle; shot maintenance-menu-simple; tap 4 7; echo idle; echo quit; } > "$WORK/maint-simple.txt"
run maint-simple "$WORK/maint-simple.txt"
grep -q '^menu open 1041 "MAINTENANCE MENU" items 3$' "$WORK/maint-simple.trace" || fail "maint-simple: not the SimpleMode form"

# ---- diag: the hardware diagnostics from the maintenance menu (user key 1 holds MAINT-MENU):
# the diagnostics menu, the serial test's lamps with the loop-back plug on "COM3:", the speech
# and amplifier menu with the codec dump, the LCD colour bars, the touch test after a touch and
# the switch test with a switch held.
root=$(new_root diag)
sed -i -e 's/^Udk1=[0-9A-F]*\r$/Udk1=A415\r/' "$root/$settings"
echo "COM3=loopback" > "$root/host.ini"
{
  echo idle; echo key F1; echo idle; tap 3 0; echo idle
  shot diagnostics-menu
  tap 2 0; echo "wait 500"; echo idle; shot diag-serial-lamps; tap 4 7; echo idle
  tap 3 0; echo idle; tap 4 0; echo idle; shot diag-speech-codec-dump; tap 4 8; echo idle
  tap 4 0; echo idle; shot diag-lcd-bars; tap 4 7; echo idle
  tap 0 0; echo idle; echo "down 400 300"; echo "wait 200"; echo "up 400 300"; echo idle; shot diag-touch
  tap 2 4; echo idle
  tap 1 0; echo idle; echo "switch 0 down"; echo "wait 300"; echo idle; shot diag-switch
  echo "switch 0 up"; echo "wait 300"; echo idle; tap 4 7; echo idle
  tap 4 7; echo idle; tap 4 7; echo idle; echo quit
} > "$WORK/diag.txt"
run diag "$WORK/diag.txt"
[ "$(grep -c '^diag lamp [123] good$' "$WORK/diag.trace")" = 3 ] || fail "diag: the serial lamps are not green"

# The review screen of REVIEW TO DISPLAY (the first screenful of the image's vocabulary), the
# expanded search's matches of "please", and the auditory prompts and dynamic activity menus,
# each menu opened by user key 1 holding its code.
review_menu() {
  local name=$1 code=$2
  local root
  root=$(new_root "$name")
  sed -i -e "s/^Udk1=[0-9A-F]*\r\$/Udk1=A4$code\r/" "$root/$settings"
  grep -q "^Udk1=A4$code" "$root/$settings" || fail "$name: user key 1 not set"
}
press_user_key() { printf 'switch 7 down\nwait 100\nswitch 7 up\nwait 200\nidle\n'; }
review_menu review-screen 0C
{ echo idle; press_user_key; tap 2 0; echo idle; shot review-screen; tap 4 8; echo idle; tap 4 7; echo idle
  echo quit; } > "$WORK/review-screen.txt"
run review-screen "$WORK/review-screen.txt"
grep -q '^review screen kind 1 entries 28$\|^review screen kind [123] entries [1-9]' "$WORK/review-screen.trace" ||
  fail "review-screen: no entries shown"
review_menu search-matches 0C
{ echo idle; press_user_key; tap 1 0; echo idle; echo 'type please'; echo idle; echo 'key Return'; echo idle
  shot search-matches; tap 4 8; echo idle; tap 4 7; echo idle; echo quit; } > "$WORK/search-matches.txt"
run search-matches "$WORK/search-matches.txt"
grep -q '^review search "please" matches [1-9]' "$WORK/search-matches.trace" || fail "search-matches: nothing found"
review_menu auditory-prompts-menu 18
{ echo idle; press_user_key; shot auditory-prompts-menu; tap 4 7; echo idle; echo quit; } > "$WORK/auditory.txt"
run auditory-prompts-menu "$WORK/auditory.txt"
review_menu dynamic-activity-menu 54
{ echo idle; press_user_key; shot dynamic-activity-menu; tap 4 7; echo idle; echo quit; } > "$WORK/dynamic.txt"
run dynamic-activity-menu "$WORK/dynamic.txt"
