// The word index's pictures of a path: the cells each element gives, the text of a key without
// a label, the search's rows (five at most, six cells a row) and the word echo's pop-up, which
// shows NumRavuOnFlySeqs paths one timer period apart and then closes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/timers.h"
#include "language/function_codes.h"
#include "support/screen_probe.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/ravu.h"

using namespace vocabfiles;

namespace {

std::string FunctionElement(uint8_t code, const std::string& param = "") {
    std::string s = {static_cast<char>(0xA4), static_cast<char>(code)};
    if (!param.empty()) s += "(" + param + ")";
    return s;
}

struct RavuShowTest : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        root_.add_image_fonts();
        ui::LoadFonts();
        ui::DisplayInit();
        ui::ClearScreen(1);
        RavuAreaInit(1);
    }
    void TearDown() override {
        RavuHide();
        RavuAreaInit(0);
        ui::DisplayFreeAll();
        ui::FreeFonts();
        vtest::DbFixture::TearDown();
    }
    // The cells of a path as "ICON" or "*TEXT*" joined by blanks.
    static std::string Cells(const std::string& item, size_t limit = 16) {
        std::vector<RavuCell> cells;
        const bool whole = RavuPathCells(reinterpret_cast<const uint8_t*>(item.data()), static_cast<int>(item.size()),
                                         &cells, limit);
        std::string out;
        for (const RavuCell& c : cells) out += (out.empty() ? "" : " ") + (c.icon[0] ? std::string(c.icon) : "*" + std::string(c.text) + "*");
        return whole ? out : out + " ...";
    }
    static void Index(const std::string& word, const std::string& list) {
        ASSERT_EQ(RavuInsert(word.data(), static_cast<int>(word.size()), reinterpret_cast<const uint8_t*>(list.data()),
                             static_cast<int>(list.size())),
                  1);
    }
    // The trace lines since the test began that start with the prefix.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        std::ifstream f(trace_path_);
        for (std::string line; std::getline(f, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) frame::TimerTick();
    }
};

TEST_F(RavuShowTest, TextOfAKeyWithoutALabel) {
    const struct {
        std::string message, text;
    } cases[] = {
        {"dog", "dog"},
        {std::string(40, 'a'), std::string(32, 'a')},
        // A function first: its name with each "-" as a line break.
        {FunctionElement(FN_RAVU_ZERAV), "RAVU\nZERAV"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char text[RZ_MAX_WORD + 1];
        EXPECT_EQ(RavuKeyLabelText(c.message.c_str(), text), static_cast<int>(c.text.size())) << c.message;
        EXPECT_EQ(std::string(text), c.text);
    }
    // A function further on: the display text of the message, cut to 32 characters.
    char text[RZ_MAX_WORD + 1];
    const std::string message = "go to " + FunctionElement(FN_SET_PAGE, "Animals and their young ones");
    EXPECT_EQ(RavuKeyLabelText(message.c_str(), text), 32);
    EXPECT_EQ(std::string(text).rfind("go to ", 0), 0u) << text;
    EXPECT_EQ(std::string(text).find('\xA4'), std::string::npos) << "the element shows as text";
}

TEST_F(RavuShowTest, CellsOfEachElement) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {19}, "x", "SEQICON"), 1);
    ASSERT_EQ(vtest::Put(vocab::PAGE_AREA, {6, 1, 0x23}, "dog", nullptr, "Dog  "), 1);
    ASSERT_EQ(vtest::Put(vocab::PAGE_AREA, {6, 1, 0x24}, "dog", "DOGGY"), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, 2}, "tool", nullptr, "Tool"), 1);
    // Activity 70 "Pets": the key in frame 2 is reached through the MORE-ITEMS keys of frames 0 and 1.
    ASSERT_EQ(vocab::WriteActivityHeader(70, 1, 0, 3, "", "Pets", "", 0xFFFFFF), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {6, 1, 0, 3}, FunctionElement(FN_MORE_ITEMS), nullptr, "More"), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {6, 1, 1, 0}, "not this one"), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {6, 1, 1, 3}, FunctionElement(FN_MORE_ITEMS), "NEXT"), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {6, 1, 2, 1}, "cat"), 1);
    const std::string act_key = {static_cast<char>(RZ_ACT_KEY + 2), 7, 2, 2};
    frame::IntSettingSet(frame::status.RZShowActKey, 0);
    const struct {
        std::string item, cells;
    } cases[] = {
        // Icons without a grid key: the sequence's record's text for the last one.
        {{18, 19}, "** *dog*"},
        // The record of the sequence so far gives the icon with embellished icons.
        {{20}, "SEQICON"},
        {{static_cast<char>(RZ_PAGE_KEY), 7, 2, 0x24}, "*Dog*"},
        {{static_cast<char>(RZ_PAGE_KEY), 7, 2, 0x25}, "DOGGY"},
        {{static_cast<char>(RZ_TOOL + 2)}, "*Tool*"},
        {{static_cast<char>(RZ_TOOL + 2), static_cast<char>(RZ_PAGE_KEY), 7, 2, 0x24}, "*Tool* *Dog*"},
        {act_key, "*More* NEXT *cat*"},
    };
    for (const auto& c : cases) EXPECT_EQ(Cells(c.item), c.cells);
    frame::IntSettingSet(frame::status.RZShowActKey, 1);
    EXPECT_EQ(Cells(act_key), "*Pets* *More* NEXT *cat*");
    EXPECT_EQ(Cells(act_key, 2), "*Pets* *More* ...");
    frame::IntSettingSet(frame::status.DynAct, 0);
    EXPECT_EQ(Cells(act_key), "*Pets* *cat*");
    EXPECT_EQ(Cells(std::string(8, 3), 6), "** ** ** ** ** ** ...");
}

