#!/usr/bin/env bash
# Keys keep their looks: a page key with an icon of the image's sets, and one with an icon
# imported from a picture file, look the same after ten presses each, and after a change to
# another page and back, as they did when the page was first shown at start; so do the keys of
# the first vocabulary's icon keyboard after presses and a visit to the core words. For both
# icon sets the image ships (UseHQIcons 1: the high-quality set of PNG pictures; 0: the standard
# set in the device's own format), on 5 x 9 grids (74 x 62 icons) and 7 x 12 grids (53 x 44).
. "$(dirname "$0")/lib.bash"
command -v pngtopnm >/dev/null || { echo "skip: no pngtopnm (Debian package netpbm)"; exit 0; }
ICONTOOL="$(dirname "$TOLVERN")/icontool"
[ -x "$ICONTOOL" ] || fail "no icontool beside $TOLVERN"
SCREENS="$(dirname "$0")/screens/screens.py"
base=$(page_mode_root) || exit 1
settings="Storage Card/VOC/SETTINGS.1"

# The picture to import: a red disc on yellow, with a blue band on two sides.
python3 - "$WORK/picture.png" <<'PY' || fail "cannot write the picture"
import struct, sys, zlib
w, h = 120, 100
rows = b""
for y in range(h):
    rows += b"\0" + b"".join(bytes((200, 30, 30)) if (x - 60) ** 2 + (y - 50) ** 2 < 35 ** 2 else
                             bytes((20, 90, 200)) if x < 20 or y > 80 else bytes((250, 220, 40)) for x in range(w))
chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
[ "$("$ICONTOOL" --root "$base" import "$WORK/picture.png" --name MINE)" = MINE ] || fail "icontool import"

