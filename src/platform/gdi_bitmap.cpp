// Bitmaps, brushes, rectangles and the pixel conversions the drawing calls share.
#include <algorithm>
#include <climits>
#include <utility>

#include "gdi_internal.h"

namespace plat {

using namespace gdi_detail;

// ------------------------------------------------------------------ rectangles

namespace {

// Turns blocks of pixel memory into checked bitmaps and moves pixels between six storage formats
// and two common forms: native values in 32-bit words, and colour words. New memory, caller memory
// and packed DIBs all pass through wrap_read_only, which checks dimensions, stride, size and
// palette before a Bitmap gets its pointer. Pixel access then goes through surface_of, whose
// signed pitch hides the row order, and through load_row and store_row, which leave bounds to
// their callers. The screen is described by the same Surface type, so drawing code treats it like
// a bitmap but holds a DrawLock. Temporary rows come from one Scratch per thread.
int clamp_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// The given right and bottom belong to the rectangle, while Rect excludes its own, so one is
// added: (0, 0, 9, 9) becomes {0, 0, 10, 10}. The sum is made in 64 bits because INT_MAX + 1 would
// overflow an int; it is clamped back to INT_MAX.
Rect rect_from_inclusive(int left, int top, int right, int bottom) {
    return Rect{left, top, clamp_int(int64_t{right} + 1), clamp_int(int64_t{bottom} + 1)};
}

Rect rect_from_size(int x, int y, int width, int height) {
    // A zero or negative size gives a rectangle without area that still keeps its position, never
    // one with right below left.
    if (width < 1 || height < 1) return Rect{x, y, x, y};
    return Rect{x, y, clamp_int(int64_t{x} + width), clamp_int(int64_t{y} + height)};
}

Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    // Rectangles that miss each other would leave left above right here; a default Rect is
    // returned instead, so callers never see inverted edges.
    return r.empty() ? Rect{} : r;
}

// ------------------------------------------------------------------ formats

int bits_per_pixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::Mono1: return 1;
    case PixelFormat::Indexed8: return 8;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565: return 16;
    case PixelFormat::Bgr24: return 24;
    case PixelFormat::Bgrx32: return 32;
    }
    // Reached only for a value outside the enumerators. The zero makes bitmap_stride return 0 too,
    // which create treats as failure.
    return 0;
}

size_t bitmap_stride(int width, PixelFormat format) {
    // Zero means that no stride exists. The width is checked before the casts below, where a
    // negative one would turn into a huge size_t.
    if (width < 1 || width > kMaxBitmapSide) return 0;
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel(format));
    // Rounds up to whole 32-bit words: 10 pixels of Bgr24 are 240 bits, (240 + 31) / 32 = 8 words,
    // so 32 bytes although the pixels fill only 30.
    return (bits + 31) / 32 * 4;
}

namespace {

// The bytes that pixels really occupy, without the padding of bitmap_stride: 10 pixels of Mono1
// give (10 + 7) / 8 = 2. The width must already be known to be positive.
size_t row_bytes(int width, PixelFormat format) {
    return (static_cast<size_t>(width) * static_cast<size_t>(bits_per_pixel(format)) + 7) / 8;
}

// Zero for the direct formats, so settle_palette refuses any non-empty palette given with them.
size_t max_palette(PixelFormat f) {
    return f == PixelFormat::Mono1 ? 2 : f == PixelFormat::Indexed8 ? 256 : 0;
}

std::vector<Colour> grey_ramp() {
    std::vector<Colour> p(256);
    for (int i = 0; i < 256; ++i) p[i] = rgb(static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    return p;
}

// Checks and completes a palette for a format; false when it does not fit.
bool settle_palette(PixelFormat f, std::vector<Colour>& palette) {
    // A shorter palette is accepted; native_to_colour reads an index past its end as black.
    if (palette.size() > max_palette(f)) return false;
    for (Colour& c : palette) c &= 0xFFFFFF;
    // Only the 8-bit format gets a default. An empty 1-bit palette stays empty, because that is
    // what marks the bitmap as a mask.
    if (f == PixelFormat::Indexed8 && palette.empty()) palette = grey_ramp();
    return true;
}

}  // namespace

// ------------------------------------------------------------------ Bitmap

Bitmap::Bitmap(Bitmap&& o) noexcept { *this = std::move(o); }

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
    // Without this test a self-move would reach o.reset() and wipe the object it had just
    // assigned.
    if (this == &o) return *this;
    base_ = o.base_;
    // Frees the buffer this bitmap owned before. The moved buffer keeps its address, so the base_
    // copied above stays right.
    owned_ = std::move(o.owned_);
    width_ = o.width_;
    height_ = o.height_;
    stride_ = o.stride_;
    format_ = o.format_;
    order_ = o.order_;
    read_only_ = o.read_only_;
    palette_ = std::move(o.palette_);
    // The source still holds a base_ into memory that now belongs to this object; clearing it
    // makes its row() return null.
    o.reset();
    return *this;
}

