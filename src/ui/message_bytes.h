// The bytes of stored-message text that the editors read without the language engine: the
// separators that end a word wherever the text is read (the language engine's attribute table
// of byte values builds its FA_SEPARATOR from this one list), and the lead bytes of the two
// function elements that carry argument bytes, whose code and arguments are no text.
#pragma once
#include <cstdint>

namespace ui {

// NUL, LF, CR, the blank and 176.
constexpr bool IsSeparatorByte(uint8_t c) { return c == 0 || c == 10 || c == 13 || c == 32 || c == 176; }

// The lead byte of an element with one argument byte after its code, and of one with two
// (language::EL_FUNCTION_ARG1 and EL_FUNCTION_ARG2).
inline constexpr uint8_t LEAD_ONE_ARGUMENT = 0xA5;
inline constexpr uint8_t LEAD_TWO_ARGUMENTS = 0xA6;

}  // namespace ui
