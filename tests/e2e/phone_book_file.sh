#!/usr/bin/env bash
# The phone book file "phBook.ini" across a start and a stop, which saves every file of the
# device. A book in any form a text editor writes (UTF-16 with either byte-order mark, UTF-8
# with or without its mark, Latin-1) is read as the person typed it, by the program and by
# phonetool alike, and left byte for byte when nothing changed. A contact added and one edited
# from the phone's screens save the book in the device's own form, UTF-16 little-endian with its
# mark, every name kept. A file that cannot be read as a phone book (UTF-16 without its mark or of
# an odd length, bytes after the UTF-8 mark that are not UTF-8) is told of at start and left as it
# was, byte for byte. A contact name with "=", which a "name=number" line cannot hold, is refused
# with the reason, both when a contact is added from the dial pad and when one is edited, and the
# book stays as it was.
. "$(dirname "$0")/lib.bash"
PHONETOOL="$(dirname "$TOLVERN")/phonetool"
[ -x "$PHONETOOL" ] || fail "no phonetool beside $TOLVERN"
contacts=$'Anna Berg=+49 30 1234567\r\nM\u00fcller Jos\u00e9=+34 91 123 45 67\r\nJ\u00f6rg \u0416ukov=5551234\r\nZhang \u5f20=+8610123\r\nDoctor Office=555 0199\r\n'
want=$'Anna Berg=+49 30 1234567\nM\u00fcller Jos\u00e9=+34 91 123 45 67\nJ\u00f6rg \u0416ukov=5551234\nZhang \u5f20=+8610123\nDoctor Office=555 0199\nentries 5'
latin=$'Anna Berg=+49 30 1234567\r\nM\u00fcller Jos\u00e9=+34 91 123 45 67\r\n'
latin_want=$'Anna Berg=+49 30 1234567\nM\u00fcller Jos\u00e9=+34 91 123 45 67\nentries 2'
printf 'idle\nquit\n' > "$WORK/start.txt"

# book_in FORM TEXT: TEXT (UTF-8) as a text editor saves it in FORM.
book_in() {
  case "$1" in
    utf16le) printf '\xff\xfe'; printf '%s' "$2" | iconv -f UTF-8 -t UTF-16LE ;;
    utf16be) printf '\xfe\xff'; printf '%s' "$2" | iconv -f UTF-8 -t UTF-16BE ;;
    utf8mark) printf '\xef\xbb\xbf%s' "$2" ;;
    utf8) printf '%s' "$2" ;;
    latin1) printf '%s' "$2" | iconv -f UTF-8 -t LATIN1 ;;
  esac
}

# Every form: read alike by phonetool and the program, and not written at the stop.
for form in utf16le utf16be utf8mark utf8 latin1; do
  text=$contacts expect=$want
  [ $form = latin1 ] && text=$latin expect=$latin_want
  root=$(new_root "$form")
  book="$root/Storage Card/VOC/phBook.ini"
  book_in $form "$text" > "$book" || fail "$form: iconv"
  cp "$book" "$WORK/$form.ini"
  got=$("$PHONETOOL" phbook "$book") || fail "phonetool on the $form file: $got"
  [ "$got" = "$expect" ] || fail "phonetool reads the $form file as:
$got"
  run_bounded start "$root" "the start with a $form phone book hangs"
  cmp -s "$book" "$WORK/$form.ini" || fail "the $form phone book was written again with nothing changed: $(od -c "$book" | head -3)"
  ! grep -q '^msgbox' "$WORK/start.trace" || fail "$form: a message at start: $(grep '^msgbox' "$WORK/start.trace")"
done