Bitmap::~Bitmap() = default;

// Clears base_ together with owned_, since base_ may point into that buffer. For wrapped pixels
// owned_ is empty and the caller's memory is left alone.
void Bitmap::reset() {
    base_ = nullptr;
    owned_.reset();
    width_ = height_ = 0;
    stride_ = 0;
    format_ = PixelFormat::Mono1;
    order_ = RowOrder::TopDown;
    read_only_ = false;
    palette_.clear();
}

Bitmap Bitmap::create(int width, int height, PixelFormat format, RowOrder order, std::vector<Colour> palette) {
    if (height < 1 || height > kMaxBitmapSide) return Bitmap();
    const size_t stride = bitmap_stride(width, format);
    // A stride of 0 covers a bad width as well as an unknown format.
    if (stride == 0 || stride * static_cast<size_t>(height) > kMaxBitmapBytes) return Bitmap();
    const size_t bytes = stride * static_cast<size_t>(height);
    // The trailing parentheses zero the pixels, and nothrow turns an allocation failure into a
    // null pointer and so into an empty Bitmap.
    std::unique_ptr<uint8_t[]> owned(new (std::nothrow) uint8_t[bytes]());
    if (!owned) return Bitmap();
    // The new pixels, wrapped with the same checks as pixels from elsewhere, then owned.
    Bitmap b = wrap(owned.get(), bytes, width, height, format, order, std::move(palette), stride);
    // Ownership moves only after wrap has accepted everything. If it refuses, for example because
    // the palette is too long, the local pointer frees the memory on return.
    if (b.valid()) b.owned_ = std::move(owned);
    return b;
}

Bitmap Bitmap::wrap(void* bits, size_t size_bytes, int width, int height, PixelFormat format, RowOrder order,
                    std::vector<Colour> palette, size_t stride) {
    // All checks are done by the read-only variant, and only the flag changes afterwards. A
    // refused bitmap has a null base_, so clearing its flag opens nothing for writing. The pixels
    // are not copied, so the caller must keep them alive as long as the Bitmap uses them.
    Bitmap b = wrap_read_only(bits, size_bytes, width, height, format, order, std::move(palette), stride);
    b.read_only_ = false;
    return b;
}

Bitmap Bitmap::wrap_read_only(const void* bits, size_t size_bytes, int width, int height, PixelFormat format,
                              RowOrder order, std::vector<Colour> palette, size_t stride) {
    // Nothing is stored in b until every check has passed, so each early return hands back an
    // untouched empty Bitmap.
    Bitmap b;
    if (bits == nullptr || width < 1 || width > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide) return b;
    // Zero asks for the usual 4-byte aligned stride. An explicit stride may be any size that holds
    // a row, even an odd one.
    if (stride == 0) stride = bitmap_stride(width, format);
    // The upper limit also keeps the multiplication below bounded.
    if (stride < row_bytes(width, format) || stride > kMaxBitmapBytes) return b;
    // The last row needs only its own bytes, not a whole stride.
    const size_t need = stride * static_cast<size_t>(height - 1) + row_bytes(width, format);
    // With 3 rows of 10 Bgr24 pixels and a stride of 32, need is 32 * 2 + 30 = 94 bytes, so a
    // 94-byte buffer is accepted although 3 strides make 96.
    if (need > size_bytes) return b;
    if (!settle_palette(format, palette)) return b;
    // The const is cast away only because one pointer member serves both kinds of bitmap.
    // read_only_, set below, is what makes row(), set_pixel and clear refuse to write.
    b.base_ = static_cast<uint8_t*>(const_cast<void*>(bits));
    b.width_ = width;
    b.height_ = height;
    b.stride_ = stride;
    b.format_ = format;
    b.order_ = order;
    b.read_only_ = true;
    b.palette_ = std::move(palette);
    return b;
}