# Page 100 "Large" (5 x 9, key type 1) and page 101 "Small" (7 x 12, key type 5), each with the
# icon DOG of the sets at place 0, the imported icon at place 1 and a key to the other page at
# place 2 (SET-PAGE, function 140, with the page's name).
goto() { printf 'A48C28%s29' "$(printf '%s' "$1" | od -An -tx1 | tr -d ' \n')"; }
put() { "$VOCDB" --root "$base" put page "$@" > /dev/null || fail "vocdb put page $*"; }
# A page's records: the header x:40 LO HI (the number's low 6 bits and the rest), keys x:LO HI PLACE.
put x:402401 --hex 01 --label Large
put x:402501 --hex 05 --label Small
for p in 2401:Small 2501:Large; do
  put "x:${p%%:*}00" "dog " --icon DOG --label dog
  put "x:${p%%:*}01" "mine " --icon MINE --label mine
  put "x:${p%%:*}02" --hex "$(goto "${p#*:}")" --label "${p#*:}"
done

# The key places' rectangles (the key type's pitch) by page.
declare -A pitch=([100]="88 91" [101]="66 65")
: > "$WORK/checks.txt"
for hq in 1 0; do
  for page in 100 101; do
    other=$((201 - page))
    run="$hq-$page"
    root="$WORK/root-$run"
    mkdir -p "$root"
    cp -r "$base/." "$root/"
    # Speech off: the presses need not be spoken.
    sed -i -e "s/^UseHQIcons=[0-9]*\r$/UseHQIcons=$hq\r/" -e "s/^CrntPage=[0-9]*\r$/CrntPage=$page\r/" \
      -e "s/^SpeechOn=[0-9]*\r$/SpeechOn=0\r/" "$root/$settings"
    grep -q $'^UseHQIcons='$hq$'\r$' "$root/$settings" || fail "no UseHQIcons setting to change"
    read -r pw ph <<< "${pitch[$page]}"
    read -r ow oh <<< "${pitch[$other]}"
    # key PLACE PITCH-HEIGHT PITCH-WIDTH: a tap on the key at PLACE of the first row.
    key() { echo "tap $((5 + $1 * $3 + $3 / 2)) $((146 + $2 / 2))"; }
    {
      echo idle
      echo "screenshot $WORK/before-$run.png"
      for place in 0 1; do
        for i in 1 2 3 4 5 6 7 8 9 10; do key "$place" "$ph" "$pw"; echo idle; done
      done
      echo wait 1000
      echo idle
      echo "screenshot $WORK/pressed-$run.png"
      key 2 "$ph" "$pw"; echo idle
      key 2 "$oh" "$ow"; echo idle
      echo wait 1000
      echo idle
      echo "screenshot $WORK/back-$run.png"
      echo quit
    } > "$WORK/s.txt"
    "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
    [ "$(grep -c "^page go $other " "$WORK/trace.txt")" = 1 ] || fail "page $page: its key did not lead to page $other"
    set_name=$([ $hq = 1 ] && echo "high-quality set" || echo "standard set")
    sizes=$([ $page = 100 ] && echo "5 x 9, 74 x 62" || echo "7 x 12, 53 x 44")
    for place in 0 1; do
      icon=$([ $place = 0 ] && echo "set icon DOG" || echo "imported icon MINE")
      printf 'page %s (%s icons, %s): the %s key (place %s)\t%s\t%s\t%s\t%s\n' "$page" "$sizes" "$set_name" "$icon" \
        "$place" "$WORK/before-$run.png" "$((5 + place * pw)) 146 $pw $ph" "after ten presses=$WORK/pressed-$run.png" \
        "after page $other and back=$WORK/back-$run.png" >> "$WORK/checks.txt"
    done
  done
done
# The icon keyboard of communication mode, every key with a picture, in the 5 x 9 (Locations 1)
# and the 7 x 12 layout (Locations 5): "hello" pressed ten times (every second press completes a
# sequence, and the keys are drawn again), then the top row's "Words" to the core words page and
# its GOTO-HOME key (the last of its 5 x 9 grid) back.
keyboard="$(dirname "$0")/../../data/vocab/keyboard.tsv"
kbase=$(new_root keyboard)
printf 'idle\nquit\n' > "$WORK/first.txt"
"$TOLVERN" --root "$kbase" --script "$WORK/first.txt" 2>/dev/null || fail "first start: status $?"
declare -A layout=([1]="88 91 5 x 9, 74 x 62" [5]="66 65 7 x 12, 53 x 44")
for hq in 1 0; do
  for locations in 1 5; do
    run="keyboard-$hq-$locations"
    root="$WORK/root-$run"
    mkdir -p "$root"
    cp -r "$kbase/." "$root/"
    sed -i -e "s/^UseHQIcons=[0-9]*\r$/UseHQIcons=$hq\r/" -e "s/^Locations=[0-9]*\r$/Locations=$locations\r/" \
      -e "s/^SpeechOn=[0-9]*\r$/SpeechOn=0\r/" "$root/$settings"
    grep -q $'^Locations='$locations$'\r$' "$root/$settings" || fail "no Locations setting to change"
    read -r pw ph sizes <<< "${layout[$locations]}"
    {
      echo idle
      echo "screenshot $WORK/before-$run.png"
      for i in 1 2 3 4 5 6 7 8 9 10; do echo "tap $((5 + 2 * pw + pw / 2)) $((146 + ph + ph / 2))"; echo idle; done
      echo wait 1000
      echo idle
      echo "screenshot $WORK/pressed-$run.png"
      echo "tap $((5 + 3 * pw + pw / 2)) $((146 + ph / 2))"; echo idle
      echo "tap $((5 + 8 * 88 + 44)) $((146 + 4 * 91 + 45))"; echo idle
      echo wait 1000
      echo idle
      echo "screenshot $WORK/back-$run.png"
      echo quit
    } > "$WORK/s.txt"
    "$TOLVERN" --root "$root" --script "$WORK/s.txt" --trace "$WORK/trace.txt" 2>/dev/null || fail "exit status $?"
    [ "$(grep -c '^page go 4 ' "$WORK/trace.txt")" = 1 ] || fail "the icon keyboard's Words key did not lead to page 4"
    rects=$(awk -F'\t' -v pw="$pw" -v ph="$ph" '$1 !~ /^#/ && NF >= 4 {
      printf "%s%d %d %d %d %d,%d:%s", n++ ? ";" : "", 5 + $2 * pw, 146 + $1 * ph, pw, ph, $1, $2, $4 }' "$keyboard")
    set_name=$([ $hq = 1 ] && echo "high-quality set" || echo "standard set")
    printf 'the icon keyboard (%s icons, %s)\t%s\t%s\t%s\t%s\n' "$sizes" "$set_name" "$WORK/before-$run.png" "$rects" \
      "after ten presses of hello=$WORK/pressed-$run.png" "after the core words page and back=$WORK/back-$run.png" \
      >> "$WORK/checks.txt"
  done
done

# Each key's rectangle after the presses and after the other page and back as when the page or
# the keyboard was first shown.
python3 "$SCREENS" looks "$WORK/checks.txt" || fail "keys changed their looks"
echo "ok"
