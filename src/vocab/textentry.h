// The program-wide text entry, through which the whole program lets the user type a text.
#pragma once

namespace vocab {

// Edits the caller's text in buffer (maxLen + 1 bytes, the text at most maxLen long) under the
// prompt text. Returns 1 when the user ended with OK, the text in buffer and its length in
// *outLength; 0 with Cancel, the buffer as it was and *outLength untouched.
//
// Not built yet: the entry on the spelling page with its on-screen keyboard. Until then a
// stand-in that leaves a "stub" line in the trace takes the text from the keyboard alone:
// characters are added up to maxLen, Backspace deletes the last one, Return is OK and Escape
// is Cancel. allowFunctions, helpText and keepMarked are not used by it.
int EditTextBuffer(int maxLen, char* buffer, int* outLength, const char* prompt, int allowFunctions,
                   const char* helpText, int keepMarked);

}  // namespace vocab
