// The device's screen: one 800 x 600 frame buffer of RGB565 pixels (row-major, red in the
// top five bits). Writers take the screen lock while they change pixels and raise the
// change counter; front ends poll the counter and copy the picture when it moved.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// A rectangle with inclusive right and bottom edges (a single pixel is {x, y, x, y}). It is
// empty when right < left or bottom < top.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    bool operator==(const ScreenRect&) const = default;
};

// The part of the rectangle that lies on the screen (empty when none does).
ScreenRect clip_to_screen(const ScreenRect& r);
// The common part of two rectangles (empty when they do not meet).
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b);

// Pixels copied out of the screen, to be put back later.
struct SavedRegion {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;   // width * height, row-major
    bool empty() const { return width <= 0 || height <= 0; }
};

class Screen {
public:
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    static constexpr int width() { return kScreenWidth; }
    static constexpr int height() { return kScreenHeight; }

    static uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
        return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    // A device colour word: red in the low byte, green in the middle, blue in the third
    // byte (0x00FFFF is yellow); the top byte is ignored.
    static uint16_t from_colorword(uint32_t cw) {
        return rgb565(static_cast<uint8_t>(cw & 0xFF), static_cast<uint8_t>((cw >> 8) & 0xFF),
                      static_cast<uint8_t>((cw >> 16) & 0xFF));
    }
    // The 8-bit channels of an RGB565 pixel, the 5- and 6-bit values widened by repeating
    // their high bits (so 0x1F becomes 0xFF and 0 stays 0).
    static uint8_t red8(uint16_t p) { unsigned v = p >> 11; return static_cast<uint8_t>(v << 3 | v >> 2); }
    static uint8_t green8(uint16_t p) { unsigned v = (p >> 5) & 0x3F; return static_cast<uint8_t>(v << 2 | v >> 4); }
    static uint8_t blue8(uint16_t p) { unsigned v = p & 0x1F; return static_cast<uint8_t>(v << 3 | v >> 2); }

    // The frame buffer, kScreenWidth * kScreenHeight pixels. Hold lock() while writing
    // (or reading a consistent picture) and call mark_dirty() after writing directly.
    uint16_t* pixels() { return pixels_.data(); }
    const uint16_t* pixels() const { return pixels_.data(); }

    // The screen lock. It is re-entrant, so a writer holding it may still call the drawing
    // helpers below, which take it themselves. Never wait for another thread while
    // holding it.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock<std::recursive_mutex>(mutex_); }

    // The change counter: moves on with every change of the picture.
    uint64_t version() const { return version_.load(); }
    // The changes the calling thread made: when version() moved on by exactly as much, no
    // other thread changed the picture in between (a picture read back can be trusted).
    static uint64_t changes_by_this_thread();
    void mark_dirty();
    // A function called (on the drawing thread) after every change of the picture, so that a
    // window can sleep until there is something to show; null for none. It must be cheap and
    // must not draw.
    void set_change_listener(void (*listener)()) { change_listener_.store(listener); }

    // Fills the rectangle (inclusive edges) with a colour; the part off the screen is left
    // out, an inverted rectangle draws nothing.
    void fill_rect(int left, int top, int right, int bottom, uint16_t colour);

    // Copies a rectangle (inclusive edges, clipped to the screen) out of the frame buffer.
    SavedRegion save_region(int left, int top, int right, int bottom);
    // The same into an existing region, reusing its buffer (no allocation once it has held a
    // region as large): for the highlight, which saves four strips on every move.
    void save_region_into(SavedRegion& out, int left, int top, int right, int bottom);
    // Puts saved pixels back where they came from. A region that does not fit the screen
    // or whose pixel count does not match its size is refused (false).
    bool restore_region(const SavedRegion& region);

    // Writes the screen as an 8-bit RGB PNG file (through a temporary file renamed into
    // place); a name ending in ".ppm" gets a binary PPM file instead. On failure returns
    // false and, when error is given, a description.
    bool save_png(const std::string& host_path, std::string* error = nullptr);

private:
    friend Screen& screen();
    Screen();

    std::vector<uint16_t> pixels_;
    std::recursive_mutex mutex_;
    std::atomic<uint64_t> version_{0};
    std::atomic<void (*)()> change_listener_{nullptr};
};

// The one screen of the device.
Screen& screen();

// Writes RGB565 pixels (width x height, row by row) as an 8-bit RGB PNG file, as
// Screen::save_png does: for pictures of the host around the screen (the window with its lamps).
bool save_png_rgb565(const std::string& host_path, const uint16_t* pixels, int width, int height,
                     std::string* error = nullptr);

}  // namespace plat
