// The program-wide text entry (vocab/textentry.cpp) and the screen state kept around
// sub-screens (vocab/page_nav.cpp). The entry runs on a thread posing as the logic thread; the
// test answers it with keys of the on-screen keyboard (grid key = index of the letter layout)
// and keyboard characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/globals.h"
#include "device/io.h"
#include "language/getnext.h"
#include "platform/msgbox.h"
#include "ui/Editor.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/page.h"
#include "vocab/textentry.h"

#include "ui/menu_test_util.h"

namespace {

// Keys of the letter layout of the on-screen keyboard.
constexpr int kA = 43, kB = 58, kEnter = 71, kSpace = 69, kInsertTool = 66, kPageLink = 67, kActivityLink = 68,
              kCancel = 73, kOk = 74;

class TextEntry : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        frame::BufInit();
        // The English screen texts and function names.
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        language::msgParser.bQwertyShown = 1;
        language::StopPlaying();
        frame::TextEntryActive = 0;
    }
    void TearDown() override {
        MenuFixture::TearDown();
        language::msgParser.bQwertyShown = 0;
        language::StopPlaying();
        frame::TextEntryActive = 0;
    }
    // Runs the entry on the logic thread over buffer (its size: maxLen + 1 or more).
    void Run(int maxLen, std::vector<char>* buffer, int allowFunctions = 0, int keepMarked = 0) {
        result_ = -2;
        length_ = -7;
        StartLogic([=, this] {
            result_ = vocab::EditTextBuffer(maxLen, buffer->data(), &length_, "Type it", allowFunctions, nullptr,
                                            keepMarked);
        });
    }
    void Keys(std::initializer_list<int> keys) {
        for (int k : keys) Post(k);
    }
    void Finish(int key) {
        Post(key);
        ASSERT_TRUE(LogicDone());
    }
    int Count(const std::string& line) const {
        const std::string trace = Trace();
        int n = 0;
        for (size_t at = trace.find(line); at != std::string::npos; at = trace.find(line, at + 1)) ++n;
        return n;
    }
    static std::vector<char> Buffer(const std::string& text, size_t size) {
        std::vector<char> b(size, '#');
        memcpy(b.data(), text.c_str(), text.size() + 1);
        return b;
    }

    int result_ = -2;
    int length_ = -7;
};

TEST_F(TextEntry, TypedTextComesBackOnOkWithCrAsCrLf) {
    std::vector<char> buf = Buffer("x", 21);
    Run(20, &buf);
    EXPECT_TRUE(frame::TextEntryActive);
    Keys({kA, kEnter, kB});
    Type(' ');
    Finish(kOk);
    EXPECT_EQ(result_, 1);
    EXPECT_STREQ(buf.data(), "xa\r\nb ");
    EXPECT_EQ(length_, 6);
    EXPECT_FALSE(frame::TextEntryActive);
    EXPECT_EQ(Count("entry prompt \"Type it\"\n"), 1);
    EXPECT_EQ(Count("entry ok\n"), 1);
    EXPECT_EQ(ui::edState.crntedit, ui::edState.workspace) << "the message window's editor is current again";
}

// Cancel leaves every byte of the caller's buffer as it was and the length untouched.
TEST_F(TextEntry, CancelLeavesTheBufferExactlyAsItWas) {
    struct Case {
        std::string initial;
        int maxLen;
    } cases[] = {{"", 10}, {"abc", 10}, {"abcdefghij", 10}, {"abcdefghijklmnop", 10}, {std::string(9000, 'q'), 9000}};
    for (const Case& c : cases) {
        std::vector<char> buf = Buffer(c.initial, c.initial.size() + 1 > static_cast<size_t>(c.maxLen) + 1
                                                      ? c.initial.size() + 1
                                                      : static_cast<size_t>(c.maxLen) + 1);
        const std::vector<char> before = buf;
        Run(c.maxLen, &buf);
        Keys({kA, kB, kEnter});
        Finish(kCancel);
        EXPECT_EQ(result_, 0) << c.initial.size();
        EXPECT_EQ(length_, -7);
        EXPECT_EQ(buf, before) << c.initial.size();
    }
}

TEST_F(TextEntry, AFullTextTakesNothingMoreAndAnOverLongOneIsCutAfterItsReport) {
    std::vector<char> full = Buffer(std::string(8149, 'm'), 8150);
    Run(8149, &full);
    Keys({kA, kB});
    Finish(kOk);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(length_, 8149);
    EXPECT_EQ(std::string(full.data()), std::string(8149, 'm'));
    EXPECT_EQ(Count("assert "), 0);

    // Nine bytes for a text of at most 5: the entry reads no more than maxLen + 1 of them.
    std::vector<char> over = Buffer("abcdefgh", 9);
    Run(5, &over);
    Finish(kOk);
    EXPECT_EQ(Count("assert iBufLen <= iMaxLen"), 1);
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(length_, 5);
    EXPECT_STREQ(over.data(), "abcde");
}

