#!/usr/bin/env bash
# update.sh [TOLVERN]: takes the screens with the program (build/tolvern by default, its device
# image beside it) and makes them the reference pictures in ref/: a changed or new picture
# replaces the old one (compressed harder than the program writes it), a picture the screens no
# longer include is removed, and a picture whose pixels did not change keeps its file. It lists
# what changed: look at every one of those pictures before committing it.
set -eu
HERE="$(cd "$(dirname "$0")" && pwd)"
TOLVERN="${1:-$HERE/../../../build/tolvern}"
IMAGE="$(dirname "$TOLVERN")/image"
REF="$HERE/ref"
[ -x "$TOLVERN" ] && [ -d "$IMAGE" ] || { echo "usage: update.sh [TOLVERN] (with its image folder beside it)" >&2; exit 2; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
bash "$HERE/shoot.sh" "$TOLVERN" "$IMAGE" "$OUT"
mkdir -p "$REF"
changed=0
for new in "$OUT/"*.png; do
  name=$(basename "$new")
  if [ ! -f "$REF/$name" ]; then
    echo "new      ref/$name"
  elif ! cmp -s "$REF/$name" "$new" && [ "$(compare -metric AE "$REF/$name" "$new" null: 2>&1)" != 0 ]; then
    echo "changed  ref/$name"
  else
    continue
  fi
  # Stored smaller: compressed harder (a palette where the screen has few colours) and without
  # the dates of the file, as long as ImageMagick keeps every pixel.
  convert "$new" -strip -define png:exclude-chunks=date,time -define png:compression-level=9 \
    -define png:compression-filter=5 -define png:compression-strategy=1 "$OUT/small.png" &&
    [ "$(compare -metric AE "$new" "$OUT/small.png" null: 2>&1)" = 0 ] && new="$OUT/small.png"
  cp "$new" "$REF/$name"
  changed=$((changed + 1))
done
for ref in "$REF/"*.png; do
  name=$(basename "$ref")
  [ -f "$OUT/$name" ] && continue
  echo "removed  ref/$name"
  rm "$ref"
  changed=$((changed + 1))
done
echo "$changed reference pictures changed; look at each before committing them"
