// Store mode, where the user defines what a key or an icon sequence holds, with its function
// picker and the display text of stored messages. The display text of the element the
// stored-message parser holds is in place; the other routines are placeholders that leave a
// "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace vocab {

// Set while Store mode or key copy and paste waits for the user to pick a key: the input
// queue then holds no grid key back. Written by the logic thread; read by PostKey on the UI
// and timer threads.
extern std::atomic<int32_t> bKeyPicking;
// The display text of a text holding function elements, at most max_length characters, into
// out (max_length + 1 bytes); returns its length. Every key label with a function is drawn
// through it.
int FunctionParamText(const char* text, int max_length, char* out, int flag);

// The marks around the display text of a function element.
inline constexpr uint8_t FUNCTION_MARK_OPEN = 171;   // <<
inline constexpr uint8_t FUNCTION_MARK_CLOSE = 187;  // >>
// The longest display text of a function element (its NUL not counted).
inline constexpr int FUNCTION_TEXT_MAX = 324;

// Writes the display text of the function element the stored-message parser holds
// (language::CurrentCode, CurrentLead, ElementArgs, ElementParam) into out, size bytes with the
// NUL: the open mark, the function's name in the current language, then, when at least five
// bytes are left, its parameter in parentheses, and the close mark. The parameter is shown by
// name where the element stores a number: the user area, the song, the icon names of a
// theme, the mouse movement, setting, button action or direction with its repeat count, the
// key's row and column, the infrared device and function; a phone number the phone book
// knows shows as the contact's name. An argument byte the element lacks counts as 0. Every
// piece is cut to the room left, and a piece cut short ends the text. Returns its length.
int FormatFunctionParams(char* out, int size);

// The function picker: the code of the tool the user chose, 0 when cancelled.
int ChooseTool();
// Builds the function element of the code the parser last produced (language::CurrentCode, set
// by the caller) in element_buffer (265 bytes) and adds it to the current editor, only while
// the text entry runs (frame::TextEntryActive).
void InsertFunctionElement(char* element_buffer);

}  // namespace vocab
