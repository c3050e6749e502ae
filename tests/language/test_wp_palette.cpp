// The palette chooser of the prediction strip's colours (HighlightColorMenu) and the
// word-prediction menu's "Highlight Color" item on a screen without the colour mixer, run as
// menus on a thread posing as the logic thread and answered through the input queue.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "function_test_util.h"
#include "language/wp_menu.h"
#include "ui/colour.h"
#include "ui/display.h"

namespace {

using menu_test::C;
using menu_test::Px;

// Item codes of the palette chooser and of the word-prediction menu.
constexpr int PAL_UP = 0, PAL_LEFT = 1, PAL_DOWN = 2, PAL_RIGHT = 3, PAL_CANCEL = 4, PAL_OK = 5, PAL_SET = 6;
constexpr int WP_HIGHLIGHT = 3, WP_OK = 9;
constexpr int RIGHT_CELL = 0x80;

// The top-left pixel of a palette cell, and a pixel of the frame around it.
int CellX(int cell) { return 10 + 30 * (cell & 15); }
int CellY(int cell) { return 160 + 27 * (cell >> 4); }

class PaletteTest : public function_test::FunctionFixture {
protected:
    void SetUp() override {
        FunctionFixture::SetUp();
        saved_colour_screen_ = frame::ColorScreen;
        saved_back_ = frame::status.WpBkColor;
        saved_text_ = frame::status.WpTxtColor;
    }
    void TearDown() override {
        FunctionFixture::TearDown();
        frame::ColorScreen = saved_colour_screen_;
        frame::IntSettingSet(frame::status.WpBkColor, saved_back_);
        frame::IntSettingSet(frame::status.WpTxtColor, saved_text_);
    }

    void StartChooser(uint32_t background, uint32_t text, bool pair) {
        back_ = background;
        text_ = text;
        result_ = -1;
        StartLogic([this, pair] { result_ = language::HighlightColorMenu(0, &back_, pair ? &text_ : nullptr); });
    }
    int Rasps() const {
        const std::string t = Trace();
        int n = 0;
        for (size_t at = t.find("tone rasp"); at != std::string::npos; at = t.find("tone rasp", at + 1)) ++n;
        return n;
    }

