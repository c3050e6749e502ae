// The headless driver's script language (host/script.cpp).
#include <gtest/gtest.h>

#include "host/script.h"

using namespace host;

namespace {

// Feeds short scripts to parse_script and checks what comes back: a list of ScriptCommand on
// success, an error string on failure. Commands of different kinds share a few fields, so the
// tests pin down which field carries what: x takes a coordinate, a duration, a flag or an id, text
// takes the free rest of a line, and time takes a calendar time. A table of bad scripts fixes the
// wording of the errors. Key names are tested apart from scripts, through key_by_name and
// key_lparam.
TEST(Script, ParsesEveryCommand) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    const char* text =
        "# a comment\n"
        "down 10 20\nmove 11 21\nup 12 22\ntap 799 599\n"
        "key F1\nkeydown Shift\nkeyup Shift\nkey a\n"
        "type ab \xC3\xA9\n"
        "wait 250\nidle\nanswer 0\nanswer 6\nscreenshot out.png\nquit\n";
    ASSERT_TRUE(parse_script(text, cmds, err)) << err;
    // The text has sixteen lines. The comment line yields no command, so cmds[i] comes from line i
    // + 2.
    ASSERT_EQ(cmds.size(), 15u);
    EXPECT_EQ(cmds[0].cmd, Cmd::Down);
    EXPECT_EQ(cmds[0].x, 10);
    EXPECT_EQ(cmds[0].y, 20);
    // Line numbers start at 1 and count the comment line too, so that errors point at the right
    // place.
    EXPECT_EQ(cmds[0].line, 2);
    EXPECT_EQ(cmds[8].cmd, Cmd::Type);
    // The UTF-8 pair C3 A9 arrives as the single byte E9, and the blank inside the text is kept.
    EXPECT_EQ(cmds[8].text, "ab \xE9") << "typed text is Latin-1";
    EXPECT_EQ(cmds[9].x, 250);
    EXPECT_EQ(cmds[11].x, 0);
    EXPECT_EQ(cmds[13].text, "out.png");
    EXPECT_EQ(cmds[14].cmd, Cmd::Quit);
}

TEST(Script, IdleTakesAnOptionalLimit) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(parse_script("idle\nidle 30000\n", cmds, err)) << err;
    ASSERT_EQ(cmds.size(), 2u);
    // Zero can stand for "not given" because an explicit "idle 0" is refused, as the error table
    // below checks.
    EXPECT_EQ(cmds[0].x, 0) << "no limit given: the driver's own";
    EXPECT_EQ(cmds[1].cmd, Cmd::Idle);
    EXPECT_EQ(cmds[1].x, 30000);
}

TEST(Script, RealtimeTakesOnOrOff) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(parse_script("realtime on\nwait 10\nrealtime off\n", cmds, err)) << err;
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].cmd, Cmd::Realtime);
    EXPECT_EQ(cmds[0].x, 1);
    EXPECT_EQ(cmds[2].cmd, Cmd::Realtime);
    EXPECT_EQ(cmds[2].x, 0);
}

TEST(Script, UntilTakesATimeAndAWholeLine) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(parse_script("until 30000 line COM2 tx \"AT+VTS=5\"\nuntil 1 x  \n", cmds, err)) << err;
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].cmd, Cmd::Until);
    EXPECT_EQ(cmds[0].x, 30000);
    // Everything after the number is kept as one string, with its inner blanks and quotes.
    EXPECT_EQ(cmds[0].text, "line COM2 tx \"AT+VTS=5\"");
    // The two blanks at the end of the second line are dropped.
    EXPECT_EQ(cmds[1].text, "x");
}

TEST(Script, ClockTakesACalendarTime) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(parse_script("clock 2011-03-07 13:05\nclock 2000-02-29 00:00\n", cmds, err)) << err;
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].cmd, Cmd::Clock);
    const plat::LocalTime& t = cmds[0].time;
    // Comparing vectors shows all six fields in one failure message. The extra parentheses keep
    // the macro from splitting at the commas in the braces. Seconds are 0 because the script gives
    // none.
    EXPECT_EQ((std::vector<int>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::vector<int>{2011, 3, 7, 13, 5, 0}));
    // 2000 is divisible by 400 and has a 29 February; 2100 is not, and the error table expects
    // that date to fail.
    EXPECT_EQ(cmds[1].time.day, 29) << "a leap day";
}

