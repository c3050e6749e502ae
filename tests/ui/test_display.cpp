// The display (ui/display.cpp, ui/display_draw.cpp, ui/display_bitmaps.cpp): the screen guard
// and its lock, the text conversions, the drawing primitives (probed on the screen's pixels),
// colours and HLS, saved areas, clearing the screen, the fixed screen bitmaps and the on-screen
// keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/texts.h"

#include "display_fixture.h"
#include "support/screen_probe.h"

namespace {

using namespace screen_probe;

// The display started on a device root with the image's fonts, one layout of keys and no
// speech communicator row.
class DisplayTest : public ui_test::DisplayFixture {
protected:
    void BeforeDisplay() override {
        frame::IntSettingSet(frame::status.SpCom, 0);
        frame::IntSettingSet(frame::status.Locations, 1);
    }
};

// ================================================================ text conversion

TEST(TextConversion, CopiesByteForUnitUpToTheTerminatorOrTheLength) {
    struct Case {
        const char* text;
        int length;
        std::u16string want;
    };
    const Case cases[] = {
        {"abc", 4, u"abc"},            // strlen + 1
        {"abc", 0, u""},               // nothing
        {"abc", 2, u"ab"},             // stops after length characters, terminated
        {"abc", 99, u"abc"},           // stops after the terminator
        {"\xE9t\xE9", 4, u"\u00E9t\u00E9"},   // Latin-1 bytes are the units of the same value
        {nullptr, 5, u""},
    };
    for (const Case& c : cases) {
        const char16_t* w = ui::CharToWide(c.text, c.length);
        EXPECT_EQ(std::u16string(w), c.want) << (c.text ? c.text : "null") << " " << c.length;
        const char16_t* w2 = ui::CharToWide2(c.text, c.length);
        EXPECT_EQ(std::u16string(w2), c.want);
    }
    const char16_t units[] = {u'a', 0x20AC, 0x00E9, 0};
    EXPECT_STREQ(ui::WideToChar(units, 4), "a\xAC\xE9");   // each unit cut to its low byte
    EXPECT_STREQ(ui::WideToChar2(units, 2), "a\xAC");
    EXPECT_STREQ(ui::WideToChar(units, 0), "");
}

TEST(TextConversion, AResultLastsUntilTheSameThreadConvertsAgain) {
    const char16_t* first = ui::CharToWide("first", 6);
    const char16_t* second = ui::CharToWide2("second", 7);
    EXPECT_EQ(std::u16string(first), u"first");   // the second buffer is another buffer
    ui::CharToWide("again", 6);
    EXPECT_EQ(std::u16string(first), u"again");   // the same buffer: overwritten
    EXPECT_EQ(std::u16string(second), u"second");

    // Another thread converting does not touch this thread's result.
    const char16_t* mine = ui::CharToWide("mine", 5);
    std::u16string theirs;
    std::thread t([&] {
        const char16_t* r = ui::CharToWide("theirs", 7);
        theirs = r;
    });
    t.join();
    EXPECT_EQ(theirs, u"theirs");
    EXPECT_EQ(std::u16string(mine), u"mine");
}

TEST(TextConversion, AnOverlongLengthIsReportedAndCutInsideTheBuffer) {
    const int saved = frame::bReportingOff;
    frame::bReportingOff = 1;
    std::string text(3000, 'x');
    const char16_t* w = nullptr;
    std::string reports = Reports([&] { w = ui::CharToWide(text.c_str(), static_cast<int>(text.size()) + 1); });
    EXPECT_NE(reports.find("iLen < C2WBUFSIZE"), std::string::npos);
    EXPECT_EQ(std::u16string(w).size(), static_cast<size_t>(ui::C2WBUFSIZE - 1));
    std::u16string wide(3000, u'y');
    char* n = nullptr;
    reports = Reports([&] { n = ui::WideToChar2(wide.c_str(), ui::C2WBUFSIZE); });
    EXPECT_NE(reports.find("iLen < C2WBUFSIZE"), std::string::npos);
    EXPECT_EQ(strlen(n), static_cast<size_t>(ui::C2WBUFSIZE - 1));
    frame::bReportingOff = saved;
}

// ================================================================ screen guard

TEST_F(DisplayTest, TakingTheGuardTwiceIsReportedOnceTheThreadLeavesTheLock) {
    std::string reports = Reports([] {
        ui::ScreenDC outer;
        EXPECT_TRUE(ui::ScreenLockHeldByMe());
        {
            ui::ScreenDC inner;
            EXPECT_EQ(ui::s_idThread.load(), plat::current_thread_id());
        }
        // The outer guard still holds the lock after the inner one is gone.
        EXPECT_TRUE(ui::ScreenLockHeldByMe());
        EXPECT_EQ(ui::s_idThread.load(), plat::current_thread_id());
    });
    EXPECT_NE(reports.find("idThread != s_idThread"), std::string::npos);
    EXPECT_FALSE(ui::ScreenLockHeldByMe());
    EXPECT_EQ(ui::s_idThread.load(), 0u);
    // One guard after another is no nesting.
    reports = Reports([] {
        { ui::ScreenDC a; }
        { ui::ScreenDC b; }
    });
    EXPECT_EQ(reports, "");
}

TEST_F(DisplayTest, DrawingIntoAContextWaitsForTheScreenLockAndLeavesTheScreenAlone) {
    plat::Bitmap bmp = plat::Bitmap::create(20, 20, plat::PixelFormat::Rgb565);
    plat::DC dc(bmp);
    const std::vector<uint16_t> before = Snapshot();

    plat::Event holding(true, false), release(true, false);
    std::atomic<bool> drawn{false};
    plat::Thread holder, drawer;
    holder.start("holder", [&] {
        ui::ScreenDC guard;
        holding.set();
        release.wait(plat::kInfinite);
        return 0;
    });
    holding.wait(plat::kInfinite);
    drawer.start("drawer", [&] {
        ui::FillRectColor(0, 0, 19, 19, 0x0000FF, &dc);
        drawn = true;
        return 0;
    });
    ASSERT_TRUE(plat::clock_settle());   // both threads blocked: the drawer on the lock
    EXPECT_FALSE(drawn.load());
    EXPECT_EQ(bmp.colour_at(5, 5), 0u);
    release.set();
    ASSERT_TRUE(holder.join(10000));
    ASSERT_TRUE(drawer.join(10000));
    EXPECT_TRUE(drawn.load());
    EXPECT_EQ(bmp.pixel(5, 5), C(0x0000FF));
    EXPECT_EQ(Snapshot(), before);
}

// ================================================================ fills and frames

TEST_F(DisplayTest, FillsAreInclusiveAndInversionExclusive) {
    ui::FillRectColor(0, 0, 0, 0, 0x0000FF);
    EXPECT_EQ(Px(0, 0), C(0x0000FF));
    EXPECT_EQ(Px(1, 0), C(0xFFFFFF));
    EXPECT_EQ(Px(0, 1), C(0xFFFFFF));
    ui::FillArea(10, 10, 12, 11, 0x80336699);   // the fill flag of a key colour is ignored
    EXPECT_EQ(Px(12, 11), C(0x336699));
    EXPECT_EQ(Px(13, 11), C(0xFFFFFF));
    EXPECT_EQ(Px(12, 12), C(0xFFFFFF));

    ui::InvertRectArea(0, 0, 1, 1);   // one pixel: left to right - 1
    EXPECT_EQ(Px(0, 0), static_cast<uint16_t>(~C(0x0000FF)));
    EXPECT_EQ(Px(1, 0), C(0xFFFFFF));
    EXPECT_EQ(Px(0, 1), C(0xFFFFFF));

    // Rectangles far beyond the screen are clipped.
    ui::FillRectColor(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0x00FF00);
    EXPECT_EQ(Px(799, 599), C(0x00FF00));
    ui::InvertRectArea(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(Px(400, 300), static_cast<uint16_t>(~C(0x00FF00)));
}

TEST_F(DisplayTest, TheThreeDFrameHasFourRingsOnEachSide) {
    const int x = 100, y = 200, w = 40, h = 30;
    ui::FillRectColor(x - 5, y - 5, x + w + 5, y + h + 5, 0x00FF00);
    ui::Draw3DFrame(x, y, w, h);
    const uint32_t top_left[4] = {0x444444, 0xDDDDDD, 0xFFFFFF, 0x777777};
    const uint32_t bottom_right[4] = {0x777777, 0xAAAAAA, 0xFFFFFF, 0xBBBBBB};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Px(x + i, y + h / 2), C(top_left[i])) << "left ring " << i;
        EXPECT_EQ(Px(x + w / 2, y + i), C(top_left[i])) << "top ring " << i;
        EXPECT_EQ(Px(x + w - 1 - i, y + h / 2), C(bottom_right[i])) << "right ring " << i;
        EXPECT_EQ(Px(x + w / 2, y + h - 1 - i), C(bottom_right[i])) << "bottom ring " << i;
    }
    // The palette names two of the colours.
    EXPECT_EQ(ui::PaletteColor(250), 0x777777u);
    EXPECT_EQ(ui::PaletteColor(248), 0xAAAAAAu);
    EXPECT_EQ(ui::PaletteColor(247), 0xBBBBBBu);
    // Inside and outside untouched.
    EXPECT_EQ(Px(x + 4, y + 4), C(0x00FF00));
    EXPECT_EQ(Px(x + w / 2, y + h / 2), C(0x00FF00));
    EXPECT_EQ(Px(x - 1, y + h / 2), C(0x00FF00));
    EXPECT_EQ(Px(x + w, y + h / 2), C(0x00FF00));

