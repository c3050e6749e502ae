// The colour choosers (ui/colour.cpp): the HLS conversions against a reference, the mixer's
// taps, steps and custom colours, and the key and background choosers run as menus on a thread
// posing as the logic thread and answered through the input queue.
#include <string>

#include "colour_fixture.h"
#include "ui/colour.h"
#include "ui/prompts.h"

using namespace menu_test;
using namespace colour_test;

namespace {

// ================================================================ HLS on the scale of 240

// Reference values made once with Python's colorsys, scaled to 240 and rounded half up:
//   h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
//   H, S, L = int(h * 240 + 0.5), int(s * 240 + 0.5), int(l * 240 + 0.5)   (H 240 taken as 0)
//   r, g, b = colorsys.hls_to_rgb(H / 240, L / 240, S / 240);  R = int(r * 255 + 0.5) ...
// Colours whose exact value lies on a rounding half were left out.
struct RgbHls {
    int r, g, b, h, s, l;
};
constexpr RgbHls kRgbToHls[] = {
    {255, 0, 0, 0, 240, 120},      {0, 255, 0, 80, 240, 120},     {0, 0, 255, 160, 240, 120},
    {255, 255, 0, 40, 240, 120},   {0, 255, 255, 120, 240, 120},  {255, 0, 255, 200, 240, 120},
    {0, 0, 0, 0, 0, 0},            {255, 255, 255, 0, 0, 240},    {128, 128, 128, 0, 0, 120},
    {146, 187, 255, 145, 240, 189}, {0, 95, 204, 141, 240, 96},   {51, 112, 157, 137, 122, 98},
    {105, 159, 207, 139, 124, 147}, {153, 255, 204, 100, 240, 192}, {0, 156, 0, 80, 240, 73},
    {192, 192, 12, 40, 212, 96},   {255, 136, 85, 12, 240, 160},  {255, 103, 167, 223, 240, 168},
    {215, 138, 255, 186, 240, 185}, {114, 0, 176, 186, 240, 83},  {51, 51, 153, 160, 120, 96},
    {255, 0, 127, 220, 240, 120},  {128, 128, 8, 40, 212, 64},    {234, 197, 255, 186, 240, 213},
    {16, 16, 16, 0, 0, 15},        {250, 10, 20, 238, 230, 122},  {1, 2, 3, 140, 120, 2},
    {200, 150, 100, 20, 114, 141}, {10, 200, 90, 97, 217, 99},
};
struct HlsRgb {
    int h, s, l, r, g, b;
};
constexpr HlsRgb kHlsToRgb[] = {
    {0, 240, 120, 255, 0, 0},      {40, 240, 120, 255, 255, 0},   {80, 240, 120, 0, 255, 0},
    {120, 240, 120, 0, 255, 255},  {160, 240, 120, 0, 0, 255},    {200, 240, 120, 255, 0, 255},
    {239, 240, 120, 255, 0, 6},    {0, 0, 0, 0, 0, 0},            {0, 0, 240, 255, 255, 255},
    {100, 0, 60, 64, 64, 64},      {20, 120, 60, 96, 64, 32},     {140, 200, 180, 138, 191, 244},
    {50, 70, 200, 219, 225, 200},  {60, 60, 190, 202, 215, 189},  {220, 100, 30, 45, 19, 32},
    {10, 240, 230, 255, 239, 234}, {170, 33, 97, 96, 89, 117},    {90, 180, 120, 32, 223, 80},
    {200, 240, 10, 21, 0, 21},
};

TEST(Hls240, AgreesWithTheReferenceBothWays) {
    for (const RgbHls& c : kRgbToHls) {
        int h = -1, s = -1, l = -1;
        ui::RgbToHls240(c.r, c.g, c.b, &h, &s, &l);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(l, c.l) << c.r << "," << c.g << "," << c.b;
    }
    for (const HlsRgb& c : kHlsToRgb) {
        int r = -1, g = -1, b = -1;
        ui::HlsToRgb240(c.h, c.s, c.l, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(g, c.g) << c.h << "," << c.s << "," << c.l;
        EXPECT_EQ(b, c.b) << c.h << "," << c.s << "," << c.l;
    }
}

// ================================================================ the mixer

TEST_F(ColourTest, MixerTapsGiveTheHueSaturationAndLightnessOfTheFormulas) {
    // Field: H = trunc((x - 107) / 1.34), S = 240 - trunc((y - 169) / 1.34);
    // bar: L = 240 + (238 - y) * 240 / 181, truncated toward zero.
    struct Case {
        int x, y;
        int taken;
        int h, s, l;   // -1: unchanged
    };
    const Case cases[] = {
        {107, 169, 1, 0, 240, -1},   {428, 490, 1, 239, 1, -1},  {108, 169, 1, 0, 240, -1},
        {241, 300, 1, 100, 143, -1}, {300, 250, 1, 144, 180, -1}, {400, 489, 1, 218, 2, -1},
        {174, 236, 1, 50, 190, -1},  {375, 169, 1, 200, 240, -1},
        {40, 238, 1, -1, -1, 240},   {80, 239, 1, -1, -1, 239},  {50, 300, 1, -1, -1, 158},
        {38, 328, 1, -1, -1, 121},   {61, 419, 1, -1, -1, 0},
        // Not taken: beside the field, between field and bar, above and below the bar.
        {106, 300, 0, -1, -1, -1},   {429, 300, 0, -1, -1, -1},  {300, 168, 0, -1, -1, -1},
        {300, 491, 0, -1, -1, -1},   {81, 300, 0, -1, -1, -1},   {50, 237, 0, -1, -1, -1},
        {50, 420, 0, -1, -1, -1},
    };
    for (const Case& c : cases) {
        ui::ColorMixer = ui::ColorMixerState{};
        ui::ColorMixer.hue = 77;
        ui::ColorMixer.saturation = 99;
        ui::ColorMixer.lightness = 111;
        EXPECT_EQ(ui::MixerPointer(c.x, c.y), c.taken) << c.x << "," << c.y;
        EXPECT_EQ(ui::ColorMixer.hue, c.h < 0 ? 77 : c.h) << c.x << "," << c.y;
        EXPECT_EQ(ui::ColorMixer.saturation, c.s < 0 ? 99 : c.s) << c.x << "," << c.y;
        EXPECT_EQ(ui::ColorMixer.lightness, c.l < 0 ? 111 : c.l) << c.x << "," << c.y;
        if (c.taken) {
            EXPECT_EQ(ui::ColorMixer.mixed,
                      HlsWord(ui::ColorMixer.hue, ui::ColorMixer.saturation, ui::ColorMixer.lightness))
                << c.x << "," << c.y;
        }
    }
}

TEST_F(ColourTest, MixerCursorAndSliderStandWhereTheirFormulasSay) {
    struct Case {
        int h, s;
        int x, y;   // x = 107 + 1.34 H, y = 491 - 1.34 S, truncated
    };
    for (const Case c : {Case{0, 240, 107, 170}, Case{239, 0, 427, 491}, Case{100, 143, 241, 300},
                         Case{50, 190, 174, 237}}) {
        EXPECT_EQ(ui::MixerCursorX(c.h), c.x);
        EXPECT_EQ(ui::MixerCursorY(c.s), c.y);
    }

    // Run the mixer for a key colour and tap the field: the cross stands on the tapped point
    // (its bars 4 to 15 pixels off the centre), and the bar shows the new hue and saturation.
    StartKeyChooser(HlsWord(20, 200, 100));
    Post(KEY_ADVANCED);
    Tap(241, 300);
    EXPECT_EQ(ui::ColorMixer.hue, 100);
    EXPECT_EQ(ui::ColorMixer.saturation, 143);
    const int cx = ui::MixerCursorX(100), cy = ui::MixerCursorY(143);
    for (int d : {4, 10, 15}) {
        EXPECT_EQ(Px(cx + d, cy), C(ui::BLACK)) << d;
        EXPECT_EQ(Px(cx - d, cy + 1), C(ui::BLACK)) << d;
        EXPECT_EQ(Px(cx, cy + d), C(ui::BLACK)) << d;
        EXPECT_EQ(Px(cx - 1, cy - d), C(ui::BLACK)) << d;
    }
    EXPECT_NE(Px(cx + 16, cy), C(ui::BLACK));
    EXPECT_NE(Px(cx + 2, cy + 2), C(ui::BLACK));
    // Line i of the bar, from y 420 up, in lightness i * 240 / 181.
    for (int i : {0, 90, 180}) EXPECT_EQ(Px(50, 420 - i), C(HlsWord(100, 143, i * 240 / 181))) << i;

    // A second tap: the first cross is gone, the field shows again where it stood.
    Tap(375, 460);
    EXPECT_NE(Px(cx + 10, cy), C(ui::BLACK));
    Post(MIX_CANCEL);
    Post(KEY_OK);
    EXPECT_TRUE(LogicDone());
}

TEST_F(ColourTest, MovingTheCursorAtFullOrNoLightnessMakesTheColourVisible) {
    struct Case {
        int lightness;
        int want;   // after the cursor moved
    };
    for (const Case c : {Case{0, 120}, Case{240, 120}, Case{5, 5}, Case{235, 235}}) {
        ui::ColorMixer = ui::ColorMixerState{};
        ui::ColorMixer.hue = 10;
        ui::ColorMixer.saturation = 10;
        ui::ColorMixer.lightness = c.lightness;
        ui::MixerPointer(241, 300);
        EXPECT_EQ(ui::ColorMixer.lightness, c.want) << c.lightness;
        if (c.want != c.lightness) {
            // The slider follows: its point on the bar at 238 + (240 - L) * 181 / 240.
            const int p = 238 + (240 - c.want) * 181 / 240;
            EXPECT_EQ(Px(66, p), C(ui::BLACK)) << c.lightness;
            EXPECT_EQ(Px(66 + 14, p - 13), C(ui::BLACK)) << c.lightness;
            EXPECT_NE(Px(66, p - 1), C(ui::BLACK)) << c.lightness;
        }
    }
}

TEST_F(ColourTest, MixerStepsMoveByFiveWithinTheirRanges) {
    struct Case {
        int h, s, l;       // the colour the mixer opens with
        int item;
        int want_h, want_s, want_l;
    };
    const Case cases[] = {
        {239, 240, 120, MIX_H_ON, 239, 240, 120},   // hue forward at 239 stays
        {239, 240, 120, MIX_S_UP, 239, 240, 120},   // saturation up at 240 stays
        {100, 200, 120, MIX_H_ON, 105, 200, 120},  {100, 200, 120, MIX_H_BACK, 95, 200, 120},
        {2, 240, 120, MIX_H_BACK, 0, 240, 120},    {100, 200, 120, MIX_S_DOWN, 100, 195, 120},
        {100, 200, 120, MIX_S_UP, 100, 205, 120},  {100, 200, 120, MIX_L_UP, 100, 200, 125},
        {100, 200, 120, MIX_L_DOWN, 100, 200, 115}, {100, 240, 238, MIX_L_UP, 100, 240, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("item " + std::to_string(c.item) + " from " + std::to_string(c.h) + "," +
                     std::to_string(c.s) + "," + std::to_string(c.l));
        const uint32_t start = HlsWord(c.h, c.s, c.l);
        int h, s, l;
        ui::RgbToHls240(start & 0xFF, (start >> 8) & 0xFF, start >> 16, &h, &s, &l);
        ASSERT_EQ(h, c.h);
        ASSERT_EQ(s, c.s);
        ASSERT_EQ(l, c.l);
        StartKeyChooser(start);
        Post(KEY_ADVANCED);
        Post(c.item);
        EXPECT_EQ(ui::ColorMixer.hue, c.want_h);
        EXPECT_EQ(ui::ColorMixer.saturation, c.want_s);
        EXPECT_EQ(ui::ColorMixer.lightness, c.want_l);
        Post(MIX_OK);
        Post(KEY_OK);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(result_, 1);
        EXPECT_EQ(key_colour_ & ui::RGB_MASK, HlsWord(c.want_h, c.want_s, c.want_l));
    }
}

// ================================================================ the key chooser

TEST_F(ColourTest, AColourCellEndsTheKeyChooserWithItsColour) {
    struct Case {
        int row, column;
        uint32_t rgb;
    };
    const Case cases[] = {
        {2, 1, Rgb(0x33, 0x70, 0x9d)},   // location 0x21: colour 6
        {0, 0, Rgb(0xff, 0xff, 0xff)},
        {3, 8, Rgb(0x33, 0x33, 0x99)},
        {1, 5, Rgb(0xff, 0xcc, 0x99)},   // colour 21
    };
    for (const Case& c : cases) {
        StartKeyChooser(0x11000000u | Rgb(1, 2, 3));
        Post(c.column * 4 + c.row);   // the items lie column by column
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(result_, 1);
        // The old word's bits 24 to 30 stay; an outlined colour keeps bit 31 clear.
        EXPECT_EQ(key_colour_, 0x11000000u | c.rgb) << c.row << "," << c.column;
    }
    EXPECT_EQ(ui::KeyColorWord(6), Rgb(0x33, 0x70, 0x9d));
}

TEST_F(ColourTest, CoverageStartsFromTheColourAndSetsTheFillFlag) {
    struct Case {
        uint32_t colour;
        int press;   // -1: only OK; else the coverage item's cell
        uint32_t want;
    };
    const Case cases[] = {
        {Rgb(255, 255, 255), -1, 0x80000000u | Rgb(255, 255, 255)},   // white opens as FILL
        {0x80000000u | Rgb(1, 2, 3), -1, 0x80000000u | Rgb(1, 2, 3)},
        {Rgb(1, 2, 3), -1, Rgb(1, 2, 3)},                              // OUTLINE
        {Rgb(1, 2, 3), KEY_COVERAGE | RIGHT_CELL, 0x80000000u | Rgb(1, 2, 3)},
        {0x85000000u | Rgb(255, 255, 255), KEY_COVERAGE, 0x05000000u | Rgb(255, 255, 255)},
    };
    for (const Case& c : cases) {
        StartKeyChooser(c.colour);
        if (c.press >= 0) Post(c.press);
        Post(KEY_OK);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(result_, 1);
        EXPECT_EQ(key_colour_, c.want) << std::hex << c.colour;
    }
}

TEST_F(ColourTest, TheCoverageShowsOnTheCells) {
    StartKeyChooser(Rgb(1, 2, 3));
    // Cell 0x21 outlined: the key's text on a white field in the icon's place; filled: on the
    // cell's colour.
    const ui::KeyBandOffsets& o = ui::KeyOffsets(1);
    const int x = 5 + 1 * 88 + o.icon_x + 1, y = 146 + 2 * 91 + o.icon_y[frame::status.LabelsOnTop ? 1 : 0] + 1;
    EXPECT_EQ(Px(x, y), C(ui::WHITE));
    Post(KEY_COVERAGE | RIGHT_CELL);
    EXPECT_EQ(Px(x, y), C(Rgb(0x33, 0x70, 0x9d)));
    Post(KEY_COVERAGE);
    EXPECT_EQ(Px(x, y), C(ui::WHITE));
    Post(KEY_OK);
}

TEST_F(ColourTest, WithoutTheMixerTheKeyChooserHasOnlyTheFixedColours) {
    frame::ColorScreen = 0;
    frame::IntSettingSet(frame::status.CustomColor1, Rgb(9, 9, 9));
    StartKeyChooser(Rgb(1, 2, 3));
    // The mixer's keys are not items of this chooser: their codes are refused without a report.
    testing::internal::CaptureStderr();
    Post(KEY_ADVANCED);
    Post(KEY_CUSTOM);
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reports.find("assertion failed"), std::string::npos) << reports;
    EXPECT_NE(Trace().find("menu refused item"), std::string::npos);
    EXPECT_FALSE(LogicDone());
    Post(KEY_OK);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(key_colour_, Rgb(1, 2, 3));
}

// ================================================================ custom colours

TEST_F(ColourTest, ACustomCellKeepsTheMixedColourWhenASaveIsArmed) {
    frame::IntSettingSet(frame::status.CustomColor3, Rgb(10, 20, 30));
    const uint32_t start = HlsWord(100, 143, 120);
    StartKeyChooser(start);
    Post(KEY_ADVANCED);
    Post(MIX_SAVE);
    EXPECT_STREQ(ui::MenuGetMessageBuffer(), ui::TXT[ui::PROMPT_CHOOSE_CUSTOM_COLOR_KEY]);
    Post(MIX_CUSTOM + 2);   // custom colour 3
    EXPECT_EQ(ui::ColorMixer.custom[2], start);
    EXPECT_EQ(ui::ColorMixer.save_request, 0);
    // The slot goes to the setting when the chooser ends, even though the mixer is cancelled.
    Post(MIX_CANCEL);
    Post(KEY_OK);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(int32_t(frame::status.CustomColor3), int32_t(start));
    EXPECT_EQ(key_colour_, start);   // the mixer was cancelled: the colour is the one it opened with
}

TEST_F(ColourTest, AStepEndsAnArmedSaveAndACustomCellThenLoadsItsColour) {
    frame::IntSettingSet(frame::status.CustomColor1, Rgb(200, 10, 10));
    StartBackgroundChooser(2, Rgb(255, 255, 255), Rgb(0, 0, 0));
    Post(MIX_SAVE);
    Post(MIX_L_DOWN);
    EXPECT_EQ(ui::ColorMixer.save_request, 0);
    EXPECT_STREQ(ui::MenuGetMessageBuffer(), ui::TXT[ui::PROMPT_SELECT_BACKGROUND_COLOR]);
    Post(MIX_CUSTOM);   // no save armed: custom colour 1 becomes the mixed colour
    EXPECT_EQ(ui::ColorMixer.mixed, Rgb(200, 10, 10));
    // The preview shows it as the background.
    EXPECT_EQ(Px(108, 535), C(Rgb(200, 10, 10)));
    Post(MIX_OK);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(back_, Rgb(200, 10, 10));
    EXPECT_EQ(text_, Rgb(0, 0, 0));
    EXPECT_EQ(int32_t(frame::status.CustomColor1), int32_t(Rgb(200, 10, 10)));
}

// ================================================================ the background chooser

TEST_F(ColourTest, ATextColourCloseToTheBackgroundBecomesItsContrast) {
    struct Case {
        uint32_t background, text;
        uint32_t want_text;
    };
    const Case cases[] = {
        {Rgb(0, 0, 0), Rgb(16, 16, 16), Rgb(255, 255, 255)},
        {Rgb(0, 0, 0), Rgb(20, 20, 20), Rgb(255, 255, 255)},
        {Rgb(0, 0, 0), Rgb(21, 0, 0), Rgb(21, 0, 0)},           // one channel beyond 20
        {Rgb(255, 255, 255), Rgb(240, 250, 255), Rgb(0, 0, 0)},
        {Rgb(100, 100, 100), Rgb(110, 90, 100), Rgb(0, 0, 0)},
        {Rgb(255, 255, 0), Rgb(0, 0, 255), Rgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        StartBackgroundChooser(1, 0x80000000u | c.background, 0x80000000u | c.text);
        Post(MIX_OK);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(result_, 1);
        EXPECT_EQ(back_, c.background) << std::hex << c.background;   // bit 31 cleared
        EXPECT_EQ(text_, c.want_text) << std::hex << c.text;
    }
}

TEST_F(ColourTest, TheBackgroundChooserEditsEitherColourOfThePair) {
    const uint32_t back = HlsWord(100, 143, 120), text = HlsWord(20, 100, 60);
    StartBackgroundChooser(3, back, text);
    EXPECT_STREQ(ui::MenuGetMessageBuffer(), ui::TXT[ui::PROMPT_SELECT_BACKGROUND_COLOR]);
    // The preview: the background behind the text of "Notebook Preview".
    EXPECT_EQ(Px(108, 535), C(back));
    Post(MIX_SECOND | RIGHT_CELL);   // "Text Color"
    EXPECT_STREQ(ui::MenuGetMessageBuffer(), ui::TXT[ui::PROMPT_SELECT_TEXT_COLOR]);
    EXPECT_EQ(ui::ColorMixer.hue, 20);
    Post(MIX_H_ON);
    Post(MIX_OK);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(back_, back);
    EXPECT_EQ(text_, HlsWord(25, 100, 60));
}

TEST_F(ColourTest, ACancelledChooserLeavesTheColoursButKeepsTheCustomColours) {
    StartBackgroundChooser(4, Rgb(1, 2, 3), Rgb(200, 200, 200));
    Post(MIX_H_ON);
    Post(MIX_SAVE);
    Post(MIX_CUSTOM + 4);
    const uint32_t mixed = ui::ColorMixer.mixed;
    Post(MIX_CANCEL);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(back_, Rgb(1, 2, 3));
    EXPECT_EQ(text_, Rgb(200, 200, 200));
    EXPECT_EQ(int32_t(frame::status.CustomColor5), int32_t(mixed));
}

}  // namespace
