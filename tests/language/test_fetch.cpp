// Message playback and key input fetch (language/getnext.cpp): what GetNext hands out for each
// kind of input, the text prompt's filter, the editing unit, ShiftChar and get_wfc. Inputs are
// put in the input queue (or the keyboard mailbox) before the fetch, so the fetch never waits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/globals.h"
#include "app/init_logic.h"
#include "device/io.h"
#include "language/elements.h"
#include "language/getnext.h"
#include "ui/Editor.h"
#include "ui/status.h"
#include "vocab/keys.h"
#include "vocab/page.h"

#include "vocab/vocab_test_util.h"

namespace {

using namespace language;

// SetUp makes this the current page and creates its header, and Key() writes messages into it. The
// numbers must agree, or a press would look for its message on another page.
constexpr int kPage = 4;

// The fetch works on global state: the queue, the mailbox, settings and the message being played.
// SetUp therefore puts these back before each test. The base SetUp comes first because the page
// header is created through the vocabulary database, and a failed assertion there keeps the test
// body from running.
struct Fetch : vtest::DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        frame::BufInit();
        // Both input sources are emptied, since a key or word left by an earlier test would be
        // fetched before the one the test presses.
        ui::InputQueue = ui::InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        ui::InputMailbox = 0;
        frame::IntSettingSet(frame::status.SpCom, 0);
        frame::IntSettingSet(frame::status.CrntPage, kPage);
        frame::IntSettingSet(frame::status.CapsLock, 0);
        frame::IntSettingSet(frame::status.AudPrompts, 0);
        frame::GlobalSettingSet(frame::Globals.KbdLayout, 0, 0);
        vocab::pageState.TempPage = 0;
        vocab::ResetPageReturn();
        msgParser.bQwertyShown = 0;
        ui::statusStrip.bShiftOnce = 0;
        ui::statusStrip.bSecondModifier = 0;
        TextUnit = 0;
        StopPlaying();
        msgParser.CurrentChar = msgParser.CurrentCode = msgParser.PreviousCode = 0;
        ASSERT_TRUE(vocab::CreatePageHeader(kPage, 1, "Four", nullptr));
    }
    void TearDown() override {
        // Playing stops while the database is still up, and a test that ends in the middle of a
        // message leaves no rest for the next one.
        StopPlaying();
        msgParser.bQwertyShown = 0;
        DbFixture::TearDown();
    }
    // A failed assertion here returns from this helper only, not from the test that called it. The
    // length is passed along, so the message is measured by its std::string size.
    static void Key(int location, const std::string& message) {
        ASSERT_EQ(vocab::WritePageKey(kPage, location,
                                      {.message = message.data(), .messageLen = static_cast<int>(message.size())}),
                  vocab::DB_OK);
    }
    static void Press(int code) { ui::InputQueuePut(code, 1); }
    // What one fetch gave: a character as itself, a code as <N>.
    static std::string Next(int mode = 1) {
        // CurrentCode decides: nonzero means a function code, zero means the result is in
        // CurrentChar. Code 140 comes back as "<140>", the character a as "a".
        GetNext(mode);
        return msgParser.CurrentCode ? "<" + std::to_string(msgParser.CurrentCode) + ">" : std::string(1, static_cast<char>(msgParser.CurrentChar));
    }
    // Counts lines equal to the whole text, not lines containing it. The trace is read from its
    // start on each call, so counts add up within a test: a second rasp gives 2, not 1.
    int TraceCount(const std::string& line) const {
        std::ifstream f(trace_path_);
        int n = 0;
        for (std::string l; std::getline(f, l);) n += l == line;
        return n;
    }
};

