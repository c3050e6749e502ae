// The attribute table of the byte values of a stored message (language/function.cpp), checked
// entry by entry and against the function-name table.
#include <gtest/gtest.h>

#include <cstring>

#include "language/function.h"
#include "ui/texts.h"

namespace {

using namespace language;

TEST(FunctionAttr, EntriesCombineTheirBits) {
    struct Case {
        int value;
        uint8_t attr;
    } cases[] = {
        {0, FA_SEPARATOR},   {1, 0},
        {2, FA_FUNCTION},    {10, FA_SEPARATOR | FA_FUNCTION},
        {13, FA_SEPARATOR | FA_PUNCT}, {32, FA_SEPARATOR},
        {33, FA_FUNCTION | FA_PUNCT},  {44, FA_FUNCTION | FA_PUNCT},
        {46, FA_FUNCTION | FA_PUNCT},  {58, FA_FUNCTION | FA_PUNCT},
        {59, FA_FUNCTION | FA_PUNCT},  {63, FA_FUNCTION | FA_PUNCT},
        {'A', FA_FUNCTION},  {105, 0},
        {108, 0},            {110, 0},
        {144, 0},            {163, 0},
        {164, FA_LEAD},      {165, FA_LEAD},
        {166, FA_LEAD},      {167, 0},
        {176, FA_SEPARATOR}, {178, 0},
        {201, 0},            {202, FA_FUNCTION},
        {215, 0},            {228, 0},
        {229, FA_FUNCTION},  {230, 0},
        {238, 0},            {239, FA_FUNCTION},
        {249, FA_FUNCTION},  {250, 0},
        {255, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(FunctionAttr[c.value], c.attr) << "value " << c.value;
}

TEST(FunctionAttr, FunctionCodesAreTheNamedCodesButTheGrammarCodes) {
    // 108 to 110 and 144 are named but act without the function bit; "." (46) carries the bit
    // as a punctuation function without a name of its own.
    int functions = 0;
    for (int value = 0; value < 256; ++value) {
        const bool is_function = (FunctionAttr[value] & FA_FUNCTION) != 0;
        functions += is_function;
        if (value >= ui::FUNCTION_CODES) {
            EXPECT_FALSE(is_function) << value;
            continue;
        }
        const bool grammar = (value >= 108 && value <= 110) || value == 144;
        const bool named = strcmp(ui::MasterFunctionNames[value][0], "UNKNOWN") != 0;
        EXPECT_EQ(is_function, (named && !grammar) || value == 46) << value << " " << ui::MasterFunctionNames[value][0];
    }
    EXPECT_EQ(functions, 201);
}

}  // namespace
