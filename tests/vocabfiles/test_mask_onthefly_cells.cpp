// The key cells of a Zirerururi Divevav entry in its list row: one cell per step of the path
// at its place (the steps that are no icons after a gap), the icons shrunk into the row, and
// nothing drawn past the row's right end or outside the row.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "support/screen_probe.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/icon.h"
#include "vocab/icon_pictures.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/divevav_menu.h"
#include "vocabfiles/mask_onthefly_cells.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"

using namespace vocabfiles;

namespace {

// The picture of the icon DOGI: one palette colour, a black diagonal.
constexpr uint8_t kDogPalette = 9;

struct SeqCellsTest : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        root_.add_image_fonts();
        ui::LoadFonts();
        ui::DisplayInit();
        ui::ClearScreen(1);
        vocab::IconSetsCloseAll();
        frame::IntSettingSet(frame::status.UseHQIcons, 0);
        const ui::IconDims& d = ui::IconSizes[0];
        const size_t stride = (static_cast<size_t>(d.width) + 3) & ~size_t{3};
        std::vector<uint8_t> pixels(stride * static_cast<size_t>(d.height), kDogPalette);
        for (int i = 0; i < d.height; ++i) pixels[stride * static_cast<size_t>(i) + static_cast<size_t>(i)] = 0;
        std::string tbl, zyn, error;
        ASSERT_TRUE(vocab::PackIconSet({{"DOGI", 1, vocab::EncodeZyIcon(pixels.data(), d.width, d.height, stride)}},
                                       &tbl, &zyn, &error))
            << error;
        root_.add_folder("Storage Card/ICONS");
        root_.write("Storage Card/ICONS/ICONSS.tbl", tbl);
        root_.write("Storage Card/ICONS/ICONSS.zyn", zyn);
    }
    void TearDown() override {
        vocab::IconSetsCloseAll();
        ui::DisplayFreeAll();
        ui::FreeFonts();
        vtest::DbFixture::TearDown();
    }
    static SeqRecord Entry(const std::string& path, const char* word) {
        SeqRecord e{};
        memcpy(e.path, path.data(), path.size());
        e.len = static_cast<int32_t>(path.size());
        snprintf(e.text, sizeof e.text, "%s", word);
        return e;
    }
    // Pixels in the rectangle that are not the colour.
    static int Other(int x, int y, int w, int h, uint16_t colour) { return w * h - screen_probe::Count(x, y, w, h, colour); }
};

constexpr int kX = 100, kY = 200, kRowHeight = 29;

TEST_F(SeqCellsTest, EachStepGetsACellAtItsPlaceAndNothingPastTheRight) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18, 19}, "dog", "DOGI", nullptr, 0x00FFFF), 1);
    ASSERT_EQ(vtest::Put(vocab::PAGE_AREA, {6, 1, 0x23}, "dog", nullptr, "Dog", 0x00FF00), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, 2}, "tool", nullptr, "Tool", 0xFF0000), 1);
    const std::string page = {static_cast<char>(RZ_PAGE_KEY), 7, 2, 0x24};
    const std::string tool = {static_cast<char>(RZ_TOOL + 2)};
    const struct {
        const char* what;
        std::string path;
        int right;               // the row's right end, from kX
        std::vector<int> cells;  // the left edges of the cells drawn, from kX
    } cases[] = {
        {"an icon sequence", {18, 19, 20}, 167, {0, 32, 64}},
        {"a page key after the gap", page, 167, {6}},
        {"a tool, then a page key", tool + page, 167, {6, 38}},
        {"icons, then a page key", std::string{18, 19} + page, 167, {0, 32, 70}},
        {"a long path cut at the right", std::string(8, 3), 3 * 32 + 10, {0, 32, 64}},
        {"a cell that would cross the right end", std::string(3, 3), 2 * 32 + 28, {0, 32}},
        {"no room at all", std::string(3, 3), 20, {}},
    };
    const uint16_t panel = screen_probe::C(DV_FOCUS_COLOUR);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::FillRectColor(0, kY - 5, 799, kY + kRowHeight + 5, DV_FOCUS_COLOUR);
        const SeqRecord e = Entry(c.path, "dog");
        EXPECT_EQ(DrawSeqEntryCells(&e, kX, kY, kX + c.right), static_cast<int>(c.cells.size()));
        int from = 0;   // the first column, from kX, not covered by a cell so far
        for (int left : c.cells) {
            EXPECT_EQ(Other(kX + from, kY - 5, left - from, kRowHeight + 10, panel), 0) << "before the cell at " << left;
            EXPECT_GT(Other(kX + left, kY + 1, SEQ_CELL_WIDTH, SEQ_CELL_HEIGHT, panel), SEQ_CELL_WIDTH * SEQ_CELL_HEIGHT / 2)
                << "the cell at " << left;
            // Above and below the cell the row stays as it was.
            EXPECT_EQ(Other(kX + left, kY - 5, SEQ_CELL_WIDTH, 6, panel), 0);
            EXPECT_EQ(Other(kX + left, kY + 1 + SEQ_CELL_HEIGHT, SEQ_CELL_WIDTH, kRowHeight + 4 - SEQ_CELL_HEIGHT, panel), 0);
            from = left + SEQ_CELL_WIDTH;
        }
        EXPECT_EQ(Other(kX + from, kY - 5, 799 - kX - from, kRowHeight + 10, panel), 0) << "past the last cell";
        EXPECT_EQ(Other(0, kY - 5, kX, kRowHeight + 10, panel), 0) << "left of the row";
    }
}