TEST_F(Fetch, PageKeysGiveACharacterACodeOrAMessageToPlay) {
    // 0xA4 introduces a function and the next byte is its code, so 0x3A is fetched as 58 and the
    // 0x8C below as 140, with the text in parentheses as its parameter.
    Key(0x00, "\xA4\x3A");   // CLEAR-DISPLAY alone
    Key(0x01, "a");
    Key(0x02, "ab\r\nc");
    Key(0x03, "\xA4\x8C(Home)x");
    Press(0x00);
    EXPECT_EQ(Next(), "<58>");
    EXPECT_EQ(msgParser.PlayingMessage, nullptr) << "a single function gets no buffer";
    Press(0x01);
    EXPECT_EQ(Next(), "a");
    EXPECT_STREQ(msgParser.SourceTag, "SPE");
    Press(0x02);
    EXPECT_EQ(Next(), "a");
    EXPECT_STREQ(msgParser.SourceTag, "PAG");
    // The rest of the message plays before another key is read; CR LF plays as CR.
    Press(0x03);
    EXPECT_EQ(Next(), "b");
    EXPECT_EQ(Next(), "\r");
    EXPECT_EQ(Next(), "c");
    // Key 0x03 was pressed before "b" was fetched and is still in the queue, which shows that
    // playback did not read ahead.
    EXPECT_EQ(ui::InputPending(), 1);
    EXPECT_EQ(Next(), "<140>");
    EXPECT_STREQ(msgParser.ElementParam, "Home");
    // PreviousCode belongs to the fetch just before. That was the character "c", so it is 0; for
    // the "x" after the function it is 140.
    EXPECT_EQ(msgParser.PreviousCode, 0);
    EXPECT_EQ(Next(), "x");
    EXPECT_EQ(msgParser.PreviousCode, 140);
}

TEST_F(Fetch, AnEmptyKeyBuzzesAndTheFetchWaitsForTheNext) {
    Key(0x01, "a");
    // Location 0x05 has no message. Both keys are queued beforehand because a single fetch passes
    // over the empty one and would otherwise wait for input.
    Press(0x05);
    Press(0x01);
    EXPECT_EQ(Next(), "a");
    EXPECT_EQ(TraceCount("tone rasp"), 1);
}

