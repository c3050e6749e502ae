// Stored messages as editor text (vocab/message_text.cpp) with the display text of a function
// element (vocab::FormatFunctionParams): spans to elements, elements to spans, the names a
// parameter is shown by, and the bounds of both buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "access/mouse.h"
#include "app/function_rows.h"
#include "comm/phone.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "speech/speech.h"
#include "vocab/message_text.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/store.h"

namespace {

// The span marks as they stand in 8-bit text.
const std::string kSpanOpen = "\xAB", kSpanClose = "\xBB";

std::string Span(const std::string& inside) { return kSpanOpen + inside + kSpanClose; }

std::string Convert(std::string text, int extra_room = 0) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 1 + static_cast<size_t>(extra_room), '\0');
    const int n = vocab::ConvertMarkedFunctions(buffer.data(), static_cast<int>(buffer.size()));
    EXPECT_EQ(static_cast<size_t>(n), strlen(buffer.data()));
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string Expand(const std::string& message, int max = 4000) {
    std::vector<char> out(static_cast<size_t>(max) + 2, '#');
    const int n = vocab::ExpandMessageText(message.c_str(), out.data(), max);
    EXPECT_LE(n, max);
    EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
    EXPECT_EQ(out[static_cast<size_t>(max) + 1], '#') << "written past the buffer";
    return std::string(out.data(), static_cast<size_t>(n));
}

std::string Hex(const std::string& bytes) {
    std::string s;
    char b[4];
    for (unsigned char c : bytes) snprintf(b, sizeof b, s.empty() ? "%02x" : " %02x", c), s += b;
    return s;
}