# Not understood: refused by phonetool with the reason, told of once at start, never written over.
for damaged in unmarked odd badutf8; do
  root=$(new_root "$damaged")
  book="$root/Storage Card/VOC/phBook.ini"
  case $damaged in
    unmarked) printf '%s' "$contacts" | iconv -f UTF-8 -t UTF-16BE > "$book"
              why='a zero character in the text (UTF-16 without its byte-order mark, or a damaged file)' ;;
    odd) { book_in utf16le "$contacts"; printf 'A'; } > "$book"
         why='UTF-16 of an odd number of bytes' ;;
    badutf8) { printf '\xef\xbb\xbf'; book_in latin1 "$latin"; } > "$book"
             why='bytes after the UTF-8 mark that are not UTF-8' ;;
  esac
  cp "$book" "$WORK/$damaged.ini"
  got=$("$PHONETOOL" phbook "$book") && fail "phonetool reads the $damaged file: $got"
  [ "$got" = "refused: $why" ] || fail "phonetool on the $damaged file: $got"
  run_bounded start "$root" "the start with an unreadable phone book hangs"
  [ "$(grep -c '^msgbox "Phone Book" "The phone book phBook.ini cannot be read\. It is kept as it is: contacts added or changed now are not saved\." answer 1$' "$WORK/start.trace")" = 1 ] ||
    fail "$damaged: the message at start: $(grep '^msgbox' "$WORK/start.trace")"
  cmp -s "$book" "$WORK/$damaged.ini" || fail "the $damaged phone book was written over: $(od -c "$book" | head -3)"
done

pad=$(toolbox_key PHONE-DIAL-PAD)
[ -n "$pad" ] || fail "no PHONE-DIAL-PAD key on the toolbox"

# Changed from the phone's screens: a book in UTF-8 with its mark gets a contact from the dial
# pad's Add Contact, then Contacts, Edit Contact, Zhang's number (the fifth by name) made longer.
# The book is saved as the device writes it, Zhang's name whole.
root=$(new_root edit)
book="$root/Storage Card/VOC/phBook.ini"
book_in utf8mark "$contacts" > "$book"
new_name=$'Zo\u00eb Caf\u00e9'
{
  echo idle; echo "key F9"; echo idle; echo "key F9"; echo idle
  tap $pad; echo idle
  tap 2 1; echo idle                              # Add Contact
  echo "type 555 0100"; echo "key Return"; echo idle
  echo "type $new_name"; echo "key Return"; echo idle
  tap 1 1; echo idle                              # Contacts
  tap 4 2; echo idle                              # Edit Contact
  tap 0 4; echo idle                              # Zhang
  tap 1 0; echo idle                              # Edit Number
  echo "type 9"; echo "key Return"; echo idle
  tap 4 8; echo idle                              # OK
  echo quit
} > "$WORK/edit.txt"
run_bounded edit "$root" "the program stopped answering"
! grep -q '^msgbox' "$WORK/edit.trace" || fail "a message while editing: $(grep '^msgbox' "$WORK/edit.trace")"
edited=$'Anna Berg=+49 30 1234567\r\nM\u00fcller Jos\u00e9=+34 91 123 45 67\r\nJ\u00f6rg \u0416ukov=5551234\r\nZhang \u5f20=+86101239\r\nDoctor Office=555 0199\r\nZo\u00eb Caf\u00e9=555 0100\r\n'
cmp -s "$book" <(book_in utf16le "$edited") ||
  fail "the edited phone book is not the contacts in little-endian UTF-16 with its mark: $("$PHONETOOL" phbook "$book")"
got=$("$PHONETOOL" phbook "$book") || fail "phonetool after the edit: $got"
[ "$got" = "$(printf '%s' "$edited" | tr -d '\r')"$'\nentries 6' ] || fail "after the edit the phone book holds:
$got"

# A name with "=": the dial pad from the toolbox, Add Contact with a number and the name "A=B",
# then Contacts, Edit Contact, the first contact (Anna Berg) and its name made "Anna Berg=X".
root=$(new_root equals)
book="$root/Storage Card/VOC/phBook.ini"
book_in utf16le "$contacts" > "$book"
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
told='msgbox "A contact name cannot contain \"=\". Please enter the name without it." answer 1'
[ "$(grep -cxF "$told" "$WORK/equals.trace")" = 2 ] ||
  fail "a name with \"=\" was not told of twice: $(grep -E '^(msgbox|menu open)' "$WORK/equals.trace")"
cmp -s "$book" "$WORK/equals.ini" || fail "the phone book changed: $("$PHONETOOL" phbook "$book")"
got=$("$PHONETOOL" phbook "$book") || fail "phonetool after the names with \"=\": $got"
[ "$got" = "$want" ] || fail "after the names with \"=\" the phone book holds:
$got"
echo "ok"