    // The inclusive form draws the same frame.
    ui::FillRectColor(295, 295, 345, 335, 0x00FF00);
    ui::Draw3DFrameRect(plat::ScreenRect{300, 300, 339, 329});
    for (int yy = 295; yy < 335; ++yy)
        for (int xx = 295; xx < 345; ++xx)
            ASSERT_EQ(Px(xx, yy), Px(xx - 200, yy - 100)) << xx << "," << yy;
}

TEST_F(DisplayTest, AFrameUnderEightPixelsIsReportedAndNotDrawn) {
    const std::vector<uint16_t> before = Snapshot();
    std::string reports = Reports([] {
        ui::Draw3DFrame(10, 10, 7, 20);
        ui::Draw3DFrame(10, 10, 20, 7);
    });
    EXPECT_NE(reports.find("width >= 8 && height >= 8"), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
    // A frame reaching beyond the screen and beyond int is clipped.
    ui::Draw3DFrame(INT_MAX - 10, INT_MAX - 10, 100, 100);
    ui::Draw3DFrame(780, 590, 100, 100);
    EXPECT_EQ(Px(781, 599), C(0xDDDDDD));
}

// ================================================================ colours

TEST(Colours, ContrastUsesTheWeights359And587And114) {
    struct Case {
        uint32_t colour;
        uint32_t want;
    };
    const Case cases[] = {
        {0x808080, 0x000000},   // weighted 135
        {0xFF0000, 0xFFFFFF},   // pure blue (third byte): 29
        {0x0000FF, 0x000000},   // pure red: 91
        {0x5A5A5A, 0x000000},   // 95
        {0x555555, 0xFFFFFF},   // 90: white at exactly 90
        {0x565656, 0x000000},   // 91
        {0x000000, 0xFFFFFF},
        {0xFFFFFF, 0x000000},
        {0x80FFFFFF, 0x000000}, // the fill flag is not a colour
    };
    for (const Case& c : cases) EXPECT_EQ(ui::ContrastTextColor(c.colour), c.want) << std::hex << c.colour;
}

TEST(Colours, ThePaletteIsTheCubeThenRampsThenGreys) {
    struct Case {
        int index;
        uint32_t want;   // ColorWord: red in the low byte
    };
    const Case cases[] = {
        {0, 0x000000},    {1, 0xCCFFFF},   {2, 0x99FFFF},   {6, 0xFFCCFF},   {43, 0xCCCCCC},
        {214, 0x330000},  {215, 0x0000EE}, {224, 0x000011}, {225, 0x00EE00}, {235, 0xEE0000},
        {244, 0x110000},  {245, 0xFFFFF0}, {246, 0xDDDDDD}, {254, 0x111111}, {255, 0xFFFFFF},
        {300, 0xFFFFFF},  {-1, 0xFFFFFF},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::PaletteColor(c.index), c.want) << c.index;
    // Every cube level combination appears once in 1 to 214 (and white is not among them).
    std::vector<uint32_t> cube(ui::Palette256 + 1, ui::Palette256 + 215);
    std::sort(cube.begin(), cube.end());
    EXPECT_EQ(std::adjacent_find(cube.begin(), cube.end()), cube.end());
    EXPECT_EQ(std::count(cube.begin(), cube.end(), 0xFFFFFFu), 0);
}

TEST(Colours, HlsConversionsOnTheScaleOf240) {
    int h, s, l;
    ui::RgbToHls240(255, 0, 0, &h, &s, &l);
    EXPECT_EQ(std::vector<int>({h, s, l}), std::vector<int>({0, 240, 120}));
    ui::RgbToHls240(0x80, 0x80, 0x80, &h, &s, &l);
    EXPECT_EQ(std::vector<int>({h, s, l}), std::vector<int>({0, 0, 120}));
    ui::RgbToHls240(0, 0, 255, &h, &s, &l);
    EXPECT_EQ(std::vector<int>({h, s, l}), std::vector<int>({160, 240, 120}));
    ui::RgbToHls240(0, 0, 0, &h, &s, &l);
    EXPECT_EQ(std::vector<int>({h, s, l}), std::vector<int>({0, 0, 0}));
    int r, g, b;
    ui::HlsToRgb240(160, 240, 120, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 0, 255}));
    ui::HlsToRgb240(240, 240, 120, &r, &g, &b);   // a hue of 240 is 0
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 0, 0}));
    ui::HlsToRgb240(80, 240, 0, &r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({0, 0, 0}));
    // There and back stays within the rounding of the 240 scale for every palette colour.
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = ui::PaletteColor(i);
        const int r0 = c & 0xFF, g0 = (c >> 8) & 0xFF, b0 = (c >> 16) & 0xFF;
        ui::RgbToHls240(r0, g0, b0, &h, &s, &l);
        ui::HlsToRgb240(h, s, l, &r, &g, &b);
        EXPECT_NEAR(r, r0, 3) << i;
        EXPECT_NEAR(g, g0, 3) << i;
        EXPECT_NEAR(b, b0, 3) << i;
    }
}

