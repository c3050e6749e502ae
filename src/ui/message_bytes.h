// The bytes of stored-message text that end a word wherever the text is read: the editors'
// word, sentence and prediction reading, and the language engine's attribute table of byte
// values (language::FunctionAttr's FA_SEPARATOR), which is built from this one list.
#pragma once
#include <cstdint>

namespace ui {

// NUL, LF, CR, the blank and 176.
constexpr bool IsSeparatorByte(uint8_t c) { return c == 0 || c == 10 || c == 13 || c == 32 || c == 176; }

}  // namespace ui
