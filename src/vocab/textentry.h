// The program-wide text entry, through which the whole program lets the user type a text: a
// message, a label, a name, a file name, a phone number, a search word. It shows the spelling
// page as the keyboard, puts a temporary editor in place of the message window's editor and
// reads elements (GetNext in the text prompt's mode) until OK or Cancel. Logic thread only.
#pragma once

namespace vocab {

// Edits the caller's text in buffer (maxLen + 1 bytes, the text at most maxLen long) under the
// prompt text. Returns 1 when the user ended with OK: the text is in buffer and its length in
// *outLength. Returns 0 with Cancel: the buffer's maxLen + 1 bytes are exactly as they were and
// *outLength is untouched. An initial text longer than maxLen is reported and edited cut to
// maxLen.
//   allowFunctions: INSERT-TOOL, PAGE-LINK and ACTIVITY-LINK insert function elements (else they
//                   give the error buzz)
//   helpText:       an optional second text, drawn in a white box under the prompt
//   keepMarked:     with allowFunctions, 0 turns every marked span «name(parameter)» into its
//                   function element on OK; 1 leaves the marked form
// Traces `entry prompt "TEXT"` at the start and `entry ok` or `entry cancel` at the end.
int EditTextBuffer(int maxLen, char* buffer, int* outLength, const char* prompt, int allowFunctions,
                   const char* helpText, int keepMarked);

// The prompt strip of the text entry: the top strip in grey with the prompt text in a framed
// field.
void DrawEditPrompt(const char* prompt);

}  // namespace vocab
