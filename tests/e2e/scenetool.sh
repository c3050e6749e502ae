#!/usr/bin/env bash
# scenetool on the program's own scene routines: the size pictures are stored at (fitted into
# 800 x 454, turned), a thumbnail made as a 74 x 62 JPEG on first use and kept after, and scene
# records read as a page reads them (damaged ones held to the grid and the range).
. "$(dirname "$0")/lib.bash"
SCENETOOL="$(dirname "$TOLVERN")/scenetool"
[ -x "$SCENETOOL" ] || fail "no scenetool beside $TOLVERN"
root=$(new_root)
tool() { "$SCENETOOL" --root "$root" "$@"; }

while read -r want args; do
  got=$(tool fit $args) || fail "fit $args: status $?"
  [ "${got// /}" = "$want" ] || fail "fit $args: $got, want $want"
done <<'CASES'
605x453 4000 3000
340x454 4000 3000 --rotate 90
605x453 4000 3000 --rotate 180
800x454 4000 3000 --no-aspect
800x454 4000 3000 --rotate 270 --no-aspect
800x454 400 227
800x1 100000 1
CASES

mkdir -p "$root/Storage Card/SCENES"
ppmmake rgb:00/80/ff 640 480 | cjpeg -quality 90 > "$root/Storage Card/SCENES/SKY.ZYN" || fail "making the picture"
thumb=$(tool thumb SKY) || fail "thumb: status $?"
[ "$thumb" = "$root/Storage Card/SCENES/SKY.THB" ] || fail "thumb printed $thumb"
if command -v identify > /dev/null; then
  got=$(identify -format '%m %wx%h %Q' "$thumb") || fail "identify $thumb"
  [ "$got" = "JPEG 74x62 80" ] || fail "the thumbnail: $got"
else
  "$(dirname "$TOLVERN")/imgtool" info "$thumb" | grep -q '74 x 62' || fail "the thumbnail is not 74 x 62"
fi
# Made once: a second call keeps the file.
before=$(stat -c %Y.%s "$thumb")
touch -d '2020-01-01' "$thumb"
tool thumb SKY > /dev/null || fail "thumb again"
[ "$(stat -c %Y "$thumb")" = "$(date -d 2020-01-01 +%s)" ] || fail "the thumbnail was made again ($before)"
tool thumb NONE 2> /dev/null && fail "thumb of a scene without a picture"
[ ! -e "$root/Storage Card/SCENES/NONE.THB" ] || fail "a thumbnail without a picture"

while IFS='|' read -r hex want; do
  got=$(tool header "$hex" | head -1) || fail "header $hex"
  [ "$got" = "$want" ] || fail "header $hex: $got, want $want"
done <<'CASES'
01005245440000000000000001000000010000000200000003000000F6FFFFFF|name "RED" top 1 left 1 bottom 2 right 3 transparency 0 defined 1
010052454400000000000000FDFFFFFF0C000000640000000000000096000000|name "RED" top 0 left 0 bottom 4 right 8 transparency 100 defined 1
0200524544|name "" top 1 left 0 bottom 1 right 0 transparency 30 defined 0
01002E2E5C564F43000000000000000000000000000000000000000005000000|name "" top 0 left 0 bottom 0 right 0 transparency 5 defined 0
CASES
# Written back as version 1, byte by byte.
[ "$(tool header 0100524544000000000000000100000001000000020000000300000096000000 | tail -1)" = \
  0100524544000000000000000100000001000000020000000300000064000000 ] || fail "the record written back"
echo "ok"
