// Word echo: when the user finishes a word while composing, the word can be spoken at once,
// and it becomes the word whose icon sequences the ravu zerav pop-up shows.
#pragma once
#include <atomic>
#include <cstdint>

namespace device {

// The flag of WordEndHook: the word was typed character by character, so it is echoed.
constexpr int WORD_ECHO_SPEAK = 0x02;
// The longest word taken from the editor, and the echo's room: the word, ". " or " ", NUL.
constexpr int WORD_ECHO_MAX = 62;
constexpr int WORD_ECHO_BUF = WORD_ECHO_MAX + 2 + 1;


// The prediction word kept for the ravu zerav (a 64-byte scratch buffer) or null.
extern char* PendingPredWord;

// Called for a separator or punctuation character (the function attribute table's separator
// or punctuation bit) before it goes into the current editor: the word that ends at the caret
// is echoed when SpeechOn is set and flags hold WORD_ECHO_SPEAK, and with RavuZerav on it
// becomes the pending ravu zerav word (lower case).
void WordEndHook(int character, int flags);

}  // namespace device