// ================================================================ screen areas

TEST_F(DisplayTest, ASavedAreaComesBackAsOftenAsItIsRestored) {
    ui::FillRectColor(50, 50, 59, 59, 0x0000FF);
    ui::FillRectColor(55, 55, 59, 59, 0x00FF00);
    const std::vector<uint16_t> original = Snapshot();
    ui::SavedArea area;
    ui::ScreenAreaRestore(area, 50, 50);   // empty: nothing
    EXPECT_EQ(Snapshot(), original);
    ui::ScreenAreaSave(area, 50, 50, 10, 10);
    EXPECT_EQ(area.width, 10);
    EXPECT_EQ(area.height, 10);
    for (int round = 0; round < 2; ++round) {
        ui::FillRectColor(50, 50, 59, 59, 0xFF0000);
        ui::ScreenAreaRestore(area, 50, 50);
        EXPECT_EQ(Snapshot(), original) << round;
    }
    // Restored elsewhere, and into a context given.
    ui::ScreenAreaRestore(area, 200, 300);
    EXPECT_EQ(Px(200, 300), C(0x0000FF));
    EXPECT_EQ(Px(209, 309), C(0x00FF00));
    plat::Bitmap bmp = plat::Bitmap::create(10, 10, plat::PixelFormat::Bgr24);
    plat::DC dc(bmp);
    const std::vector<uint16_t> screen = Snapshot();
    ui::ScreenAreaRestore(area, 0, 0, &dc);
    EXPECT_EQ(bmp.colour_at(9, 9), 0x00FF00u);
    EXPECT_EQ(Snapshot(), screen);
    // An area partly off the screen comes back where it lies on it.
    ui::SavedArea edge;
    ui::ScreenAreaSave(edge, 795, 595, 10, 10);
    ui::FillRectColor(790, 590, 799, 599, 0x123456);
    ui::ScreenAreaRestore(edge, 795, 595);
    EXPECT_EQ(Px(799, 599), screen[599 * 800 + 799]);
}