TEST_F(TextEntry, FunctionKeysBuzzUnlessFunctionsAreAllowed) {
    std::vector<char> buf = Buffer("", 21);
    Run(20, &buf, 0);
    Keys({kInsertTool, kPageLink, kActivityLink, kA});
    Finish(kOk);
    EXPECT_EQ(Count("tone rasp\n"), 3);
    EXPECT_EQ(Count("stub InsertFunctionElement"), 0);
    EXPECT_STREQ(buf.data(), "a");

    // With functions allowed: INSERT-TOOL opens the function picker (cancelled here with its
    // Cancel item); a page link asks whether the page closes and builds SET-PAGE-TEMPORARY on
    // Yes, an activity link SET-ACTIVITY; the page list has no pages and the activity list no
    // activities (the buzz and a message each), so nothing is inserted.
    plat::msgbox_script_answer(ui::MB_ANSWER_YES);
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);
    Run(20, &buf, 1);
    Keys({kInsertTool, 2, kPageLink, kActivityLink});
    Finish(kOk);
    EXPECT_EQ(Count("tools picker chose 0\n"), 1);
    EXPECT_EQ(Count("tone rasp\n"), 5);
    EXPECT_EQ(Count("No pages available!"), 1);
    EXPECT_EQ(Count("No activities defined!"), 1);
    EXPECT_EQ(Count("Do you want the linked page to close after you select a key?"), 1);
    EXPECT_EQ(Count("tools insert function 141 length 0\n"), 1);
    EXPECT_EQ(Count("tools insert function 139 length 0\n"), 1);
    EXPECT_STREQ(buf.data(), "a");
}

TEST_F(TextEntry, MarkedFunctionsBecomeElementsUnlessKeptMarked) {
    struct Case {
        int allow, keep;
        std::string want;
    } cases[] = {{1, 0, "\xA5\x08\x06"}, {1, 1, "\xAB" "ROLL-DICE(6)\xBB"}, {0, 0, "\xAB" "ROLL-DICE(6)\xBB"}};
    for (const Case& c : cases) {
        std::vector<char> buf = Buffer("", 41);
        Run(40, &buf, c.allow, c.keep);
        for (uint8_t ch : std::string("\xAB" "ROLL-DICE(6)\xBB")) Type(ch);
        Finish(kOk);
        EXPECT_EQ(std::string(buf.data()), c.want) << c.allow << c.keep;
        EXPECT_EQ(length_, static_cast<int>(c.want.size()));
    }
}

// The screen state: back to the recorded page in the same mode (page 3 for a page outside 3 to
// 3999), or by mode when it changed (page 3 for one outside 1 to 3999).
TEST_F(TextEntry, RestoringTheScreenStateGoesBackToAPageThatCanBeShown) {
    language::msgParser.bQwertyShown = 0;
    vocab::DbInitMemory(1);
    ASSERT_TRUE(vocab::CreatePageHeader(vocab::TOOLBOX_PAGE, 1, "Toolbox", nullptr));
    ASSERT_TRUE(vocab::CreatePageHeader(2, 1, "Two", nullptr));
    ASSERT_TRUE(vocab::CreatePageHeader(5, 1, "Five", nullptr));
    frame::IntSettingSet(frame::status.QwertySpell, 0);
    struct Case {
        int saved_page, saved_mode, current_mode;
        int want_page;
    } cases[] = {{5, 0, 0, 5}, {2, 0, 0, 3}, {4000, 0, 0, 3}, {-1, 0, 0, 3},
                 {2, 0, 1, 2}, {0, 0, 1, 3},  {4000, 0, 1, 3}};
    for (const Case& c : cases) {
        frame::IntSettingSet(frame::status.SpCom, c.current_mode);
        frame::IntSettingSet(frame::status.CrntPage, 7);
        uint8_t state[vocab::SCREEN_STATE_SIZE] = {};
        const uint32_t page = static_cast<uint32_t>(c.saved_page);
        for (int i = 0; i < 4; ++i) state[i] = static_cast<uint8_t>(page >> (8 * i));
        state[8] = static_cast<uint8_t>(c.saved_mode);
        vocab::RestoreScreenState(state);
        EXPECT_EQ(int32_t(frame::status.CrntPage), c.want_page) << c.saved_page << " " << c.current_mode;
    }
}

}  // namespace
