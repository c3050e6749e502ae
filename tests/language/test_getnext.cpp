// The stored-message element parser (language/getnext.cpp): what each element form gives, the
// parameter limits, malformed messages, and the saved parser state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/function_rows.h"
#include "comm/phone.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/getnext.h"

namespace {

using namespace language;

TEST(GetNextElement, EachElementFormGivesItsCodeArgumentsAndLength) {
    const std::string long_param(261, 'p');
    struct Case {
        std::string bytes;
        int advance;
        uint8_t function;
        uint8_t character;   // CurrentChar
        std::string param;
        uint8_t arg0, arg1;   // 9 stands for "left as it was"
    } cases[] = {
        {"x", 1, 0, 'x', "", 9, 9},
        {"", 0, 0, 0, "", 9, 9},
        {"\xA4\x3A" "rest", 2, 58, 0, "", 9, 9},
        {"\xA4\x8C(Home)x", 8, 140, 0, "Home", 9, 9},
        // CLEAR-DISPLAY takes no parameter: "(a)" is text.
        {"\xA4\x3A(a)", 2, 58, 0, "", 9, 9},
        // Unterminated: what was read is kept, and parsing goes on after "(".
        {"\xA4\x8C(Home", 3, 140, 0, "Home", 9, 9},
        {"\xA4\x8C(", 3, 140, 0, "", 9, 9},
        {"\xA4\x8C()", 4, 140, 0, "", 9, 9},
        // 261 characters before ")": the first 260 are kept and the rest reads as text.
        {"\xA4\x8C(" + long_param + ")", 3, 140, 0, long_param.substr(0, 260), 9, 9},
        {"\xA4\x8C(" + long_param.substr(0, 260) + ")", 264, 140, 0, long_param.substr(0, 260), 9, 9},
        {"\xA5\x08\x06z", 3, 8, 0, "", 6, 9},
        {"\xA6\xBD\x02\x05z", 4, 189, 0, "", 2, 5},
        // A message that ends inside an element: the terminator is never passed.
        {"\xA5\x08", 2, 8, 0, "", 0, 9},
        {"\xA6\xBD\x02", 3, 189, 0, "", 2, 0},
        {"\xA6", 1, 0, 0, "", 9, 9},
    };
    for (const Case& c : cases) {
        msgParser.ElementArgs[0] = msgParser.ElementArgs[1] = 9;
        strcpy(msgParser.ElementParam, "stale");
        msgParser.CurrentLead = 7;
        const char* next = GetNextElement(c.bytes.c_str());
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(next - c.bytes.c_str(), c.advance);
        EXPECT_EQ(msgParser.CurrentCode, c.function);
        EXPECT_EQ(msgParser.CurrentChar, c.character);
        // The lead byte of a function element is kept; text leaves it as it was.
        const uint8_t first = c.bytes.empty() ? 0 : static_cast<uint8_t>(c.bytes[0]);
        EXPECT_EQ(msgParser.CurrentLead, first >= 0xA4 && first <= 0xA6 ? first : 7);
        EXPECT_EQ(msgParser.ElementParam, c.param);
        EXPECT_EQ(msgParser.ElementArgs[0], c.arg0);
        EXPECT_EQ(msgParser.ElementArgs[1], c.arg1);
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
        seen += msgParser.CurrentCode ? "<" + std::to_string(msgParser.CurrentCode) + ">" : std::string(1, static_cast<char>(msgParser.CurrentChar));
    }
    EXPECT_EQ(seen, "Hi<8><140>\r<189>!");
}

TEST(ParserState, RestoreBringsBackTheElementBeingPlayed) {
    GetNextElement("\xA4\x8C(Home)");
    msgParser.ElementArgs[0] = 3, msgParser.ElementArgs[1] = 4;
    const ParserState saved = SaveParserState();
    GetNextElement("\xA6\xBD\x01\x02");
    GetNextElement("z");
    RestoreParserState(saved);
    EXPECT_EQ(msgParser.CurrentCode, 140);
    EXPECT_EQ(msgParser.CurrentLead, EL_FUNCTION);
    EXPECT_STREQ(msgParser.ElementParam, "Home");
    EXPECT_EQ(msgParser.ElementArgs[0], 3);
    EXPECT_EQ(msgParser.ElementArgs[1], 4);
}

TEST(FunctionAttr, EveryByteValueHasItsClass) {
    int functions = 0;
    for (int c = 0; c < 256; ++c) {
        const uint8_t a = FunctionAttr[c];
        functions += (a & FA_FUNCTION) ? 1 : 0;
        if (c < 2 || c > 249) {
            EXPECT_FALSE(a & FA_FUNCTION) << c;
        }
        EXPECT_EQ((a & FA_LEAD) != 0, c >= 164 && c <= 166) << c;
    }
    EXPECT_EQ(functions, 201);
    struct Case {
        int c;
        uint8_t attr;
    } cases[] = {{0, 1},  {32, 1},   {176, 1},  {10, 3},  {13, 9},  {33, 10}, {44, 10}, {46, 10}, {58, 10},
                 {59, 10}, {63, 10}, {164, 4},  {166, 4}, {1, 0},   {105, 0}, {144, 0}, {163, 0}, {167, 0},
                 {201, 0}, {215, 0}, {228, 0},  {229, 2}, {230, 0}, {238, 0}, {239, 2}, {249, 2}, {250, 0},
                 {255, 0}, {2, 2},   {65, 2},   {97, 2},  {140, 2}};
    for (const Case& c : cases) EXPECT_EQ(FunctionAttr[c.c], c.attr) << c.c;
}

// The size of an element by its first byte: the three lead bytes begin elements of 2, 3 and 4
// bytes; every other byte (a text character, the terminator, 0xA7 of old files) begins none.
TEST(ElementSize, OnlyTheThreeLeadBytesBeginAnElement) {
    EXPECT_EQ(ElementSize(EL_FUNCTION), 2);
    EXPECT_EQ(ElementSize(EL_FUNCTION_ARG1), 3);
    EXPECT_EQ(ElementSize(EL_FUNCTION_ARG2), 4);
    for (int b = 0; b < 256; ++b) {
        if (b == EL_FUNCTION || b == EL_FUNCTION_ARG1 || b == EL_FUNCTION_ARG2) continue;
        EXPECT_EQ(ElementSize(static_cast<uint8_t>(b)), 0) << b;
        // ElementLength agrees for a byte that begins no element.
        const char text[2] = {static_cast<char>(b), 0};
        EXPECT_EQ(ElementLength(text), 0) << b;
    }
}

// Skipping by ElementLength never passes the terminator, whatever the element.
TEST(ElementLength, MeasuresEachElementWithoutPassingTheTerminator) {
    const std::string p260(260, 'p'), p262(262, 'p'), p263(263, 'p');
    struct Case {
        std::string bytes;
        int length;
    } cases[] = {
        {"x", 0},
        {"", 0},
        {"\xA4\x3A(a)", 2},                 // no parameter for CLEAR-DISPLAY
        {"\xA4\x8C(Food)x", 8},
        {"\xA4\x8C(Food", 2},               // no ")": the code alone
        {"\xA4\x8C(" + p260 + ")", 264},
        {"\xA4\x8C(" + p262 + ")", 266},    // the longest element measured whole
        {"\xA4\x8C(" + p263 + ")", 2},
        {"\xA5\x08\x06z", 3},
        {"\xA6\xBD\x01\x02z", 4},
        {"\xA4", 1},                        // cut elements: only the bytes there
        {"\xA5", 1},
        {"\xA5\x08", 2},
        {"\xA6\xBD", 2},
        {"\xA6\xBD\x01", 3},
    };
    msgParser.CurrentCode = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(ElementLength(c.bytes.c_str()), c.length) << testing::PrintToString(c.bytes);
        EXPECT_LE(ElementLength(c.bytes.c_str()), static_cast<int>(c.bytes.size()));
    }
    EXPECT_EQ(ElementLength(nullptr), 0);
}