class MessageText : public testing::Test {
protected:
    void SetUp() override {
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        vocab::DbInitMemory(1);
        app::RegisterAllKeyFunctions();   // the phone functions' numbers show as contacts
    }
    void TearDown() override {
        comm::PhoneBookClear();
        vocab::DbFreeMemory();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    }
    static void LearnIr(int first, int second, const char* name) {
        const uint8_t key[2] = {static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
        // A device record holds its name alone, a function record its name and a zero.
        const std::string message = first == 254 ? std::string(name) : std::string(name) + '\0';
        ASSERT_EQ(vocab::DbWriteRecord(vocab::IR_AREA, key, 2,
                                       {.message = message.data(), .messageLen = static_cast<int>(message.size())}),
                  1);
    }
};

// Texts and messages that stand for each other in both directions.
TEST_F(MessageText, SpansAndElementsConvertBothWays) {
    struct Case {
        std::string text;
        std::string bytes;
    } cases[] = {
        {Span("ROLL-DICE(6)"), "\xA5\x08\x06"},
        {Span("SWITCH-USER-AREA(3)"), "\xA5\x4C\x03"},
        {Span("SWITCH-USER-AREA(Home)"), std::string("\xA4\x64(Home)")},
        {Span("SET-PAGE(Food)") + "and more", std::string("\xA4\x8C(Food)and more")},
        {"Hi " + Span("CLEAR-DISPLAY") + " there", "Hi \xA4\x3A there"},
        {Span("MOUSE-MOVE(SM Up)"), "\xA5\xAA\x11"},
        {Span("MOUSE-SET(Center)"), "\xA5\xAB\x05"},
        {Span("MOUSE-BUTTON(Right Click)"), "\xA5\xAC\x07"},
        {Span("MOUSE-GO(Dn Rt,4)"), "\xA6\xBD\x04\x04"},
        {Span("SING(Silent Night)"), "\xA5\x1D\x4B"},
        {Span("ACTIVATE-KEY(Row2,Col3)"), "\xA5\x58\x13"},
        {Span("ACTIVATE-KEY(Row16,Col15)"), "\xA5\x58\xFF"},
        {Span("IR(DELETED DEVICE,DELETED FUNC.)"), "\xA6\x41\x10\x20"},
        {Span("ROLL-DICE(1)") + Span("ROLL-DICE(255)"), "\xA5\x08\x01\xA5\x08\xFF"},
        {"A\r\nB", "A\r\nB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Hex(Convert(c.text)), Hex(c.bytes));
        EXPECT_EQ(Expand(c.bytes), c.text);
    }
}

TEST_F(MessageText, SpansThatNameNoElementStayText) {
    const std::string long_name(400, 'N');
    const std::string param_260(260, 'p'), param_261(261, 'p');
    struct Case {
        std::string text;
        std::string result;
    } cases[] = {
        {Span("NO-SUCH-NAME"), "<NO-SUCH-NAME>"},
        {Span(""), "<>"},
        {Span(long_name), "<" + long_name + ">"},
        // Numbers that give no element byte.
        {Span("ROLL-DICE(0)"), "<ROLL-DICE(0)>"},
        {Span("ROLL-DICE(256)"), "<ROLL-DICE(256)>"},
        {Span("ROLL-DICE(99999999999999999999)"), "<ROLL-DICE(99999999999999999999)>"},
        {Span("ROLL-DICE(six)"), "<ROLL-DICE(six)>"},
        {Span("ROLL-DICE"), "<ROLL-DICE>"},
        {Span("ACTIVATE-KEY(Row16,Col16)"), "<ACTIVATE-KEY(Row16,Col16)>"},
        {Span("ACTIVATE-KEY(17,1)"), "<ACTIVATE-KEY(17,1)>"},
        {Span("ACTIVATE-KEY(1,17)"), "<ACTIVATE-KEY(1,17)>"},
        // A parameter the element cannot carry.
        {Span("SET-PAGE(" + param_261 + ")"), "<SET-PAGE(" + param_261 + ")>"},
        {Span("SET-PAGE(" + param_260 + ")"), "\xA4\x8C(" + param_260 + ")"},
        // Spans without an end, and marks the wrong way round.
        {kSpanOpen + "ROLL-DICE(6)", kSpanOpen + "ROLL-DICE(6)"},
        {kSpanClose + "ROLL-DICE(6)" + kSpanOpen, kSpanClose + "ROLL-DICE(6)" + kSpanOpen},
        // Spans do not nest: the last open mark before the close mark begins the span.
        {kSpanOpen + "a" + Span("ROLL-DICE(2)"), kSpanOpen + "a\xA5\x08\x02"},
        {Span("x" + kSpanOpen + "y") + Span("ROLL-DICE(3)"), kSpanOpen + "x<y>\xA5\x08\x03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_EQ(Hex(Convert(c.text)), Hex(c.result));
    }
}

// Parameters that are read leniently, and the values that stand for a name not found.
TEST_F(MessageText, ParametersAreReadAsTheirFunctionSays) {
    struct Case {
        std::string inside;
        std::string bytes;
    } cases[] = {
        {"ROLL DICE(6)", "\xA5\x08\x06"},   // blanks where the name has hyphens
        {"ROLL-DICE( 6 )", "\xA5\x08\x06"},
        {"ROLL-DICE(6)junk", "\xA5\x08\x06"},
        {"ROLL-DICE(6", "\xA5\x08\x06"},    // the parameter ends at the close mark
        {"CLEAR-DISPLAY(ignored)", "\xA4\x3A"},
        {"SET-PAGE", std::string("\xA4\x8C()")},
        {"SWITCH-USER-AREA(7)", std::string("\xA4\x64(7)")},
        {"SWITCH-USER-AREA(33)", std::string("\xA4\x64(33)")},
        {"ACTIVATE-KEY(r 3 / c 5)", "\xA5\x58\x25"},
        {"ACTIVATE-KEY(0,0)", "\xA5\x58\x01"},
        {"ACTIVATE-KEY(none)", "\xA5\x58\x01"},
        {"ACTIVATE-KEY(4)", "\xA5\x58\x31"},
        {"MOUSE-MOVE(nowhere)", "\xA5\xAA\x01"},
        {"MOUSE-SET(nowhere)", "\xA5\xAB\x19"},
        {"MOUSE-BUTTON(nothing)", "\xA5\xAC\x09"},
        {"MOUSE-GO(Dn)", "\xA6\xBD\x01\x01"},
        {"MOUSE-GO(nowhere,0)", "\xA6\xBD\x01\x01"},
        {"MOUSE-GO(Lt,99)", "\xA6\xBD\x07\x0A"},
        {"SING(No Song)", "\xA5\x1D\x4E"},
        {"IR(TV)", "\xA6\x41\x10\x20"},
        {"SET-1-ICON-THEME(none)", "\xA5\xC5\x40"},
        {"SET-2-ICON-THEME(none)", "\xA6\xC6\x40\x40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inside);
        EXPECT_EQ(Hex(Convert(Span(c.inside))), Hex(c.bytes));
    }
}

TEST_F(MessageText, ExpandingShowsWhatTheMessageHolds) {
    struct Case {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"A\r", "A\r\n"},
        {"A\rB\r\r\n", "A\r\nB\r\n\r\n"},
        {"A\n", "A\n"},
        {"x\xA4", "x"},
        {"\xA5\x08", Span("ROLL-DICE(0)")},
        // A parameter without its end keeps the element's bytes; the rest follows as text.
        {"\xA4\x8C(Food", "\xA4\x8C(Food"},
        {"\xA4\x8C(", "\xA4\x8C("},
        {"\xA4\x8C(a\xAB" "b)", "\xA4\x8C(a\xAB" "b)"},
        {"\xA4\x8C(a\xBB" "b)", "\xA4\x8C(a\xBB" "b)"},
        // Out-of-range directions and counts show as 1; other names not known show empty.
        {"\xA6\xBD\x00", Span("MOUSE-GO(Up,1)")},
        {"\xA6\xBD\x09\x0B", Span("MOUSE-GO(Up,1)")},
        {"\xA5\xAA\x21", Span("MOUSE-MOVE()")},
        {"\xA5\x1D\x4E", Span("SING()")},
        // A function without a name keeps its bytes.
        // The caret moves have no names: they show their arrows (52, back).
        {"\xA4\x34z", "\xAB\x8E\x8F\xBBz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        EXPECT_EQ(Expand(c.bytes), c.text);
    }
}

TEST_F(MessageText, LearnedInfraredNamesAreLookedUp) {
    LearnIr(254, 2, "TV");
    LearnIr(254, 3, "RADIO");
    LearnIr(2, 5, "POWER");
    LearnIr(3, 6, "POWER");
    struct Case {
        std::string inside;
        std::string bytes;
    } cases[] = {
        {"IR(TV,POWER)", "\xA6\x41\x03\x06"},
        {"IR(RADIO,POWER)", "\xA6\x41\x04\x07"},
        {"IR(TV,VOLUME)", "\xA6\x41\x03\x20"},
        {"IR(POWER,POWER)", "\xA6\x41\x10\x20"},   // a function name is not a device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inside);
        EXPECT_EQ(Hex(Convert(Span(c.inside))), Hex(c.bytes));
    }
    EXPECT_EQ(Expand("\xA6\x41\x03\x06"), Span("IR(TV,POWER)"));
    EXPECT_EQ(Expand("\xA6\x41\x03\x20"), Span("IR(TV,DELETED FUNC.)"));
    EXPECT_EQ(vocab::IrDeviceByName("RADIO"), 3);
    EXPECT_EQ(vocab::IrFunctionByName(3, "POWER"), 6);
    EXPECT_EQ(vocab::IrFunctionByName(4, "POWER"), -1);
}

TEST_F(MessageText, ThemeIconsAreNamedByTheirKeys) {
    vocab::KeyTextCopy(vocab::keysState.KeyGrid[0x12].IconName, "APPLE");
    vocab::IconKeyTableSet(7, 0x12);
    vocab::KeyTextCopy(vocab::keysState.KeyGrid[0x13].IconName, "PEAR");
    vocab::IconKeyTableSet(9, 0x13);
    EXPECT_EQ(Hex(Convert(Span("SET-1-ICON-THEME(APPLE)"))), Hex("\xA5\xC5\x47"));
    EXPECT_EQ(Hex(Convert(Span("SET-2-ICON-THEME(PEAR,APPLE)"))), Hex("\xA6\xC6\x49\x47"));
    EXPECT_EQ(Expand("\xA6\xC6\x49\x47"), Span("SET-2-ICON-THEME(PEAR,APPLE)"));
    vocab::IconKeyTableSet(7, 0);
    vocab::IconKeyTableSet(9, 0);
}

TEST_F(MessageText, PhoneBookNamesStandForTheirNumbers) {
    comm::PhoneBookAdd("Mom", "5551234");
    comm::PhoneBookAdd("Al", "00441234567890123456789012345678901234");
    EXPECT_EQ(Convert(Span("PHONE-DIAL-NUMBER(mom)")), "\xA4\x8F(5551234)");
    EXPECT_EQ(Convert(Span("PHONE-SEND-TEXT-MESSAGE(Unknown)")), "\xA4\x91(Unknown)");
    EXPECT_EQ(Expand("\xA4\x8F(5551234)"), Span("PHONE-DIAL-NUMBER(Mom)"));
    EXPECT_EQ(Expand("\xA4\x8F(999)"), Span("PHONE-DIAL-NUMBER(999)"));
    // A number longer than the span takes room from the buffer after the text, never more.
    const std::string al = Span("PHONE-DIAL-NUMBER(Al)") + "!";
    const std::string al_number = "\xA4\x8F(00441234567890123456789012345678901234)!";
    const int grows = static_cast<int>(al_number.size() - al.size());
    EXPECT_EQ(Convert(al, grows), al_number);
    EXPECT_EQ(Convert(al, grows - 1), "<PHONE-DIAL-NUMBER(Al)>!");
}

// Every name of a stored mouse action and every song, in every language, gives back its
// element byte: the names of a list are distinct and the function names find their codes.
TEST_F(MessageText, EveryNamedArgumentSurvivesTheRoundTripInEveryLanguage) {
    const auto& m = access_methods::MouseNames;
    struct Table {
        uint8_t code;
        int count;
        int first;   // the argument byte of index 0
    } tables[] = {
        {FN_MOUSE_MOVE, access_methods::MOUSE_MOVES, 1},
        {FN_MOUSE_SET, access_methods::MOUSE_SETTINGS, 1},
        {FN_MOUSE_BUTTON, access_methods::MOUSE_BUTTON_CMDS, 1},
        {FN_SING, speech::NUMSONGS, 64},
    };
    for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language) {
        ui::SetScreenLanguage(ui::ScreenLanguage, language);
        for (const Table& t : tables)
            for (int i = 0; i < t.count; ++i) {
                const std::string element = {'\xA5', static_cast<char>(t.code), static_cast<char>(t.first + i)};
                const std::string text = Expand(element);
                SCOPED_TRACE(text + " language " + std::to_string(language));
                EXPECT_EQ(Hex(Convert(text)), Hex(element));
            }
        for (int d = 1; d <= access_methods::MOUSEGO_DIRS; ++d) {
            const std::string element = {'\xA6', '\xBD', static_cast<char>(d), 10};
            EXPECT_EQ(Hex(Convert(Expand(element))), Hex(element)) << language << " direction " << d;
        }
        const std::string key = "\xA5\x58\x5C";
        EXPECT_EQ(Hex(Convert(Expand(key))), Hex(key)) << language;
        for (const int* ids : {m.move, m.direction, m.setting, m.button}) EXPECT_STRNE(ui::TXT[ids[0]], "");
    }
}

TEST_F(MessageText, ExpandingKeepsTheElementBeingPlayed) {
    language::GetNextElement("\xA4\x8C(Home)");
    language::msgParser.ElementArgs[0] = 7;
    Expand("\xA6\xBD\x01\x02\xA4\x8D(Other)x");
    EXPECT_EQ(language::msgParser.CurrentCode, 140);
    EXPECT_STREQ(language::msgParser.ElementParam, "Home");
    EXPECT_EQ(language::msgParser.ElementArgs[0], 7);
}

TEST_F(MessageText, SmallBuffersAreNeverOverrun) {
    const std::string message = "ab\xA4\x8C(Food)\r\xA6\xBD\x03\x04" "cd";
    const std::string whole = Expand(message);
    for (int max = 0; max <= static_cast<int>(whole.size()) + 1; ++max)
        EXPECT_EQ(Expand(message, max), whole.substr(0, static_cast<size_t>(max))) << max;

    language::GetNextElement("\xA4\x8C(Food)");
    char out[40];
    for (int size = 1; size <= 30; ++size) {
        memset(out, '#', sizeof out);
        const int n = vocab::FormatFunctionParams(out, size);
        EXPECT_LT(n, size);
        EXPECT_EQ(out[n], '\0');
        EXPECT_EQ(out[size], '#') << size;
    }
    EXPECT_EQ(vocab::FormatFunctionParams(out, 0), 0);
}

}  // namespace
