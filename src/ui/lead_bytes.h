// The lead bytes of a function element in a stored message, as far as the toolkit needs them:
// a key label that begins with one names a function, and a keyboard key whose code is the
// first is a function key. The language engine owns the element format (language/elements.h)
// and holds its lead bytes to these.
#pragma once
#include <cstdint>

namespace ui {

inline constexpr uint8_t LEAD_FUNCTION = 0xA4;        // a function code follows
inline constexpr uint8_t LEAD_FUNCTION_ARG1 = 0xA5;   // a function code and one argument byte follow
inline constexpr uint8_t LEAD_FUNCTION_ARG2 = 0xA6;   // a function code and two argument bytes follow

constexpr bool IsLeadByte(uint8_t c) { return c >= LEAD_FUNCTION && c <= LEAD_FUNCTION_ARG2; }

}  // namespace ui
