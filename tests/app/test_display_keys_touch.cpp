// Touch against the keys drawn (device/io_touch.cpp with ui/display_keys.cpp): full grids of every
// key type at the vocabulary's grid sizes lie at the tables' rectangles, touch finds the key drawn
// under every point of every layout, and a layout without a grid takes no touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/io.h"
#include "device/io_touch.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/gdi.h"
#include "platform/screen.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/input.h"
#include "ui/keys_fixture.h"
#include "vocab/page.h"

#include "support/screen_probe.h"

namespace {

using namespace screen_probe;
using namespace keys_test;

// Full grids of every layout's key type: each key's face, outline and shadow lie at the
// rectangles of the tables, and the activity row takes its colour in communication mode.
TEST_F(KeysTest, AFullGridOfEveryKeyTypeLiesAtTheTableRectangles) {
    for (int spcom : {0, 2}) {
        for (int type : {1, 2, 3, 4, 5, 7}) {
            frame::IntSettingSet(frame::status.SpCom, spcom);
            frame::IntSettingSet(frame::status.Locations, type);
            ui::ClearScreen(1);
            int rows, columns;
            vocab::GetGridSize(type, &rows, &columns);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    ui::KeyDef k = Key(r << 4 | c, type);
                    EXPECT_EQ(ui::DrawKey(&k, 0), r << 4 | c);
                }
            const ui::KeyTypeRect& f = ui::KeyTypeRects[type];
            const ui::KeyShape& s = ui::KeyShapeOf(type);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    const int x = 5 + c * ui::KeyPitchWidth[type], y = 146 + r * ui::KeyPitchHeight[type];
                    const int mid = y + f.height / 2;
                    SCOPED_TRACE(testing::Message() << "SpCom " << spcom << " type " << type << " row " << r
                                                    << " column " << c);
                    // Around the key: the grid colour, or the activity row's band.
                    const bool activity = spcom == 2 && r == 0 && (type == 1 || type == 5 || type == 7);
                    const uint16_t around = C(activity ? 0x00FFFF : 0xDDDDDD);
                    EXPECT_EQ(Px(x - 1, mid), around);
                    EXPECT_EQ(Px(x, mid), C(kOutline));
                    EXPECT_EQ(Px(x + 1, mid), C(0xFFFFFF));
                    EXPECT_EQ(Px(x + f.width / 2, mid), C(0xFFFFFF));
                    EXPECT_EQ(Px(x + f.width - 1, mid), C(kOutline));
                    EXPECT_EQ(Px(x + f.width + 2, mid), C(kShadow));
                    EXPECT_EQ(Px(x + f.width / 2, y + f.height + 2), C(kShadow));
                    if (x + s.width < 800) {
                        EXPECT_EQ(Px(x + s.width, mid), around);
                    }
                    // The shape's corner comes from the bitmap: the activity-row variant there.
                    EXPECT_EQ(Px(x, y + s.height - 1), around);
                }
        }
    }
}

// ================================================================ touch and drawing agree