TEST_F(DisplayTest, ScrollMovesAScreenRectangle) {
    ui::FillRectColor(100, 100, 109, 109, 0x0000FF);
    ui::ScreenScrollRect(100, 100, 10, 10, 5, 3);
    EXPECT_EQ(Px(105, 103), C(0x0000FF));
    EXPECT_EQ(Px(114, 112), C(0x0000FF));
    EXPECT_EQ(Px(115, 112), C(0xFFFFFF));
    ui::ScreenScrollRect(0, 0, 10, 10, INT_MAX, 0);   // nowhere on the screen: nothing
}

TEST(ScreenArea, BytesAtOneBytePerPixelWithRowsOfFourBytes) {
    EXPECT_EQ(ui::ScreenAreaBytes(3, 2), 4 * 2 + 7);
    EXPECT_EQ(ui::ScreenAreaBytes(4, 2), 4 * 2 + 7);
    EXPECT_EQ(ui::ScreenAreaBytes(5, 1), 8 + 7);
    EXPECT_EQ(ui::ScreenAreaBytes(800, 600), 800 * 600 + 7);
    const int saved = frame::bReportingOff;
    frame::bReportingOff = 1;
    int bytes = -1;
    std::string reports = Reports([&] { bytes = ui::ScreenAreaBytes(801, 1); });
    EXPECT_NE(reports.find("cols <= SCREEN_WIDTH"), std::string::npos);
    EXPECT_EQ(bytes, 0);
    reports = Reports([&] { bytes = ui::ScreenAreaBytes(1, 601); });
    EXPECT_NE(reports.find("rows <= SCREEN_HEIGHT"), std::string::npos);
    EXPECT_EQ(bytes, 0);
    frame::bReportingOff = saved;
}

