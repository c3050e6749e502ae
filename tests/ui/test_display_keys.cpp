// Keys (ui/display_keys.cpp): key rectangles, labels and their text colours, the label rules,
// empty styles, the icon cache, the grey checker and the pressed look, the icons found for a key,
// and the reports. Full grids at the vocabulary's grid sizes, touch against the keys drawn and a
// layout without a grid are tested with the device's touch input in tests/app.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/screen.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/texts.h"
#include "ui/toolkit_hooks.h"
#include "ui/touch_layers.h"

#include "keys_fixture.h"
#include "support/screen_probe.h"

namespace {

using namespace screen_probe;
using namespace keys_test;

// ================================================================ geometry

TEST(KeyGeometry, KeyRectFollowsTheOriginAndThePitch) {
    struct Case {
        int location, rows, columns, keytype;
        plat::ScreenRect want;
    };
    const Case cases[] = {
        {0x23, 1, 1, 1, {269, 328, 356, 418}},
        {0x6B, 1, 1, 5, {731, 536, 796, 600}},
        {0x00, 5, 9, 1, {5, 146, 796, 600}},
        {0x11, 2, 3, 7, {84, 221, 320, 370}},
        {0x10, 1, 2, 4, {5, 374, 796, 601}},
        {0x00, 1, 1, 6, {5, 146, 4, 145}},   // no key: an empty rectangle
        {0x00, 1, 1, 12, {0, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        plat::ScreenRect r;
        ui::KeyRect(&r, c.location, c.rows, c.columns, c.keytype);
        EXPECT_EQ(r, c.want) << std::hex << c.location << " type " << std::dec << c.keytype;
    }
    // A negative key type is the type of the layout on screen.
    frame::IntSettingSet(frame::status.SpCom, 2);
    frame::IntSettingSet(frame::status.Locations, 5);
    plat::ScreenRect r;
    ui::KeyRect(&r, 0x6B, 1, 1, -1);
    EXPECT_EQ(r, (plat::ScreenRect{731, 536, 796, 600}));
    frame::SettingsReset(frame::status);
    for (int t = 0; t < ui::KEYTYPES; ++t) EXPECT_EQ(ui::KeyGridLeft(t), 5);
}

TEST(KeyGeometry, TheTablesAgreeWithEachOther) {
    for (int t = 0; t < ui::KEYTYPES; ++t) {
        const ui::KeyTypeRect& r = ui::KeyTypeRects[t];
        // The face lies inside the pitch; the shape covers the face and stays in the pitch.
        EXPECT_LE(r.dx + r.width, ui::KeyPitchWidth[t] + (t == 8 ? 88 : t == 11 ? 176 : 0)) << t;
        EXPECT_LE(r.dy + r.height, ui::KeyPitchHeight[t]) << t;
        const ui::KeyShape& s = ui::KeyShapeOf(t);
        if (s.width) {
            EXPECT_GE(s.width, r.dx + r.width) << t;
            EXPECT_LE(s.width, ui::KeyPitchWidth[t]) << t;
            EXPECT_LE(s.height, ui::KeyPitchHeight[t]) << t;
            // The icon and the label band lie inside the face.
            const ui::KeyBandOffsets& o = ui::KeyOffsets(t);
            const ui::IconDims& d = ui::IconSizes[ui::IconSizeForKey(t)];
            for (int top = 0; top < 2; ++top) {
                EXPECT_LE(o.icon_x + d.width, r.width) << t;
                EXPECT_LE(o.icon_y[top] + d.height, r.height) << t;
                EXPECT_LE(o.label_x + o.label_width, r.width) << t;
            }
        }
    }
    EXPECT_EQ(ui::IconSizeForKey(1), 1);
    EXPECT_EQ(ui::IconSizeForKey(3), 1);
    EXPECT_EQ(ui::IconSizeForKey(5), 0);
    EXPECT_EQ(ui::IconSizeForKey(7), 0);
    EXPECT_EQ(ui::IconSizeForKey(2), 2);
    EXPECT_EQ(ui::IconSizeForKey(0), 2);
}

// ================================================================ labels

TEST_F(KeysTest, LabelTextTakesTheContrastOfTheKeyColourOrItsOwnColour) {
    struct Case {
        uint32_t colour;
        uint32_t text_colour;   // 0: contrast
        uint32_t want;
    };
    const Case cases[] = {
        {0xFFFFFF, 0, 0x000000},
        {0x80990000, 0, 0xFFFFFF},     // dark blue, filled
        {0x8000FFFF, 0, 0x000000},     // yellow, filled
        {0xFFFFFF, 0x0000FF, 0x0000FF},
    };
    const int loc = 0x12, x = X(loc), y = Y(loc);
    for (const Case& c : cases) {
        for (int on_top : {1, 0}) {
            frame::IntSettingSet(frame::status.LabelsOnTop, on_top);
            ui::IconCellsClearAll();
            ui::KeyDef k = Key(loc, 1, "Hello", "DOG", c.colour);
            k.text_color = c.text_colour;
            ui::DrawKey(&k, 0);
            SCOPED_TRACE(testing::Message() << std::hex << c.colour << " on top " << on_top);
            const int band_y = y + (on_top ? 3 : 65) + 1, icon_y = y + (on_top ? 16 : 4);
            EXPECT_GT(Count(x + 4, band_y, 74, 13, C(c.want)), 15);
            // The icon that cannot be found is a pale field in its place.
            EXPECT_EQ(Count(x + 3, icon_y + 1, 74, 61, C(kIconField)), 74 * 61);
        }
    }
}

TEST_F(KeysTest, LabelRulesDrawTheSameAsTheirPlainForms) {
    const int loc = 0x12, x = X(loc), y = Y(loc);
    const char* function_name = ui::CurrentFunctionNames[55];
    std::string name_lines = function_name;
    std::replace(name_lines.begin(), name_lines.end(), '-', '\n');
    const std::string return_text = ui::TXT[425];
    auto key = [&](const char* label, const char* icon, int defined = 1) {
        return [=](plat::DC* dc) {
            ui::KeyDef k = Key(loc, 1, label, icon);
            k.defined = defined;
            k.empty_style = 0;
            ui::DrawKey(&k, 0, dc);
        };
    };
    using Draw = std::function<void(plat::DC*)>;
    struct Case {
        const char* what;
        Draw a, b;
    };
    const char function_label[3] = {static_cast<char>(0xA4), 55, 0};
    const char glyph_label[3] = {static_cast<char>(142), 'x', 0};
    const std::vector<Case> cases = {
        {"a carriage return shows <RETURN>", key("\r", ""), key(return_text.c_str(), "")},
        {"<RETURN> under an icon too", key("\r", "DOG"), key(return_text.c_str(), "DOG")},
        {"TEXTICON with a label shows the label", key("Hi", "textIcon"), key("Hi", "")},
        {"TEXTICON of a key that is not defined is dropped", key("", "TEXTICON", 0), key("", "", 0)},
        {"one trailing blank is dropped", key("Hi ", ""), key("Hi", "")},
        {"one trailing blank under an icon", key("Hi ", "DOG"), key("Hi", "DOG")},
        {"a one-letter label is a character key",
         key("A", ""),
         [&](plat::DC* dc) {
             ui::DrawKeyBackground(x, y, 1, 0xFFFFFF, 0, dc);
             ui::DrawCharKey(x, y, 'A', 1, 0xFFFFFF, 0x000000, dc);
         }},
        {"a function label shows the function name",
         key(function_label, ""),
         [&](plat::DC* dc) {
             ui::DrawKeyBackground(x, y, 1, 0xFFFFFF, 0, dc);
             ui::DrawKeyLabel(x, y, 1, name_lines.c_str(), 0, 0xFFFFFF, 0, dc);
         }},
        {"a special glyph goes to the key label routine",
         key(glyph_label, ""),
         [&](plat::DC* dc) {
             ui::DrawKeyBackground(x, y, 1, 0xFFFFFF, 0, dc);
             ui::DrawKeyLabel(x, y, 1, glyph_label, 0, 0xFFFFFF, 0, dc);
         }},
        {"a text key", key("I want more", ""),
         [&](plat::DC* dc) {
             ui::DrawKeyBackground(x, y, 1, 0xFFFFFF, 0, dc);
             ui::DrawTextLabelKey(x, y, 1, "I want more", 0xFFFFFF, 0x000000, 0, dc);
         }},
    };
    for (const Case& c : cases) {
        // Drawn into two off-screen bitmaps that must agree; the screen stays as it was.
        const std::vector<uint16_t> screen = Snapshot();
        plat::Bitmap a = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
        plat::Bitmap b = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
        plat::DC da(a), db(b);
        ui::IconCellsClearAll();
        c.a(&da);
        ui::IconCellsClearAll();
        c.b(&db);
        EXPECT_EQ(memcmp(a.bits(), b.bits(), a.size_bytes()), 0) << c.what;
        // Something was drawn at all.
        EXPECT_NE(a.pixel(x + 40, y + 40), 0u) << c.what;
        EXPECT_TRUE(Snapshot() == screen) << c.what;
    }
    // The text-only key of icon import follows the same rules on the screen.
    auto text_key = [&](const char* text) {
        ui::ClearScreen(1);
        ui::DrawTextKey(x, y, 1, 0xFFFFFF, text);
        return Snapshot();
    };
    EXPECT_TRUE(text_key("\r") == text_key(return_text.c_str()));
    EXPECT_TRUE(text_key("Hi ") == text_key("Hi"));
    EXPECT_FALSE(text_key("Hi") == text_key(""));
}

TEST_F(KeysTest, KeyLabelsOnOutlinedKeysSitInAWhiteBox) {
    const int loc = 0x12, x = X(loc), y = Y(loc);
    const char label[3] = {static_cast<char>(0xA4), 55, 0};
    // Outline red: the box in the icon's place (widened by 3 and 2) turns white, the face
    // above it stays red, the text is black.
    ui::KeyDef k = Key(loc, 1, label, "", 0x0000FF);
    ui::DrawKey(&k, 0);
    EXPECT_EQ(Px(x + 40, y + 8), C(0x0000FF));
    EXPECT_EQ(Px(x + 2, y + 75), C(0xFFFFFF));
    EXPECT_GT(Count(x + 3, y + 16, 74, 62, C(0x000000)), 20);
    EXPECT_EQ(Count(x + 3, y + 16, 74, 62, C(0x0000FF)), 0);
    // Filled red: the whole face is red, the text its contrast.
    k.color = 0x800000FF;
    ui::DrawKey(&k, 0);
    EXPECT_EQ(Px(x + 40, y + 8), C(0x0000FF));
    EXPECT_EQ(Px(x + 2, y + 75), C(0x0000FF));
    EXPECT_GT(Count(x + 3, y + 16, 74, 62, C(ui::ContrastTextColor(0x0000FF))), 20);
    // A highlighted label band is filled first, one pixel wider on the left.
    ui::DrawLabelBand(x, y, "Hi", 1, 1, 0, 0x000000);
    EXPECT_EQ(Px(x + 3, y + 4), C(0xFFFFF0 & 0xFFFFFF));
    EXPECT_EQ(Px(x + 77, y + 16), C(0xFFFFF0));
    EXPECT_NE(Px(x + 2, y + 4), C(0xFFFFF0));
}

TEST_F(KeysTest, LabelsAreLeftOutWhenTheSettingHidesThemUnderIcons) {
    const int loc = 0x12, x = X(loc), y = Y(loc);
    frame::IntSettingSet(frame::status.ShowLabels, 0);
    ui::KeyDef k = Key(loc, 1, "Hello", "DOG");
    ui::DrawKey(&k, 0);
    EXPECT_EQ(Count(x + 4, y + 4, 74, 12, C(0x000000)), 0);
    // A key without an icon still shows its text.
    k = Key(0x13, 1, "Hello", "");
    ui::DrawKey(&k, 0);
    EXPECT_GT(Count(X(0x13) + 3, Y(0x13) + 3, 74, 76, C(0x000000)), 20);
}

// ================================================================ empty keys

TEST_F(KeysTest, EmptyKeysLookAsTheirStyleSays) {
    frame::IntSettingSet(frame::status.SpCom, 2);
    ui::ClearScreen(1);
    // Style 3: nothing but the grid colour, the activity colour in the activity row, no
    // label even when there is one.
    for (int loc : {0x02, 0x12}) {
        ui::KeyDef k = Key(loc, 1, "Label", "DOG", 0x800000FF);
        k.defined = 0;
        k.empty_style = ui::EMPTY_BLANK;
        ui::FillRectColor(X(loc), Y(loc), X(loc) + 87, Y(loc) + 90, 0x123456);
        ui::DrawKey(&k, 0);
        const uint32_t want = loc == 0x02 ? 0x00FFFF : 0xDDDDDD;
        EXPECT_EQ(Count(X(loc), Y(loc), 88, 91, C(want)), 88 * 91) << std::hex << loc;
    }
    frame::IntSettingSet(frame::status.SpCom, 0);
    ui::ClearScreen(1);
    // Style 2: a white background whatever the colour, with icon and label.
    const int loc = 0x23, x = X(loc), y = Y(loc);
    ui::KeyDef k = Key(loc, 1, "Label", "DOG", 0x800000FF);
    k.defined = 0;
    k.empty_style = ui::EMPTY_WHITE;
    ui::DrawKey(&k, 0);
    EXPECT_EQ(Px(x + 40, y + 79), C(0xFFFFFF));
    EXPECT_EQ(Px(x + 40, y + 40), C(kIconField));
    // Its label takes the contrast of the white it stands on, not of its dark colour.
    k.color = 0x80660000;
    ui::DrawKey(&k, 0);
    EXPECT_GT(Count(x + 4, y + 4, 74, 12, C(0x000000)), 15);
    EXPECT_EQ(Count(x + 4, y + 4, 74, 12, C(0x660000)), 0);
    k.color = 0x800000FF;
    // Style 1: drawn like a defined key, then every other pixel of the face darkened.
    k.empty_style = ui::EMPTY_GREYED;
    ui::DrawKey(&k, 0);
    for (int px = x + 30; px < x + 34; ++px) {
        const int py = y + 79;
        const uint16_t face = C(0x0000FF), dark = static_cast<uint16_t>(face & C(0x3F3F3F));
        EXPECT_EQ(Px(px, py), (px + py) % 2 ? dark : face) << px;
    }
    EXPECT_EQ(Px(x, y + 40), C(kOutline));   // the left outline is left alone
}

// ================================================================ icon cache

TEST_F(KeysTest, TheIconCacheDecodesAnIconOncePerPlaceIconAndBackground) {
    auto draws = [](const ui::KeyDef& k) {
        const uint64_t before = ui::keyDraw.IconDecodeCount.load();
        ui::DrawKey(&k, 0);
        return ui::keyDraw.IconDecodeCount.load() - before;
    };
    const int loc = 0x12;
    ui::KeyDef k = Key(loc, 1, "Dog", "DOG");
    EXPECT_EQ(draws(k), 1u);
    const std::vector<uint16_t> decoded = Snapshot();
    EXPECT_EQ(draws(k), 0u);
    EXPECT_EQ(Snapshot(), decoded);   // from the cache, the same picture
    k.color = 0x80FF0000;
    EXPECT_EQ(draws(k), 1u);          // another background: decoded again
    EXPECT_EQ(draws(k), 0u);
    ui::IconCellClearLoc(loc);
    EXPECT_EQ(draws(k), 1u);
    ui::IconCellsClearTopRow();       // another row: still cached
    EXPECT_EQ(draws(k), 0u);
    ui::IconCellsClearAll();
    EXPECT_EQ(draws(k), 1u);
    // Another icon at the place on the same background (a page shown where the keyboard
    // was): decoded, not the picture the place held; and back.
    ui::KeyDef other = Key(loc, 1, "Dog", "CAT");
    other.color = k.color;
    EXPECT_EQ(draws(other), 1u);
    EXPECT_EQ(draws(other), 0u);
    EXPECT_EQ(draws(k), 1u);
    k.no_cache = 1;
    EXPECT_EQ(draws(k), 1u);
    EXPECT_EQ(draws(k), 1u);
    // Small keys share the strip; large ones are never cached.
    ui::KeyDef small = Key(0x6B, 5, "", "CAT");
    EXPECT_EQ(draws(small), 1u);
    EXPECT_EQ(draws(small), 0u);
    ui::KeyDef large = Key(0x11, 2, "", "CAT");
    EXPECT_EQ(draws(large), 1u);
    EXPECT_EQ(draws(large), 1u);
}

TEST_F(KeysTest, AnIconWhoseSlotIsBeyondTheStripIsDrawnWithoutTheCache) {
    // A medium icon at row 6, column 11: slot 107 lies past the strip's 84 medium slots.
    ui::KeyDef k = Key(0x6B, 1, "", "DOG");
    k.x = 100;
    k.y = 200;
    for (int round = 0; round < 2; ++round) {
        const uint64_t before = ui::keyDraw.IconDecodeCount.load();
        ui::DrawKey(&k, 0);
        EXPECT_EQ(ui::keyDraw.IconDecodeCount.load() - before, 1u);
        EXPECT_EQ(Count(100 + 3, 200 + 16, 74, 62, C(kIconField)), 74 * 62);
    }
    EXPECT_FALSE(ui::IconSlotFits(84, 0));
    EXPECT_TRUE(ui::IconSlotFits(83, 0));
    EXPECT_TRUE(ui::IconSlotFits(107, 1));
    EXPECT_FALSE(ui::IconSlotFits(-1, 1));
}

// ================================================================ icons from the vocabulary

// What the vocabulary's icon hook answers in the next test, and the three palette entries a
// decoded icon's pixels take by their place.
int g_icon_answer = ui::KEY_ICON_MISSING;
uint8_t g_icon_indexes[3] = {};
constexpr uint32_t kSelfDrawn = 0x00C000;

uint8_t IconIndexAt(int x, int y) { return g_icon_indexes[(x + 2 * y) % 3]; }

int FakeKeyIcon(const char*, int* size, uint8_t* pixels, int x, int y, int, int, uint32_t, int, plat::DC* dc) {
    const ui::IconDims& d = ui::IconSizes[*size];
    if (g_icon_answer == ui::KEY_ICON_DECODED) {
        const int stride = (d.width + 3) & ~3;
        for (int row = 0; row < d.height; ++row)
            for (int column = 0; column < d.width; ++column) pixels[row * stride + column] = IconIndexAt(column, row);
    } else if (g_icon_answer == ui::KEY_ICON_DRAWN) {
        ui::FillRectColor(x, y, x + d.width - 1, y + d.height - 1, kSelfDrawn, dc);
    }
    return g_icon_answer;
}

// A key's icon comes from the vocabulary through the toolkit's hook: a decoded icon shows
// its pixels in place at every icon size (its rows 4-byte aligned, as the device's format
// decodes them), a picture that drew itself is left as it drew, and an icon not found, or no
// vocabulary at all, leaves the blank field.
TEST_F(KeysTest, AKeyShowsTheIconTheVocabularyFindsForIt) {
    // Three palette entries that show as three colours, none of them the blank field's.
    const std::vector<plat::Colour>& palette = ui::PaletteColours();
    std::vector<uint16_t> seen{C(kIconField), C(ui::WHITE)};
    for (size_t i = 0, n = 0; i < palette.size() && n < 3; ++i) {
        if (std::find(seen.begin(), seen.end(), C(palette[i])) != seen.end()) continue;
        seen.push_back(C(palette[i]));
        g_icon_indexes[n++] = static_cast<uint8_t>(i);
    }
    ASSERT_EQ(seen.size(), 5u);
    using KeyIconHook = decltype(ui::ToolkitUpHooks().KeyIcon.load());
    std::atomic<KeyIconHook>& hook = ui::ToolkitUpHooks().KeyIcon;
    struct Restore {
        std::atomic<KeyIconHook>& slot;
        KeyIconHook saved = slot.load();
        ~Restore() { slot = saved; }
    } restore{hook};

    struct Case {
        int keytype;   // small, medium and large icons
        int answer;    // -1: no hook installed
    };
    for (const Case& c : std::initializer_list<Case>{{5, ui::KEY_ICON_DECODED},
                                                      {1, ui::KEY_ICON_DECODED},
                                                      {2, ui::KEY_ICON_DECODED},
                                                      {1, ui::KEY_ICON_DRAWN},
                                                      {1, ui::KEY_ICON_MISSING},
                                                      {5, -1}}) {
        SCOPED_TRACE(testing::Message() << "key type " << c.keytype << " answer " << c.answer);
        hook = c.answer < 0 ? nullptr : FakeKeyIcon;
        g_icon_answer = c.answer;
        ui::ClearScreen(1);
        ui::KeyDef k = Key(0x00, c.keytype, "", "DOG");
        k.no_cache = 1;
        ui::DrawKey(&k, 0);
        const ui::KeyBandOffsets& o = ui::KeyOffsets(c.keytype);
        const ui::IconDims& d = ui::IconSizes[ui::IconSizeForKey(c.keytype)];
        const int ix = X(0, c.keytype) + o.icon_x, iy = Y(0, c.keytype) + o.icon_y[1];
        if (c.answer == ui::KEY_ICON_DECODED) {
            int wrong = 0;
            for (int y = 0; y < d.height; ++y)
                for (int x = 0; x < d.width; ++x) wrong += Px(ix + x, iy + y) != C(palette[IconIndexAt(x, y)]);
            EXPECT_EQ(wrong, 0);
        } else {
            const uint32_t shown = c.answer == ui::KEY_ICON_DRAWN ? kSelfDrawn : kIconField;
            EXPECT_EQ(Count(ix, iy, d.width, d.height, C(shown)), d.width * d.height);
        }
    }
}

// ================================================================ kept key pictures

// The screen after drawing one key on a field of a colour no key uses, by DrawKeyKept or by
// DrawKey (a fresh draw: the picture a kept one must equal, every pixel of the screen).
std::vector<uint16_t> KeyOnField(const ui::KeyDef& k, int label_style, bool kept) {
    {
        auto lock = plat::screen().lock();
        plat::screen().fill_rect(0, 0, plat::kScreenWidth - 1, plat::kScreenHeight - 1, C(0xFF00FF));
        plat::screen().mark_dirty();
    }
    if (kept)
        ui::DrawKeyKept(&k, label_style);
    else
        ui::DrawKey(&k, label_style);
    return Snapshot();
}

// What a kept picture holds must be the key's alone: every key paints its whole shape (the
// whole pitch in the blank style) whatever lay under it, and nothing outside.
TEST_F(KeysTest, AKeyPaintsItsWholeShapeAndNothingOutsideIt) {
    const uint16_t field = C(0xFF00FF);
    struct Look {
        const char* what;
        const char* label;
        const char* icon;
        uint32_t colour;
        int defined, empty_style;
    };
    const Look looks[] = {
        {"icon and label", "Dog", "DOG", 0xFFFFFF, 1, 0},
        {"filled colour", "A long label for a key", "", 0x80FFC080, 1, 0},
        {"outlined colour", "Text", "", 0x0000C0FF, 1, 0},
        {"one character", "x", "", 0xFFFFFF, 1, 0},
        {"glyph", "\x18", "", 0x8000C0FF, 1, 0},
        {"greyed", "Dog", "DOG", 0xFFFFFF, 0, ui::EMPTY_GREYED},
        {"white", "Dog", "DOG", 0x80FFC080, 0, ui::EMPTY_WHITE},
        {"blank", "Dog", "DOG", 0xFFFFFF, 0, ui::EMPTY_BLANK},
    };
    for (int spcom : {0, 2})
        for (int type : {1, 2, 3, 4, 5, 7})
            for (const Look& l : looks) {
                SCOPED_TRACE(testing::Message() << l.what << " type " << type << " SpCom " << spcom);
                frame::IntSettingSet(frame::status.SpCom, spcom);
                ui::KeyDef k = Key(0x01, type, l.label, l.icon, l.colour);
                k.defined = l.defined;
                k.empty_style = l.empty_style;
                const std::vector<uint16_t> shown = KeyOnField(k, 0, false);
                const ui::KeyShape& shape = ui::KeyShapeOf(type);
                const bool blank = l.empty_style == ui::EMPTY_BLANK;
                const int x = X(0x01, type), y = Y(0x01, type);
                const int w = blank ? ui::KeyPitchWidth[type] : shape.width;
                const int h = blank ? ui::KeyPitchHeight[type] : shape.height;
                int inside = 0, outside = 0;
                for (int py = 0; py < plat::kScreenHeight; ++py)
                    for (int px = 0; px < plat::kScreenWidth; ++px) {
                        const bool in = px >= x && px < x + w && py >= y && py < y + h;
                        const bool untouched = shown[static_cast<size_t>(py * plat::kScreenWidth + px)] == field;
                        inside += in && untouched;
                        outside += !in && !untouched;
                    }
                EXPECT_EQ(inside, 0);
                EXPECT_EQ(outside, 0);
            }
}

// A key drawn kept is copied while it shows the same, and drawn whenever anything it shows
// changed: the key record, the label style, a setting key drawing reads, the screen language.
// Every picture, copied or drawn, equals a fresh draw of the key; the first key stays kept
// while the changed one takes the place.
TEST_F(KeysTest, AKeptKeyIsCopiedWhileItShowsTheSameAndDrawnWhenAnythingItShowsChanged) {
    struct Case {
        const char* what;
        std::function<void(ui::KeyDef&, int&)> change;   // of the key, its label style, or settings
    };
    const Case cases[] = {
        {"label", [](ui::KeyDef& k, int&) { snprintf(k.label, sizeof k.label, "Cat"); }},
        {"no icon", [](ui::KeyDef& k, int&) { k.icon[0] = 0; }},
        {"colour", [](ui::KeyDef& k, int&) { k.color = 0x80FFC080; }},
        {"text colour", [](ui::KeyDef& k, int&) { k.text_color = 0x0000FF; }},
        {"greyed", [](ui::KeyDef& k, int&) {
             k.defined = 0;
             k.empty_style = ui::EMPTY_GREYED;
         }},
        {"blank", [](ui::KeyDef& k, int&) {
             k.defined = 0;
             k.empty_style = ui::EMPTY_BLANK;
         }},
        {"highlighted glyph", [](ui::KeyDef& k, int& style) {
             snprintf(k.label, sizeof k.label, "\x18");
             k.icon[0] = 0;
             k.color = 0x8000C0FF;
             style = 1;
         }},
        {"labels under the icon", [](ui::KeyDef&, int&) { frame::IntSettingSet(frame::status.LabelsOnTop, 0); }},
        {"labels hidden", [](ui::KeyDef&, int&) { frame::IntSettingSet(frame::status.ShowLabels, 0); }},
        {"activity row", [](ui::KeyDef&, int&) { frame::IntSettingSet(frame::status.SpCom, 2); }},
        {"activity row colour", [](ui::KeyDef& k, int&) {
             frame::IntSettingSet(frame::status.SpCom, 2);
             k.defined = 0;
             k.empty_style = ui::EMPTY_BLANK;
             frame::IntSettingSet(frame::status.ActBgColor, 0x40C040);
         }},
        {"screen language", [](ui::KeyDef& k, int&) {
             snprintf(k.label, sizeof k.label, "\r");
             k.icon[0] = 0;
             ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::KeyPicturesForget();
        ui::KeyDef base = Key(0x02, 1, "Dog", "DOG");
        // The language case starts from the same label in the first language.
        if (std::string(c.what) == "screen language") {
            snprintf(base.label, sizeof base.label, "\r");
            base.icon[0] = 0;
        }
        const std::vector<uint16_t> base_fresh = KeyOnField(base, 0, false);
        ui::KeyPictureCounts before = ui::KeyPicturesCounted();
        EXPECT_TRUE(KeyOnField(base, 0, true) == base_fresh);
        EXPECT_TRUE(KeyOnField(base, 0, true) == base_fresh);
        ui::KeyPictureCounts after = ui::KeyPicturesCounted();
        EXPECT_EQ(after.drawn - before.drawn, 1u);
        EXPECT_EQ(after.copied - before.copied, 1u);

        ui::KeyDef changed = base;
        int style = 0;
        c.change(changed, style);
        const std::vector<uint16_t> changed_fresh = KeyOnField(changed, style, false);
        EXPECT_FALSE(changed_fresh == base_fresh);   // the change shows
        before = ui::KeyPicturesCounted();
        EXPECT_TRUE(KeyOnField(changed, style, true) == changed_fresh);
        EXPECT_TRUE(KeyOnField(changed, style, true) == changed_fresh);
        after = ui::KeyPicturesCounted();
        EXPECT_EQ(after.drawn - before.drawn, 1u);
        EXPECT_EQ(after.copied - before.copied, 1u);

        // Back as it was: the first picture is still kept, unless what it showed changed
        // underneath (the settings stay changed: it is drawn anew).
        frame::IntSettingSet(frame::status.LabelsOnTop, 1);
        frame::IntSettingSet(frame::status.ShowLabels, 1);
        frame::IntSettingSet(frame::status.SpCom, 0);
        frame::IntSettingSet(frame::status.ActBgColor, 0x00FFFF);
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        before = ui::KeyPicturesCounted();
        EXPECT_TRUE(KeyOnField(base, 0, true) == base_fresh);
        after = ui::KeyPicturesCounted();
        EXPECT_EQ(after.drawn + after.copied - before.drawn - before.copied, 1u);
    }
}

// What forgets kept pictures: the icon cells of the place, of the top row, all of them, and
// the fonts; a place keeps its four most recent pictures and forgets the fifth one back.
TEST_F(KeysTest, KeptPicturesGoWithTheIconCellsAndTheFontsAndFourStayAtAPlace) {
    auto copied = [](const ui::KeyDef& k) {
        const uint64_t before = ui::KeyPicturesCounted().copied;
        ui::DrawKeyKept(&k, 0);
        return ui::KeyPicturesCounted().copied - before;
    };
    ui::KeyPicturesForget();
    EXPECT_EQ(ui::KeyPicturesCounted().bytes, 0u);
    const ui::KeyDef top = Key(0x03, 1, "Top", "DOG");
    const ui::KeyDef k = Key(0x12, 1, "Dog", "DOG");
    EXPECT_EQ(copied(k), 0u);
    EXPECT_EQ(copied(top), 0u);
    EXPECT_EQ(copied(k), 1u);
    const ui::KeyShape& shape = ui::KeyShapeOf(1);
    EXPECT_EQ(ui::KeyPicturesCounted().bytes, 2u * shape.width * shape.height * 2);
    ui::IconCellClearLoc(0x12);
    EXPECT_EQ(copied(top), 1u);
    EXPECT_EQ(copied(k), 0u);
    ui::IconCellsClearTopRow();
    EXPECT_EQ(copied(k), 1u);
    EXPECT_EQ(copied(top), 0u);
    ui::IconCellsClearAll();
    EXPECT_EQ(copied(k), 0u);
    ui::LoadFonts();
    EXPECT_EQ(copied(k), 0u);
    EXPECT_EQ(copied(k), 1u);

    // Steps of a sequence at the place: the first key stays while three others come and go.
    std::vector<ui::KeyDef> steps;
    for (const char* label : {"One", "Two", "Three", "Four"}) steps.push_back(Key(0x12, 1, label, "DOG"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copied(steps[static_cast<size_t>(i)]), 0u);
    EXPECT_EQ(copied(k), 1u);
    EXPECT_EQ(copied(steps[3]), 0u);      // the fifth: the least recently used ("One") goes
    EXPECT_EQ(copied(steps[0]), 0u);
    EXPECT_EQ(copied(k), 1u);
    EXPECT_LE(ui::KeyPicturesCounted().bytes, ui::KEY_PICTURES_BUDGET);
    // Keys whose icon the icon cache would not give are always drawn.
    ui::KeyDef large = Key(0x11, 2, "", "CAT");
    EXPECT_EQ(copied(large), 0u);
    EXPECT_EQ(copied(large), 0u);
    ui::KeyDef uncached = k;
    uncached.no_cache = 1;
    EXPECT_EQ(copied(uncached), 0u);
    EXPECT_EQ(copied(uncached), 0u);
}

// A copied key reports its texts as drawing it does (the screen audit's observer), and a
// pressed key copied stays pressed.
TEST_F(KeysTest, ACopiedKeyReportsItsTextsAndStaysPressed) {
    struct Shown {
        static void Add(void* context, std::string_view text) {
            *static_cast<std::string*>(context) += std::string(text) + "|";
        }
    };
    ui::KeyPicturesForget();
    const ui::KeyDef k = Key(0x12, 1, "Dog", "DOG");
    std::string drawn, copied;
    const uint64_t copies = ui::KeyPicturesCounted().copied;
    plat::set_text_observer(Shown::Add, &drawn);
    ui::DrawKeyKept(&k, 0);
    plat::set_text_observer(Shown::Add, &copied);
    ui::DrawKeyKept(&k, 0);
    plat::set_text_observer(nullptr, nullptr);
    EXPECT_EQ(drawn, "Dog|");
    EXPECT_EQ(copied, drawn);
    EXPECT_EQ(ui::KeyPicturesCounted().copied - copies, 1u);

    ui::KeyHit hit{X(0x12), Y(0x12), 1, 0x12, 0};
    ui::DrawKey(&k, 0);
    ui::ShowKeyPressed(hit);
    const std::vector<uint16_t> down = Snapshot();
    ui::DrawKeyKept(&k, 0);
    EXPECT_TRUE(Snapshot() == down);
    ui::ClearKeyPressed(hit);
}

// ================================================================ the pressed look

TEST_F(KeysTest, APressedKeyMovesItsFaceAndPaintsTheUncoveredStrips) {
    struct Case {
        const char* what;
        int spcom, locations, menu, modal, softpad, location;
        uint32_t want;
    };
    const Case cases[] = {
        {"grid", 0, 1, 0, 0, 0, 0x12, 0xDDDDDD},
        {"activity row", 2, 1, 0, 0, 0, 0x02, 0x00FFFF},
        {"below the activity row", 2, 1, 0, 0, 0, 0x12, 0xDDDDDD},
        {"activity row under a menu", 2, 1, 1, 0, 0, 0x02, 0xDDDDDD},
        {"activity row of a layout without one", 2, 3, 0, 0, 0, 0x02, 0xDDDDDD},
        {"modal panel", 0, 1, 0, 1, 0, 0x12, 0x00FFFF},
        {"soft key pad", 0, 1, 0, 0, 1, 0x12, 0x00FFFF},
        {"speak key", 0, 1, 0, 0, 0, 127, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame::IntSettingSet(frame::status.SpCom, c.spcom);
        frame::IntSettingSet(frame::status.Locations, c.locations);
        ui::ClearScreen(1);
        const int type = 1;
        for (int loc : {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0x21, 0x22, 0x23}) {
            ui::KeyDef k = Key(loc, type, "Key", "DOG", 0x8099FFCC);
            ui::DrawKey(&k, 0);
        }
        ui::FillRectColor(20, 8, 100, 50, 0x0000FF);   // something in the speak key's area
        ui::MenuStateScope menu_state(c.menu != 0);
        ui::keyDraw.ModalPanelCount = c.modal;
        ui::bSoftKeyPadShown = c.softpad;
        const std::vector<uint16_t> before = Snapshot();
        ui::KeyHit hit;
        hit.x = c.location == 127 ? 8 : X(c.location);
        hit.y = c.location == 127 ? 6 : Y(c.location);
        hit.layout = type;
        hit.code = c.location;
        const int w = c.location == 127 ? 784 : 80, h = c.location == 127 ? 56 : 82;
        ui::ShowKeyPressed(hit);
        int shown = -1;
        EXPECT_TRUE(ui::KeyShownPressed(&shown));
        EXPECT_EQ(shown, c.location);
        for (int j = 0; j < h; j += 3)
            for (int i = 0; i < w; i += 3)
                ASSERT_EQ(Px(hit.x + 4 + i, hit.y + 4 + j), before[(hit.y + j) * 800 + hit.x + i]) << i << "," << j;
        EXPECT_EQ(Count(hit.x, hit.y, w + 4, 4, C(c.want)), (w + 4) * 4);
        EXPECT_EQ(Count(hit.x, hit.y, 4, h + 4, C(c.want)), 4 * (h + 4));
        ui::ClearKeyPressed(hit);
        EXPECT_FALSE(ui::KeyShownPressed());
        EXPECT_TRUE(Snapshot() == before);
        ui::ClearKeyPressed(hit);   // nothing shown: nothing changes
        EXPECT_TRUE(Snapshot() == before);
        ui::keyDraw.ModalPanelCount = 0;
        ui::bSoftKeyPadShown = 0;
    }
}

TEST_F(KeysTest, DrawingThePressedKeyAgainLeavesItPressed) {
    const int loc = 0x12;
    ui::KeyDef k = Key(loc, 1, "Key", "DOG");
    ui::KeyDef other = Key(0x13, 1, "Other", "CAT");
    ui::DrawKey(&k, 0);
    ui::DrawKey(&other, 0);
    const std::vector<uint16_t> up = Snapshot();
    ui::KeyHit hit{X(loc), Y(loc), 1, loc, 0};
    ui::ShowKeyPressed(hit);
    const std::vector<uint16_t> down = Snapshot();
    EXPECT_FALSE(down == up);
    ui::DrawKey(&k, 0);
    EXPECT_TRUE(Snapshot() == down);
    // Another key drawn leaves the pressed one alone.
    ui::DrawKey(&other, 0);
    EXPECT_TRUE(Snapshot() == down);
    ui::ClearKeyPressed(hit);
    ui::DrawKey(&other, 0);
    EXPECT_TRUE(Snapshot() == up);
    // Clearing the key area forgets the look: a redraw then shows the key up.
    ui::ShowKeyPressed(hit);
    ui::ClearScreen(0);
    EXPECT_FALSE(ui::KeyShownPressed());
    ui::DrawKey(&k, 0);
    ui::DrawKey(&other, 0);
    EXPECT_TRUE(Snapshot() == up);
}

TEST_F(KeysTest, AKeyPressedWhileItIsBeingDrawnGetsItsLookWhenTheDrawingEnds) {
    const int loc = 0x12;
    ui::KeyDef k = Key(loc, 1, "Key", "DOG");
    ui::DrawKey(&k, 0);
    const std::vector<uint16_t> up = Snapshot();
    ui::KeyHit hit{X(loc), Y(loc), 1, loc, 0};
    ui::ShowKeyPressed(hit);
    const std::vector<uint16_t> down = Snapshot();
    ui::ClearKeyPressed(hit);

    // The touch feedback comes while the logic thread is between two steps of the key.
    ui::keyDraw.KeyBeingDrawn = loc;
    EXPECT_TRUE(ui::DisplayBusyWith(hit));
    ui::ShowKeyPressed(hit);
    EXPECT_TRUE(ui::KeyShownPressed());
    EXPECT_TRUE(Snapshot() == up);   // nothing drawn into the key yet
    ui::DrawKey(&k, 0);              // the drawing ends with the look
    EXPECT_EQ(ui::keyDraw.KeyBeingDrawn.load(), -1);
    EXPECT_FALSE(ui::DisplayBusyWith(hit));
    EXPECT_TRUE(Snapshot() == down);

    // A release while the key is being drawn leaves the key to the drawing.
    ui::keyDraw.KeyBeingDrawn = loc;
    ui::ClearKeyPressed(hit);
    EXPECT_TRUE(Snapshot() == down);
    ui::DrawKey(&k, 0);
    EXPECT_TRUE(Snapshot() == up);
    EXPECT_FALSE(ui::KeyShownPressed());

    // Drawing into a context of its own is not drawing the key on the screen.
    plat::Bitmap bmp = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
    plat::DC dc(bmp);
    ui::ShowKeyPressed(hit);
    ui::DrawKey(&k, 0, &dc);
    EXPECT_TRUE(Snapshot() == down);
    ui::ClearKeyPressed(hit);
    EXPECT_TRUE(Snapshot() == up);
}

TEST_F(KeysTest, APressedLookThatWouldLeaveTheScreenIsNotShown) {
    ui::FillRectColor(0, 0, 799, 599, 0x0000FF);
    ui::FillRectColor(700, 500, 799, 599, 0x00FF00);
    const std::vector<uint16_t> before = Snapshot();
    for (auto [x, y] : {std::pair{720, 518}, std::pair{-40, -40}, std::pair{798, 598}, std::pair{INT_MAX, 0}}) {
        ui::KeyHit hit{x, y, 1, 0x45, 0};
        ui::ShowKeyPressed(hit);
        EXPECT_FALSE(ui::KeyShownPressed()) << x << "," << y;
        ui::ClearKeyPressed(hit);
        EXPECT_TRUE(Snapshot() == before) << x << "," << y;
    }
    // The last place where it fits.
    ui::KeyHit hit{716, 514, 1, 0x45, 0};
    ui::ShowKeyPressed(hit);
    EXPECT_TRUE(ui::KeyShownPressed());
    EXPECT_EQ(Px(799, 599), before[599 * 800 + 795 - 4 * 800]);
    ui::ClearKeyPressed(hit);
    EXPECT_TRUE(Snapshot() == before);
}

// ================================================================ keys at the edges, reports

TEST_F(KeysTest, KeysPartlyOffTheScreenOrOffTheBitmapAreClipped) {
    plat::Bitmap small = plat::Bitmap::create(50, 40, plat::PixelFormat::Rgb565);
    plat::DC dc(small);
    for (int type : {1, 2, 3, 4, 5, 7}) {
        for (auto [x, y] : {std::pair{-60, -60}, std::pair{760, 560}, std::pair{30, 20}, std::pair{-5000, 9000},
                            std::pair{INT_MAX, INT_MAX}, std::pair{INT_MIN, 300}, std::pair{300, INT_MIN}}) {
            ui::KeyDef k = Key(0x11, type, "A label", "DOG", 0x80336699);
            k.x = x;
            k.y = y;
            ui::DrawKey(&k, 0);
            ui::DrawKey(&k, 0, &dc);
            k.label[1] = 0;
            ui::DrawKey(&k, 0, &dc, 1);
            ui::DrawLabelBand(x, y, "Label", type, 1, 0, 0);
            ui::DrawKeyLabel(x, y, type, "Label", 1, 0x0000FF, 0);
            ui::DrawTextLabelKey(x, y, type, "Label", 0x0000FF, 0, 0);
            ui::DrawCharKey(x, y, 'A', type, 0xFFFFFF, 0);
            ui::GreyKeyXY(x, y, type);
            ui::DrawTextKey(x, y, type, 0xFFFFFF, "Label");
            ui::KeyHit hit{x, y, type, 0x11, 0};
            ui::ShowKeyPressed(hit);
            ui::ClearKeyPressed(hit);
        }
    }
    EXPECT_NE(small.pixel(45, 35), 0u);
    // The shrink flag draws the shape 6 pixels smaller.
    ui::ClearScreen(1);
    ui::KeyDef k = Key(0x12, 1);
    ui::DrawKey(&k, 0, nullptr, 1);
    EXPECT_EQ(Px(X(0x12) + 82, Y(0x12) + 40), C(0xDDDDDD));
    ui::DrawKey(&k, 0);
    EXPECT_EQ(Px(X(0x12) + 82, Y(0x12) + 40), C(kShadow));
    // Rows and columns outside the grid draw nothing and give the location byte back.
    const std::vector<uint16_t> before = Snapshot();
    ui::KeyDef bad = Key(0x00, 1, "x");
    bad.row = 7;
    EXPECT_EQ(ui::DrawKey(&bad, 0), 7 * 16);
    bad.row = 0;
    bad.column = 12;
    EXPECT_EQ(ui::DrawKey(&bad, 0), 12);
    ui::DrawTextKey(800, 200, 1, 0xFFFFFF, "x");
    ui::DrawTextKey(200, 600, 1, 0xFFFFFF, "x");
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(KeysTest, BadKeyTypesAndLabelsAreReported) {
    struct Case {
        const char* want;
        std::function<void()> f;
    };
    const char no_function[3] = {static_cast<char>(0xA4), static_cast<char>(0xFF), 0};
    const Case cases[] = {
        {"size > 0 && size <= SIXTY_LOC_KEY", [] { ui::DrawKeyBackground(5, 146, 0, 0xFFFFFF, 0); }},
        {"size > 0 && size <= SIXTY_LOC_KEY", [] { ui::DrawKeyBackground(5, 146, 8, 0xFFFFFF, 0); }},
        {"keytype >= 0 && keytype < KEYTYPES", [] { ui::GreyKeyAt(0x11, 12, 0); }},
        {"keytype >= 0 && keytype < KEYTYPES", [] { ui::GreyKeyAt(0x11, -1, 0); }},
        {"s_hbmpCache", [] { ui::DrawCachedIcon(5, 146, 0, 0); }},
    };
    for (const Case& c : cases) {
        ui::DisplayFreeAll();   // no cache strip yet
        ui::DisplayInit();
        std::string reports = Reports(c.f);
        EXPECT_NE(reports.find(c.want), std::string::npos) << c.want << ": " << reports;
    }
    // The function name of code 1 is allowed, and nothing else is reported for it.
    const char code_one[3] = {static_cast<char>(0xA4), 1, 0};
    ui::KeyDef k = Key(0x11, 1, code_one);
    EXPECT_EQ(Reports([&] { ui::DrawKey(&k, 0); }), "");
    // A label from a vocabulary file whose lead byte names no function is no caller's fault:
    // the key is drawn without a label and nothing is reported.
    ui::KeyDef named_nothing = Key(0x11, 1, no_function);
    ui::KeyDef unlabelled = Key(0x11, 1, "");
    ui::DrawKey(&unlabelled, 0);
    const std::vector<uint16_t> without_label = Snapshot();
    EXPECT_EQ(Reports([&] { ui::DrawKey(&named_nothing, 0); }), "");
    EXPECT_TRUE(Snapshot() == without_label);
}

}  // namespace