TEST(Script, TheRightButtonAndPopUpAnswers) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(parse_script("popup 0x801B\npopup 32796\npopup 0\nrtap 133 278\n", cmds, err)) << err;
    ASSERT_EQ(cmds.size(), 4u);
    EXPECT_EQ(cmds[0].cmd, Cmd::Popup);
    // Ids may be hexadecimal or decimal: 32796 is 0x801C. 0 is accepted, while the error table
    // refuses -1 and 0x10000.
    EXPECT_EQ((std::vector<int>{cmds[0].x, cmds[1].x, cmds[2].x}), (std::vector<int>{0x801B, 0x801C, 0}));
    EXPECT_EQ(cmds[3].cmd, Cmd::RTap);
    EXPECT_EQ(cmds[3].x, 133);
    EXPECT_EQ(cmds[3].y, 278);
}

TEST(Script, ErrorsNameTheLineAndTheProblem) {
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {"idle\nfly 1 2\n", "line 2: unknown command \"fly\""},
        {"tap 800 10\n", "line 1: tap needs X Y"},
        {"tap 10\n", "line 1: tap needs X Y"},
        {"rtap 10 600\n", "line 1: rtap needs X Y"},
        {"popup\n", "line 1: popup needs an item id"},
        {"popup 0x10000\n", "line 1: popup needs an item id"},
        {"popup -1\n", "line 1: popup needs an item id"},
        {"popup copy\n", "line 1: popup needs an item id"},
        {"key F13\n", "line 1: unknown key \"F13\""},
        {"key ab\n", "line 1: unknown key \"ab\""},
        {"wait -5\n", "line 1: wait needs milliseconds"},
        {"answer 3\n", "line 1: answer needs"},
        {"screenshot\n", "line 1: screenshot needs a file name"},
        {"quit now\n", "line 1: quit takes no argument"},
        {"idle 0\n", "line 1: idle takes at most a limit"},
        {"idle soon\n", "line 1: idle takes at most a limit"},
        {"idle 10 20\n", "line 1: idle takes at most a limit"},
        {"type \xE2\x82\xAC\n", "line 1: type text has characters beyond Latin-1"},
        {"clock 2011-03-07\n", "line 1: clock needs"},
        {"clock 2011-3-7 13:05\n", "line 1: clock needs"},
        {"clock 2011-03-07 13-05\n", "line 1: clock needs"},
        {"clock +011-03-07 13:05\n", "line 1: clock needs"},
        {"clock 2011-00-07 13:05\n", "line 1: clock needs"},
        {"clock 2011-04-31 13:05\n", "line 1: clock needs"},
        {"clock 2100-02-29 13:05\n", "line 1: clock needs"},
        {"clock 2011-03-07 24:00\n", "line 1: clock needs"},
        {"clock 1969-12-31 23:59\n", "line 1: clock needs"},
        {"realtime\n", "line 1: realtime needs on or off"},
        {"realtime yes\n", "line 1: realtime needs on or off"},
        {"until 1000\n", "line 1: until needs milliseconds and a trace line"},
        {"until phone up\n", "line 1: until needs milliseconds and a trace line"},
        {"until 0 phone up\n", "line 1: until needs milliseconds and a trace line"},
        {"until\n", "line 1: until needs milliseconds and a trace line"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptCommand> cmds;
        std::string err;
        EXPECT_FALSE(parse_script(c.text, cmds, err)) << c.text;
        EXPECT_EQ(err.rfind(c.expect, 0), 0u) << "got: " << err;
    }
}

TEST(Script, KeyNames) {
    // vk is the virtual-key code and ch the character. Keys that type nothing have ch 0, and "+"
    // has a character but vk 0. The letter "a" keeps its lower case in ch while vk is the capital.
    struct Case {
        const char* name;
        uint32_t vk;
        uint8_t ch;
    } cases[] = {{"F1", 0x70, 0},   {"f12", 0x7B, 0},       {"Return", 0x0D, 0}, {"Escape", 0x1B, 0},
                 {"BackSpace", 0x08, 0}, {"Up", 0x26, 0},   {"Ctrl", 0x11, 0},   {"Shift", 0x10, 0},
                 {"a", 'A', 'a'},   {"1", '1', '1'},         {"+", 0, '+'}};
    for (const Case& c : cases) {
        KeySpec k;
        ASSERT_TRUE(key_by_name(c.name, k)) << c.name;
        EXPECT_EQ(k.vk, c.vk) << c.name;
        EXPECT_EQ(k.ch, c.ch) << c.name;
    }
    KeySpec shift;
    key_by_name("Shift", shift);
    // Bits 16 to 23 of a Windows key message's lParam hold the scan code, hence the shift and the
    // mask.
    EXPECT_EQ((key_lparam(shift, false) >> 16) & 0xFF, 0x2A) << "left Shift carries scan code 0x2A";
}

}  // namespace