namespace {

// Built byte by byte, so the header may sit at any alignment.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

Bitmap Bitmap::wrap_dib(const uint8_t* info, size_t info_size, const void* bits, size_t bits_size) {
    constexpr size_t kHeader = 40;
    if (info == nullptr || info_size < kHeader) return Bitmap();
    const uint32_t header_size = le32(info);
    // A header longer than 40 bytes is accepted; the colour table or masks are then looked for
    // after its full length. The second test keeps the subtraction for left from wrapping below
    // zero.
    if (header_size < kHeader || header_size > info_size) return Bitmap();
    // The width is not tested here: wrap_read_only refuses one below 1 or above kMaxBitmapSide.
    const int32_t width = static_cast<int32_t>(le32(info + 4));
    const int32_t raw_height = static_cast<int32_t>(le32(info + 8));
    const uint16_t bit_count = le16(info + 14);
    const uint32_t compression = le32(info + 16);
    const uint32_t colours_used = le32(info + 32);
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (raw_height == INT32_MIN || raw_height == 0) return Bitmap();
    // The sign of the height carries the row order: -480 means 480 rows from the top down, 480
    // means rows from the bottom up.
    const RowOrder order = raw_height < 0 ? RowOrder::TopDown : RowOrder::BottomUp;
    const int height = raw_height < 0 ? -raw_height : raw_height;

    PixelFormat format;
    std::vector<Colour> palette;
    const uint8_t* after = info + header_size;
    const size_t left = info_size - header_size;
    switch (bit_count) {
    case 1:
    case 8: {
        if (compression != 0) return Bitmap();
        format = bit_count == 1 ? PixelFormat::Mono1 : PixelFormat::Indexed8;
        const size_t full = size_t{1} << bit_count;
        // Zero stands for a full table, and a larger count is capped: 300 colours at 8 bits become
        // 256. The cap also keeps the palette within what settle_palette accepts.
        const size_t n = colours_used == 0 ? full : std::min<size_t>(colours_used, full);
        if (n * 4 > left) return Bitmap();
        palette.resize(n);
        // Table entries are four bytes in the order blue, green, red and one unused.
        for (size_t i = 0; i < n; ++i) palette[i] = rgb(after[i * 4 + 2], after[i * 4 + 1], after[i * 4]);
        // A 1-bit picture always has colours; it is never a mask.
        if (format == PixelFormat::Mono1 && palette.empty()) palette = {0, 0xFFFFFF};
        break;
    }
    case 16: {
        format = PixelFormat::Rgb555;
        // Compression 3 is the bit-field form: three 32-bit channel masks follow the header. Only
        // the 565 and 555 layouts are taken; without masks, 16 bits mean 555.
        if (compression == 3) {
            if (left < 12) return Bitmap();
            const uint32_t r = le32(after), g = le32(after + 4), b = le32(after + 8);
            if (r == 0xF800 && g == 0x07E0 && b == 0x001F)
                format = PixelFormat::Rgb565;
            else if (!(r == 0x7C00 && g == 0x03E0 && b == 0x001F))
                return Bitmap();
        } else if (compression != 0) {
            return Bitmap();
        }
        break;
    }
    case 24:
        if (compression != 0) return Bitmap();
        format = PixelFormat::Bgr24;
        break;
    case 32:
        if (compression == 3) {
            if (left < 12) return Bitmap();
            // The masks must describe exactly the byte order of Bgrx32, since load_row copies
            // those pixels without rearranging channels.
            if (!(le32(after) == 0xFF0000 && le32(after + 4) == 0xFF00 && le32(after + 8) == 0xFF)) return Bitmap();
        } else if (compression != 0) {
            return Bitmap();
        }
        format = PixelFormat::Bgrx32;
        break;
    default: return Bitmap();
    }
    // Rows of a packed bitmap are always 4-byte aligned.
    return wrap_read_only(bits, bits_size, width, height, format, order, std::move(palette), 0);
}

uint8_t* Bitmap::row(int y) {
    if (read_only_) return nullptr;
    // as_const selects the const overload below; a plain row(y) would call this function again
    // without end.
    return const_cast<uint8_t*>(std::as_const(*this).row(y));
}

const uint8_t* Bitmap::row(int y) const {
    if (!base_ || y < 0 || y >= height_) return nullptr;
    // In a bottom-up bitmap of 4 rows, y = 0 is row 3 in memory.
    const size_t r = order_ == RowOrder::TopDown ? static_cast<size_t>(y) : static_cast<size_t>(height_ - 1 - y);
    return base_ + r * stride_;
}

bool Bitmap::set_palette(std::vector<Colour> palette) {
    if (!valid() || !is_palette_format(format_)) return false;
    // Works on the parameter, so a refused palette leaves the current one in place. An empty one
    // gives an 8-bit bitmap the grey ramp and turns a 1-bit bitmap into a mask. A Surface taken
    // earlier still points at the old palette and must be taken again.
    if (!settle_palette(format_, palette)) return false;
    palette_ = std::move(palette);
    return true;
}

uint32_t Bitmap::pixel(int x, int y) const {
    // load_row does no bounds check, so this test is what keeps the read inside the memory.
    // Outside pixels read as 0.
    if (x < 0 || x >= width_ || y < 0 || y >= height_ || !base_) return 0;
    uint32_t v = 0;
    load_row(surface_of(*this), y, x, 1, &v);
    return v;
}

Colour Bitmap::colour_at(int x, int y) const {
    if (x < 0 || x >= width_ || y < 0 || y >= height_ || !base_) return 0;
    const Surface s = surface_of(*this);
    uint32_t v = 0;
    load_row(s, y, x, 1, &v);
    // Palette formats are looked up here, so the result is a colour word where pixel() would give
    // an index. A mask yields black or white.
    return native_to_colour(s, v);
}

void Bitmap::set_pixel(int x, int y, uint32_t value) {
    if (x < 0 || x >= width_ || y < 0 || y >= height_ || !base_ || read_only_) return;
    // Drops bits the format cannot hold: 0xFFFF becomes 0x7FFF in Rgb555, and 2 becomes 0 in
    // Mono1.
    value &= value_mask(format_);
    store_row(surface_of(*this), y, x, 1, &value);
}

void Bitmap::clear(uint32_t value) {
    if (!base_ || read_only_) return;
    fill_box(surface_of(*this), Box{0, 0, width_, height_}, value & value_mask(format_));
}

// ------------------------------------------------------------------ Brush

Brush Brush::solid(Colour colour) {
    Brush b;
    b.kind_ = Kind::Solid;
    b.colour_ = colour & 0xFFFFFF;
    return b;
}

Brush Brush::pattern(const Bitmap& bitmap) {
    Brush b;
    if (!bitmap.valid()) return b;
    b.kind_ = Kind::Pattern;
    b.mask_ = bitmap.is_mask();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Smaller bitmaps repeat and larger ones give only their top-left 8 by 8 pixels. A
            // width of 3 yields the columns 0 1 2 0 1 2 0 1.
            const int sx = x % bitmap.width(), sy = y % bitmap.height();
            if (b.mask_) {
                // The leftmost pixel goes to the highest bit, the order pattern_at reads back. The
                // samples are copied, so the brush does not need the bitmap afterwards.
                if (bitmap.pixel(sx, sy)) b.bits_[y] = static_cast<uint8_t>(b.bits_[y] | (0x80 >> x));
            } else {
                b.colours_[y * 8 + x] = bitmap.colour_at(sx, sy);
            }
        }
    }
    return b;
}