// ================================================================ clearing the screen

TEST_F(DisplayTest, ClearScreenPaintsTheStripAndTheKeyAreaByMode) {
    struct Case {
        int spcom, locations;
        int band_bottom;   // last row of the activity band, or 0 for none
    };
    const Case cases[] = {{0, 1, 0}, {2, 1, 145 + 91}, {2, 5, 145 + 65}, {2, 7, 145 + 75}, {2, 3, 0}, {2, 6, 0}};
    frame::IntSettingSet(frame::status.ActBgColor, 0x00FFFF);
    for (const Case& c : cases) {
        ui::FillRectColor(0, 0, 799, 599, 0x123456);
        frame::IntSettingSet(frame::status.SpCom, c.spcom);
        frame::IntSettingSet(frame::status.Locations, c.locations);
        ui::ClearScreen(1);
        EXPECT_EQ(Px(0, 0), C(0xFFFFFF));
        EXPECT_EQ(Px(799, 138), C(0xFFFFFF));
        if (c.band_bottom) {
            EXPECT_EQ(Px(0, 139), C(0x00FFFF)) << c.locations;
            EXPECT_EQ(Px(799, c.band_bottom), C(0x00FFFF)) << c.locations;
            EXPECT_EQ(Px(799, c.band_bottom + 1), C(0xDDDDDD)) << c.locations;
        } else {
            EXPECT_EQ(Px(0, 139), C(0xDDDDDD)) << c.spcom << " " << c.locations;
        }
        EXPECT_EQ(Px(799, 599), C(0xDDDDDD));
        // Without the strip, the strip stays as it is.
        ui::FillRectColor(0, 0, 799, 138, 0x123456);
        ui::ClearScreen(0);
        EXPECT_EQ(Px(0, 0), C(0x123456));
        EXPECT_EQ(Px(799, 599), C(0xDDDDDD));
    }
}

