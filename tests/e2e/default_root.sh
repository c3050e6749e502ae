#!/usr/bin/env bash
# Without --root the program uses the user's data folder, filled from the default image
# on first start.
. "$(dirname "$0")/lib.bash"
printf 'idle\nquit\n' > "$WORK/s.txt"
HOME="$WORK/home" XDG_DATA_HOME= TOLVERN_IMAGE="$IMAGE" "$TOLVERN" --script "$WORK/s.txt" || fail "status $?"
[ -f "$WORK/home/.local/share/tolvern/Storage Card/tts_us.dic" ] || fail "default root not filled"
echo "ok"
