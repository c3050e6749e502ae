// The display text of stored messages (vocab/store.cpp): the marks of the three styles, the
// parameters shown for argument bytes out of their tables, and FunctionParamText's special
// texts, its cut with "..." and its bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "access/mouse.h"
#include "frame/crt.h"
#include "language/getnext.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/store.h"

namespace {

const std::string O = "\xAB", C = "\xBB";

class StoreText : public testing::Test {
protected:
    void SetUp() override {
        frame::bReportingOff = 1;
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        vocab::DbInitMemory(1);
    }
    void TearDown() override { vocab::DbFreeMemory(); }

    // The display text of the first element of a message, in a buffer with a canary after it.
    static std::string Format(const std::string& element, int style, int size = 200) {
        language::GetNextElement(element.c_str());
        std::vector<char> out(static_cast<size_t>(size) + 1, '#');
        const int n = vocab::FormatFunctionParams(out.data(), size, style);
        EXPECT_LT(n, size);
        EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
        EXPECT_EQ(out[static_cast<size_t>(size)], '#') << "written past the buffer";
        return std::string(out.data(), static_cast<size_t>(n));
    }

    static std::string Text(const std::string& message, int max_length, int style = 0) {
        std::vector<char> out(static_cast<size_t>(max_length) + 8, '#');
        const int n = vocab::FunctionParamText(message.c_str(), max_length, out.data(), style);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, max_length);
        EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
        for (size_t i = static_cast<size_t>(max_length) + 1; i < out.size(); ++i)
            EXPECT_EQ(out[i], '#') << "written past max_length " << max_length << " at " << i;
        return std::string(out.data(), static_cast<size_t>(n));
    }
};

TEST_F(StoreText, TheStyleChoosesTheMarks) {
    struct Case {
        int style;
        std::string text;
    } cases[] = {
        {0, O + "ROLL-DICE(6)" + C},
        {1, " ROLL-DICE(6) "},
        {2, "<ROLL-DICE(6)>"},
        {7, O + "ROLL-DICE(6)" + C},
    };
    for (const Case& c : cases) EXPECT_EQ(Format("\xA5\x08\x06", c.style), c.text) << c.style;
    EXPECT_EQ(Text("a\xA4\x3A" "b", 100, 2), "a<CLEAR-DISPLAY>b");
    EXPECT_EQ(Text("a\xA4\x3A" "b", 100, 1), "a CLEAR-DISPLAY b");
}

// Argument bytes outside the tables they name never index past them: a MOUSE-GO direction of
// 0 or above 8 and a count outside 1 to 10 show as 1, other names not known show empty.
TEST_F(StoreText, ArgumentBytesOutsideTheirTablesShowSafely) {
    const auto& m = access_methods::MouseNames;
    const std::string up = ui::TXT[m.direction[0]];
    const std::string last = ui::TXT[m.direction[access_methods::MOUSEGO_DIRS - 1]];
    struct Case {
        std::string element;
        std::string inside;
    } cases[] = {
        {"\xA6\xBD\x00", up + ",1"},   // direction 0 ends the message: the count is missing too
        {"\xA6\xBD\x01\x05", up + ",5"},
        {"\xA6\xBD\x09\x05", up + ",5"},
        {"\xA6\xBD\x80\x07", up + ",7"},
        {"\xA6\xBD\xFF\xFF", up + ",1"},
        {"\xA6\xBD\x08\x0A", last + ",10"},
        {"\xA6\xBD\x01\x0B", up + ",1"},
        {"\xA6\xBD", up + ",1"},   // a cut element: the missing bytes count as 0
        {"\xA5\xAA\xFF", ""},
        {std::string("\xA5\xAB\x00", 3), ""},
        {"\xA5\xAC\x09", ""},
        {"\xA5\x1D\xFF", ""},
        {"\xA5\x1D\x3F", ""},
    };
    for (const Case& c : cases) {
        language::msgParser.ElementArgs[0] = language::msgParser.ElementArgs[1] = 0;
        const std::string shown = Format(c.element, 2);
        const size_t open = shown.find('(');
        ASSERT_NE(open, std::string::npos) << shown;
        EXPECT_EQ(shown.substr(open + 1, shown.size() - open - 3), c.inside) << shown;
    }
    // Direction 0 with a count, as the parser state may hold it.
    language::msgParser.CurrentCode = 189;
    language::msgParser.CurrentLead = 0xA6;
    language::msgParser.ElementArgs[0] = 0;
    language::msgParser.ElementArgs[1] = 5;
    char out[64];
    vocab::FormatFunctionParams(out, sizeof out, 2);
    EXPECT_EQ(std::string(out), "<MOUSE-GO(" + up + ",5)>");
}