// ================================================================ fixed screen bitmaps

TEST_F(DisplayTest, TheFifteenFixedBitmapsHaveTheirSizes) {
    const plat::Size sizes[ui::NUM_VM_BITMAPS] = {{86, 88},   {86, 88},   {77, 73},  {77, 73}, {65, 64},
                                                  {65, 64},   {154, 144}, {192, 222}, {390, 222}, {70, 62},
                                                  {86, 88},   {86, 88},   {175, 88}, {262, 88}, {262, 88}};
    for (int i = 0; i < ui::NUM_VM_BITMAPS; ++i) {
        const plat::Bitmap* b = ui::FixedBitmap(i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->size(), sizes[i]) << i;
    }
    // The key shapes of the key types match their bitmaps.
    for (int type = 1; type <= ui::SIXTY_LOC_KEY; ++type) {
        const ui::KeyShape& s = ui::KeyShapeOf(type);
        if (s.width == 0) continue;
        EXPECT_EQ(ui::FixedBitmap(s.bitmap)->size(), (plat::Size{s.width, s.height})) << type;
        EXPECT_EQ(ui::FixedBitmap(s.activity_bitmap)->size(), (plat::Size{s.width, s.height})) << type;
    }
}

TEST_F(DisplayTest, TheActivityRowVariantsTakeTheActivityColourForTheGridColour) {
    frame::IntSettingSet(frame::status.ActBgColor, 0x00FFFF);
    ui::LoadFixedBitmaps();
    // The bottom-left corner of a key shape is outside its face and shadow: grid colour.
    for (int plain : {0, 2, 4}) {
        const plat::Bitmap& a = *ui::FixedBitmap(plain);
        const plat::Bitmap& b = *ui::FixedBitmap(plain + 1);
        EXPECT_EQ(a.pixel(0, a.height() - 1), C(0xDDDDDD)) << plain;
        EXPECT_EQ(b.pixel(0, b.height() - 1), C(0x00FFFF)) << plain;
        // The face is the same in both.
        EXPECT_EQ(a.pixel(20, 20), b.pixel(20, 20));
    }
    ui::TintActivityBitmaps(0x00BB00);
    EXPECT_EQ(ui::FixedBitmap(3)->pixel(0, 72), C(0x00BB00));
    EXPECT_EQ(ui::FixedBitmap(2)->pixel(0, 72), C(0xDDDDDD));
}

TEST_F(DisplayTest, FixedBitmapsDrawPlainOrTinted) {
    ui::DrawFixedBitmap(100, 200, 86, 88, 0, 0);
    const plat::Bitmap& key = *ui::FixedBitmap(0);
    for (int y = 0; y < 88; y += 7)
        for (int x = 0; x < 86; x += 5) ASSERT_EQ(Px(100 + x, 200 + y), key.pixel(x, y));
    // From a row of the bitmap on.
    ui::DrawFixedBitmap(300, 200, 86, 20, 0, 68);
    EXPECT_EQ(Px(300 + 40, 200 + 13), key.pixel(40, 81));
    // Tinted: the white face takes the colour, the rest of the picture stays.
    ui::DrawTintedBitmap(500, 200, 86, 88, 0, 0x0000FF);
    EXPECT_EQ(Px(500 + 40, 200 + 40), C(0x0000FF));
    EXPECT_EQ(Px(500, 200 + 40), key.pixel(0, 40));
    EXPECT_EQ(Px(500 + 85, 200 + 87), key.pixel(85, 87));
}

