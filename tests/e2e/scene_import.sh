#!/usr/bin/env bash
# Scene import through scenetool, on the program's own routines: the names picture files
# propose (numbered while taken), typed names refused with the reason, a 4000 x 3000 photo saved
# as a JPEG of quality 80 fitted into 800 x 454 (605 x 453; turned a quarter 340 x 454) with a
# 74 x 62 thumbnail, the chooser's list; and the default image's scenes: JPEG of quality 80 with
# one side on the 800 x 454 box, a list file for every language code. Then the import as a person
# meets it: the toolbox's Transfer Memory menu, "Import Scenes", two pictures of a USB disk chosen
# with Select All, and the options menu for the first: its keys at their places (the turns in
# the first column, Rename and the aspect ratio below the picture, "Import all ..." at the
# bottom left) and the turns acting each its own way.
. "$(dirname "$0")/lib.bash"
SCENETOOL="$(dirname "$TOLVERN")/scenetool"
[ -x "$SCENETOOL" ] || fail "no scenetool beside $TOLVERN"
command -v identify > /dev/null || fail "identify is needed"
root=$(new_root)
scenes="$root/Storage Card/SCENES"
tool() { "$SCENETOOL" --root "$root" "$@"; }
rm -f "$scenes"/*
name() { tool name "\\Storage Card\\$1"; }

while read -r file first then; do
  got=$(name "$file") || fail "name $file: status $?"
  [ "$got" = "$first" ] || fail "name $file: $got, want $first"
  printf 'x' > "$scenes/$first.ZYN"
  got=$(name "$file")
  [ "$got" = "$then" ] || fail "name $file with $first taken: $got, want $then"
done <<'CASES'
photo.jpg PHOTO PHOTO2
Beach2012.jpg BEACH201 BEACH202
Beach1.jpg BEACH1 BEACH2
2cats.bmp S2CATS S2CATS2
CASES
rm -f "$scenes"/*

msg=$(tool validate "MY CAT" 2>&1) && fail "a name with a blank was taken"
echo "$msg" | grep -q "^  is not a valid character.$" || fail "the blank's message: $msg"
echo "$msg" | grep -q "^Valid characters are \\$" || fail "the valid characters: $msg"
tool validate GARDEN > /dev/null || fail "GARDEN refused"

convert -size 4000x3000 gradient:red-blue -quality 92 "$WORK/big.jpg" || fail "making the photo"
out=$(tool --large-memory import "$WORK/big.jpg" --name Photo) || fail "import: status $?"
[ "${out%% /*}" = "PHOTO 605 x 453" ] || fail "import printed $out"
[ "$(identify -format '%m %wx%h %Q' "$scenes/PHOTO.ZYN")" = "JPEG 605x453 80" ] || fail "PHOTO.ZYN: $(identify "$scenes/PHOTO.ZYN")"
out=$(tool --large-memory import "$WORK/big.jpg" --rotate 90) || fail "import turned: status $?"
[ "${out%% /*}" = "BIG 340 x 454" ] || fail "import turned printed $out"
[ "$(identify -format '%m %wx%h %Q' "$scenes/BIG.ZYN")" = "JPEG 340x454 80" ] || fail "BIG.ZYN: $(identify "$scenes/BIG.ZYN")"
tool thumb PHOTO > /dev/null || fail "thumb"
[ "$(identify -format '%m %wx%h' "$scenes/PHOTO.THB")" = "JPEG 74x62" ] || fail "the thumbnail"
# Over the board's limit: the megapixel message, nothing written.
msg=$(tool import "$WORK/big.jpg" --name OVER 2>&1) && fail "a 12-megapixel photo taken on the smaller board"
echo "$msg" | grep -q "6.2 megapixels (3072 x 2048)" || fail "the limit's message: $msg"
[ ! -e "$scenes/OVER.ZYN" ] || fail "OVER.ZYN written"
# A taken name is refused and the picture stays.
cp "$scenes/PHOTO.ZYN" "$WORK/photo.before"
tool --large-memory import "$WORK/big.jpg" --name photo --no-aspect 2> /dev/null && fail "PHOTO imported twice"
cmp -s "$scenes/PHOTO.ZYN" "$WORK/photo.before" || fail "PHOTO.ZYN replaced"
# Not a picture.
printf 'hello' > "$WORK/notes.jpg"
tool import "$WORK/notes.jpg" 2> /dev/null && fail "a text file imported"
[ "$(tool list | tr '\n' ' ')" = "BIG PHOTO " ] || fail "the list: $(tool list)"

# The default image.
image_scenes="$IMAGE/Storage Card/SCENES"
count=0
for f in "$image_scenes"/*.ZYN; do
  read -r kind w h q < <(identify -format '%m %w %h %Q' "$f")
  [ "$kind $q" = "JPEG 80" ] || fail "$f: $kind quality $q"
  { [ "$w" -le 800 ] && [ "$h" -le 454 ] && { [ "$w" = 800 ] || [ "$h" = 454 ]; }; } || fail "$f is $w x $h"
  count=$((count + 1))
done
[ "$count" -ge 5 ] || fail "$count default scenes"
for code in en de fr sp es nl; do
  list="$IMAGE/Storage Card/VOC/DEFAULT/seqscenes_$code.TXT"
  [ -s "$list" ] || fail "no list $list"
  while read -r n; do
    n=${n%$'\r'}
    [ -e "$image_scenes/$n.ZYN" ] || fail "$code lists $n, which has no picture"
  done < "$list"
done
# Without icon sequences the chooser hides the listed scenes.
all=$("$SCENETOOL" --root "$IMAGE" list | wc -l)
shown=$("$SCENETOOL" --root "$IMAGE" --no-sequences list | wc -l)
listed=$(grep -c . "$IMAGE/Storage Card/VOC/DEFAULT/seqscenes_en.TXT")
[ "$shown" -eq $((all - listed)) ] || fail "$shown shown without icon sequences of $all, $listed listed"

# ---- the options menu, reached from the start screen
root=$(new_root menu)
mkdir -p "$root/USB Storage"
convert -size 120x90 gradient:green-yellow "BMP3:$root/USB Storage/lawn.bmp" &&
  convert -size 120x90 gradient:red-blue "BMP3:$root/USB Storage/sky.bmp" || fail "making the pictures"
transfer_key=$(toolbox_key TRANSFER-MEMORY-MENU)
[ -n "$transfer_key" ] || fail "no TRANSFER-MEMORY-MENU key in the toolbox"
{
  echo idle; echo key F9; echo idle; echo key F9; echo idle
  tap $transfer_key; echo idle
  tap 0 4; echo idle                  # Import Scenes: the browser of the USB disk
  tap 4 2; echo idle; tap 4 8; echo idle   # Select All, OK: the options of LAWN
  echo "screenshot $WORK/options.png"
  tap 2 0; echo idle                  # Rotate Left
  echo "screenshot $WORK/left.png"
  tap 3 0; echo idle; tap 3 0; echo idle   # Rotate Right twice: a quarter right in all
  echo "screenshot $WORK/right.png"
  tap 4 7; echo idle; tap 4 7; echo idle   # Cancel, for LAWN and for SKY
  echo quit
} > "$WORK/menu.txt"
"$TOLVERN" --root "$root" --script "$WORK/menu.txt" --trace "$WORK/menu.trace" 2>/dev/null || fail "menu: status $?"
grep -q '^scene imported 0 of 2$' "$WORK/menu.trace" || fail "menu: $(grep '^scene' "$WORK/menu.trace")"
# The key place of each item at the menu's first drawing, by its text.
first_drawing=$(sed -n '/^menu open 0 "Select Scene options, then OK." items 8$/,/^menu draw 7 /p' "$WORK/menu.trace")
while IFS=: read -r place text; do
  echo "$first_drawing" | grep -q "^menu draw [0-9]* $place .* \"$text" || fail "menu: \"$text\" is not at $place"
done <<'PLACES'
0x20:Rotate Left
0x30:Rotate Right
0x33:Rename Scene
0x43:Maintain Aspect Ratio
0x47:Cancel
0x48:OK
0x31:Import As Icon
0x40:Import all scenes without
PLACES
# The picture, a gradient from green at the top to yellow at the bottom, turned: the green edge
# on the left after Rotate Left, on the right after a quarter to the right (red low: green).
greenish() { [ $((16#$(pixels "$1" "$2" "$3" "$2" "$3" | cut -c1-2))) -lt 64 ]; }
greenish "$WORK/options.png" 285 175 && ! greenish "$WORK/options.png" 285 380 || fail "menu: the picture is not upright"
greenish "$WORK/left.png" 285 380 && ! greenish "$WORK/left.png" 440 175 || fail "menu: Rotate Left did not turn it left"
greenish "$WORK/right.png" 440 380 && ! greenish "$WORK/right.png" 285 175 || fail "menu: Rotate Right did not turn it right"
echo "ok"
