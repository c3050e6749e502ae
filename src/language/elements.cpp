// The attribute table of the byte values of a stored message.
#include "function.h"

#include <array>
#include <cstdint>

namespace language {

namespace {

// The byte values 2 to 249 that name no function.
constexpr uint8_t kNotFunctions[] = {13,  32,  105, 108, 109, 110, 113, 144, 163, 164, 165, 166,
                                     167, 173, 176, 178, 183, 184, 185, 186, 194, 199, 200, 201,
                                     215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226,
                                     227, 228, 230, 231, 232, 233, 234, 235, 236, 237, 238};

constexpr std::array<uint8_t, 256> MakeFunctionAttr() {
    std::array<uint8_t, 256> t{};
    for (int c = 2; c <= 249; ++c) t[c] = FA_FUNCTION;
    for (int c : kNotFunctions) t[c] = 0;
    for (int c : {0, 10, 13, 32, 176}) t[c] |= FA_SEPARATOR;
    for (int c : {13, 33, 44, 46, 58, 59, 63}) t[c] |= FA_PUNCT;
    for (int c : {164, 165, 166}) t[c] = FA_LEAD;
    return t;
}

}  // namespace

// Every value 2 to 249 but those above is a function code; 10 and the punctuation marks
// are both.
constinit const std::array<uint8_t, 256> FunctionAttr = MakeFunctionAttr();

// Until the function table exists every function may take a parameter: a "(" right after a
// function element is only ever written for one that does.
bool FunctionTakesParameter(uint8_t) { return true; }

}  // namespace language