TEST_F(DisplayTest, BadBitmapIndexesAndResourcesAreReported) {
    const std::vector<uint16_t> before = Snapshot();
    std::string reports = Reports([] {
        ui::DrawFixedBitmap(0, 0, 10, 10, 15, 0);
        ui::DrawTintedBitmap(0, 0, 10, 10, -1, 0);
    });
    EXPECT_NE(reports.find("bmp_index < NUM_VM_BITMAPS"), std::string::npos);
    reports = Reports([] { ui::LoadFixedBitmap(15, 151, -1); });
    EXPECT_NE(reports.find("dest < NUM_VM_BITMAPS"), std::string::npos);
    reports = Reports([] { ui::LoadFixedBitmap(9, 4242, -1); });
    EXPECT_NE(reports.find("hbmp"), std::string::npos);
    EXPECT_EQ(ui::FixedBitmap(9), nullptr);   // the old one is gone, nothing took its place
    reports = Reports([] { ui::DrawResourceBitmap(0, 0, 10, 10, 4242, 0, 0); });
    EXPECT_NE(reports.find("hbmp"), std::string::npos);
    EXPECT_EQ(Snapshot(), before);
    ui::DrawResourceBitmap(10, 150, 86, 88, 151, 0, 0);
    EXPECT_EQ(Px(10 + 40, 150 + 40), C(0xFFFFFF));
}

// ================================================================ on-screen keyboard

TEST_F(DisplayTest, SwitchingTheKeyboardTwiceReturnsToTheLetterLayout) {
    ASSERT_TRUE(ui::KeyboardLetterLayoutShown());
    ui::SwitchKeyboardPanel();
    EXPECT_FALSE(ui::KeyboardLetterLayoutShown());
    EXPECT_EQ(ui::CurrentKeyboardTable(), ui::OskAccentPanel);
    EXPECT_EQ(ui::CurrentKeyboardCount(), ui::OSK_ACCENT_KEYS);
    ui::SwitchKeyboardPanel();
    EXPECT_TRUE(ui::KeyboardLetterLayoutShown());
    EXPECT_EQ(ui::CurrentKeyboardCount(), ui::OSK_LETTER_KEYS);
}

TEST(Keyboard, KeysLieOnTheirGridAndInsideTheKeyArea) {
    for (auto [table, count] : {std::pair{ui::OskLetterLayout, ui::OSK_LETTER_KEYS},
                                std::pair{ui::OskAccentPanel, ui::OSK_ACCENT_KEYS}}) {
        for (int i = 0; i < count; ++i) {
            const ui::OskKey& k = table[i];
            EXPECT_EQ((k.y - 146) % 65, 0) << i;
            EXPECT_EQ((k.x - 5) % 24, 0) << i;   // 72 apart, the middle rows shifted by 24 or 48
            EXPECT_LE(k.x + 70, 800) << i;
            EXPECT_LE(k.y + 62, 600) << i;
            for (int j = 0; j < i; ++j) EXPECT_FALSE(k.x == table[j].x && k.y == table[j].y) << i << " " << j;
        }
    }
}

TEST_F(DisplayTest, KeyboardFunctionLabelsTakeTheLanguagesOverrides) {
    ui::ScreenLanguageState state;
    struct Case {
        int language;
        int code;
        const char* want;   // nullptr: the function name with "-" as line breaks
    };
    const Case cases[] = {
        {0, 55, "DELETE\nCHARAC-\nTER"}, {1, 4, "STAN-\nDARD-\nZEICHEN-\nSATZ"}, {2, 55, "EFFACER\nCARAC-\nT\xC8RE"},
        {2, 133, "RETOUR\nAU POINT\nD\xC9PART"}, {3, 3, "Carac-\nteres Ext."}, {4, 157, "Selecci\xF3n de Texto"},
        {0, 4, nullptr}, {1, 55, nullptr}, {3, 157 + 1, nullptr},
    };
    for (const Case& c : cases) {
        ui::SetScreenLanguage(state, c.language);
        char buf[96];
        ui::KeyboardFunctionLabel(c.code, buf, sizeof buf);
        std::string want;
        if (c.want) {
            want = c.want;
        } else {
            want = ui::CurrentFunctionNames[c.code];
            std::replace(want.begin(), want.end(), '-', '\n');
        }
        EXPECT_EQ(std::string(buf), want) << c.language << " " << c.code;
    }
    ui::SetScreenLanguage(state, 0);
}

