#!/usr/bin/env bash
# ./run.sh makes the device root named by --root, and the folders above it, before it builds, so
# that the program starts on it; a root that cannot be made is told at once, before the build.
# run.sh runs here in a copy of the tree whose setup and program only record what they met.
. "$(dirname "$0")/lib.bash"
tree="$WORK/tree"
mkdir -p "$tree/scripts" "$tree/build"
cp "$(dirname "$0")/../../run.sh" "$tree/"
# The setup records whether the root was there when the build began; the program its arguments.
cat > "$tree/scripts/setup.sh" <<'SH'
#!/usr/bin/env bash
echo "setup root ${ROOT_SEEN:+$( [ -d "$ROOT_SEEN" ] && echo there || echo missing)}" >> "$LOG"
SH
printf '#!/usr/bin/env bash\necho "program $*" >> "$LOG"\n' > "$tree/build/tolvern"
chmod +x "$tree/run.sh" "$tree/scripts/setup.sh" "$tree/build/tolvern"
export LOG="$WORK/log.txt"

# A root two folders below what exists.
root="$WORK/new/device"
ROOT_SEEN="$root" "$tree/run.sh" --root "$root" --headless 2> "$WORK/err.txt" || fail "new root: status $?: $(cat "$WORK/err.txt")"
[ "$(cat "$LOG")" = "setup root there
program --root $root --headless" ] || fail "new root: $(cat "$LOG")"

# A root below a file cannot be made: said before any build.
: > "$LOG"
touch "$WORK/afile"
status=0
"$tree/run.sh" --root "$WORK/afile/device" 2> "$WORK/err.txt" || status=$?
[ $status -ne 0 ] || fail "a root below a file: status 0"
grep -q "device root $WORK/afile/device cannot be made" "$WORK/err.txt" || fail "a root below a file: $(cat "$WORK/err.txt")"
[ ! -s "$LOG" ] || fail "a root below a file: the build ran: $(cat "$LOG")"
echo "ok"