// The icon of the sequence's record is drawn, shrunk into the cell: its colour fills most of
// it; a label without an icon shows on its key colour.
TEST_F(SeqCellsTest, IconsAreShrunkIntoTheRowAndLabelsShowOnTheirColour) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17}, "dog", "DOGI", nullptr, 0x00FFFF), 1);
    ASSERT_EQ(vtest::Put(vocab::PAGE_AREA, {6, 1, 0x23}, "dog", nullptr, "Dog", 0x00FF00), 1);
    ui::FillRectColor(0, kY, 799, kY + kRowHeight - 1, DV_FOCUS_COLOUR);
    const SeqRecord e = Entry(std::string{18, static_cast<char>(RZ_PAGE_KEY), 7, 2, 0x24}, "dog");
    ASSERT_EQ(DrawSeqEntryCells(&e, kX, kY, kX + 167), 2);
    const uint32_t rgb = vocab::PaletteRgb(kDogPalette);
    const uint32_t word = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    const int area = SEQ_CELL_WIDTH * SEQ_CELL_HEIGHT;
    EXPECT_GT(screen_probe::Count(kX, kY + 1, SEQ_CELL_WIDTH, SEQ_CELL_HEIGHT, screen_probe::C(word)), area * 3 / 4);
    const int label = kX + SEQ_CELL_PITCH + SEQ_CELL_GAP;
    const int green = screen_probe::Count(label, kY + 1, SEQ_CELL_WIDTH, SEQ_CELL_HEIGHT, screen_probe::C(0x00FF00));
    EXPECT_GT(green, area / 2);
    EXPECT_LT(green, area) << "the label's text shows";
}

TEST_F(SeqCellsTest, NothingIsDrawnForAnEmptyOrDamagedEntry) {
    ui::FillRectColor(0, kY, 799, kY + kRowHeight - 1, DV_FOCUS_COLOUR);
    SeqRecord empty = Entry("", "dog");
    SeqRecord wrong = Entry({18}, "dog");
    wrong.len = 1000;
    EXPECT_EQ(DrawSeqEntryCells(&empty, kX, kY, kX + 167), 0);
    EXPECT_EQ(DrawSeqEntryCells(&wrong, kX, kY, kX + 167), 0);
    EXPECT_EQ(DrawSeqEntryCells(nullptr, kX, kY, kX + 167), 0);
    EXPECT_EQ(Other(0, kY, 800, kRowHeight, screen_probe::C(DV_FOCUS_COLOUR)), 0);
}

}  // namespace