// Every function key's label fits its 70-pixel key whole in the key's fonts, measured in
// pixels: the drawing never has to break one of its words, in any language.
TEST_F(DisplayTest, KeyboardLabelsFitTheirKeysWithoutBrokenWords) {
    ui::ScreenLanguageState state;
    const ui::KeyTypeRect& r = ui::KeyTypeRects[10];
    for (int language = ui::LA_ENGLISH; language <= ui::LA_SPANISH_2; ++language) {
        ui::SetScreenLanguage(state, language);
        for (auto [table, count] : {std::pair{ui::OskLetterLayout, ui::OSK_LETTER_KEYS},
                                    std::pair{ui::OskAccentPanel, ui::OSK_ACCENT_KEYS}}) {
            for (int i = 0; i < count; ++i) {
                if (table[i].code != ui::OSK_FUNCTION) continue;
                char label[96];
                ui::KeyboardFunctionLabel(table[i].second, label, sizeof label);
                // The room DrawKeyLabel gives a label on the key cap drawn one pixel right.
                const int x = table[i].x + 1, y = table[i].y;
                plat::Rect room{x + r.dx + 4, y + r.dy + 3, x + r.dx + r.width - 4, y + r.dy + r.height - 4};
                char fitted[96];
                memcpy(fitted, label, sizeof fitted);
                bool fits = false;
                ui::FitWrappedText({2, 8}, fitted, sizeof fitted, &room, 1, &fits);
                EXPECT_TRUE(fits && std::string(fitted) == label)
                    << "language " << language << " function " << int(table[i].second) << ": \"" << label
                    << "\" shows as \"" << fitted << "\"";
            }
        }
    }
    ui::SetScreenLanguage(state, 0);
}

TEST_F(DisplayTest, TheKeyboardPanelDrawsEveryCapWithItsCharacters) {
    ui::DrawKeyboardPanel();
    const plat::Bitmap& cap = *ui::FixedBitmap(9);
    for (int i = 0; i < ui::OSK_LETTER_KEYS; ++i) {
        const ui::OskKey& k = ui::OskLetterLayout[i];
        // The cap's outline and shadow, which no label covers.
        EXPECT_EQ(Px(k.x, k.y + 30), cap.pixel(0, 30)) << i;
        EXPECT_EQ(Px(k.x + 68, k.y + 60), cap.pixel(68, 60)) << i;
    }
    auto ink_in = [](int x0, int y0, int w, int h) {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) n += Px(x, y) == C(0x000000);
        return n;
    };
    // The 'q' key: a large q in the middle, a small Q in the corner.
    const ui::OskKey& q = ui::OskLetterLayout[33];
    ASSERT_EQ(q.code, 'q');
    EXPECT_GT(ink_in(q.x + 24, q.y + 15, 15, 25), 10);
    EXPECT_GT(ink_in(q.x + 8, q.y + 6, 8, 12), 5);
    // The accented panel replaces it: it has no key where the letter layout's first one is.
    const ui::OskKey& first = ui::OskLetterLayout[0];
    EXPECT_NE(Px(first.x + 30, first.y + 30), C(0xDDDDDD));
    ui::SwitchKeyboardPanel();
    EXPECT_EQ(Px(first.x + 30, first.y + 30), C(0xDDDDDD));
    ui::SwitchKeyboardPanel();
}

}  // namespace
