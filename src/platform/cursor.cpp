// The device's screen cursor, laid over copies of the screen picture (cursor.h).
#include "cursor.h"

#include <mutex>

#include "screen.h"
#include "trace.h"

namespace plat {

namespace {

std::mutex g_cursor_mutex;
CursorState g_cursor;

// The arrow, 12 x 19 pixels, tip at the top left: 'O' outline, 'X' body.
constexpr const char* kArrow[] = {
    "O           ", "OO          ", "OXO         ", "OXXO        ", "OXXXO       ", "OXXXXO      ",
    "OXXXXXO     ", "OXXXXXXO    ", "OXXXXXXXO   ", "OXXXXXXXXO  ", "OXXXXXXXXXO ", "OXXXXXXOOOOO",
    "OXXXOXXO    ", "OXXOOXXO    ", "OXO  OXXO   ", "OO   OXXO   ", "O     OXXO  ", "      OXXO  ",
    "       OO   ",
};

// Moves show on the screen: the window repaints when the picture's counter moves on.
void changed() { screen().mark_dirty(); }

}  // namespace

void cursor_show(bool on) {
    {
        std::lock_guard guard(g_cursor_mutex);
        if (g_cursor.shown == on) return;
        g_cursor.shown = on;
    }
    trace("cursor", "show %d", on ? 1 : 0);
    changed();
}

void cursor_move(int x, int y) {
    bool visible;
    {
        std::lock_guard guard(g_cursor_mutex);
        if (g_cursor.x == x && g_cursor.y == y) return;
        g_cursor.x = x;
        g_cursor.y = y;
        visible = g_cursor.shown;
    }
    if (visible) changed();
}

void cursor_mouse_event_absolute(int nx, int ny) {
    // The inverse of the caller's point * 65535 / size (which truncates toward zero), rounded
    // away from zero so that a point survives the round trip.
    const auto back = [](int n, int size) {
        const long long v = static_cast<long long>(n) * size;
        return static_cast<int>(v >= 0 ? (v + 65534) / 65535 : (v - 65534) / 65535);
    };
    cursor_move(back(nx, kScreenWidth), back(ny, kScreenHeight));
}

void cursor_set_colours(uint32_t colour, uint32_t outline) {
    {
        std::lock_guard guard(g_cursor_mutex);
        if (g_cursor.colour == colour && g_cursor.outline == outline) return;
        g_cursor.colour = colour;
        g_cursor.outline = outline;
    }
    trace("cursor", "colours 0x%06X 0x%06X", colour & 0xFFFFFF, outline & 0xFFFFFF);
    changed();
}

CursorState cursor_state() {
    std::lock_guard guard(g_cursor_mutex);
    return g_cursor;
}

void cursor_draw(uint16_t* pixels, int width, int height) {
    const CursorState c = cursor_state();
    if (!c.shown || !pixels) return;
    const uint16_t body = Screen::from_colorword(c.colour), edge = Screen::from_colorword(c.outline);
    for (int row = 0; row < static_cast<int>(sizeof kArrow / sizeof kArrow[0]); ++row) {
        for (int col = 0; kArrow[row][col]; ++col) {
            const char m = kArrow[row][col];
            const int x = c.x + col, y = c.y + row;
            if (m == ' ' || x < 0 || y < 0 || x >= width || y >= height) continue;
            pixels[static_cast<size_t>(y) * width + x] = m == 'X' ? body : edge;
        }
    }
}

}  // namespace plat
