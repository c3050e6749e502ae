// The logic loop's helpers (app/init_logic.cpp, init_output.cpp, init.cpp): stored-message
// elements, icon names, key functions and the settings reset and restore.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "app/init.h"
#include "app/init_logic.h"
#include "app/init_output.h"
#include "device/io.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "ui/status.h"
#include "vocab/keys.h"

#include "support/screen_probe.h"

using namespace frame;
using namespace device;
using namespace app;

namespace {

// Holds what one call of the element parser left behind. The param is copied into a string of its
// own, so a later parse can't change a result already taken.
struct Parsed {
    int advance;
    uint8_t function;
    std::string param;
    // Argument bytes of the element, 0 where it has none: A5 10 07 gives 7 and 0, A6 11 01 02
    // gives 1 and 2.
    uint8_t args[2];
};

// Runs GetNextElement once from the start of the bytes and gathers the result from the shared
// msgParser. The advance is the distance from the start to the returned pointer, so it counts lead
// byte, code and arguments together.
Parsed parse(const std::string& bytes) {
    // The parser state outlives a call. Clearing the arguments first keeps those of an earlier
    // element from showing up in one that carries none.
    language::msgParser.ElementArgs[0] = language::msgParser.ElementArgs[1] = 0;
    const char* p = bytes.c_str();
    const char* next = language::GetNextElement(p);
    return Parsed{static_cast<int>(next - p), language::msgParser.CurrentCode, language::msgParser.ElementParam,
                  {language::msgParser.ElementArgs[0], language::msgParser.ElementArgs[1]}};
}

// The lead byte sets the length: A4 is followed by a code, A5 by a code and one argument, A6 by a
// code and two. A4 8B also takes a text in parentheses, so "(Home)" makes 2 + 6 = 8 bytes. Without
// the closing parenthesis the text is still stored, but the advance is 3, just past the "(". Plain
// text moves on by one character with function 0, and an empty message doesn't move at all.
TEST(StoredMessage, ElementsParseAsTheirLeadByteSays) {
    struct Case {
        std::string bytes;
        int advance;
        uint8_t function;
        std::string param;
        uint8_t arg0, arg1;
    } cases[] = {
        {"abc", 1, 0, "", 0, 0},
        {"", 0, 0, "", 0, 0},
        {"\xA4\x52rest", 2, 82, "", 0, 0},
        {"\xA4\x8B(Home)x", 8, 139, "Home", 0, 0},
        {"\xA4\x8B(unterminated", 3, 139, "unterminated", 0, 0},
        {"\xA5\x10\x07z", 3, 16, "", 7, 0},
        {"\xA6\x11\x01\x02z", 4, 17, "", 1, 2},
    };
    for (const Case& c : cases) {
        Parsed got = parse(c.bytes);
        EXPECT_EQ(got.advance, c.advance) << c.bytes;
        EXPECT_EQ(got.function, c.function) << c.bytes;
        EXPECT_EQ(got.param, c.param) << c.bytes;
        EXPECT_EQ(got.args[0], c.arg0) << c.bytes;
        EXPECT_EQ(got.args[1], c.arg1) << c.bytes;
    }
}

TEST(StoredMessage, AParameterStopsAt260Characters) {
    // 300 characters exceed the limit of 260, so the ")" is there but lies beyond the part that is
    // searched. The advance of 3 covers A4, 8B and "(".
    std::string long_param = std::string("\xA4\x8B(") + std::string(300, 'p') + ")";
    Parsed got = parse(long_param);
    EXPECT_EQ(got.param.size(), 260u);
    EXPECT_EQ(got.advance, 3) << "without its ')' within 260 characters the rest is read as text";
}

TEST(StoredMessage, ALeadByteAtTheEndYieldsNothingAndStopsAtTheTerminator) {
    testing::internal::CaptureStderr();
    // The explicit length of 2 keeps the zero byte as part of the string; built from the literal
    // alone, the string would end after A4.
    std::string bytes("\xA4\0", 2);
    Parsed got = parse(bytes);
    std::string err = testing::internal::GetCapturedStderr();
    // An advance of 1 leaves the pointer on the terminator. Taking the zero as a function code
    // would give 2 and let a caller's loop run on past the end of the message.
    EXPECT_EQ(got.advance, 1);
    EXPECT_EQ(got.function, 0);
    EXPECT_EQ(language::msgParser.CurrentChar, 0);
    EXPECT_EQ(err, "") << "a damaged message is not an error of the program";
}

TEST(StoredMessage, EveryFunctionCarriedOutIsTracedWithItsEnglishName) {
    BufInit();
    const std::string path = ::testing::TempDir() + "logic_dispatch_trace.txt";
    ASSERT_TRUE(plat::trace_open(path));
    // BEEP-ON, a character, a cursor move (no name: its key shows an arrow), a code the name
    // table has no row for. (Nothing is spoken: a speech text would keep a scratch buffer across
    // the next test's BufInit.)
    const std::string message = "\xA4\x55" "a" "\xA4\x34" "\xA5\xFB\x01";
    // The message holds four elements in 8 bytes: 2 for A4 55, 1 for the letter, 2 for A4 34 and 3
    // for A5 FB 01. The literals around the letter are split because "a" is a hex digit and would
    // otherwise be read into the escape before it.
    OutputKeyMessage(message.data(), static_cast<int>(message.size()), 0);
    plat::trace_close();
    std::ifstream in(path);
    std::string line, got;
    while (std::getline(in, line))
        if (line.rfind("dispatch ", 0) == 0) got += line + "\n";
    // Comparing the whole text checks order and number too: the letter adds no dispatch line, and
    // the code without a name still gets one.
    EXPECT_EQ(got,
              "dispatch function 85 \"BEEP-ON\"\n"
              "dispatch function 52 \"\"\n"
              "dispatch function 251 \"UNKNOWN\"\n");
}

// The output lines of a message: plain text goes where the settings point the marker flags at
// the start of the message (display always, speech with SpeechOn, the computer with Output),
// in runs between its function elements; speech is flushed once at the end.
TEST(StoredMessage, PlainTextGoesToTheDisplaySpeechAndComputerAsTheMarkersSay) {
    // Fresh buffers, and a speech text taken from them (an earlier test's would now be free).
    speech::SpeechStop();
    BufInit();
    speech::SpeechInit();
    // Each row gives the two switches and the exact trace expected. Display comes before speech or
    // host within a run, and the single "speech put" comes last with both runs joined.
    struct Case {
        int speech_on, output;
        std::string want;
    } cases[] = {
        {0, 0, "output display \"ab\"\noutput display \"c\\\"\\\\\\x0D\\x01\xC3\xA9\"\n"},
        {1, 0,
         "output display \"ab\"\noutput speech \"ab\"\noutput display \"c\\\"\\\\\\x0D\\x01\xC3\xA9\"\n"
         "output speech \"c\\\"\\\\\\x0D\\x01\xC3\xA9\"\nspeech put 0xA3 \"abc\\x22\\x5C  \\xE9\"\n"},
        {0, 1,
         "output display \"ab\"\noutput host \"ab\"\noutput display \"c\\\"\\\\\\x0D\\x01\xC3\xA9\"\n"
         "output host \"c\\\"\\\\\\x0D\\x01\xC3\xA9\"\n"},
    };
    // A4 34 splits the text into the runs "ab" and the rest. The second run holds what needs
    // special treatment: the output lines escape the quote, the backslash and the control
    // characters and write E9 as the UTF-8 pair C3 A9. In the speech text the carriage return and
    // the 01 become two blanks, while E9 stays one byte.
    const std::string message = "ab\xA4\x34" "c\"\\\r\x01\xE9";
    const std::string path = ::testing::TempDir() + "logic_output_trace.txt";
    for (const Case& c : cases) {
        IntSettingSet(status.SpeechOn, c.speech_on);
        IntSettingSet(status.Output, c.output);
        ASSERT_TRUE(plat::trace_open(path));
        OutputKeyMessage(message.data(), static_cast<int>(message.size()), 0);
        plat::trace_close();
        std::ifstream in(path);
        std::string line, got;
        while (std::getline(in, line))
            if (line.rfind("output ", 0) == 0 || line.rfind("speech put", 0) == 0) got += line + "\n";
        EXPECT_EQ(got, c.want) << "SpeechOn " << c.speech_on << " Output " << c.output;
    }
    // The status settings are shared by the tests in this program, so the last row's values must
    // not stay behind.
    IntSettingSet(status.SpeechOn, 1);
    IntSettingSet(status.Output, 0);
}

// A no-break space in the text keeps the words after it from the dictionary only while the
// message is spoken: the flag is as it was afterwards.
TEST(StoredMessage, TheNoLookupFlagIsRestoredAfterTheMessage) {
    BufInit();
    IntSettingSet(status.SpeechOn, 1);
    // Both starting values are needed: code that simply cleared the flag at the end would pass
    // with 0 and fail with 1.
    for (int before : {0, 1}) {
        speech::SpeechNoLookup = before;
        const std::string message = "a\xA0" "b";
        OutputKeyMessage(message.data(), static_cast<int>(message.size()), 0);
        EXPECT_EQ(speech::SpeechNoLookup, before);
    }
    speech::SpeechNoLookup = 0;
}

TEST(IconNames, NeverWritePastTheBuffer) {
    char buf[6];
    // The fill shows that the terminator comes from the call: the five letters of ABORT take
    // buf[0] to buf[4], and buf[5] must turn from X to zero.
    memset(buf, 'X', sizeof buf);
    char* end = vocab::AppendIconName(buf, buf, sizeof buf, 242);
    EXPECT_EQ(end - buf, 5);
    EXPECT_EQ(std::string(buf), "ABORT") << "no room left for the blank";
    // With end at buf + 5 just the terminator's place is left, so the same pointer comes back. The
    // second argument is the start of the buffer, from which the room left is counted.
    EXPECT_EQ(vocab::AppendIconName(end, buf, sizeof buf, 242), end) << "a full buffer takes nothing";
    char big[32] = "";
    end = vocab::AppendIconName(big, big, sizeof big, 242);
    // With room to spare the name is followed by a blank, which separates it from the next one.
    EXPECT_EQ(std::string(big), "ABORT ");
}

TEST(KeyFunctions, EnterAndEscapeOfTheKeyboard) {
    // 99 is none of the expected results, so the first call must really write the code. The last
    // case likewise has to replace the 112 left by Escape with 0.
    uint8_t code = 99;
    ui::KeyboardWord = 13;
    language::GetKeyFunction(0, &code);
    EXPECT_EQ(code, 45);
    ui::KeyboardWord = 27;
    language::GetKeyFunction(0, &code);
    EXPECT_EQ(code, 112);
    ui::KeyboardWord = 'a';
    language::GetKeyFunction(0, &code);
    EXPECT_EQ(code, 0);
    ui::KeyboardWord = 0;
}

TEST(SettingsCopies, ResetFillsAllThreeCopiesWithTheDefaults) {
    // Values other than the default 0 are put into the working settings and one saved copy first;
    // otherwise the test would pass even if the reset did nothing.
    IntSettingSet(status.AutoRepeat, 7);
    IntSettingSet(SavedSettings[1].AutoRepeat, 9);
    ResetSettings(0);
    EXPECT_EQ(int32_t(status.AutoRepeat), 0);
    for (auto& copy : SavedSettings) EXPECT_EQ(int32_t(copy.AutoRepeat), 0);
}

// The working settings and the saved copy differ in each field checked, so the result shows which
// side won: AutoRepeat comes from the copy, while Locations, CrntPage, SpCom and CrntNotebook stay
// as they were.
TEST(SettingsCopies, RestoreKeepsWhatTheUserIsDoingNow) {
    ResetSettings(0);
    IntSettingSet(SavedSettings[2].AutoRepeat, 5);
    IntSettingSet(SavedSettings[2].Locations, 5);
    IntSettingSet(SavedSettings[2].CrntPage, 99);
    IntSettingSet(SavedSettings[2].SpCom, 0);
    StringSettingSet(SavedSettings[2].CrntNotebook, "other");
    IntSettingSet(status.Locations, 3);
    IntSettingSet(status.CrntPage, 12);
    IntSettingSet(status.SpCom, 2);
    StringSettingSet(status.CrntNotebook, "mine");
    // The argument counts from 1: 3 restores SavedSettings[2].
    RestoreSettings(3);
    EXPECT_EQ(int32_t(status.AutoRepeat), 5);
    EXPECT_EQ(int32_t(status.Locations), 3);
    EXPECT_EQ(int32_t(status.CrntPage), 12);
    EXPECT_EQ(int32_t(status.SpCom), 2);
    EXPECT_STREQ(static_cast<const char*>(status.CrntNotebook), "mine");
    ResetSettings(0);
}

TEST(SettingsCopies, RestoreAppliesScanningSpeechAndTheStatusStrip) {
    ResetSettings(0);
    const std::string path = ::testing::TempDir() + "logic_restore_trace.txt";
    auto speech_lamp = [] { return screen_probe::Px(ui::LAMP_LEFT + 2, ui::SPEECH_LAMP_TOP + 2); };
    // Reads the closed trace and keeps just the start of the two kinds of line, so their order and
    // number are compared but not the values behind them.
    auto applied = [&] {
        std::ifstream in(path);
        std::string line, got;
        while (std::getline(in, line))
            if (line.rfind("scan start ", 0) == 0) got += "scan start\n";
            else if (line.rfind("speech switch ", 0) == 0) got += "speech switch\n";
        return got;
    };
    // The lamp follows whichever copy is restored, both ways.
    for (int speech_on : {1, 0}) {
        IntSettingSet(SavedSettings[1].SpeechOn, speech_on);
        // The working setting starts as the opposite and its lamp is drawn, so the right colour
        // afterwards can only come from the restore.
        IntSettingSet(status.SpeechOn, !speech_on);
        ui::UpdateSpeechLamp();
        ASSERT_TRUE(plat::trace_open(path));
        RestoreSettings(2);
        plat::trace_close();
        EXPECT_EQ(int32_t(status.SpeechOn), speech_on);
        EXPECT_EQ(speech_lamp(), screen_probe::C(speech_on ? ui::LAMP_ON : ui::LAMP_OFF)) << "the strip is redrawn";
        EXPECT_EQ(applied(), "scan start\nspeech switch\n")
            << "scanning restarts with the restored access settings; the synthesizer follows Synth";
    }
    ResetSettings(0);
}

}  // namespace

