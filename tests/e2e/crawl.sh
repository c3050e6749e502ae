#!/usr/bin/env bash
# The crawler (crawl.py): every screen reached from the start screen by taps and keys on a fresh
# device of the default image, in English (crawl_german.sh: in German); every menu table the
# screen audit registers must be reached (or named in crawl.unreached with the reason). It
# fails on an assertion, a screen where nothing takes input ("deadend"), the program ending or
# hanging on a press, a screen neither its way back nor Escape leaves, a screen backed out to
# that is not drawn as it was, a text unreadable or run into another, a fault of the screen
# audit's checks; faults not mended yet are listed in crawl.known, and an entry there that the
# run does not meet fails it too. First a short crawl with planted faults must fail (the
# self-test). CRAWL_SHOTS=DIR keeps a screenshot of each new screen in DIR/LANGUAGE.
. "$(dirname "$0")/lib.bash"
here="$(cd "$(dirname "$0")" && pwd)"
language=${CRAWL_LANGUAGE:-0}
# The crawl is about what the screens lead to, which the sanitizer build does not change; there
# it would take several times as long.
if grep -qa __asan_init "$TOLVERN"; then
  echo "skipped: the sanitizer build"
  exit 0
fi
if [ "$language" = 0 ]; then
  python3 "$here/crawl.py" --selftest --budget 60 "$TOLVERN" "$IMAGE" "$WORK/selftest" > "$WORK/selftest.txt" 2>&1 ||
    fail "the self-test: $(cat "$WORK/selftest.txt")"
  tail -n 1 "$WORK/selftest.txt"
fi
shots=()
[ -z "${CRAWL_SHOTS:-}" ] || shots=(--shots "$CRAWL_SHOTS/$language")
mkdir -p "$WORK/crawl"
python3 "$here/crawl.py" --language "$language" --budget "${CRAWL_BUDGET:-1100}" "${shots[@]}" "$TOLVERN" "$IMAGE" \
  "$WORK/crawl" > "$WORK/out.txt" 2> "$WORK/summary.txt"
status=$?
cat "$WORK/out.txt"
[ $status -eq 0 ] || fail "$(cat "$WORK/summary.txt")"
echo "ok: $(cat "$WORK/summary.txt")"