TEST_F(StoreText, MessagesThatShowNothingOrOneBlankAreNamed) {
    struct Case {
        std::string message;
        std::string text;
    } cases[] = {
        {"", "<EMPTY>"},
        {"\xA4", "<EMPTY>"},   // a lead byte alone shows nothing
        {" ", "<SPACE>"},
        {"\r", "<RETURN>"},
        {"  ", "  "},
        {"\r\r", "\r\r"},
        {"x", "x"},
        {" \xA4\x3A", " " + O + "CLEAR-DISPLAY" + C},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.message, 100), c.text) << c.message;
    // The names are cut to the room like every text.
    EXPECT_EQ(Text("", 4), "<EMP");
    EXPECT_EQ(Text("\r", 0), "");
}

// A text longer than the room ends with "..." in its last three places (only cut below four
// characters); nothing is ever written past max_length and its terminator.
TEST_F(StoreText, LongTextsEndWithDotsAndStayInTheirBuffer) {
    const std::string messages[] = {
        "Hello there, how are you today?",
        "ab\xA4\x8C(Food)cd\xA6\xBD\x03\x04" "ef\xA5\x08\x06",
        "\xA4\x3A\xA4\x3A\xA4\x3A",
        "\xA4\x8C(" + std::string(200, 'p') + ")tail",
    };
    for (const std::string& message : messages) {
        const std::string full = Text(message, 4000);
        for (int max = 0; max <= static_cast<int>(full.size()) + 2; ++max) {
            const std::string shown = Text(message, max);
            std::string expected = full;
            if (static_cast<int>(full.size()) > max)
                expected = max >= vocab::FUNCTION_TEXT_MIN ? full.substr(0, static_cast<size_t>(max - 3)) + "..."
                                                           : full.substr(0, static_cast<size_t>(max));
            EXPECT_EQ(shown, expected) << "max " << max;
        }
    }
}

TEST_F(StoreText, AnElementShowsAtMostItsScratchBuffer) {
    const std::string name(200, 'p');
    const std::string shown = Text("\xA4\x8C(" + name + ")z", 4000);
    // The element's text is cut to 63 characters (its close mark cut off with it); the text
    // after it follows.
    EXPECT_EQ(shown, (O + "SET-PAGE(" + name).substr(0, vocab::FUNCTION_ELEMENT_TEXT_SIZE - 1) + "z");
}

TEST_F(StoreText, TheParserStateIsKept) {
    language::GetNextElement("\xA4\x8C(Home)");
    language::msgParser.ElementArgs[0] = 7;
    language::msgParser.ElementArgs[1] = 9;
    const uint8_t lead = language::msgParser.CurrentLead;
    Text("x\xA6\xBD\x01\x02\xA4\x8D(Other)\xA5\x08\x03", 100);
    EXPECT_EQ(language::msgParser.CurrentCode, 140);
    EXPECT_EQ(language::msgParser.CurrentLead, lead);
    EXPECT_STREQ(language::msgParser.ElementParam, "Home");
    EXPECT_EQ(language::msgParser.ElementArgs[0], 7);
    EXPECT_EQ(language::msgParser.ElementArgs[1], 9);
}

}  // namespace