namespace {

// What the dispatch loop makes of one input: a function, a character, a message, or nothing.
struct Classified {
    // Stays -1 unless Cycle.is_function is set, so function 0 would still differ from no function.
    int function = -1;     // -1: none
    int character = 0;
    std::string message;
    bool done = false;
};

// Runs ClassifyInput on one input and copies the outcome out of the global Cycle. Buffers, Cycle
// and the keyboard word are set up before the call, and the word and Cycle are cleared afterwards,
// so cases don't influence each other. Keyboard cases pass code 0 with a word, device cases a code
// with word 0.
Classified Classify(int code, uint32_t word) {
    BufInit();
    Cycle = LogicCycle{};
    ui::KeyboardWord = word;
    ClassifyInput(code);
    Classified got;
    if (Cycle.is_function) got.function = Cycle.function;
    got.character = Cycle.character;
    if (Cycle.message) {
        // The length comes from Cycle, not from a terminator. The copy must be made before BufFree
        // gives the buffer back.
        got.message.assign(Cycle.message, static_cast<size_t>(Cycle.length));
        BufFree(&Cycle.message);
    }
    got.done = Cycle.done;
    ui::KeyboardWord = 0;
    Cycle = LogicCycle{};
    return got;
}

// Tab and Enter pass as characters although they lie below the blank, while 27 and 31 give
// nothing. 255 is the highest character; 256 is already refused. Backspace and the listed words
// with a zero low byte become editing functions.
TEST(Dispatch, KeyboardWordsBecomeCharactersOrEditingFunctions) {
    struct Case {
        uint32_t word;
        int function, character;
    } cases[] = {
        {'a', -1, 'a'},     {' ', -1, ' '},     {255, -1, 255},     {9, -1, 9},        {13, -1, 13},
        {8, 55, 0},         {0x4D00, 53, 0},    {0x4B00, 52, 0},    {0x4800, 51, 0},   {0x5000, 54, 0},
        {0x5100, 159, 0},   {0x4900, 158, 0},   {0x4700, 160, 0},   {0x4F00, 161, 0},
        // Nothing: Escape and other control characters, function keys, words beyond a byte.
        {27, -1, 0},        {31, -1, 0},        {0x3B00, -1, 0},    {0x4500, -1, 0},   {256, -1, 0},
    };
    for (const Case& c : cases) {
        Classified got = Classify(0, c.word);
        EXPECT_EQ(got.function, c.function) << std::hex << c.word;
        EXPECT_EQ(got.character, c.character) << std::hex << c.word;
        EXPECT_TRUE(got.message.empty()) << std::hex << c.word;
        EXPECT_FALSE(got.done) << std::hex << c.word;
    }
    // The main window procedure puts this same word into the mailbox for a context-menu command.
    Classified menu = Classify(0, 0x4606);
    EXPECT_TRUE(menu.done) << "the context-menu command is the whole cycle";
    EXPECT_EQ(menu.function, -1);
}

TEST(Dispatch, DeviceButtonsAndOtherCodes) {
    // The row for user key 3 expects the default text, so the settings must be at their defaults
    // first.
    SettingsReset(status);
    struct Case {
        int code;
        int function;
        std::string message;
    } cases[] = {
        {ui::KEY_MENU, 149, ""},
        {ui::KEY_UDK3, -1, "\xA4\xA2"},
        {ui::KEY_SPEAK, -1, "\xA4\x52"},
        {ui::KEY_PRED_FIRST, -1, ""},   // the prediction list is hidden
        {ui::KEY_HANDOVER, -1, ""},     // nothing handed over
        {108, -1, ""},              // past the grid keys
        {ui::KEY_POWER, -1, ""},
    };
    for (const Case& c : cases) {
        Classified got = Classify(c.code, 0);
        EXPECT_EQ(got.function, c.function) << c.code;
        EXPECT_EQ(got.message, c.message) << c.code;
        EXPECT_EQ(got.character, 0) << c.code;
    }
    StringSettingCopy(status.Udk3, "");
    EXPECT_TRUE(Classify(ui::KEY_UDK3, 0).message.empty()) << "an empty user key text is ignored";
    SettingsReset(status);
}

}  // namespace
