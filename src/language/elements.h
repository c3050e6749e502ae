// The bytes that build the function elements of a stored message.
//
// A stored message is NUL-terminated 8-bit text in which a function element begins with one
// of three lead bytes, followed by the function code (language/function_codes.h):
//   EL_FUNCTION  code                    two bytes; when the code takes a parameter and the
//                                        next byte is EL_PARAM_OPEN, the element goes on with
//                                        at most EL_PARAM_MAX characters up to and including
//                                        EL_PARAM_CLOSE: 0xA4, 140, "(", "Food", ")"
//   EL_FUNCTION_ARG1  code  b1           three bytes, one argument byte
//   EL_FUNCTION_ARG2  code  b1  b2       four bytes, two argument bytes
// The lead byte values therefore never stand for text characters.
#pragma once
#include <cstdint>

#include "ui/lead_bytes.h"

namespace language {

inline constexpr uint8_t EL_FUNCTION = 0xA4;       // a function code follows
inline constexpr uint8_t EL_FUNCTION_ARG1 = 0xA5;  // a function code and one argument byte follow
inline constexpr uint8_t EL_FUNCTION_ARG2 = 0xA6;  // a function code and two argument bytes follow
// The toolkit tells function labels and keys by the same bytes.
static_assert(EL_FUNCTION == ui::LEAD_FUNCTION && EL_FUNCTION_ARG1 == ui::LEAD_FUNCTION_ARG1 &&
              EL_FUNCTION_ARG2 == ui::LEAD_FUNCTION_ARG2);

inline constexpr char EL_PARAM_OPEN = '(';   // begins the parameter text of an EL_FUNCTION element
inline constexpr char EL_PARAM_CLOSE = ')';  // ends it; never part of the parameter
inline constexpr int EL_PARAM_MAX = 260;     // the longest parameter text

// The bytes of the function element whose first byte is `first`, by its lead byte alone: 2
// after EL_FUNCTION (a parameter text, when there is one, not counted), 3 after
// EL_FUNCTION_ARG1, 4 after EL_FUNCTION_ARG2; 0 for any other byte, which begins no function
// element (a text character or the terminator). ElementLength (language/getnext.h) measures an
// element in a message, with its parameter and never past the terminator.
constexpr int ElementSize(uint8_t first) {
    switch (first) {
    case EL_FUNCTION: return 2;
    case EL_FUNCTION_ARG1: return 3;
    case EL_FUNCTION_ARG2: return 4;
    default: return 0;
    }
}

}  // namespace language