TEST_F(Fetch, TheTextPromptTakesCharactersAndPromptCodesOnly) {
    Key(0x00, "\xA4\x02");   // DIC-TIONARY-MENU: no prompt code
    Key(0x01, "\xA4\x2D");   // OK
    Key(0x02, "z");
    Press(0x00);
    Press(0x01);
    EXPECT_EQ(Next(2), "<45>");
    EXPECT_EQ(msgParser.PreviousCode, 2) << "the refused code counts as the fetch before";
    EXPECT_EQ(TraceCount("tone rasp"), 1);
    // The same refused code again, now followed by a character: mode 2 lets "z" through and the
    // rasp count rises from 1 to 2.
    Press(0x00);
    Press(0x02);
    EXPECT_EQ(Next(2), "z");
    EXPECT_EQ(TraceCount("tone rasp"), 2);

    // Mode 3 is not accepted and is reported on stderr. The queue is empty here, so the call must
    // return without trying to read a key.
    testing::internal::CaptureStderr();
    GetNext(3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FALSE"), std::string::npos);
}

TEST_F(Fetch, EditModeAndTheCodesThatFollowItKeepTheTextUnit) {
    Key(0x00, "\xA4\x32");   // EDIT-MODE
    Key(0x01, "\xA4\x82");   // SHIFT
    Key(0x02, "q");
    Key(0x03, "\xA4\x3A");   // CLEAR-DISPLAY
    // Each step sets a unit, fetches one key and looks at what is left. EDIT-MODE and SHIFT leave
    // 2 at 2, while a character or another function sets it back to 0.
    struct Step {
        int key;
        int unit_before, unit_after;
    } steps[] = {{0x00, 1, 1}, {0x01, 2, 2}, {0x02, 2, 0}, {0x00, 2, 2}, {0x03, 2, 0}};
    for (const Step& s : steps) {
        TextUnit = s.unit_before;
        Press(s.key);
        GetNext(1);
        EXPECT_EQ(TextUnit, s.unit_after) << "key " << s.key;
        EXPECT_EQ(ui::edState.edit_unit_mode, s.unit_after) << "the unit is the editor's";
    }
}

// A word with a nonzero low byte is taken by that byte: 0x1E61 gives "a" (0x61) whatever its high
// byte. With a low byte of 0 the high byte selects the code, as 0x48 gives 51.
TEST_F(Fetch, KeyboardWordsBecomeCodesOrCharacters) {
    struct Case {
        uint32_t word;
        std::string got;
    } cases[] = {
        {0x4800, "<51>"}, {0x4B00, "<52>"}, {0x4D00, "<53>"}, {0x5000, "<54>"}, {0x4400, "<149>"},
        {27, "<112>"},    {8, "<55>"},      {13, "<45>"},     {'k', "k"},      {0x1E61, "a"},
    };
    for (const Case& c : cases) {
        ui::InputMailbox = c.word;
        EXPECT_EQ(Next(), c.got) << std::hex << c.word;
    }
}

// A user key plays its whole text, not only its first bytes.
TEST_F(Fetch, AUserKeyPlaysItsWholeText) {
    // 265 characters do not fit a one-byte length or a 256-byte buffer. The alphabet repeats every
    // 26, so position 256 holds "w" and not "a", and a restart there would show as well as a cut.
    std::string text;
    for (int i = 0; i < 265; ++i) text += static_cast<char>('a' + i % 26);
    ASSERT_NE(frame::StringSettingSet(frame::status.Udk2, text.c_str()), nullptr);
    Press(ui::KEY_UDK2);
    std::string played;
    for (size_t i = 0; i < text.size(); ++i) played += Next();
    EXPECT_EQ(played, text);
    EXPECT_EQ(msgParser.PlayingMessage[msgParser.PlayPosition], 0) << "the message ends there";
    // The setting outlives the test, so the long text is removed.
    ASSERT_NE(frame::StringSettingSet(frame::status.Udk2, ""), nullptr);
    frame::StringSettingSet(frame::status.Udk1, "\xA4\x2D");
    Press(ui::KEY_UDK1);
    EXPECT_EQ(Next(), "<45>");
}

// (The Tools button reaches the fetch only as the soft key pad's choice: the pad is the UI's.)
TEST_F(Fetch, APendingTextIsPlayed) {
    // Six bytes: h, i, CR, LF, x and the terminating zero. The test does not delete the block,
    // because the fetch takes it over and sets the pointer to null.
    char* pending = new char[6];
    memcpy(pending, "hi\r\nx", 6);
    device::HandedOverText = pending;
    Press(ui::KEY_HANDOVER);
    EXPECT_EQ(Next(), "h");
    EXPECT_STREQ(msgParser.SourceTag, "ABX");
    EXPECT_EQ(device::HandedOverText, nullptr) << "taken";
    // One fetch per statement keeps the order certain; the operands of a single + could be
    // evaluated in either order. Three fetches suffice for four bytes because CR LF counts as one.
    std::string rest = Next();
    rest += Next();
    rest += Next();
    EXPECT_EQ(rest, "i\rx");
}

TEST_F(Fetch, TheQwertyKeyboardGivesItsTableAndRefusesKeysBeyondIt) {
    // With the keyboard shown, a key number is an index into its table and not a page location; no
    // page key is written in this test.
    msgParser.bQwertyShown = 1;
    Press(0x01);                       // the apostrophe key
    EXPECT_EQ(Next(), "'");
    EXPECT_STREQ(msgParser.SourceTag, "SPE");
    Press(0x00);                       // a function key of the table
    EXPECT_EQ(Next(), "<58>");
    testing::internal::CaptureStderr();
    Press(107);
    // Clears the 58 of the last fetch, so the zeros below prove that the refused key delivered
    // nothing. GetKeyInput is called directly because GetNext would go on to wait for another key.
    msgParser.CurrentChar = msgParser.CurrentCode = 0;
    GetKeyInput(1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("key < N_QWRTY_KEYS"), std::string::npos);
    EXPECT_EQ(msgParser.CurrentChar, 0);
    EXPECT_EQ(msgParser.CurrentCode, 0);
}

// In the icon-sequence mode a key with contents plays them ("SEM"). (An icon key goes to the
// sequence engine, which draws: its tests are the engine's.)
TEST_F(Fetch, InTheIconSequenceModeAKeyPlaysItsContents) {
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    // The page has no message at 0x12, so the "h" can come only from the key's contents.
    vocab::KeyContentsSet(0x12, "hi");
    Press(0x12);
    EXPECT_EQ(Next(), "h");
    EXPECT_STREQ(msgParser.SourceTag, "SEM");
    EXPECT_EQ(Next(), "i");
    vocab::KeyContentsSet(0x12, "");
    frame::IntSettingSet(frame::status.SpCom, 0);
}

TEST(ShiftChar, ShiftCtrlAndCapsLockFollowTheirRules) {
    // For letters CapsLock and Shift cancel each other. Ctrl goes before Shift and keeps a
    // letter's low five bits: "c" (0x63) and "C" (0x43) both give 3. It turns a blank into 160,
    // the Latin-1 non-breaking space, and leaves "1" as it is.
    struct Case {
        int caps, shift, ctrl, qwerty, layout;
        uint8_t in, out;
        bool rasp;
    } cases[] = {
        {0, 0, 0, 0, 0, 'a', 'a', false},
        {1, 0, 0, 0, 0, 'a', 'A', false},
        {1, 1, 0, 0, 0, 'a', 'a', false},      // Shift undoes CapsLock
        {0, 1, 0, 0, 0, 'a', 'A', false},
        {0, 1, 0, 1, 0, '1', '!', false},      // the keyboard's shifted form
        {0, 1, 0, 1, 0, 'a', 'A', false},      // no table form: upper case
        {1, 0, 0, 1, 2, '1', '!', false},      // CapsLock on layout 2 takes the table form
        {1, 0, 0, 0, 0, '1', '1', false},
        {1, 1, 0, 1, 0, '1', '!', false},
        {1, 1, 0, 1, 2, '1', '1', false},
        {0, 0, 1, 0, 0, 'c', 3, false},
        {0, 0, 1, 0, 0, 'C', 3, false},
        {0, 0, 1, 0, 0, ' ', 160, false},
        {0, 0, 1, 0, 0, 160, 160, false},
        {0, 0, 1, 0, 0, '1', '1', true},
        {0, 1, 1, 0, 0, 'c', 3, false},
    };
    for (const Case& c : cases) {
        frame::IntSettingSet(frame::status.CapsLock, c.caps);
        frame::GlobalSettingSet(frame::Globals.KbdLayout, c.layout, 0);
        msgParser.bQwertyShown = c.qwerty;
        ui::statusStrip.bShiftOnce = c.shift;
        ui::statusStrip.bSecondModifier = c.ctrl;
        testing::internal::CaptureStdout();
        EXPECT_EQ(ShiftChar(c.in), c.out) << "caps " << c.caps << " shift " << c.shift << " ctrl " << c.ctrl
                                          << " qwerty " << c.qwerty << " layout " << c.layout << " '" << c.in << "'";
        testing::internal::GetCapturedStdout();
        // Both modifiers last for one character, even one that Ctrl cannot change.
        EXPECT_EQ(ui::statusStrip.bShiftOnce, 0) << "consumed";
        EXPECT_EQ(ui::statusStrip.bSecondModifier, 0) << "consumed";
    }
    // This test has no fixture, so it puts the shared settings back itself.
    frame::IntSettingSet(frame::status.CapsLock, 0);
    frame::GlobalSettingSet(frame::Globals.KbdLayout, 0, 0);
    msgParser.bQwertyShown = 0;
}

TEST(GetWfc, FindsTheCharacterInTheLanguagesAlphabet) {
    // Upper and lower case share an index, and -1 means not in the alphabet. Positions depend on
    // the language: "_" at 2 moves "a" from 2 to 3 in language 2. With input set to 1, "_" and "~"
    // are not found, though input 0 finds "_" in language 2 and "~" in language 1.
    struct Case {
        int language;
        int c, input;
        int index;
    } cases[] = {
        {0, 'a', 0, 2},   {0, 'A', 0, 2},   {0, '\'', 0, 0}, {0, 'z', 0, 27}, {0, '~', 0, -1},
        {0, '1', 0, -1},  {1, '~', 0, 28},  {1, '~', 1, -1}, {1, 0xDF, 0, 29}, {1, 0xDC, 0, 32},
        {2, '_', 0, 2},   {2, '_', 1, -1},  {2, '~', 1, -1}, {2, 'a', 0, 3},  {2, 0xFC, 0, 42},
        {3, 0xF1, 0, 34}, {3, 0xD1, 0, 34}, {4, 0xFC, 0, 38}, {3, '~', 0, -1},
    };
    for (const Case& c : cases) {
        frame::IntSettingSet(frame::status.Language, c.language);
        EXPECT_EQ(get_wfc(c.c, c.input), c.index) << "language " << c.language << " char " << c.c;
    }
    // The language is a shared setting, so later tests get 0 back.
    frame::IntSettingSet(frame::status.Language, 0);
}

}  // namespace
