// The front lamps' strip under the window's screen: four round lamps with their names, drawn
// from the board model's lamp lines.
#include "lamp_strip.h"

#include <algorithm>
#include <cstring>

#include "platform/board.h"
#include "platform/cursor.h"

namespace host {

namespace {

// Composes the window's picture in a caller's RGB565 buffer: a copy of the screen, the cursor over
// it, and a strip of lamps below. window_picture runs these steps in that order, and
// save_window_png writes the same result from a buffer of its own. The strip is split into four
// equal zones, and lamp_spot fixes each lamp's centre, from which its disc and name are placed.
constexpr int kZoneWidth = plat::kScreenWidth / 4;
constexpr int kLampRadius = 11;
constexpr int kGlyphScale = 2;

// The strip's names in a 5 x 7 pixel face: each row's five bits, the leftmost the highest.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}},
};
const char* const kNames[4] = {"KEY 1", "KEY 2", "KEY 3", "TOOLS"};
// Runs parallel to kNames: index i picks the bit, the name and the zone, so both arrays must keep
// the same order.
constexpr unsigned kLampBits[4] = {plat::kLampUserKey1, plat::kLampUserKey2, plat::kLampUserKey3, plat::kLampTools};

uint16_t background() { return plat::Screen::rgb565(48, 48, 48); }
uint16_t name_colour() { return plat::Screen::rgb565(230, 230, 230); }

void put(uint16_t* picture, int x, int y, uint16_t colour) {
    // Pixels outside the strip are dropped, including those above it, so lamps and names cannot
    // spill into the screen's rows.
    if (x >= 0 && x < plat::kScreenWidth && y >= plat::kScreenHeight && y < kWindowHeight)
        picture[static_cast<size_t>(y) * plat::kScreenWidth + x] = colour;
}

void draw_name(uint16_t* picture, int x, int y, const char* text) {
    for (; *text; ++text, x += 6 * kGlyphScale) {
        const Glyph* g = std::find_if(std::begin(kGlyphs), std::end(kGlyphs), [&](const Glyph& k) { return k.c == *text; });
        // The loop's step still advances x by 12 pixels, which makes the gap in "KEY 1".
        if (g == std::end(kGlyphs)) continue;   // a blank
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (g->rows[r] >> (4 - c) & 1)
                    for (int dy = 0; dy < kGlyphScale; ++dy)
                        for (int dx = 0; dx < kGlyphScale; ++dx)
                            put(picture, x + c * kGlyphScale + dx, y + r * kGlyphScale + dy, name_colour());
    }
}

}  // namespace

// The centre lies 20 rows into the 40-row strip, so a disc of radius 11 covers strip rows 9 to 31.
LampSpot lamp_spot(int i) { return {i * kZoneWidth + 50, plat::kScreenHeight + kLampStripHeight / 2}; }

uint16_t lamp_lit_colour() { return plat::Screen::rgb565(255, 51, 0); }
uint16_t lamp_dark_colour() { return plat::Screen::rgb565(90, 70, 66); }

void draw_lamp_strip(uint16_t* picture, unsigned lamps) {
    uint16_t* strip = picture + static_cast<size_t>(plat::kScreenHeight) * plat::kScreenWidth;
    // Clearing the whole strip first matters when the buffer is reused, since a name's unset bits
    // paint nothing.
    std::fill(strip, strip + static_cast<size_t>(kLampStripHeight) * plat::kScreenWidth, background());
    for (int i = 0; i < 4; ++i) {
        const LampSpot s = lamp_spot(i);
        const uint16_t colour = (lamps & kLampBits[i]) ? lamp_lit_colour() : lamp_dark_colour();
        for (int dy = -kLampRadius; dy <= kLampRadius; ++dy)
            for (int dx = -kLampRadius; dx <= kLampRadius; ++dx)
                if (dx * dx + dy * dy <= kLampRadius * kLampRadius) put(picture, s.x + dx, s.y + dy, colour);
        // The name starts 14 pixels past the disc's edge. Its glyphs are 7 x 2 = 14 rows high, so
        // starting 7 above the centre lines them up with the lamp.
        draw_name(picture, s.x + kLampRadius + 14, s.y - 7, kNames[i]);
    }
}

void window_picture(std::vector<uint16_t>& picture) {
    picture.resize(static_cast<size_t>(plat::kScreenWidth) * kWindowHeight);
    plat::Screen& scr = plat::screen();
    {
        // The lock covers only the copy; the cursor and strip are then drawn on the copy, leaving
        // the screen's own pixels alone. The cursor has to follow the copy, which would overwrite
        // it.
        auto lock = scr.lock();
        std::memcpy(picture.data(), scr.pixels(), sizeof(uint16_t) * plat::kScreenWidth * plat::kScreenHeight);
    }
    plat::cursor_draw(picture.data(), plat::kScreenWidth, plat::kScreenHeight);
    draw_lamp_strip(picture.data(), plat::board_lamps());
}

bool save_window_png(const std::string& host_path, std::string* error) {
    std::vector<uint16_t> picture;
    window_picture(picture);
    return plat::save_png_rgb565(host_path, picture.data(), plat::kScreenWidth, kWindowHeight, error);
}

}  // namespace host
