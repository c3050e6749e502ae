// The picture resources (key backgrounds, the key cap, menu and panel pictures), the 15 fixed
// screen bitmaps made from them, and the on-screen keyboard panels of the text entry.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "display.h"
#include "display_internal.h"
#include "display_keys.h"
#include "fonts.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "menu_internal.h"
#include "platform/gdi.h"
#include "platform/trace.h"
#include "texts.h"
#include "ui/prompts.h"

namespace ui {

// ---------------------------------------------------------------- picture resources

namespace {

// A key face inside a picture: its rectangle.
struct Face {
    int x, y, width, height;
};

struct PictureShape {
    int id;
    int width, height;
    Face faces[2];
    int face_count;
};

// Every key picture is a white face with a dark outline and a grey shadow below and to its
// right, on the grid colour. The face is where the key colour shows (white is transparent
// when a coloured key is drawn), the grid colour around it is replaced by the activity-row
// colour in the tinted variants, and the shadow is where a pressed face moves to.
constexpr PictureShape kPictures[] = {
    {151, 86, 88, {{0, 0, 80, 82}}, 1},                        // key of type 1
    {242, 77, 73, {{0, 0, 72, 67}}, 1},                        // key of type 7
    {216, 65, 64, {{0, 0, 59, 58}}, 1},                        // key of type 5
    {241, 154, 144, {{0, 0, 148, 138}}, 1},                    // key of type 3
    {240, 192, 222, {{0, 0, 186, 216}}, 1},                    // key of type 2
    {239, 390, 222, {{0, 0, 384, 216}}, 1},                    // key of type 4
    {150, 70, 62, {{0, 0, 63, 56}}, 1},                        // key cap of the on-screen keyboard
    {159, 86, 88, {{4, 16, 74, 56}}, 1},                       // menu key (type 0)
    {163, 86, 88, {{4, 16, 74, 56}}, 1},                       // message box button (type 9)
    {160, 175, 88, {{4, 16, 164, 56}}, 1},                     // wide menu key (type 8)
    {158, 262, 88, {{4, 16, 250, 56}}, 1},                     // widest menu key (type 11)
    {157, 262, 88, {{4, 16, 74, 56}, {180, 16, 74, 56}}, 2},   // two-cell menu item
};

constexpr uint32_t kOutline = 0x444444;
constexpr uint32_t kShadow = 0x888888;

// A rectangle with its four corners cut by the inset of each of the first two rows.
void rounded_rect(plat::DC& dc, int x, int y, int w, int h, uint32_t colour) {
    static constexpr int kInset[2] = {2, 1};
    if (w <= 4 || h <= 4) {
        dc.fill_rect(plat::rect_from_size(x, y, w, h), plat::Brush::solid(colour));
        return;
    }
    for (int row = 0; row < h; ++row) {
        int inset = 0;
        if (row < 2) inset = kInset[row];
        if (h - 1 - row < 2) inset = kInset[h - 1 - row];
        dc.fill_rect_inclusive(x + inset, y + row, x + w - 1 - inset, y + row, colour);
    }
}

// The scroll bar's pictures: the arrow buttons, 19 x 19 (249 up, 252 down, and their disabled
// forms 254 and 251, greyed), and the thumb, 19 x 600, whose last two rows are its bottom edge.
plat::Bitmap ScrollBarPicture(int id) {
    constexpr int kSide = 19;
    const bool thumb = id == 250;
    const int height = thumb ? 600 : kSide;
    plat::Bitmap bmp = plat::Bitmap::create(kSide, height, plat::PixelFormat::Bgr24);
    if (!bmp.valid()) return bmp;
    plat::DC dc(bmp);
    dc.fill_rect_inclusive(0, 0, kSide - 1, height - 1, GRID_COLOR);
    dc.fill_rect_inclusive(0, 0, kSide - 1, 0, WHITE);
    dc.fill_rect_inclusive(0, 0, 0, height - 1, WHITE);
    dc.fill_rect_inclusive(kSide - 1, 0, kSide - 1, height - 1, 0x777777);
    dc.fill_rect_inclusive(0, height - 2, kSide - 1, height - 1, 0x777777);
    if (thumb) return bmp;
    const bool up = id == 249 || id == 254;
    const uint32_t ink = id == 249 || id == 252 ? BLACK : 0x999999;
    for (int row = 0; row < 5; ++row) {
        const int y = up ? 7 + row : 11 - row;
        dc.fill_rect_inclusive(9 - row, y, 9 + row, y, ink);
    }
    return bmp;
}

// The phone's 35 x 31 status pictures, drawn from the shapes below ('#' ink, '.' the second
// colour, blank the status bar's grey): 230 no phone (grey handset), 231 ready, 232 in a call
// (green), 235 ringing (handset with sound waves), 236 call held (blue), 233 no network (mast
// crossed out), 237 network (mast), 234 new message (envelope), 238 voice mail (tape); 266 to
// 269 the same four handset states of the Bluetooth phone with the Bluetooth rune beside them.
constexpr const char* kHandsetShape[] = {
    "  ####               ",
    " ######              ",
    "########             ",
    "########             ",
    " ######              ",
    "  ####               ",
    "   ###               ",
    "   ###               ",
    "    ###              ",
    "    ###              ",
    "     ###             ",
    "      ###            ",
    "       ###           ",
    "        ###   ####   ",
    "         ##########  ",
    "          ##########",
    "           ######## ",
    "             ####  ",
};
constexpr const char* kMastShape[] = {
    "#.........#",
    " #.......# ",
    "  #.....#  ",
    "   #...#   ",
    "    #.#    ",
    "     #     ",
    "     #     ",
    "     #     ",
    "     #     ",
    "     #     ",
    "     #     ",
    "     #     ",
    "    ###    ",
};
constexpr const char* kEnvelopeShape[] = {
    "###################",
    "##...............##",
    "#.#.............#.#",
    "#..#...........#..#",
    "#...#.........#...#",
    "#....#.......#....#",
    "#.....#.....#.....#",
    "#......#...#......#",
    "#.......###.......#",
    "#.................#",
    "#.................#",
    "###################",
};
constexpr const char* kTapeShape[] = {
    "  ###         ###  ",
    " #...#       #...# ",
    "#.....#     #.....#",
    "#.....#     #.....#",
    "#.....#     #.....#",
    " #...#       #...# ",
    "  ###############  ",
};
constexpr const char* kRuneShape[] = {
    "  #   ",
    "  ##  ",
    "# # # ",
    " ###  ",
    "  #   ",
    " ###  ",
    "# # # ",
    "  ##  ",
    "  #   ",
};

template <size_t N>
void DrawShape(plat::DC& dc, const char* const (&shape)[N], int x, int y, uint32_t ink, uint32_t fill) {
    for (size_t row = 0; row < N; ++row)
        for (int col = 0; shape[row][col]; ++col) {
            const char c = shape[row][col];
            if (c == '#') dc.fill_rect_inclusive(x + col, y + static_cast<int>(row), x + col, y + static_cast<int>(row), ink);
            else if (c == '.') dc.fill_rect_inclusive(x + col, y + static_cast<int>(row), x + col, y + static_cast<int>(row), fill);
        }
}

plat::Bitmap PhoneStatusPicture(int id) {
    constexpr int kWidth = 35, kHeight = 31;
    plat::Bitmap bmp = plat::Bitmap::create(kWidth, kHeight, plat::PixelFormat::Bgr24);
    if (!bmp.valid()) return bmp;
    plat::DC dc(bmp);
    dc.fill_rect_inclusive(0, 0, kWidth - 1, kHeight - 1, GRID_COLOR);
    const int state = id >= 266 ? id - 266 : -1;  // Bluetooth: 0 none, 1 ready, 2 call, 3 ringing
    switch (id) {
    case 233:
        DrawShape(dc, kMastShape, 12, 9, BLACK, WHITE);
        for (int i = 0; i < 13; ++i) {
            dc.fill_rect_inclusive(11 + i, 9 + i, 12 + i, 9 + i, 0x0000CC);
            dc.fill_rect_inclusive(22 - i, 9 + i, 23 - i, 9 + i, 0x0000CC);
        }
        break;
    case 237: DrawShape(dc, kMastShape, 12, 9, BLACK, WHITE); break;
    case 234: DrawShape(dc, kEnvelopeShape, 8, 10, BLACK, WHITE); break;
    case 238: DrawShape(dc, kTapeShape, 8, 12, BLACK, WHITE); break;
    default: {
        uint32_t ink = BLACK;
        if (id == 230 || state == 0) ink = 0x999999;
        else if (id == 232 || state == 2) ink = 0x009900;
        else if (id == 236) ink = 0xCC6600;
        else if (id == 235 || state == 3) ink = 0x0066FF;
        DrawShape(dc, kHandsetShape, 3, 7, ink, ink);
        if (id == 235 || state == 3) {
            // Sound waves over the handset's ear.
            for (int r = 0; r < 3; ++r) {
                dc.fill_rect_inclusive(11 + 3 * r, 4 - r, 12 + 3 * r, 4 - r, ink);
                dc.fill_rect_inclusive(13 + 3 * r, 5 - r, 13 + 3 * r, 8 + r, ink);
            }
        }
        if (state >= 0) DrawShape(dc, kRuneShape, 27, 2, 0xCC6600, 0xCC6600);
        break;
    }
    }
    return bmp;
}

// The 20 x 16 marks: a box (228 empty, 227 ticked, 273 crossed) and the category corner (229),
// a folded-down file-card corner. Black ink on white, the grid colour outside the box.
plat::Bitmap MarkPicture(int id) {
    constexpr int kWidth = 20, kHeight = 16;
    plat::Bitmap bmp = plat::Bitmap::create(kWidth, kHeight, plat::PixelFormat::Bgr24);
    if (!bmp.valid()) return bmp;
    plat::DC dc(bmp);
    dc.fill_rect_inclusive(0, 0, kWidth - 1, kHeight - 1, GRID_COLOR);
    if (id == 229) {
        // A card with its top-right corner folded: the outline, the white card, the fold.
        for (int row = 0; row < kHeight; ++row) {
            const int right = row < 6 ? kWidth - 1 - (6 - row) : kWidth - 1;
            dc.fill_rect_inclusive(0, row, right, row, BLACK);
            if (row > 0 && row < kHeight - 1) dc.fill_rect_inclusive(1, row, right - 1, row, 0x99FFFF);
        }
        for (int i = 0; i <= 6; ++i) dc.fill_rect_inclusive(kWidth - 7, i, kWidth - 7 + i, i, i == 6 ? BLACK : 0x66CCCC);
        dc.fill_rect_inclusive(kWidth - 7, 0, kWidth - 7, 6, BLACK);
        return bmp;
    }
    // The box: 14 x 14, centred, a black frame round a white inside.
    constexpr int kBox = 14, kLeft = (kWidth - kBox) / 2, kTop = (kHeight - kBox) / 2;
    dc.fill_rect_inclusive(kLeft, kTop, kLeft + kBox - 1, kTop + kBox - 1, BLACK);
    dc.fill_rect_inclusive(kLeft + 1, kTop + 1, kLeft + kBox - 2, kTop + kBox - 2, WHITE);
    if (id == 227) {
        // A tick: down from the left to the bottom, then up to the top right, two pixels thick.
        constexpr int kTick[][2] = {{3, 6}, {4, 7}, {5, 8}, {6, 9}, {7, 8}, {8, 7}, {9, 6}, {10, 5}, {11, 4}, {12, 3}};
        for (const auto& p : kTick)
            dc.fill_rect_inclusive(kLeft + p[0] - 1, kTop + p[1], kLeft + p[0], kTop + p[1] + 1, 0x009900);
    } else if (id == 273) {
        // A cross from corner to corner.
        for (int i = 3; i <= kBox - 4; ++i) {
            dc.fill_rect_inclusive(kLeft + i, kTop + i, kLeft + i, kTop + i, 0x0000CC);
            dc.fill_rect_inclusive(kLeft + kBox - 1 - i, kTop + i, kLeft + kBox - 1 - i, kTop + i, 0x0000CC);
            dc.fill_rect_inclusive(kLeft + i + 1, kTop + i, kLeft + i + 1, kTop + i, 0x0000CC);
            dc.fill_rect_inclusive(kLeft + kBox - 2 - i, kTop + i, kLeft + kBox - 2 - i, kTop + i, 0x0000CC);
        }
    }
    return bmp;
}

}  // namespace

plat::Bitmap LoadPictureResource(int id) {
    if (id == 249 || id == 250 || id == 251 || id == 252 || id == 254) return ScrollBarPicture(id);
    if (id == 227 || id == 228 || id == 229 || id == 273) return MarkPicture(id);
    if ((id >= 230 && id <= 238) || (id >= 266 && id <= 269)) return PhoneStatusPicture(id);
    const PictureShape* shape = nullptr;
    for (const auto& p : kPictures)
        if (p.id == id) shape = &p;
    if (!shape) return plat::Bitmap();
    plat::Bitmap bmp = plat::Bitmap::create(shape->width, shape->height, plat::PixelFormat::Bgr24);
    if (!bmp.valid()) return bmp;
    plat::DC dc(bmp);
    dc.fill_rect_inclusive(0, 0, shape->width - 1, shape->height - 1, GRID_COLOR);
    for (int i = 0; i < shape->face_count; ++i) {
        const Face& f = shape->faces[i];
        const int sx = std::clamp(shape->width - f.x - f.width, 0, 6);
        const int sy = std::clamp(shape->height - f.y - f.height, 0, 6);
        rounded_rect(dc, f.x + sx, f.y + sy, f.width, f.height, kShadow);
        rounded_rect(dc, f.x, f.y, f.width, f.height, kOutline);
        rounded_rect(dc, f.x + 1, f.y + 1, f.width - 2, f.height - 2, WHITE);
    }
    return bmp;
}

void DrawResourceBitmap(int x, int y, int width, int height, int resource, int sx, int sy) {
    plat::Bitmap bmp = LoadPictureResource(resource);
    if (!bmp.valid()) {
        frame::AssertFailed("hbmp", __FILE__, __LINE__);
        return;
    }
    ScreenDC guard;
    plat::DC& mem = MemoryDC();
    plat::Bitmap* previous = mem.select(&bmp);
    guard.dc().blit(x, y, width, height, mem, sx, sy);
    mem.select(previous);
    ScreenAreaChanged(guard, x, y, width, height);
}

// ---------------------------------------------------------------- fixed screen bitmaps

namespace {

// Index, resource and whether the activity-row colour tints it, in load order.
struct FixedBitmapSpec {
    int resource;
    bool tinted;
};
constexpr FixedBitmapSpec kFixedBitmaps[NUM_VM_BITMAPS] = {
    {151, false}, {151, true}, {242, false}, {242, true}, {216, false}, {216, true}, {241, false}, {240, false},
    {239, false}, {150, false}, {159, false}, {163, false}, {160, false}, {158, false}, {157, false},
};

// Used only under the screen guard.
std::array<plat::Bitmap, NUM_VM_BITMAPS> fixed_bitmaps;

bool index_ok(int index) {
    if (index >= 0 && index < NUM_VM_BITMAPS) return true;
    frame::AssertFailed("bmp_index < NUM_VM_BITMAPS", __FILE__, __LINE__);
    return false;
}

// Draws fixed bitmap index into the rectangle with draw(target, bitmap), under the screen
// guard, on dc or (null) the screen, whose changed area is then reported. Nothing for a bad
// index or a bitmap that is not loaded.
template <class Draw>
void draw_fixed(int x, int y, int width, int height, int index, plat::DC* dc, Draw draw) {
    if (!index_ok(index)) return;
    EnsureFixedBitmaps();
    ScreenDC guard;
    plat::Bitmap& bmp = fixed_bitmaps[index];
    if (!bmp.valid()) return;
    draw(guard.target(dc), bmp);
    if (!dc) ScreenAreaChanged(guard, x, y, width, height);
}

}  // namespace

void EnsureFixedBitmaps() {
    bool any;
    {
        ScreenDC guard;
        any = std::any_of(fixed_bitmaps.begin(), fixed_bitmaps.end(), [](const plat::Bitmap& b) { return b.valid(); });
    }
    if (!any) LoadFixedBitmaps();
}

const plat::Bitmap* FixedBitmap(int index) {
    if (index < 0 || index >= NUM_VM_BITMAPS || !fixed_bitmaps[index].valid()) return nullptr;
    return &fixed_bitmaps[index];
}

void DrawFixedBitmap(int x, int y, int width, int height, int index, int sy, plat::DC* dc) {
    draw_fixed(x, y, width, height, index, dc, [&](plat::DC& t, plat::Bitmap& bmp) {
        plat::DC& mem = MemoryDC();
        plat::Bitmap* previous = mem.select(&bmp);
        t.blit(x, y, width, height, mem, 0, sy);
        mem.select(previous);
    });
}

void DrawTintedBitmap(int x, int y, int width, int height, int index, uint32_t colour, plat::DC* dc) {
    draw_fixed(x, y, width, height, index, dc, [&](plat::DC& t, plat::Bitmap& bmp) {
        t.fill_rect(plat::rect_from_size(x, y, width, height), plat::Brush::solid(colour & RGB_MASK));
        t.transparent_blit(x, y, width, height, bmp, 0, 0, width, height, WHITE);
    });
}

void LoadFixedBitmap(int dest, int resource, int64_t tint) {
    if (dest < 0 || dest >= NUM_VM_BITMAPS) {
        frame::AssertFailed("dest < NUM_VM_BITMAPS", __FILE__, __LINE__);
        return;
    }
    {
        ScreenDC guard;
        fixed_bitmaps[dest] = plat::Bitmap();
    }
    plat::Bitmap picture = LoadPictureResource(resource);
    if (!picture.valid()) {
        frame::AssertFailed("hbmp", __FILE__, __LINE__);
        return;
    }
    ScreenDC guard;
    plat::Bitmap bmp = guard.dc().create_compatible_bitmap(picture.width(), picture.height());
    if (!bmp.valid()) return;
    plat::DC dc(bmp);
    if (tint < 0) {
        dc.blit(0, 0, picture.width(), picture.height(), picture, 0, 0);
    } else {
        dc.fill_rect(plat::rect_from_size(0, 0, picture.width(), picture.height()),
                     plat::Brush::solid(static_cast<uint32_t>(tint) & RGB_MASK));
        dc.transparent_blit(0, 0, picture.width(), picture.height(), picture, 0, 0, picture.width(),
                            picture.height(), GRID_COLOR);
    }
    dc.select(nullptr);
    fixed_bitmaps[dest] = std::move(bmp);
}

void LoadFixedBitmaps() {
    const uint32_t tint = static_cast<uint32_t>(int32_t(frame::status.ActBgColor)) & RGB_MASK;
    for (int i = 0; i < NUM_VM_BITMAPS; ++i)
        LoadFixedBitmap(i, kFixedBitmaps[i].resource, kFixedBitmaps[i].tinted ? int64_t{tint} : -1);
}

void TintActivityBitmaps(uint32_t colour) {
    for (int i : {1, 3, 5}) LoadFixedBitmap(i, kFixedBitmaps[i].resource, colour & RGB_MASK);
}

void FreeFixedBitmaps() {
    ScreenDC guard;
    for (auto& b : fixed_bitmaps) b = plat::Bitmap();
}

// ---------------------------------------------------------------- on-screen keyboard

namespace {

constexpr uint8_t F = OSK_FUNCTION;

}  // namespace

// clang-format off
const OskKey OskLetterLayout[OSK_LETTER_KEYS] = {
    {5, 146, F, 58}, {77, 146, '\'', '"'}, {149, 146, '\\', '|'}, {221, 146, '`', '~'}, {293, 146, 0xBF, 0xA1},
    {365, 146, '-', '_'}, {437, 146, '=', '+'}, {509, 146, F, 157}, {581, 146, F, 3}, {653, 146, F, 51},
    {725, 146, F, 50},
    {5, 211, 0xE1, 0}, {77, 211, 0xE9, 0}, {149, 211, 0xED, 0}, {221, 211, 0xF3, 0}, {293, 211, 0xFA, 0},
    {365, 211, '[', '{'}, {437, 211, ']', '}'}, {509, 211, F, 155}, {581, 211, F, 52}, {653, 211, F, 54},
    {725, 211, F, 53},
    {5, 276, '1', '!'}, {77, 276, '2', '@'}, {149, 276, '3', '#'}, {221, 276, '4', '$'}, {293, 276, '5', '%'},
    {365, 276, '6', '^'}, {437, 276, '7', '&'}, {509, 276, '8', '*'}, {581, 276, '9', '('}, {653, 276, '0', ')'},
    {725, 276, F, 55},
    {29, 341, 'q', 0}, {101, 341, 'w', 0}, {173, 341, 'e', 0}, {245, 341, 'r', 0}, {317, 341, 't', 0},
    {389, 341, 'y', 0}, {461, 341, 'u', 0}, {533, 341, 'i', 0}, {605, 341, 'o', 0}, {677, 341, 'p', 0},
    {53, 406, 'a', 0}, {125, 406, 's', 0}, {197, 406, 'd', 0}, {269, 406, 'f', 0}, {341, 406, 'g', 0},
    {413, 406, 'h', 0}, {485, 406, 'j', 0}, {557, 406, 'k', 0}, {629, 406, 'l', 0}, {701, 406, ';', ':'},
    {5, 471, F, 137}, {77, 471, 'z', 0}, {149, 471, 'x', 0}, {221, 471, 'c', 0}, {293, 471, 'v', 0},
    {365, 471, 'b', 0}, {437, 471, 'n', 0}, {509, 471, 'm', 0}, {581, 471, ',', '<'}, {653, 471, '.', '>'},
    {725, 471, '/', '?'},
    {5, 536, F, 130}, {77, 536, F, 131}, {149, 536, F, 115}, {221, 536, F, 208}, {293, 536, F, 209},
    {365, 536, ' ', 0}, {437, 536, 0xF1, 0}, {509, 536, 13, 0}, {581, 536, F, 133}, {653, 536, F, 112},
    {725, 536, F, 45},
};

const OskKey OskAccentPanel[OSK_ACCENT_KEYS] = {
    {581, 146, F, 4}, {653, 146, F, 51}, {725, 146, F, 50},
    {5, 211, 0xE0, 0}, {77, 211, 0xE1, 0}, {149, 211, 0xE2, 0}, {221, 211, 0xE3, 0}, {293, 211, 0xE4, 0},
    {365, 211, 0xE5, 0}, {437, 211, 0xE6, 0}, {509, 211, 0xAA, 0}, {581, 211, F, 52}, {653, 211, F, 54},
    {725, 211, F, 53},
    {5, 276, 0xE8, 0}, {77, 276, 0xE9, 0}, {149, 276, 0xEA, 0}, {221, 276, 0xEB, 0}, {293, 276, 0xEC, 0},
    {365, 276, 0xED, 0}, {437, 276, 0xEE, 0}, {509, 276, 0xEF, 0}, {581, 276, 0xF1, 0}, {653, 276, 0xF2, 0},
    {725, 276, F, 55},
    {5, 341, 0xF3, 0}, {77, 341, 0xF4, 0}, {149, 341, 0xF5, 0}, {221, 341, 0xF6, 0}, {293, 341, 0xF8, 0},
    {365, 341, 0xF9, 0}, {437, 341, 0xFA, 0}, {509, 341, 0xFB, 0}, {581, 341, 0xFC, 0}, {653, 341, 156, 0},
    {725, 341, 0xDF, 0},
    {5, 406, 0xE7, 0}, {77, 406, 135, 0}, {149, 406, 154, 0}, {221, 406, 137, 0}, {293, 406, 0xB3, 0},
    {365, 406, 0xB1, 0}, {437, 406, 0xB0, 0}, {509, 406, 133, 0}, {581, 406, 0xA1, 0}, {653, 406, 0xBF, 0},
    {725, 406, 0xA2, 0},
    {5, 471, F, 137}, {77, 471, 0xA3, 0}, {149, 471, 128, 0}, {221, 471, 0xB7, 0}, {293, 471, 0xBC, 0},
    {365, 471, 0xBD, 0}, {437, 471, 0xB5, 0}, {509, 471, 0xA7, 0},
    {5, 536, F, 130}, {77, 536, F, 131}, {293, 536, ' ', 0}, {365, 536, ' ', 0}, {581, 536, F, 133},
    {653, 536, F, 112}, {725, 536, F, 45},
};
// clang-format on

namespace {

struct LabelOverride {
    int language;
    int code;
    const char* label;
};

// Function keys whose label in a language is not its function name (Latin-1 texts): a word
// too wide for the key in its font is broken where the language hyphenates it.
constexpr LabelOverride kLabelOverrides[] = {
    {0, 55, "DELETE\nCHARAC-\nTER"},
    {1, 4, "STAN-\nDARD-\nZEICHEN-\nSATZ"},
    {1, 50, "BEARBEI-\nTUNGS-\nMODUS"},
    {1, 112, "Abbre-\nchen"},
    {1, 115, "WERK-\nZEUG\nEINF\xDC-\nGEN"},
    {1, 130, "UM-\nSCHALT"},
    {1, 133, "ZUR\nSTART-\nSEITE"},
    {1, 137, "FEST-\nSTELL-\nTASTE"},
    {1, 155, "MEN\xDC\nBEAR-\nBEITEN"},
    {1, 157, "BLOCK\nMARKIE-\nREN"},
    {1, 209, "AKTIVI-\nT\xC4TS-\nLINK"},
    {2, 133, "RETOUR\nAU POINT\nD\xC9PART"},
    {2, 50, "CARAC-\nT\xC8RE/\nMOT"},
    {2, 55, "EFFACER\nCARAC-\nT\xC8RE"},
    {2, 115, "INS\xC9RER\nFONC-\nTION"},
    {2, 4, "CLAVIER\nPRINCI-\nPALE"},
    {2, 3, "CARAC-\nT\xC8RES EX-\nTERNES"},
    {2, 58, "EFFACER\nAFFI-\nCHEUR"},
    {2, 82, "LIRE\nAFFI-\nCHEUR"},
    {3, 157, "Selecci\xF3n de Texto"},
    {3, 3, "Carac-\nteres Ext."},
    {3, 55, "BORRAR\nCAR\xC1" "C-\nTER"},
    {3, 115, "INSER-\nTAR\nHERRA-\nMIENTA"},
    {3, 209, "ENLACE\nACTIVI-\nDAD"},
    {4, 157, "Selecci\xF3n de Texto"},
    {4, 3, "Carac-\nteres Ext."},
    {4, 55, "BORRAR\nCAR\xC1" "C-\nTER"},
    {4, 115, "INSER-\nTAR\nHERRA-\nMIENTA"},
    {4, 209, "ENLACE\nACTIVI-\nDAD"},
};

// The keyboard shown: set at start and by SwitchKeyboardPanel (logic thread), read by touch
// input (UI thread); the table and its count change together.
constexpr KeyboardTable kLetterTable{OskLetterLayout, OSK_LETTER_KEYS};
constexpr KeyboardTable kAccentTable{OskAccentPanel, OSK_ACCENT_KEYS};
std::atomic<const KeyboardTable*> current_keyboard{&kLetterTable};

void copy_text(char* buffer, size_t size, const char* text) {
    if (!buffer || size == 0) return;
    snprintf(buffer, size, "%s", text ? text : "");
}

// Joins the lines a key label showed (the text observer's calls while it is drawn).
void CollectShownLabel(void* context, std::string_view shown) {
    auto* text = static_cast<std::string*>(context);
    if (!text->empty()) text->push_back('\n');
    text->append(shown);
}

}  // namespace

KeyboardTable CurrentKeyboard() { return *current_keyboard.load(); }
const OskKey* CurrentKeyboardTable() { return CurrentKeyboard().keys; }
int CurrentKeyboardCount() { return CurrentKeyboard().count; }
bool KeyboardLetterLayoutShown() { return current_keyboard.load() == &kLetterTable; }

char* KeyboardFunctionLabel(int code, char* buffer, size_t size) {
    const int language = CurrentScreenLanguage.load();
    for (const auto& o : kLabelOverrides) {
        if (o.language == language && o.code == code) {
            copy_text(buffer, size, o.label);
            return buffer;
        }
    }
    const char* name = code >= 0 && code < FUNCTION_CODES ? CurrentFunctionNames[code] : nullptr;
    copy_text(buffer, size, name);
    for (char* p = buffer; p && *p; ++p)
        if (*p == '-') *p = '\n';
    return buffer;
}

void DrawKeyboardPanel() {
    ClearScreen(0);
    const KeyboardTable shown = CurrentKeyboard();
    for (int i = 0; i < shown.count; ++i) {
        const OskKey& k = shown.keys[i];
        DrawFixedBitmap(k.x, k.y, 70, 62, 9, 0);
        char label[96];
        const char* text = nullptr;
        switch (k.code) {
        case OSK_FUNCTION: text = KeyboardFunctionLabel(k.second, label, sizeof label); break;
        case ' ':
            copy_text(label, 8, TXT[PROMPT_SPACE_KEY]);   // at most 7 characters
            text = label;
            break;
        case 13: text = TXT[PROMPT_ENTER_KEY]; break;
        case 27: text = "ESC"; break;
        default: break;
        }
        if (text) {
            // The trace gets the label with the lines of it that showed (a word broken or cut
            // shows in other pieces), unless another observer (the screen audit) takes them.
            std::string shown;
            const bool observe = plat::trace_enabled() && !plat::text_observer_active();
            if (observe) plat::set_text_observer(CollectShownLabel, &shown);
            DrawKeyLabel(k.x + 1, k.y, 10, text, 1, WHITE, 0);
            if (observe) {
                plat::set_text_observer(nullptr, nullptr);
                plat::trace("keyboard", "key %d %d \"%s\" \"%s\"", k.x, k.y, plat::trace_quoted(text).c_str(),
                            plat::trace_quoted(shown).c_str());
            }
            continue;
        }
        // A character key: the character large in the middle of the cap, its shifted form small
        // in the corner.
        const char ch[2] = {static_cast<char>(k.code), 0};
        const BitmapFontShape& lg = BitmapFontShapes[FONT_LG];
        DrawBitmapText(k.x + (63 - lg.width) / 2, k.y + (56 - lg.height) / 2, WHITE, BLACK, FONT_LG, ch, plat::SRCCOPY);
        uint8_t shifted = k.second;
        if (shifted == 0 && (frame::CharClass[k.code] & (frame::CC_UPPER | frame::CC_LOWER)))
            shifted = static_cast<uint8_t>(frame::toupper(k.code));
        if (shifted != 0 && shifted != k.code) {
            const char sh[2] = {static_cast<char>(shifted), 0};
            DrawBitmapText(k.x + 8, k.y + 6, WHITE, BLACK, FONT_SM, sh, plat::SRCCOPY);
        }
    }
}

void SwitchKeyboardPanel() {
    current_keyboard = KeyboardLetterLayoutShown() ? &kAccentTable : &kLetterTable;
    DrawKeyboardPanel();
}

}  // namespace ui
