#!/usr/bin/env bash
# Scene import through scenetool, on the program's own routines: the names picture files
# propose (numbered while taken), typed names refused with the reason, a 4000 x 3000 photo saved
# as a JPEG of quality 80 fitted into 800 x 454 (605 x 453; turned a quarter 340 x 454) with a
# 74 x 62 thumbnail, the chooser's list; and the default image's scenes: JPEG of quality 80 with
# one side on the 800 x 454 box, a list file for every language code.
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
echo "ok"
