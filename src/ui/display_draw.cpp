// Drawing primitives: fills, inverted rectangles, the 3-D frame, moving and saving screen
// areas, clearing the screen, the colour table, the contrast colour and the HLS conversions.
#include <algorithm>
#include <cmath>

#include "display.h"
#include "display_keys.h"
#include "menu.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/screen.h"
#include "platform/textdraw.h"
#include "toolkit_hooks.h"

namespace ui {

// ---------------------------------------------------------------- colours

namespace {

// Red sits in the low byte and blue in bits 16 to 23, so a literal written in red-green-blue order
// would swap the two: cw(0xF0, 0xFF, 0xFF) is 0xFFFFF0.
constexpr uint32_t cw(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

constexpr std::array<uint32_t, 256> make_palette() {
    std::array<uint32_t, 256> p{};
    constexpr uint32_t cube[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    // The index is read as three base-6 digits, red highest. Index 45 gives digits 1, 1, 3 and so
    // CC, CC, 66. The loop leaves out 0, which would come out white, and 215, which would be
    // black; both colours are set at opposite ends of the table below.
    for (int i = 1; i <= 214; ++i) p[i] = cw(cube[i / 36], cube[i / 6 % 6], cube[i % 6]);
    // The ramps fill 215 to 244 with levels the cube does not have, ten entries for each primary.
    constexpr uint32_t ramp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int i = 0; i < 10; ++i) {
        p[215 + i] = cw(ramp[i], 0, 0);
        p[225 + i] = cw(0, ramp[i], 0);
        p[235 + i] = cw(0, 0, ramp[i]);
    }
    // Entry 245 is the empty icon field's colour, the colour word 0xFFFFF0: red F0, green and
    // blue FF, the same entry as in the icon files' picture palette.
    p[245] = cw(0xF0, 0xFF, 0xFF);
    // Nine greys, not ten: the EE step of the ramps is left out because 245 is taken, and the rest
    // end at 254.
    constexpr uint32_t greys[9] = {0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int i = 0; i < 9; ++i) p[246 + i] = cw(greys[i], greys[i], greys[i]);
    p[255] = 0xFFFFFF;
    p[0] = 0;
    return p;
}

// Being constexpr, the table is computed at compile time, so Palette256 is ready before any
// run-time initialiser can read it.
constexpr std::array<uint32_t, 256> kPalette = make_palette();

}  // namespace

const uint32_t Palette256[256] = {
#define P8(i) kPalette[i], kPalette[i + 1], kPalette[i + 2], kPalette[i + 3], kPalette[i + 4], kPalette[i + 5], \
              kPalette[i + 6], kPalette[i + 7]
#define P32(i) P8(i), P8(i + 8), P8(i + 16), P8(i + 24)
    P32(0), P32(32), P32(64), P32(96), P32(128), P32(160), P32(192), P32(224)
#undef P32
#undef P8
};

// An index outside 0 to 255 gives the last entry, white, so -1 and 256 both return 0xFFFFFF.
uint32_t PaletteColor(int index) {
    if (index < 0 || index > 255) index = 255;
    return Palette256[index];
}

// The vector is built on the first call and the same one is returned afterwards, so callers may
// keep the reference.
const std::vector<plat::Colour>& PaletteColours() {
    static const std::vector<plat::Colour> colours(std::begin(Palette256), std::end(Palette256));
    return colours;
}

// Only the low three bytes count, so flag bits in the top byte do not matter. The weighted sum is
// cut to a whole number before the test: pure blue gives 29 and takes white text, pure green gives
// 149 and takes black.
uint32_t ContrastTextColor(uint32_t colour) {
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return (r * 359 + g * 587 + b * 114) / 1000 <= 90 ? WHITE : BLACK;
}

// All three results are on a scale of 240, inputs are clamped to 0 to 255, and a null result
// pointer is skipped. A grey has no spread between its channels and gets hue and saturation 0.
void RgbToHls240(int r, int g, int b, int* hue, int* saturation, int* lightness) {
    const double rf = std::clamp(r, 0, 255) / 255.0, gf = std::clamp(g, 0, 255) / 255.0,
                 bf = std::clamp(b, 0, 255) / 255.0;
    const double mx = std::max({rf, gf, bf}), mn = std::min({rf, gf, bf});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    const double delta = mx - mn;
    // Black and greys stop here, which keeps every divisor below from being zero.
    if (l > 0 && delta > 0) {
        s = l <= 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
        const double rd = (mx - rf) / delta, gd = (mx - gf) / delta, bd = (mx - bf) / delta;
        // Exact comparison works because mx and mn are copies of one of the three values. Each
        // branch places the hue within a third of the circle, in units of a sixth.
        if (rf == mx)
            h = gf == mn ? 5 + bd : 1 - gd;
        else if (gf == mx)
            h = bf == mn ? 1 + rd : 3 - bd;
        else
            h = rf == mn ? 3 + gd : 5 - rd;
        h /= 6;
    }
    int hh = frame::RoundToInt(h * 240);
    // Hue is circular, so 240 is the same as 0. Pure red reaches this: gf equals mn, h is 5 + 1 =
    // 6, divided by 6 is 1, and hh is 240.
    if (hh >= 240) hh = 0;
    if (hue) *hue = hh;
    if (saturation) *saturation = frame::RoundToInt(s * 240);
    if (lightness) *lightness = frame::RoundToInt(l * 240);
}

// Goes back from the 240 scale to bytes. A hue outside 0 to 239 becomes 0 instead of wrapping,
// while saturation and lightness are clamped. Hue 40, saturation 240, lightness 120 gives v = 1
// and m = 0 at the start of sextant 1, which is 255, 255, 0.
void HlsToRgb240(int hue, int saturation, int lightness, int* r, int* g, int* b) {
    if (hue >= 240 || hue < 0) hue = 0;
    const double h = hue / 240.0, s = std::clamp(saturation, 0, 240) / 240.0,
                 l = std::clamp(lightness, 0, 240) / 240.0;
    const double v = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    double rf = 0, gf = 0, bf = 0;
    // v is zero only at lightness 0, where the result stays black.
    if (v > 0) {
        const double m = 2 * l - v;
        int sextant = static_cast<int>(6 * h);
        const double f = 6 * h - sextant;
        sextant = std::clamp(sextant, 0, 5);
        const double step = (v - m) * f, up = m + step, down = v - step;
        switch (sextant) {
        case 0: rf = v, gf = up, bf = m; break;
        case 1: rf = down, gf = v, bf = m; break;
        case 2: rf = m, gf = v, bf = up; break;
        case 3: rf = m, gf = down, bf = v; break;
        case 4: rf = up, gf = m, bf = v; break;
        default: rf = v, gf = m, bf = down; break;
        }
    }
    auto byte = [](double x) { return std::clamp(frame::RoundToInt(x * 255), 0, 255); };
    if (r) *r = byte(rf);
    if (g) *g = byte(gf);
    if (b) *b = byte(bf);
}

// ---------------------------------------------------------------- fills and frames

void FillRectColor(int left, int top, int right, int bottom, uint32_t colour, plat::DC* dc) {
    ScreenDC guard;
    // The mask drops flag bits such as COLOR_FILL, so callers may pass a key's colour unchanged.
    guard.target(dc).fill_rect_inclusive(left, top, right, bottom, colour & RGB_MASK);
    if (!dc) ScreenRectChanged(guard, plat::rect_from_inclusive(left, top, right, bottom));
}

void FillBlock(int left, int top, int right, int bottom, uint32_t colour, plat::DC* dc) {
    FillRectColor(left, top, right, bottom, colour, dc);
}
void FillBlockAlt(int left, int top, int right, int bottom, uint32_t colour, plat::DC* dc) {
    FillRectColor(left, top, right, bottom, colour, dc);
}
void FillArea(int left, int top, int right, int bottom, uint32_t colour, plat::DC* dc) {
    FillRectColor(left, top, right, bottom, colour, dc);
}

void InvertRectArea(int left, int top, int right, int bottom) {
    ScreenDC guard;
    // The edges go in as they are, so right and bottom lie one past the last inverted pixel,
    // unlike the inclusive edges of the fills.
    const plat::Rect r{left, top, right, bottom};
    guard.dc().invert_rect(r);
    ScreenRectChanged(guard, r);
}

void Draw3DFrame(int x, int y, int width, int height, plat::DC* dc) {
    // Four rings take four pixels from each side, so 8 is the smallest size at which opposite
    // sides do not overlap.
    if (!FRAME_CHECK(width >= 8 && height >= 8)) return;
    static constexpr uint32_t kTopLeft[4] = {0x444444, 0xDDDDDD, 0xFFFFFF, 0x777777};
    static constexpr uint32_t kBottomRight[4] = {0x777777, 0xAAAAAA, 0xFFFFFF, 0xBBBBBB};
    ScreenDC guard;
    plat::DC& t = guard.target(dc);
    // 64-bit edges: a frame far off the screen must not overflow.
    const int64_t x0 = x, y0 = y, x1 = int64_t{x} + width - 1, y1 = int64_t{y} + height - 1;
    auto fill = [&](int64_t l, int64_t tp, int64_t r, int64_t b, uint32_t c) {
        // A side wholly outside the int range is dropped; clamping it would pull it onto the edge
        // of the range.
        if (r < INT_MIN || b < INT_MIN || l > INT_MAX || tp > INT_MAX) return;
        auto cl = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
        t.fill_rect_inclusive(cl(l), cl(tp), cl(r), cl(b), c);
    };
    for (int i = 0; i < 4; ++i) {
        // Top and left rings stop short of the far corners, which belong to bottom and right.
        fill(x0 + i, y0 + i, x1 - i - 1, y0 + i, kTopLeft[i]);
        fill(x0 + i, y0 + i, x0 + i, y1 - i - 1, kTopLeft[i]);
        // Bottom and right run their full length. For a 10 by 10 frame at 0,0 the outer top row
        // covers x 0 to 8 and the bottom row x 0 to 9 at y 9.
        fill(x0 + i, y1 - i, x1 - i, y1 - i, kBottomRight[i]);
        fill(x1 - i, y0 + i, x1 - i, y1 - i, kBottomRight[i]);
    }
    if (!dc) ScreenAreaChanged(guard, x, y, width, height);
}

void Draw3DFrameRect(const plat::ScreenRect& rect, plat::DC* dc) {
    // The rectangle's edges are inclusive, hence the + 1. A reversed rectangle gives a size below
    // 8, which Draw3DFrame refuses.
    const int64_t w = int64_t{rect.right} - rect.left + 1, h = int64_t{rect.bottom} - rect.top + 1;
    Draw3DFrame(rect.left, rect.top, static_cast<int>(std::clamp<int64_t>(w, INT_MIN, INT_MAX)),
                static_cast<int>(std::clamp<int64_t>(h, INT_MIN, INT_MAX)), dc);
}

// ---------------------------------------------------------------- screen areas

void ScreenScrollRect(int x, int y, int width, int height, int dx, int dy) {
    ScreenDC guard;
    plat::DC& s = guard.dc();
    const int64_t tx = int64_t{x} + dx, ty = int64_t{y} + dy;
    if (tx < INT_MIN || tx > INT_MAX || ty < INT_MIN || ty > INT_MAX) return;
    s.blit(static_cast<int>(tx), static_cast<int>(ty), width, height, s, x, y);
    // Only the destination is reported. The part of the source it does not cover keeps its old
    // pixels, and repainting that is left to the caller.
    ScreenAreaChanged(guard, static_cast<int>(tx), static_cast<int>(ty), width, height);
}

namespace {

void area_save(plat::DC& source, SavedArea& area, int x, int y, int width, int height) {
    area.bitmap = source.create_compatible_bitmap(width, height);
    area.width = width;
    area.height = height;
    // The size is already recorded when the bitmap could not be made; area_restore tests the
    // bitmap, not the size.
    if (!area.bitmap.valid()) return;
    plat::DC& mem = MemoryDC();
    plat::Bitmap* previous = mem.select(&area.bitmap);
    mem.blit(0, 0, width, height, source, x, y);
    // The memory context is shared, so it must not go on pointing at a bitmap that belongs to the
    // caller's area.
    mem.select(previous);
}

void area_restore(plat::DC& target, const SavedArea& area, int x, int y) {
    if (!area.bitmap.valid()) return;
    target.blit(x, y, area.width, area.height, area.bitmap, 0, 0);
}

}  // namespace

void ScreenAreaSave(SavedArea& area, int x, int y, int width, int height, plat::DC* dc) {
    ScreenDC guard;
    area_save(guard.target(dc), area, x, y, width, height);
}

// The saved picture is not released, so one area can be restored several times and at another
// place.
void ScreenAreaRestore(SavedArea& area, int x, int y, plat::DC* dc) {
    if (area.empty()) return;
    ScreenDC guard;
    area_restore(guard.target(dc), area, x, y);
    // On the screen the change hook follows; a context given is an off-screen copy whose
    // rectangle of the screen would be repainted, and painting the screen does nothing here.
    if (!dc) ScreenAreaChanged(guard, x, y, area.width, area.height);
}

int ScreenAreaBytes(int columns, int rows) {
    if (columns > SCREEN_WIDTH) {
        frame::AssertFailed("cols <= SCREEN_WIDTH", __FILE__, __LINE__);
        return 0;
    }
    if (rows > SCREEN_HEIGHT) {
        frame::AssertFailed("rows <= SCREEN_HEIGHT", __FILE__, __LINE__);
        return 0;
    }
    if (columns < 0 || rows < 0) return 0;
    // Each row is rounded up to a multiple of 4: 10 columns by 3 rows gives 12 * 3 + 7 = 43.
    return ((columns + 3) / 4) * 4 * rows + 7;
}

// Internal forms that draw on a context whose guard the caller holds (used by the pressed look).
void ScreenAreaSaveLocked(plat::DC& source, SavedArea& area, int x, int y, int width, int height) {
    area_save(source, area, x, y, width, height);
}
// Unlike ScreenAreaRestore, this reports no screen change.
void ScreenAreaRestoreLocked(plat::DC& target, const SavedArea& area, int x, int y) {
    area_restore(target, area, x, y);
}

// ---------------------------------------------------------------- clearing the screen

void ClearScreen(int full) {
    // The grid is cleared for a page or a keyboard: a menu drawn there no longer shows.
    MenuGridTaken();
    if (full) {
        // The strip is filled before the redraw, since a later fill would cover anything drawn
        // inside it.
        FillRectColor(0, 0, 799, TOP_STRIP_BOTTOM, WHITE);
        PredictionAreaRedraw();
    } else {
        // The feedback's lock comes before the screen guard.
        KeyPressCancel();
        // This drops the pressed state without moving the key face back, so a later
        // ClearKeyPressed cannot copy old pixels onto the cleared grid.
        ForgetKeyPressed();
        KeyCacheClear();
    }
    const int locations = frame::status.Locations;
    if (frame::IconSequenceMode() && (locations == 1 || locations == 5 || locations == 7)) {
        // The coloured band is one key row deep: layout 1 has a pitch of 91, so it ends at y 236
        // and the grid colour starts at 237.
        const int pitch = KeyPitchHeight[locations];
        FillRectColor(0, KEY_AREA_TOP, 799, 145 + pitch, static_cast<uint32_t>(int32_t(frame::status.ActBgColor)));
        FillRectColor(0, 146 + pitch, 799, 599, GRID_COLOR);
    } else {
        FillRectColor(0, KEY_AREA_TOP, 799, 599, GRID_COLOR);
    }
}

void DrawStartupVersion() {
    const std::string text = StartupVersion();
    const int px = 14;
    int w = plat::text_width(text, px);
    plat::ScreenRect clip{5, 596 - px - 2, 795, 599};
    // The text ends at x 795, with its top at 596 - 14 - 2 = 580. Text wider than 790 would start
    // left of 5 and lose its beginning to the clip.
    plat::draw_text(795 - w, 596 - px - 2, text, px, plat::Screen::from_colorword(0x646464), clip);
}

}  // namespace ui
