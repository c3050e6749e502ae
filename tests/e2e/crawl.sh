#!/usr/bin/env bash
# The crawler (crawl.py): every screen reached from the start screen by taps and keys on a fresh
# device of the default image, in English and German at once; every menu table the screen audit
# registers must be reached (or named in crawl.unreached with the reason), no check may fail (no
# assertion, no rest on a screen where nothing takes input: a "deadend" trace line) and
# the screen audit's checks hold on every menu drawn (faults not fixed yet in crawl.known). CRAWL_SHOTS=DIR keeps a screenshot of each
# new screen in DIR/LANGUAGE.
. "$(dirname "$0")/lib.bash"
here="$(cd "$(dirname "$0")" && pwd)"
# The crawl is about what the screens lead to, which the sanitizer build does not change; there
# it would take several times as long.
if grep -qa __asan_init "$TOLVERN"; then
  echo "skipped: the sanitizer build"
  exit 0
fi
pids=()
for language in 0 1; do
  mkdir -p "$WORK/crawl$language"
  shots=()
  [ -z "${CRAWL_SHOTS:-}" ] || shots=(--shots "$CRAWL_SHOTS/$language")
  python3 "$here/crawl.py" --language $language --budget 900 "${shots[@]}" "$TOLVERN" "$IMAGE" "$WORK/crawl$language" \
    > "$WORK/out$language.txt" 2> "$WORK/summary$language.txt" &
  pids+=($!)
done
status=0
for language in 0 1; do
  wait "${pids[$language]}" || status=1
done
cat "$WORK/out0.txt" "$WORK/out1.txt"
[ $status -eq 0 ] || fail "$(cat "$WORK/summary0.txt" "$WORK/summary1.txt")"
echo "ok: $(cat "$WORK/summary0.txt" "$WORK/summary1.txt")"