    int saved_colour_screen_ = 0;
    int32_t saved_back_ = 0, saved_text_ = 0;
    uint32_t back_ = 0, text_ = 0;
    int result_ = -1;
};

TEST_F(PaletteTest, TheArrowsMoveTheFrameOneCellAndBuzzAtAnEdge) {
    // Start cell (the nearest entry to its palette colour), the arrows, the cell the frame ends
    // on and the buzzes on the way; the text colour (second) never takes cell 255.
    struct Case {
        int start;
        bool text;   // the arrows move the text colour
        std::initializer_list<int> presses;
        int end;
        int rasps;
    };
    const Case cases[] = {
        {17, false, {PAL_RIGHT, PAL_DOWN}, 34, 0},
        {17, false, {PAL_LEFT, PAL_UP}, 0, 0},
        {0, false, {PAL_UP, PAL_LEFT}, 0, 2},
        {15, false, {PAL_RIGHT, PAL_LEFT}, 14, 1},
        {240, false, {PAL_DOWN, PAL_RIGHT}, 241, 1},
        {254, false, {PAL_RIGHT, PAL_RIGHT}, 255, 1},
        {254, true, {PAL_RIGHT}, 254, 1},
        {239, true, {PAL_DOWN}, 239, 1},
        {238, true, {PAL_DOWN, PAL_LEFT}, 253, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const uint32_t start = ui::PaletteColor(c.start);
        StartChooser(c.text ? ui::PaletteColor(6) : start, c.text ? start : ui::BLACK, true);
        if (c.text) Post(PAL_SET | RIGHT_CELL);
        const int rasps = Rasps();
        for (int press : c.presses) Post(press);
        EXPECT_EQ(Rasps() - rasps, c.rasps);
        // The frame stands around the end cell only.
        EXPECT_EQ(Px(CellX(c.end) - 1, CellY(c.end) + 5), C(ui::BLACK));
        if (c.end != c.start) {
            EXPECT_EQ(Px(CellX(c.start) - 1, CellY(c.start) + 5), C(ui::GRID_COLOR));
        }
        Post(PAL_OK);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(result_, 1);
        EXPECT_EQ(c.text ? text_ : back_, ui::PaletteColor(c.end));
    }
}

TEST_F(PaletteTest, OkKeepsTheFlagBitsAndCancelKeepsBothColours) {
    // Colours off the palette go to their nearest cell; OK writes the cells' colours under
    // bits 24 to 30 and clears bit 31.
    StartChooser(0xFA123456, 0x05FEFEFE, true);
    EXPECT_EQ(Px(CellX(255) - 1, CellY(255) + 5), C(ui::GRID_COLOR));
    Post(PAL_OK);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(back_ & 0xFF000000u, 0x7A000000u);
    EXPECT_EQ(text_, 0x05FFFFFFu);

    StartChooser(0x00123456, 0x00654321, true);
    Post(PAL_RIGHT);
    Post(PAL_SET | RIGHT_CELL);
    Post(PAL_LEFT);
    Post(PAL_CANCEL);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(back_, 0x00123456u);
    EXPECT_EQ(text_, 0x00654321u);
    EXPECT_NE(Trace().find("wp palette cancel"), std::string::npos);
}

TEST_F(PaletteTest, WithOneColourThereIsNoSetColorsItem) {
    StartChooser(ui::PaletteColor(40), 0, false);
    testing::internal::CaptureStderr();
    Post(PAL_SET | RIGHT_CELL);
    testing::internal::GetCapturedStderr();
    Post(PAL_RIGHT);
    Post(PAL_OK);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(back_, ui::PaletteColor(41));
}

TEST_F(PaletteTest, TheHighlightColorItemStoresThePairAndCancelKeepsTheSetting) {
    frame::ColorScreen = 0;   // no mixer: the palette chooses
    frame::IntSettingSet(frame::status.WpBkColor, static_cast<int32_t>(ui::PaletteColor(20)));
    frame::IntSettingSet(frame::status.WpTxtColor, static_cast<int32_t>(ui::PaletteColor(0)));
    StartLogic([] { language::WordPredictionMenu(); });
    Post(WP_HIGHLIGHT);
    Post(PAL_DOWN);
    Post(PAL_SET | RIGHT_CELL);
    Post(PAL_RIGHT);
    Post(PAL_OK);
    EXPECT_EQ(static_cast<uint32_t>(frame::status.WpBkColor), ui::PaletteColor(36));
    EXPECT_EQ(static_cast<uint32_t>(frame::status.WpTxtColor), ui::PaletteColor(1));

    Post(WP_HIGHLIGHT);
    Post(PAL_UP);
    Post(PAL_CANCEL);
    EXPECT_EQ(static_cast<uint32_t>(frame::status.WpBkColor), ui::PaletteColor(36));
    EXPECT_EQ(static_cast<uint32_t>(frame::status.WpTxtColor), ui::PaletteColor(1));

    // Two equal colours would hide the words: the strip takes black on palette colour 6.
    Post(WP_HIGHLIGHT);
    Post(PAL_SET | RIGHT_CELL);
    for (int i = 0; i < 2; ++i) Post(PAL_DOWN);
    for (int i = 0; i < 3; ++i) Post(PAL_RIGHT);
    Post(PAL_OK);
    EXPECT_EQ(static_cast<uint32_t>(frame::status.WpBkColor), ui::PaletteColor(6));
    EXPECT_EQ(static_cast<uint32_t>(frame::status.WpTxtColor), 0u);
    Post(WP_OK);
    ASSERT_TRUE(LogicDone());
}

}  // namespace