// Five rows at most; a path of more than six cells is cut, its row marked.
TEST_F(RavuShowTest, RowsOfTheSearchResult) {
    std::string list = std::string(8, 3);
    for (int i = 0; i < 6; ++i) list += std::string(1, '\xFF') + std::string(1, static_cast<char>(10 + i));
    Index("many", list);
    EXPECT_EQ(RavuShowMatches("many"), RAVU_MATCH_ROWS);
    const auto rows = Lines("ravu match row ");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "ravu match row 0 cells 6 \"** ** ** ** ** ** \xC2\x95\xC2\x95\xC2\x95\"");
    EXPECT_EQ(rows[4], "ravu match row 4 cells 1 \"** \"");
    EXPECT_EQ(RavuShowMatches("none"), 0);
    // The frames of cell 1 of row 0 and cell 0 of row 1: their dark outer ring.
    EXPECT_EQ(screen_probe::Px(RAVU_CELL_X + RAVU_CELL_DX - 4, RAVU_CELL_Y - 4), screen_probe::C(0x444444));
    EXPECT_EQ(screen_probe::Px(RAVU_CELL_X - 4, RAVU_CELL_Y + RAVU_CELL_DY - 4), screen_probe::C(0x444444));
}

TEST_F(RavuShowTest, PopUpShowsItsPathsOnTheTimerAndCloses) {
    Index("dog", std::string{17, 18, '\xFF', 19, '\xFF', 20});
    frame::IntSettingSet(frame::status.RavuZerav, 1);
    frame::IntSettingSet(frame::status.NumRavuOnFlySeqs, 2);
    frame::IntSettingSet(frame::status.RavuOnFlyDelay, 1);   // 100 units of 10 ms, 20 ticks
    const struct {
        const char* word;
        int zerav, shown;
    } refused[] = {
        {"cat", 1, 0}, {"", 1, 0}, {"  ", 1, 0}, {"dog", 0, 0}, {"abcdefghijabcdefghijabcdefghijabc", 1, 0},
    };
    for (const auto& r : refused) {
        frame::IntSettingSet(frame::status.RavuZerav, r.zerav);
        EXPECT_EQ(RavuShowWord(r.word), r.shown) << r.word;
    }
    frame::IntSettingSet(frame::status.RavuZerav, 1);
    EXPECT_EQ(RavuShowWord("(dog  "), 1);
    EXPECT_EQ(Lines("ravu popup path ").size(), 1u);
    Ticks(19);
    EXPECT_EQ(Lines("ravu popup path ").size(), 1u);
    Ticks(1);
    EXPECT_EQ(Lines("ravu popup path ").size(), 2u);
    Ticks(20);
    EXPECT_EQ(Lines("ravu popup path ").size(), 2u) << "the third path is not shown";
    EXPECT_EQ(Lines("ravu popup closed after 2").size(), 1u);
    // A pop-up hidden by the next key stops its timer: nothing more is drawn.
    EXPECT_EQ(RavuShowWord("dog"), 1);
    RavuHide();
    Ticks(40);
    EXPECT_EQ(Lines("ravu popup path ").size(), 3u);
}

}  // namespace
