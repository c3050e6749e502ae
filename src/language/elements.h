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

namespace language {

inline constexpr uint8_t EL_FUNCTION = 0xA4;       // a function code follows
inline constexpr uint8_t EL_FUNCTION_ARG1 = 0xA5;  // a function code and one argument byte follow
inline constexpr uint8_t EL_FUNCTION_ARG2 = 0xA6;  // a function code and two argument bytes follow

inline constexpr char EL_PARAM_OPEN = '(';   // begins the parameter text of an EL_FUNCTION element
inline constexpr char EL_PARAM_CLOSE = ')';  // ends it; never part of the parameter
inline constexpr int EL_PARAM_MAX = 260;     // the longest parameter text

}  // namespace language
