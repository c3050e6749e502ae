# Shared helpers of the end-to-end scripts. $1 is the program, $2 the default device image.
set -u
TOLVERN="$1"
IMAGE="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A fresh device root filled from the default image.
new_root() {
  local r="$WORK/root${1:-}"
  mkdir -p "$r"
  cp -r "$IMAGE/." "$r/"
  echo "$r"
}
