#!/usr/bin/env bash
# Bad command lines, roots and scripts give a clear message and a non-zero status, never a hang.
. "$(dirname "$0")/lib.bash"
root=$(new_root)
printf 'idle\nquit\n' > "$WORK/ok.txt"
printf 'idle\njump 1 2\n' > "$WORK/bad.txt"
touch "$WORK/afile"

check() {   # expected text, then the arguments
  local want="$1"
  shift
  timeout 20 "$TOLVERN" "$@" > /dev/null 2> "$WORK/err.txt"
  local status=$?
  [ $status -ne 0 ] && [ $status -ne 124 ] || fail "status $status for: $*"
  grep -qF "$want" "$WORK/err.txt" || fail "message for $* was: $(cat "$WORK/err.txt")"
}
# A missing root is made (device_root.sh); one under a file cannot be.
check "cannot be made" --root "$WORK/afile/below" --script "$WORK/ok.txt"
check "is not a folder" --root "$WORK/afile" --script "$WORK/ok.txt"
check "cannot be written" --root /proc/self --script "$WORK/ok.txt"
check 'line 2: unknown command "jump"' --root "$root" --script "$WORK/bad.txt"
check "cannot read the script" --root "$root" --script "$WORK/missing.txt"
check "cannot write the trace file" --root "$root" --script "$WORK/ok.txt" --trace "$WORK/no/such/dir/t.txt"
check "unknown option" --frobnicate
echo "ok"