// Touch finds the key drawn under the point, in every layout the program can show: the
// communication mode's Locations values and the key sizes a page can have. Every screen point
// maps to the key whose rectangle holds it (the space right of and below the last key belongs
// to the last column and row, as far as the touch area goes), every pixel DrawKey paints maps
// to its key, the feedback record carries the corner DrawKey draws the key at, and a touch on a
// key by its code finds the key again. A layout without keys takes no touches.
TEST_F(KeysTest, TouchFindsTheKeyDrawnUnderThePoint) {
    struct Layout {
        int spcom, locations, page;   // the settings and the current page's key size (0 none)
        int keytype;                  // the key type that layout shows
    };
    std::vector<Layout> layouts;
    // Each with a page of another key size, or another setting, that must not count.
    for (int t = 0; t <= 7; ++t) layouts.push_back({2, t, t == 5 ? 7 : 5, t});   // the setting decides
    layouts.push_back({0, 0, 0, 0});                                              // no page yet: the setting
    for (int t = 1; t < ui::KEYTYPES; ++t) layouts.push_back({0, t == 5 ? 7 : 5, t, t});
    layouts.push_back({0, 5, 12, 12});    // key sizes beyond the table: no grid
    layouts.push_back({0, 5, 255, 255});

    auto name_of = [](int code) {
        char text[16] = "none";
        if (code >= 0) snprintf(text, sizeof text, "0x%02X", code);
        return std::string(text);
    };
    const int32_t saved_page = vocab::pageState.page_locations;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << "SpCom " << l.spcom << " Locations " << l.locations << " page "
                                        << l.page << " key type " << l.keytype);
        frame::IntSettingSet(frame::status.SpCom, l.spcom);
        frame::IntSettingSet(frame::status.Locations, l.locations);
        vocab::pageState.page_locations = l.page;
        const int type = l.keytype;
        const bool has_grid = type >= 0 && type < ui::KEYTYPES && ui::KeyPitchWidth[type] > 0;

        // The layout on screen is the same for drawing as for touch.
        plat::ScreenRect on_screen, of_type;
        ui::KeyRect(&on_screen, 0x11, 1, 1, -1);
        ui::KeyRect(&of_type, 0x11, 1, 1, type);
        EXPECT_EQ(on_screen, of_type);

        int rows = 0, columns = 0;
        if (has_grid) vocab::GetGridSize(type, &rows, &columns);

        // The column and row whose key rectangles hold a screen x and y.
        std::vector<int> column_at(plat::kScreenWidth, -1), row_at(plat::kScreenHeight, -1);
        plat::ScreenRect last{};
        for (int c = 0; c < columns; ++c) {
            ui::KeyRect(&last, c, 1, 1, type);
            for (int x = std::max(last.left, 0); x <= std::min(last.right, plat::kScreenWidth - 1); ++x)
                column_at[x] = c;
        }
        for (int x = last.right + 1; columns > 0 && x < plat::kScreenWidth; ++x) column_at[x] = columns - 1;
        for (int r = 0; r < rows; ++r) {
            ui::KeyRect(&last, r << 4, 1, 1, type);
            for (int y = std::max(last.top, 0); y <= std::min(last.bottom, plat::kScreenHeight - 1); ++y)
                row_at[y] = r;
        }
        for (int y = last.bottom + 1; rows > 0 && y < plat::kScreenHeight; ++y) row_at[y] = rows - 1;

        // The keys drawn, each in a colour of its own: red by column, green by row.
        auto colour_of = [](int location) {
            return 0x080000u | uint32_t(((location >> 4) + 1) * 32) << 8 | uint32_t(((location & 15) + 1) * 16);
        };
        // Off the screen, the same keys drawn at the corners touch reports for them.
        std::vector<int> drawn_key(65536, -1);
        const bool drawn = has_grid && ui::KeyShapeOf(type).width > 0;
        ui::ClearScreen(1);
        plat::Bitmap at_corners = plat::Bitmap::create(plat::kScreenWidth, plat::kScreenHeight, plat::PixelFormat::Rgb565);
        plat::DC corners_dc(at_corners);
        if (drawn) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    const int loc = r << 4 | c;
                    ui::KeyDef k = Key(loc, type, "", "", colour_of(loc));
                    ui::DrawKey(&k, 0);
                    drawn_key[C(colour_of(loc))] = loc;
                    plat::ScreenRect rect;
                    ui::KeyRect(&rect, loc, 1, 1, type);
                    ui::KeyHit hit;
                    device::PointToKey((rect.left + std::min(rect.right, 797)) / 2, (rect.top + rect.bottom) / 2, &hit);
                    k.x = hit.x;
                    k.y = hit.y;
                    ui::DrawKey(&k, 0, &corners_dc);
                }
        }

        // Every point of the screen from just above the grid down.
        int mismatches = 0;
        std::vector<int> pixels_of(0x70, 0);
        for (int y = ui::KEY_GRID_TOP - 6; y < plat::kScreenHeight; ++y)
            for (int x = 0; x < plat::kScreenWidth; ++x) {
                const int code = device::PointToKey(x, y, nullptr);
                const bool in_touch_area = x >= ui::KEY_GRID_LEFT && x <= 797;
                const int want = in_touch_area && column_at[x] >= 0 && row_at[y] >= 0 ? row_at[y] << 4 | column_at[x]
                                                                                      : -1;
                const int painted = drawn_key[Px(x, y)];
                const int at_corner = drawn_key[at_corners.pixel(x, y)];
                if (painted >= 0) ++pixels_of[painted];
                if (code == want && (painted < 0 || code == painted) && at_corner == painted) continue;
                if (mismatches++ == 0)
                    ADD_FAILURE() << "at " << x << "," << y << " touch finds " << name_of(code)
                                  << ", the key rectangle " << name_of(want) << ", the key drawn " << name_of(painted)
                                  << ", the key drawn at touch's corner " << name_of(at_corner);
            }
        EXPECT_EQ(mismatches, 0);

        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const int loc = r << 4 | c;
                SCOPED_TRACE(testing::Message() << "key " << std::hex << loc);
                if (drawn) {
                    EXPECT_GT(pixels_of[loc], 0) << "the key is drawn";
                }
                // The centre and the corners of the key's rectangle on the touch area: the
                // feedback record gets the key's drawn corner.
                plat::ScreenRect rect;
                ui::KeyRect(&rect, loc, 1, 1, type);
                const int right = std::min(rect.right, 797), bottom = std::min(rect.bottom, plat::kScreenHeight - 1);
                for (auto [x, y] : {std::pair{(rect.left + right) / 2, (rect.top + bottom) / 2},
                                    std::pair{rect.left, rect.top}, std::pair{right, rect.top},
                                    std::pair{rect.left, bottom}, std::pair{right, bottom}}) {
                    ui::KeyHit hit;
                    EXPECT_EQ(device::PointToKey(x, y, &hit), loc) << x << "," << y;
                    EXPECT_EQ(hit.x, rect.left);
                    EXPECT_EQ(hit.y, rect.top);
                    EXPECT_EQ(hit.layout, type);
                    EXPECT_EQ(hit.code, loc);
                }
                ui::InputFlush();
                device::TouchKeyByCode(loc);
                EXPECT_EQ(ui::ReadInput(1), loc);
            }
        if (!has_grid) {
            ui::InputFlush();
            device::TouchKeyByCode(0x12);
            EXPECT_EQ(ui::InputPending(), 0);
        }
    }
    vocab::pageState.page_locations = saved_page;
}

