// The stored-message element parser (language/getnext.cpp): what each element form gives, the
// parameter limits, malformed messages, and the saved parser state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "language/elements.h"
#include "language/getnext.h"

namespace {

using namespace language;

TEST(GetNextElement, EachElementFormGivesItsCodeArgumentsAndLength) {
    const std::string long_param(261, 'p');
    struct Case {
        std::string bytes;
        int advance;
        uint8_t function;
        uint8_t element;
        std::string param;
        uint8_t arg0, arg1;   // 9 stands for "left as it was"
    } cases[] = {
        {"x", 1, 0, 'x', "", 9, 9},
        {"", 0, 0, 0, "", 9, 9},
        {"\xA4\x3A" "rest", 2, 58, 0xA4, "", 9, 9},
        {"\xA4\x8C(Home)x", 8, 140, 0xA4, "Home", 9, 9},
        // CLEAR-DISPLAY takes no parameter: "(a)" is text.
        {"\xA4\x3A(a)", 2, 58, 0xA4, "", 9, 9},
        // Unterminated: what was read is kept, and parsing goes on after "(".
        {"\xA4\x8C(Home", 3, 140, 0xA4, "Home", 9, 9},
        {"\xA4\x8C(", 3, 140, 0xA4, "", 9, 9},
        {"\xA4\x8C()", 4, 140, 0xA4, "", 9, 9},
        // 261 characters before ")": the first 260 are kept and the rest reads as text.
        {"\xA4\x8C(" + long_param + ")", 3, 140, 0xA4, long_param.substr(0, 260), 9, 9},
        {"\xA4\x8C(" + long_param.substr(0, 260) + ")", 264, 140, 0xA4, long_param.substr(0, 260), 9, 9},
        {"\xA5\x08\x06z", 3, 8, 0xA5, "", 6, 9},
        {"\xA6\xBD\x02\x05z", 4, 189, 0xA6, "", 2, 5},
        // A message that ends inside an element: the terminator is never passed.
        {"\xA5\x08", 2, 8, 0xA5, "", 0, 9},
        {"\xA6\xBD\x02", 3, 189, 0xA6, "", 2, 0},
        {"\xA6", 1, 0, 0xA6, "", 9, 9},
    };
    for (const Case& c : cases) {
        ElementArgs[0] = ElementArgs[1] = 9;
        strcpy(ElementParam, "stale");
        const char* next = GetNextElement(c.bytes.c_str());
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(next - c.bytes.c_str(), c.advance);
        EXPECT_EQ(CurrentCode, c.function);
        EXPECT_EQ(CurrentLead, c.element);
        EXPECT_EQ(ElementParam, c.param);
        EXPECT_EQ(ElementArgs[0], c.arg0);
        EXPECT_EQ(ElementArgs[1], c.arg1);
    }
}

TEST(GetNextElement, OnlyTheEighteenParameterCodesReadAParameter) {
    const uint8_t param_codes[] = {140, 141, 179, 240, 180, 139, 6, 125, 127, 134, 135, 136, 100, 143, 145, 212, 249, 92};
    for (int code = 0; code < 256; ++code) {
        const bool listed = std::find(std::begin(param_codes), std::end(param_codes), code) != std::end(param_codes);
        EXPECT_EQ(IsParamFunction(static_cast<uint8_t>(code)), listed) << code;
        const char bytes[] = {static_cast<char>(EL_FUNCTION), static_cast<char>(code), '(', 'a', ')', 0};
        if (code == 0) continue;
        EXPECT_EQ(GetNextElement(bytes) - bytes, listed ? 5 : 2) << code;
    }
}

TEST(GetNextElement, WalkingAMessageVisitsEveryElementOnce) {
    const std::string message = "Hi\xA5\x08\x06\xA4\x8C(Food)\r\xA6\xBD\x01\x02!";
    std::string seen;
    for (const char* p = message.c_str(); *p;) {
        p = GetNextElement(p);
        seen += CurrentCode ? "<" + std::to_string(CurrentCode) + ">" : std::string(1, static_cast<char>(CurrentLead));
    }
    EXPECT_EQ(seen, "Hi<8><140>\r<189>!");
}

TEST(ParserState, RestoreBringsBackTheElementBeingPlayed) {
    GetNextElement("\xA4\x8C(Home)");
    ElementArgs[0] = 3, ElementArgs[1] = 4;
    const ParserState saved = SaveParserState();
    GetNextElement("\xA6\xBD\x01\x02");
    GetNextElement("z");
    RestoreParserState(saved);
    EXPECT_EQ(CurrentCode, 140);
    EXPECT_EQ(CurrentLead, EL_FUNCTION);
    EXPECT_STREQ(ElementParam, "Home");
    EXPECT_EQ(ElementArgs[0], 3);
    EXPECT_EQ(ElementArgs[1], 4);
}

}  // namespace
