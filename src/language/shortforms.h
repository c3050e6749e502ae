// English short forms: the abbreviations ("Mr.", "e.g.", "U. S. A.") whose full stop ends no
// sentence. The editor's sentence moves, the word echo and speech's sentence ends read them;
// every check answers no for a language other than English.
#pragma once

namespace language {

// Whether the full stop at dot of text (length bytes) belongs to a short form, either of its
// stops in a dotted or spaced form ("U. S." at either "."). A form counts only as a word of its
// own: not after a word character (a non-breaking space is none) and followed by the text's
// end, a character that is no word character, or punctuation.
bool IsShortFormStop(const char* text, int length, int dot);

// Whether word (length bytes, its final full stop included, a non-breaking space in front
// allowed) is a short form: 1 or 0. With normalize set, the first place in the word where a
// spaced form stands with its full stop is rewritten in place as the unspaced form (the
// longest such form: "U. S. A." rather than "U. S"); the rest of that word moves up and blanks
// fill the room up to the next blank; the answer is then 1 only when the form was the whole
// word.
int IsShortFormWord(char* word, int length, int normalize);

}  // namespace language