uint32_t Brush::pattern_at(int x, int y) const {
    // Masking also wraps negative coordinates correctly: -1 & 7 is 7, where -1 % 8 would be -1.
    x &= 7;
    y &= 7;
    switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Solid: return colour_;
    // A mask pattern answers 0 or 1, a coloured one a colour word; callers must know which kind
    // they hold.
    case Kind::Pattern: return mask_ ? (bits_[y] >> (7 - x)) & 1u : colours_[y * 8 + x];
    }
    return 0;
}

}  // namespace plat

// ------------------------------------------------------------------ shared internals

namespace plat::gdi_detail {

namespace {

const Colour kMaskPalette[2] = {0x000000, 0xFFFFFF};

}  // namespace

Surface surface_of(const Bitmap& b) {
    Surface s;
    if (!b.valid()) return s;
    s.width = b.width();
    s.height = b.height();
    s.format = b.format();
    const uint8_t* base = b.bits();
    const ptrdiff_t stride = static_cast<ptrdiff_t>(b.stride());
    if (b.row_order() == RowOrder::TopDown) {
        s.top = const_cast<uint8_t*>(base);
        s.pitch = stride;
    } else {
        // The top row of a bottom-up bitmap is the last in memory. With 3 rows and a stride of 32,
        // top is base + 64 and pitch is -32, so row(2) lands on base.
        s.top = const_cast<uint8_t*>(base) + stride * (b.height() - 1);
        s.pitch = -stride;
    }
    if (b.is_mask()) {
        s.mask = true;
        s.palette = kMaskPalette;
        s.palette_size = 2;
    } else if (is_palette_format(b.format())) {
        // Borrowed from the bitmap, so the Surface must not outlive it.
        s.palette = b.palette().data();
        s.palette_size = static_cast<int>(b.palette().size());
    }
    // store_row does not look at this flag; whoever writes through a Surface has to test it first.
    s.writable = !b.read_only();
    return s;
}

Surface screen_surface() {
    Surface s;
    s.top = reinterpret_cast<uint8_t*>(screen().pixels());
    s.pitch = static_cast<ptrdiff_t>(kScreenWidth) * 2;
    s.width = kScreenWidth;
    s.height = kScreenHeight;
    s.format = PixelFormat::Rgb565;
    s.writable = true;
    s.screen = true;
    return s;
}

Box clip_to(const Box& limit, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // Compared as 64-bit values first: only a non-empty result, which lies inside the
    // limit, is narrowed to int.
    const int64_t x0 = std::max<int64_t>(limit.x0, left), y0 = std::max<int64_t>(limit.y0, top);
    const int64_t x1 = std::min<int64_t>(limit.x1, right), y1 = std::min<int64_t>(limit.y1, bottom);
    // Tested before narrowing, because edges that miss the limit may not fit an int.
    if (x1 <= x0 || y1 <= y0) return Box{};
    return Box{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
}

int nearest_index(const Colour* palette, int count, Colour c) {
    if (count <= 0) return 0;
    const int r = red_of(c), g = green_of(c), b = blue_of(c);
    int best = 0;
    int best_d = INT_MAX;
    for (int i = 0; i < count; ++i) {
        const int dr = red_of(palette[i]) - r, dg = green_of(palette[i]) - g, db = blue_of(palette[i]) - b;
        const int d = dr * dr + dg * dg + db * db;
        // A strict comparison keeps the first of several equally near entries. The largest
        // possible distance is 3 * 255 * 255 = 195075, well inside an int.
        if (d < best_d) {
            best_d = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

Colour native_to_colour(const Surface& s, uint32_t v) {
    switch (s.format) {
    case PixelFormat::Mono1:
    case PixelFormat::Indexed8: return static_cast<int>(v) < s.palette_size ? s.palette[v] & 0xFFFFFF : 0;
    case PixelFormat::Rgb555: return colour_from_555(v);
    case PixelFormat::Rgb565: return colour_from_565(v);
    case PixelFormat::Bgr24:
    case PixelFormat::Bgrx32: return colour_from_rgb24(v);
    }
    return 0;
}

uint32_t colour_to_native(const Surface& s, Colour c) {
    switch (s.format) {
    case PixelFormat::Mono1:
    // On a mask this picks between black and white: 0x808080 is 3 * 128² = 49152 from black and 3
    // * 127² = 48387 from white, so it gives 1.
    case PixelFormat::Indexed8: return static_cast<uint32_t>(nearest_index(s.palette, s.palette_size, c));
    case PixelFormat::Rgb555: return colour_to_555(c);
    case PixelFormat::Rgb565: return colour_to_565(c);
    case PixelFormat::Bgr24:
    case PixelFormat::Bgrx32: return colour_to_rgb24(c);
    }
    return 0;
}

void load_row(const Surface& s, int y, int x0, int n, uint32_t* out) {
    const uint8_t* row = s.row(y);
    switch (s.format) {
    case PixelFormat::Mono1:
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i;
            // Pixel 0 is the highest bit of its byte: x = 10 reads byte 1, shifted right by 5.
            out[i] = (row[x >> 3] >> (7 - (x & 7))) & 1u;
        }
        break;
    case PixelFormat::Indexed8:
        for (int i = 0; i < n; ++i) out[i] = row[x0 + i];
        break;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565: {
        const uint8_t* p = row + static_cast<ptrdiff_t>(x0) * 2;
        for (int i = 0; i < n; ++i) {
            uint16_t v;
            // Copied with memcpy because an odd stride can leave a row off a 2-byte boundary.
            std::memcpy(&v, p + i * 2, 2);
            out[i] = v;
        }
        break;
    }
    case PixelFormat::Bgr24: {
        const uint8_t* p = row + static_cast<ptrdiff_t>(x0) * 3;
        for (int i = 0; i < n; ++i, p += 3)
            out[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
        break;
    }
    case PixelFormat::Bgrx32: std::memcpy(out, row + static_cast<ptrdiff_t>(x0) * 4, static_cast<size_t>(n) * 4); break;
    }
}

void store_row(const Surface& s, int y, int x0, int n, const uint32_t* in) {
    uint8_t* row = s.row(y);
    switch (s.format) {
    case PixelFormat::Mono1:
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i;
            // Only this one bit is changed, so neighbours sharing the byte survive a span that
            // starts or ends inside it.
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            if (in[i] & 1)
                row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | bit);
            else
                row[x >> 3] = static_cast<uint8_t>(row[x >> 3] & ~bit);
        }
        break;
    case PixelFormat::Indexed8:
        for (int i = 0; i < n; ++i) row[x0 + i] = static_cast<uint8_t>(in[i]);
        break;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565: {
        uint8_t* p = row + static_cast<ptrdiff_t>(x0) * 2;
        for (int i = 0; i < n; ++i) {
            const uint16_t v = static_cast<uint16_t>(in[i]);
            std::memcpy(p + i * 2, &v, 2);
        }
        break;
    }
    case PixelFormat::Bgr24: {
        uint8_t* p = row + static_cast<ptrdiff_t>(x0) * 3;
        for (int i = 0; i < n; ++i, p += 3) {
            p[0] = static_cast<uint8_t>(in[i]);
            p[1] = static_cast<uint8_t>(in[i] >> 8);
            p[2] = static_cast<uint8_t>(in[i] >> 16);
        }
        break;
    }
    case PixelFormat::Bgrx32: std::memcpy(row + static_cast<ptrdiff_t>(x0) * 4, in, static_cast<size_t>(n) * 4); break;
    }
}

void store_row_masked(const Surface& s, int y, int x0, int n, const uint32_t* in, const uint8_t* keep) {
    // Runs of kept pixels are stored together.
    int i = 0;
    while (i < n) {
        while (i < n && !keep[i]) ++i;
        int j = i;
        while (j < n && keep[j]) ++j;
        // With keep = 0 1 1 0 1 this stores two pixels at x0 + 1 and then one at x0 + 4.
        if (j > i) store_row(s, y, x0 + i, j - i, in + i);
        i = j;
    }
}

void fill_box(const Surface& s, const Box& box, uint32_t value) {
    if (box.empty()) return;
    const int n = box.x1 - box.x0;
    auto& sc = scratch();
    // The fill overwrites a and bytes of the thread's scratch, so a caller must not keep values
    // there across this call.
    sc.reserve(static_cast<size_t>(n));
    // A 1-bit box may start or end inside a byte, so its rows cannot be copied as whole bytes.
    if (s.format == PixelFormat::Mono1) {
        std::fill(sc.a.begin(), sc.a.begin() + n, value);
        for (int y = box.y0; y < box.y1; ++y) store_row(s, y, box.x0, n, sc.a.data());
        return;
    }
    // One row of packed pixels, copied into every row of the box.
    const size_t bytes_per_pixel = static_cast<size_t>(bits_per_pixel(s.format)) / 8;
    const size_t bytes = bytes_per_pixel * static_cast<size_t>(n);
    if (sc.bytes.size() < bytes) sc.bytes.resize(bytes);
    std::fill(sc.a.begin(), sc.a.begin() + n, value);
    // A copy of the surface aimed at the scratch buffer lets store_row do the packing. Only row 0
    // is used, so the pitch it keeps does not matter.
    Surface packed = s;
    packed.top = sc.bytes.data();
    store_row(packed, 0, 0, n, sc.a.data());
    for (int y = box.y0; y < box.y1; ++y)
        std::memcpy(s.row(y) + bytes_per_pixel * static_cast<size_t>(box.x0), sc.bytes.data(), bytes);
}

DrawLock::DrawLock(bool screen_involved) {
    if (screen_involved) lock_ = screen().lock();
}

DrawLock::~DrawLock() {
    // Runs while the lock is still held, since lock_ is released only after this body. Changes to
    // a bitmap alone leave the screen's counter untouched.
    if (lock_.owns_lock() && changed_) screen().mark_dirty();
}

void Scratch::reserve(size_t n) {
    // Only a is measured, so these five vectors must always grow together. Growing may move them:
    // take data() pointers after the call. bytes is sized separately by fill_box.
    if (a.size() < n) {
        a.resize(n);
        b.resize(n);
        c.resize(n);
        d.resize(n);
        keep.resize(n);
    }
}

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

}  // namespace plat::gdi_detail