// ================================================================ a layout without a grid

TEST_F(KeysTest, ALayoutWithoutAGridDrawsNoKeysAndTakesNoTouches) {
    frame::IntSettingSet(frame::status.Locations, 6);
    const std::vector<uint16_t> before = Snapshot();
    std::string reports = Reports([&] {
        for (int loc = 0; loc < 0x70; ++loc) {
            ui::KeyDef k = Key(loc, 6, "Label", "DOG", 0x800000FF);
            k.defined = loc % 2;
            k.empty_style = 1 + loc % 3;
            ui::DrawKey(&k, 0);
        }
        ui::KeyHit hit{5, 146, 6, 0x00, 0};
        ui::ShowKeyPressed(hit);
        ui::ClearKeyPressed(hit);
        ui::GreyKeyAt(0x11, 6, 0);
        plat::ScreenRect r;
        ui::KeyRect(&r, 0x11, 1, 1, -1);
        EXPECT_TRUE(r.empty());
    });
    EXPECT_EQ(reports, "");
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_FALSE(ui::KeyShownPressed());

    // Touches on the grid area find no key: nothing is posted, nothing drawn.
    const int32_t halted = frame::bHalted;
    frame::bHalted = 0;
    frame::IntSettingSet(frame::status.AccTime, 0);
    frame::IntSettingSet(frame::status.ReleaseTime, 0);
    ui::InputFlush();
    for (int y : {146, 300, 599}) {
        device::TouchInput(100, y, 1);
        device::TouchInput(100, y, 0);
    }
    EXPECT_EQ(ui::InputPending(), 0);
    EXPECT_TRUE(Snapshot() == before);
    frame::bHalted = halted;
}

}  // namespace
