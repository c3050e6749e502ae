#!/usr/bin/env bash
# check.sh TOLVERN IMAGE OUT: takes the screens of shoot.sh into OUT/new and compares each with
# its reference picture in ref/. The comparison is exact: the program draws on its virtual clock
# into an RGB565 frame buffer with its own fonts, so the same program shows the same pixels in
# every run and in the plain and sanitizer builds alike, and any pixel that changes is a change a
# person can see. A picture that differs is kept as OUT/NAME.new.png beside OUT/NAME.diff.png
# (ImageMagick's difference: the changed pixels red over a faded reference), and the failure
# names both. update.sh makes the references anew. Then every text still showing on each new
# picture must be readable (tests/e2e/readable.py, on the texts the program traced before it;
# faults not mended yet in readable.known).
set -u
TOLVERN="$1"
IMAGE="$2"
OUT="$3"
HERE="$(cd "$(dirname "$0")" && pwd)"
REF="$HERE/ref"
for t in compare pngtopnm; do
  command -v $t >/dev/null || { echo "skip: no $t (Debian packages imagemagick and netpbm)"; exit 0; }
done
rm -rf "$OUT"
mkdir -p "$OUT/new"
bash "$HERE/shoot.sh" "$TOLVERN" "$IMAGE" "$OUT/new" || { echo "FAIL: the screens could not be taken" >&2; exit 1; }

failures=()
for new in "$OUT/new/"*.png; do
  name=$(basename "$new" .png)
  ref="$REF/$name.png"
  if [ ! -f "$ref" ]; then
    cp "$new" "$OUT/$name.new.png"
    failures+=("$name: no reference picture; the new one is $OUT/$name.new.png")
    continue
  fi
  # The same pixels (netpbm decodes faster than ImageMagick starts); otherwise the count of
  # pixels that differ (ImageMagick's "AE" metric, on standard error) and the difference picture.
  cmp -s <(pngtopnm "$ref" 2>/dev/null) <(pngtopnm "$new" 2>/dev/null) && continue
  differ=$(compare -metric AE "$ref" "$new" "$OUT/$name.diff.png" 2>&1 >/dev/null)
  if [ "$differ" = 0 ]; then
    rm -f "$OUT/$name.diff.png"
  else
    cp "$new" "$OUT/$name.new.png"
    failures+=("$name: $differ pixels differ from ref/$name.png: new $OUT/$name.new.png, difference $OUT/$name.diff.png")
  fi
done
for ref in "$REF/"*.png; do
  name=$(basename "$ref" .png)
  [ -f "$OUT/new/$name.png" ] || failures+=("$name: the screens no longer include ref/$name.png")
done
unreadable=$(python3 "$HERE/../readable.py" shots "$OUT/new" "$HERE/readable.known" 2>&1) ||
  failures+=("texts that cannot be read:"$'\n'"$unreadable")
if [ ${#failures[@]} -gt 0 ]; then
  printf 'FAIL: %s\n' "${failures[@]}" >&2
  echo "Look at each picture; when the change is meant, run tests/e2e/screens/update.sh $TOLVERN" >&2
  exit 1
fi
echo "ok ($(ls "$REF/"*.png | wc -l) screens)"
