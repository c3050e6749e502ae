#!/usr/bin/env bash
# The phone book file "phBook.ini" across a start and a stop, which saves every file of the
# device: one in big-endian UTF-16 (byte-order mark FE FF) keeps every contact, saved again in
# the device's own little-endian form; one that cannot be read as a phone book (UTF-16 without
# its mark) is told of at start and left as it was, byte for byte. A contact name with "=", which
# a "name=number" line cannot hold, is refused with the reason, both when a contact is added from
# the dial pad and when one is edited, and the book stays as it was.
. "$(dirname "$0")/lib.bash"
PHONETOOL="$(dirname "$TOLVERN")/phonetool"
[ -x "$PHONETOOL" ] || fail "no phonetool beside $TOLVERN"
contacts=$'Anna Berg=+49 30 1234567\r\nJ\u00f6rg \u0416ukov=5551234\r\nZhang \u5f20=+8610123\r\nDoctor Office=555 0199\r\n'
want=$'Anna Berg=+49 30 1234567\nJ\u00f6rg \u0416ukov=5551234\nZhang \u5f20=+8610123\nDoctor Office=555 0199\nentries 4'
printf 'idle\nquit\n' > "$WORK/start.txt"

# Big-endian with its mark.
root=$(new_root big)
book="$root/Storage Card/VOC/phBook.ini"
{ printf '\xfe\xff'; printf '%s' "$contacts" | iconv -f UTF-8 -t UTF-16BE; } > "$book" || fail "iconv"
got=$("$PHONETOOL" phbook "$book") || fail "phonetool on the big-endian file: $got"
[ "$got" = "$want" ] || fail "phonetool reads the big-endian file as:
$got"
run_bounded start "$root" "the start with a big-endian phone book hangs"
got=$("$PHONETOOL" phbook "$book") || fail "phonetool after the stop: $got"
[ "$got" = "$want" ] || fail "after the stop the phone book holds:
$got"
cmp -s "$book" <({ printf '\xff\xfe'; printf '%s' "$contacts" | iconv -f UTF-8 -t UTF-16LE; }) ||
  fail "the saved phone book is not little-endian UTF-16 with its mark: $(od -c "$book" | head -3)"
! grep -q '^msgbox' "$WORK/start.trace" || fail "a message at start: $(grep '^msgbox' "$WORK/start.trace")"

# UTF-16 without a mark: not understood, told of once, never written over.
root=$(new_root unmarked)
book="$root/Storage Card/VOC/phBook.ini"
printf '%s' "$contacts" | iconv -f UTF-8 -t UTF-16BE > "$book" || fail "iconv"
cp "$book" "$WORK/unmarked.ini"
got=$("$PHONETOOL" phbook "$book") && fail "phonetool reads the unmarked file: $got"
case "$got" in refused:*) ;; *) fail "phonetool on the unmarked file: $got" ;; esac
run_bounded start "$root" "the start with an unreadable phone book hangs"
[ "$(grep -c '^msgbox "Phone Book" "The phone book phBook.ini cannot be read\. It is kept as it is: contacts added or changed now are not saved\." answer 1$' "$WORK/start.trace")" = 1 ] ||
  fail "the message at start: $(grep '^msgbox' "$WORK/start.trace")"
cmp -s "$book" "$WORK/unmarked.ini" || fail "the unreadable phone book was written over: $(od -c "$book" | head -3)"

# A name with "=": the dial pad from the toolbox, Add Contact with a number and the name "A=B",
# then Contacts, Edit Contact, the first contact (Anna Berg) and its name made "Anna Berg=X".
pad=$(toolbox_key PHONE-DIAL-PAD)
[ -n "$pad" ] || fail "no PHONE-DIAL-PAD key on the toolbox"
root=$(new_root equals)
book="$root/Storage Card/VOC/phBook.ini"
{ printf '\xff\xfe'; printf '%s' "$contacts" | iconv -f UTF-8 -t UTF-16LE; } > "$book" || fail "iconv"
cp "$book" "$WORK/equals.ini"
{
  echo idle; echo "key F9"; echo idle; echo "key F9"; echo idle
  tap $pad; echo idle
  tap 2 1; echo idle                              # Add Contact
  echo "type 5550100"; echo "key Return"; echo idle
  echo "type A=B"; echo "answer 1"; echo "key Return"; echo idle
  echo "key Escape"; echo idle                    # the name asked again: given up
  tap 1 1; echo idle                              # Contacts
  tap 4 2; echo idle                              # Edit Contact
  tap 0 0; echo idle                              # Anna Berg
  tap 0 0; echo idle                              # Edit Name
  echo "type =X"; echo "key Return"; echo idle
  echo "answer 1"; tap 4 8; echo idle             # OK
  echo quit
} > "$WORK/equals.txt"
run_bounded equals "$root" "the program stopped answering"
told='msgbox "A contact name cannot contain "=". Please enter the name without it." answer 1'
[ "$(grep -cxF "$told" "$WORK/equals.trace")" = 2 ] ||
  fail "a name with \"=\" was not told of twice: $(grep -E '^(msgbox|menu open)' "$WORK/equals.trace")"
cmp -s "$book" "$WORK/equals.ini" || fail "the phone book changed: $("$PHONETOOL" phbook "$book")"
got=$("$PHONETOOL" phbook "$book") || fail "phonetool after the names with \"=\": $got"
[ "$got" = "$want" ] || fail "after the names with \"=\" the phone book holds:
$got"
echo "ok"