// A phone number the phone book knows counts as the contact's name and four marks while the
// element parsed last is a phone function (as the program's start-up registers the phone
// functions' rows); cut to the bytes the message still holds.
TEST(ElementLength, APhoneNumberOfTheBookCountsAsItsNameButNeverPastTheEnd) {
    app::RegisterAllKeyFunctions();
    comm::PhoneBookClear();
    comm::PhoneBookAdd("Grandmother Rosalind", "5551234");
    comm::PhoneBookAdd("Al", "5559876");
    const std::string long_name = "\xA4\x8F(5551234)";         // 11 bytes; name + 4 is 24
    const std::string short_name = "\xA4\x8F(5559876)tail";   // 11 bytes; name + 4 is 6
    const std::string unknown = "\xA4\x91(000)";
    GetNextElement(long_name.c_str());   // CurrentCode 143
    EXPECT_EQ(ElementLength(long_name.c_str()), 11) << "clamped to the message's bytes";
    EXPECT_EQ(ElementLength(short_name.c_str()), 6);
    EXPECT_EQ(ElementLength(unknown.c_str()), 7);
    const std::string before = long_name;
    GetNextElement("z");   // the last element is no phone function: the bytes count
    EXPECT_EQ(ElementLength(short_name.c_str()), 11);
    EXPECT_EQ(long_name, before);
    comm::PhoneBookClear();
}

TEST(CollapseCrLf, TurnsCrLfIntoCrAndKeepsTheParserState) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A\r\nB", "A\rB"},
        {"A\nB", "A\nB"},                      // a lone LF stays
        {"A\r\n\r\nB\r\n", "A\r\rB\r"},
        {"\r\r\n", "\r\r"},
        {"\xA5\x0D\x0A" "x", "\xA5\x0D\x0A" "x"},   // CR LF as argument bytes are no line end
        {"\xA4\x8C(a\r\nb)\r\n", "\xA4\x8C(a\r\nb)\r"},
        {"\xA6\x0D", "\xA6\x0D"},
        {"", ""},
    };
    GetNextElement("\xA4\x8C(Home)");
    for (const Case& c : cases) {
        std::vector<char> buf(c.in.begin(), c.in.end());
        buf.push_back(0);
        CollapseCrLf(buf.data());
        EXPECT_EQ(std::string(buf.data()), c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(msgParser.CurrentCode, 140);
        EXPECT_STREQ(msgParser.ElementParam, "Home");
    }
    CollapseCrLf(nullptr);
}

}  // namespace
