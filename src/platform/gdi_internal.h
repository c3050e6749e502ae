// Internals shared by the drawing sources: a flat view of a drawing target ("surface"),
// pixel value conversions, row loads and stores, and the lock taken while a drawing call
// touches the screen.
#pragma once
#include <bit>
#include <cstring>
#include <mutex>

#include "gdi.h"

namespace plat::gdi_detail {

static_assert(std::endian::native == std::endian::little, "pixel memory is read as little-endian words");

// A target or source of drawing: rows of pixels with a palette for 1- and 8-bit formats.
struct Surface {
    uint8_t* top = nullptr;   // first byte of the top row
    ptrdiff_t pitch = 0;      // bytes from one row to the next one down (negative: bottom-up)
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Mono1;
    const Colour* palette = nullptr;   // for 1- and 8-bit formats (a mask reads black, white)
    int palette_size = 0;
    bool mask = false;        // 1-bit without palette
    bool writable = false;
    bool screen = false;

    bool valid() const { return top != nullptr && width > 0 && height > 0; }
    uint8_t* row(int y) const { return top + pitch * static_cast<ptrdiff_t>(y); }
    bool same_memory(const Surface& o) const { return top == o.top && pitch == o.pitch; }
};

Surface surface_of(const Bitmap& b);
Surface screen_surface();

// A box of target pixels [x0, x1) x [y0, y1), inside its target.
struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The part of a rectangle (64-bit edges, any values) inside a box.
Box clip_to(const Box& limit, int64_t left, int64_t top, int64_t right, int64_t bottom);

// The bits of a native value of the format.
constexpr uint32_t value_mask(PixelFormat f) {
    switch (f) {
    case PixelFormat::Mono1: return 0x1;
    case PixelFormat::Indexed8: return 0xFF;
    case PixelFormat::Rgb555: return 0x7FFF;
    case PixelFormat::Rgb565: return 0xFFFF;
    case PixelFormat::Bgr24: return 0xFFFFFF;
    case PixelFormat::Bgrx32: return 0xFFFFFFFF;
    }
    return 0;
}

inline bool is_palette_format(PixelFormat f) { return f == PixelFormat::Mono1 || f == PixelFormat::Indexed8; }

// Colour word <-> native values of the direct formats.
inline uint32_t colour_to_565(Colour c) {
    return ((red_of(c) >> 3) << 11) | ((green_of(c) >> 2) << 5) | (blue_of(c) >> 3);
}
inline uint32_t colour_to_555(Colour c) {
    return ((red_of(c) >> 3) << 10) | ((green_of(c) >> 3) << 5) | (blue_of(c) >> 3);
}
inline uint32_t colour_to_rgb24(Colour c) {
    return static_cast<uint32_t>(red_of(c)) << 16 | static_cast<uint32_t>(green_of(c)) << 8 | blue_of(c);
}
inline uint8_t widen5(uint32_t v) { return static_cast<uint8_t>(v << 3 | v >> 2); }
inline uint8_t widen6(uint32_t v) { return static_cast<uint8_t>(v << 2 | v >> 4); }
inline Colour colour_from_565(uint32_t p) { return rgb(widen5(p >> 11 & 0x1F), widen6(p >> 5 & 0x3F), widen5(p & 0x1F)); }
inline Colour colour_from_555(uint32_t p) { return rgb(widen5(p >> 10 & 0x1F), widen5(p >> 5 & 0x1F), widen5(p & 0x1F)); }
inline Colour colour_from_rgb24(uint32_t p) {
    return rgb(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
}

// The palette entry nearest to a colour (squared RGB distance, the lowest index on a tie).
int nearest_index(const Colour* palette, int count, Colour c);

// Native value of a surface -> colour word, and back (nearest entry for palette formats).
Colour native_to_colour(const Surface& s, uint32_t v);
uint32_t colour_to_native(const Surface& s, Colour c);

// Loads n native values of row y from column x0 on; stores them back. The caller keeps
// the span inside the surface.
void load_row(const Surface& s, int y, int x0, int n, uint32_t* out);
void store_row(const Surface& s, int y, int x0, int n, const uint32_t* in);
// Stores only the values whose keep flag is non-zero.
void store_row_masked(const Surface& s, int y, int x0, int n, const uint32_t* in, const uint8_t* keep);
// Sets every pixel of the box (inside the surface) to a native value.
void fill_box(const Surface& s, const Box& box, uint32_t value);

// The height to ask a FontSpec of the default face for so that its em (the size FreeType
// calls the pixel size) is em pixels.
int default_cell_height(int em);

// Held for one drawing call: the screen lock when the call touches the screen (target or
// source); on the way out, a call that changed the screen raises its change counter.
class DrawLock {
public:
    explicit DrawLock(bool screen_involved);
    ~DrawLock();
    DrawLock(const DrawLock&) = delete;
    DrawLock& operator=(const DrawLock&) = delete;
    void changed() { changed_ = true; }

private:
    std::unique_lock<std::recursive_mutex> lock_;
    bool changed_ = false;
};

// Scratch rows reused by the drawing calls of one thread.
struct Scratch {
    std::vector<uint32_t> a, b, c, d;
    std::vector<uint8_t> keep;
    std::vector<uint8_t> bytes;
    void reserve(size_t n);
};
Scratch& scratch();

}  // namespace plat::gdi_detail

namespace plat {

// Access to a DC's state for the drawing sources.
struct DcAccess {
    static gdi_detail::Surface surface(const DC& dc);
    // The DC's clip inside its target (empty when it has no target).
    static gdi_detail::Box clip_box(const DC& dc, const gdi_detail::Surface& s);
};

}  // namespace plat
