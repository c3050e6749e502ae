// Device contexts: fills with brushes and raster operations, lines and rectangles, and
// plain, stretched and transparent blits with conversion between the pixel formats.
#include "gdi.h"

#include <algorithm>
#include <array>

#include "gdi_internal.h"

namespace plat {

using namespace gdi_detail;

// ------------------------------------------------------------------ DC state

gdi_detail::Surface DcAccess::surface(const DC& dc) {
    // The screen flag is tested before the bitmap. A DC with neither yields an empty Surface, and
    // callers test valid() or writable on it before they draw.
    if (dc.screen_) return screen_surface();
    if (dc.bitmap_) return surface_of(*dc.bitmap_);
    return Surface{};
}

// Gives the part of the target that may be drawn: the whole surface cut by the clip rectangle if
// one is set. The drawing calls cut their own rectangles against this box, so coordinates that
// reach the row functions are never outside the surface.
gdi_detail::Box DcAccess::clip_box(const DC& dc, const gdi_detail::Surface& s) {
    if (!s.valid()) return Box{};
    const Box whole{0, 0, s.width, s.height};
    if (!dc.has_clip_) return whole;
    return clip_to(whole, dc.clip_.left, dc.clip_.top, dc.clip_.right, dc.clip_.bottom);
}

DC DC::screen() {
    DC dc;
    dc.screen_ = true;
    return dc;
}

// Also turns a screen DC into a bitmap DC, in which case there is no previous bitmap and null is
// returned. Only the pointer is kept and it is followed on every later drawing call, so the bitmap
// must stay alive while it is selected.
Bitmap* DC::select(Bitmap* target) {
    Bitmap* previous = screen_ ? nullptr : bitmap_;
    bitmap_ = target;
    screen_ = false;
    return previous;
}

Size DC::size() const {
    const Surface s = DcAccess::surface(*this);
    return s.valid() ? Size{s.width, s.height} : Size{};
}

// Without a target the answer is Mono1, the same format create_compatible_bitmap falls back to.
PixelFormat DC::format() const {
    const Surface s = DcAccess::surface(*this);
    return s.valid() ? s.format : PixelFormat::Mono1;
}

Bitmap DC::create_compatible_bitmap(int width, int height) const {
    if (screen_) return Bitmap::create(width, height, PixelFormat::Rgb565);
    // The palette goes along with the format, so blits between the two bitmaps can copy indexes
    // unchanged. The new bitmap is top-down whatever the row order of the selected one.
    if (bitmap_ && bitmap_->valid()) return Bitmap::create(width, height, bitmap_->format(), RowOrder::TopDown, bitmap_->palette());
    return Bitmap::create(width, height, PixelFormat::Mono1);
}

// The rectangle is stored as given and cut to the target only when something is drawn, so it may
// reach outside the target and it stays in force when another bitmap is selected.
void DC::set_clip(const Rect& clip) {
    clip_ = clip;
    has_clip_ = true;
}

void DC::clear_clip() {
    has_clip_ = false;
    clip_ = Rect{};
}

// A clip that was set comes back exactly as given, even where it is larger than the target.
Rect DC::clip() const {
    if (has_clip_) return clip_;
    const Size s = size();
    return Rect{0, 0, s.width, s.height};
}

// ------------------------------------------------------------------ raster operations

namespace {

// The operation's truth table sits in bits 16 to 23 of the full code: 0x00CC0020 (plain copy)
// gives 0xCC. The other bits are ignored.
uint8_t rop_code(uint32_t rop) { return static_cast<uint8_t>((rop >> 16) & 0xFF); }
// Compares each pair of table entries that differ only in the source bit; if a pair differs, the
// source matters. For 0xCC, (0x33 ^ 0xCC) & 0x33 is 0x33, so it does; for 0xF0, (0x3C ^ 0xF0) &
// 0x33 is 0, so it does not.
bool rop_needs_source(uint8_t c) { return ((c >> 2) ^ c) & 0x33; }
// The same test for the pattern bit, which is four entries apart: entries 0 to 3 are compared with
// 4 to 7.
bool rop_needs_pattern(uint8_t c) { return ((c >> 4) ^ c) & 0x0F; }
// The same test for the destination bit, which separates neighbouring entries: the even ones are
// compared with the odd ones.
bool rop_needs_dest(uint8_t c) { return ((c >> 1) ^ c) & 0x55; }

// Any of the 256 operations, bit by bit: bit i of the code is the result for pattern bit
// (i >> 2) & 1, source bit (i >> 1) & 1 and destination bit i & 1.
inline uint32_t rop_generic(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    // Each set bit of the code adds one product term, computed for all 32 bits at once. For 0x88,
    // bits 3 and 7 add (~p & s & d) and (p & s & d), which together are s & d. Bits above the
    // pixel's width may come out set, so the caller masks the result.
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code >> i & 1)) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

// The 8 pattern values of one target row, in the target's native values.
using PatternRow = std::array<uint32_t, 8>;
using Pattern = std::array<PatternRow, 8>;

// Combines out[i] = op(P, S, D) for a span of pixels starting at target column x0. s and d
// may be null when the operation does not read them; out may be d.
void combine(uint8_t code, const PatternRow* p, int x0, const uint32_t* s, const uint32_t* d, uint32_t* out, int n,
             uint32_t mask) {
    // Every result is masked because the inverting operations set the bits above the pixel's
    // width. Element i is written only after its inputs at i were read, which is what allows out
    // and d to be the same array.
    auto each = [&](auto f) {
        for (int i = 0; i < n; ++i) out[i] = f(i) & mask;
    };
    // The pattern is indexed by the target column, not by the position in the span, so areas
    // filled separately with the same brush join without a seam.
    auto P = [&](int i) { return (*p)[static_cast<size_t>((x0 + i) & 7)]; };
    // The listed codes have loops of their own and read their operands without a null test. The
    // caller must therefore pass each operand that the rop_needs_ functions report for the code.
    switch (code) {
    case 0x00: each([](int) { return 0u; }); break;
    case 0xFF: each([](int) { return ~0u; }); break;
    case 0xCC: each([&](int i) { return s[i]; }); break;
    case 0x33: each([&](int i) { return ~s[i]; }); break;
    case 0x88: each([&](int i) { return s[i] & d[i]; }); break;
    case 0xEE: each([&](int i) { return s[i] | d[i]; }); break;
    case 0x66: each([&](int i) { return s[i] ^ d[i]; }); break;
    case 0x44: each([&](int i) { return s[i] & ~d[i]; }); break;
    case 0x11: each([&](int i) { return ~(s[i] | d[i]); }); break;
    case 0xBB: each([&](int i) { return ~s[i] | d[i]; }); break;
    case 0x55: each([&](int i) { return ~d[i]; }); break;
    case 0xAA: each([&](int i) { return d[i]; }); break;
    case 0xF0: each([&](int i) { return P(i); }); break;
    case 0x0F: each([&](int i) { return ~P(i); }); break;
    case 0x5A: each([&](int i) { return P(i) ^ d[i]; }); break;
    case 0xA0: each([&](int i) { return P(i) & d[i]; }); break;
    case 0xFA: each([&](int i) { return P(i) | d[i]; }); break;
    case 0xC0: each([&](int i) { return P(i) & s[i]; }); break;
    case 0xFB: each([&](int i) { return P(i) | ~s[i] | d[i]; }); break;
    default: {
        // An operand that was not passed counts as zero. Its value cannot change the result, since
        // a null operand is one the code does not depend on.
        const uint32_t zero = 0;
        for (int i = 0; i < n; ++i) {
            const uint32_t pv = p ? P(i) : zero, sv = s ? s[i] : zero, dv = d ? d[i] : zero;
            out[i] = rop_generic(code, pv, sv, dv) & mask;
        }
    }
    }
}

// The brush in the target's native values, laid on the target's pixel grid. False for the
// null brush.
bool make_pattern(const Surface& d, const Brush& brush, Colour text, Colour background, Pattern& out) {
    switch (brush.kind()) {
    case Brush::Kind::Null: return false;
    case Brush::Kind::Solid: {
        const uint32_t v = colour_to_native(d, brush.colour());
        for (auto& row : out) row.fill(v);
        return true;
    }
    case Brush::Kind::Pattern: {
        // A mask pattern has no colours of its own: its zero entries take the DC's text colour and
        // its nonzero entries the background colour, as they are at the time of drawing. In other
        // patterns each entry is itself a colour.
        uint32_t fore = 0, back = 0;
        if (brush.mask_pattern()) {
            fore = colour_to_native(d, text);
            back = colour_to_native(d, background);
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const uint32_t v = brush.pattern_at(x, y);
                out[y][x] = brush.mask_pattern() ? (v ? back : fore) : colour_to_native(d, v);
            }
        return true;
    }
    }
    return false;
}

// A raster operation without source over a box of the target.
void pattern_op(const DC& dc, const Surface& d, const Box& box, uint8_t code, const Brush& brush) {
    // There is no source here, so an operation that needs one draws nothing; pattern_blit with
    // code 0xCC ends at this line.
    if (box.empty() || !d.writable || rop_needs_source(code)) return;
    Pattern pat{};
    const bool need_pattern = rop_needs_pattern(code);
    // The null brush ends the call only if the operation reads the pattern. Code 0x55 (invert)
    // works with any brush.
    if (need_pattern && !make_pattern(d, brush, dc.text_colour(), dc.background_colour(), pat)) return;
    const uint32_t mask = value_mask(d.format);
    DrawLock lock(d.screen);
    // Marked before drawing because the box is known not to be empty and the shortcuts below
    // return directly.
    lock.changed();
    // Whole-box fills need no reading.
    if (code == 0x00) return fill_box(d, box, 0);
    // All bits set means the largest native value of the format, which in a palette format is an
    // index and not necessarily white.
    if (code == 0xFF) return fill_box(d, box, mask);
    // With a solid brush all 64 pattern entries are equal, so the first one stands for the whole
    // box.
    if (code == 0xF0 && brush.kind() == Brush::Kind::Solid) return fill_box(d, box, pat[0][0]);
    const int n = box.x1 - box.x0;
    auto& sc = scratch();
    // The buffer must have room for the full row before its data pointer is used in the loop.
    sc.reserve(static_cast<size_t>(n));
    const bool need_dest = rop_needs_dest(code);
    for (int y = box.y0; y < box.y1; ++y) {
        // The row is loaded into the same buffer that combine writes its result to, and is then
        // stored back from there.
        if (need_dest) load_row(d, y, box.x0, n, sc.d.data());
        combine(code, need_pattern ? &pat[static_cast<size_t>(y & 7)] : nullptr, box.x0, nullptr,
                need_dest ? sc.d.data() : nullptr, sc.d.data(), n, mask);
        store_row(d, y, box.x0, n, sc.d.data());
    }
}

}  // namespace

// ------------------------------------------------------------------ fills

void DC::fill_rect(const Rect& r, const Brush& brush) {
    // The right and bottom edges are excluded. Operation 0xF0 copies the pattern, so the null
    // brush leaves the target as it is.
    const Surface d = DcAccess::surface(*this);
    const Box box = clip_to(DcAccess::clip_box(*this, d), r.left, r.top, r.right, r.bottom);
    pattern_op(*this, d, box, 0xF0, brush);
}

void DC::fill_rect_inclusive(int left, int top, int right, int bottom, Colour colour) {
    const Surface d = DcAccess::surface(*this);
    // The last column and row are painted too, so the exclusive edges are one further: left 2 and
    // right 5 cover columns 2 to 5, four in all. The addition is done in 64 bits because right or
    // bottom may be the largest int.
    const Box box = clip_to(DcAccess::clip_box(*this, d), left, top, int64_t{right} + 1, int64_t{bottom} + 1);
    pattern_op(*this, d, box, 0xF0, Brush::solid(colour));
}

void DC::invert_rect(const Rect& r) {
    const Surface d = DcAccess::surface(*this);
    const Box box = clip_to(DcAccess::clip_box(*this, d), r.left, r.top, r.right, r.bottom);
    // Operation 0x55 inverts the native values and reads no pattern, so the brush passed here has
    // no effect. In a palette target it is the indexes that are inverted, not the colours.
    pattern_op(*this, d, box, 0x55, Brush());
}

void DC::frame_rect(const Rect& r, const Brush& brush) {
    if (r.empty()) return;
    const Surface d = DcAccess::surface(*this);
    const Box clip = DcAccess::clip_box(*this, d);
    // Held in 64 bits so that the one-pixel steps below cannot overflow at the extremes of int.
    const int64_t l = r.left, t = r.top, rt = r.right, b = r.bottom;
    pattern_op(*this, d, clip_to(clip, l, t, rt, t + 1), 0xF0, brush);
    // A rectangle one row high has its only row painted already. The side columns run from t + 1
    // to b - 1, between the two rows, so no pixel is painted twice.
    if (b - t > 1) pattern_op(*this, d, clip_to(clip, l, b - 1, rt, b), 0xF0, brush);
    pattern_op(*this, d, clip_to(clip, l, t + 1, l + 1, b - 1), 0xF0, brush);
    if (rt - l > 1) pattern_op(*this, d, clip_to(clip, rt - 1, t + 1, rt, b - 1), 0xF0, brush);
}

void DC::rectangle(const Rect& r) {
    if (r.empty()) return;
    const Surface d = DcAccess::surface(*this);
    const Box clip = DcAccess::clip_box(*this, d);
    const int64_t l = r.left, t = r.top, rt = r.right, b = r.bottom;
    // The width of the border, which stays 0 without a solid pen; the brush then covers the whole
    // rectangle.
    int64_t w = 0;
    if (pen_.style == Pen::Style::Solid) {
        // A pen width of zero or less still draws one pixel, and 64 is the widest border.
        w = std::clamp(pen_.width, 1, 64);
        const Brush ink = Brush::solid(pen_.colour);
        // Bands of the pen's width just inside the edges; a rectangle narrower than two
        // bands is all pen.
        pattern_op(*this, d, clip_to(clip, l, t, rt, std::min(b, t + w)), 0xF0, ink);
        // The lower band starts no higher than the end of the upper one. With height 5 and width 3
        // the upper band takes rows 0 to 2 and the lower one starts at max(3, 2) = 3. The side
        // bands are held apart the same way.
        pattern_op(*this, d, clip_to(clip, l, std::max(t + w, b - w), rt, b), 0xF0, ink);
        pattern_op(*this, d, clip_to(clip, l, t + w, std::min(rt, l + w), b - w), 0xF0, ink);
        pattern_op(*this, d, clip_to(clip, std::max(l + w, rt - w), t + w, rt, b - w), 0xF0, ink);
    }
    // The brush fills only what the border leaves. In a rectangle too small for an interior the
    // edges cross and nothing is filled.
    if (brush_.kind() != Brush::Kind::Null)
        pattern_op(*this, d, clip_to(clip, l + w, t + w, rt - w, b - w), 0xF0, brush_);
}

void DC::pattern_blit(int x, int y, int width, int height, uint32_t rop) {
    // Zero and negative sizes draw nothing; they do not mirror the area.
    if (width < 1 || height < 1) return;
    const Surface d = DcAccess::surface(*this);
    const Box box = clip_to(DcAccess::clip_box(*this, d), x, y, int64_t{x} + width, int64_t{y} + height);
    pattern_op(*this, d, box, rop_code(rop), brush_);
}

// ------------------------------------------------------------------ lines

namespace {

// Division in C++ rounds toward zero, while line_to needs rounding down for negative values too:
// -1 / 4 gives 0 and is corrected to -1.
__int128 floor_div(__int128 n, __int128 d) {
    __int128 q = n / d;
    if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
    return q;
}

}  // namespace

void DC::move_to(int x, int y) {
    cur_x_ = x;
    cur_y_ = y;
}

void DC::line_to(int x, int y) {
    const int64_t x0 = cur_x_, y0 = cur_y_, x1 = x, y1 = y;
    // The current position moves before any early return, so a chain of lines stays connected even
    // where a part is not drawn.
    cur_x_ = x;
    cur_y_ = y;
    if (pen_.style != Pen::Style::Solid) return;
    const Surface d = DcAccess::surface(*this);
    if (!d.writable) return;
    const Box clip = DcAccess::clip_box(*this, d);
    if (clip.empty()) return;
    const int64_t dx = x1 - x0, dy = y1 - y0;
    // The end point is never drawn, so a line of no length draws nothing.
    if (dx == 0 && dy == 0) return;
    const int64_t w = std::clamp(pen_.width, 1, 64);
    // The pen is a square of w by w pixels. Width 3 covers one pixel on each side of the line; an
    // even width has its extra pixel to the right and below, so width 2 covers px and px + 1.
    const int64_t half = (w - 1) / 2;
    const uint32_t v = colour_to_native(d, pen_.colour);
    DrawLock lock(d.screen);
    bool drew = false;
    auto plot = [&](int64_t px, int64_t py) {
        // Each square is clipped by itself, so a wide line is cut cleanly at the clip edge even
        // where its centre lies outside.
        const Box b = clip_to(clip, px - half, py - half, px - half + w, py - half + w);
        if (b.empty()) return;
        if (w == 1)
            store_row(d, b.y0, b.x0, 1, &v);
        else
            fill_box(d, b, v);
        drew = true;
    };
    // Steps along the major axis, the end point excluded; the minor coordinate is the
    // exact line rounded half up. Only steps near the clip box are visited, so hostile
    // end points cost nothing.
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // The number of steps, one pixel along the longer axis for each; it cannot be zero here
    // because a line of no length has returned.
    const int64_t major_len = x_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const int64_t major0 = x_major ? x0 : y0;
    const int64_t minor0 = x_major ? y0 : x0;
    const int64_t minor_d = x_major ? dy : dx;
    const int64_t dir = (x_major ? dx : dy) < 0 ? -1 : 1;
    // The range is widened by the pen width so that squares centred outside the clip box but
    // reaching into it are still visited.
    const int64_t lo_edge = (x_major ? clip.x0 : clip.y0) - w;
    const int64_t hi_edge = (x_major ? clip.x1 : clip.y1) + w;
    // Stopping at major_len - 1 leaves out the end point, which the next line_to draws as its own
    // first point.
    int64_t t_lo = 0, t_hi = major_len - 1;
    // Solves lo_edge <= major0 + dir * t <= hi_edge for t. With width 1, clip columns 0 to 99 and
    // a line from x = -1000 to 1000, t runs from 999 to 1101 instead of 0 to 1999. When the line
    // runs backwards the two edges change places.
    if (dir > 0) {
        t_lo = std::max(t_lo, lo_edge - major0);
        t_hi = std::min(t_hi, hi_edge - major0);
    } else {
        t_lo = std::max(t_lo, major0 - hi_edge);
        t_hi = std::min(t_hi, major0 - lo_edge);
    }
    for (int64_t t = t_lo; t <= t_hi; ++t) {
        // Adding major_len before dividing by twice major_len rounds to the nearest pixel. From
        // (0,0) to (4,2) the rows for t = 0 to 3 are 0, 1, 1, 2. The product can exceed 64 bits
        // when the end points are far apart, hence the 128-bit type.
        const __int128 num = static_cast<__int128>(2) * t * minor_d + major_len;
        const int64_t minor = minor0 + static_cast<int64_t>(floor_div(num, static_cast<__int128>(2) * major_len));
        const int64_t major = major0 + dir * t;
        if (x_major)
            plot(major, minor);
        else
            plot(minor, major);
    }
    // A line can pass the clip box without touching it, and then no change is reported.
    if (drew) lock.changed();
}

// ------------------------------------------------------------------ blits

namespace {

// The coordinates are 64-bit so that sums such as x + w cannot overflow. With transparent set, the
// key decides which pixels are written and the operation code is not applied.
struct BlitRequest {
    int64_t x, y, w, h;         // destination
    int64_t sx, sy, sw, sh;     // source
    uint8_t code = 0xCC;
    bool transparent = false;
    Colour key = 0;
};

// Converts rows of source native values to target native values.
class Converter {
public:
    // Picks the cheapest way to convert between the two surfaces. Both are kept by reference, so
    // they must outlive the converter and must not be replaced while it is in use.
    Converter(const Surface& src, const Surface& dst, Colour dst_text, Colour dst_background, Colour src_background)
        : src_(src), dst_(dst) {
        if (src.format == dst.format) {
            if (!is_palette_format(src.format)) {
                kind_ = Kind::Identity;
                return;
            }
            // Indexes can be copied unchanged between two masks, or between two bitmaps with equal
            // palettes. A mask and a palette bitmap of the same format still need the table.
            if (src.mask == dst.mask &&
                (src.mask || (src.palette_size == dst.palette_size &&
                              std::equal(src.palette, src.palette + src.palette_size, dst.palette)))) {
                kind_ = Kind::Identity;
                return;
            }
        }
        if (is_palette_format(src.format)) {
            kind_ = Kind::Lut;
            const int n = src.format == PixelFormat::Mono1 ? 2 : 256;
            // The result for every possible index is worked out once. In a mask source, 0 becomes
            // the target's text colour and 1 its background colour; an index beyond the palette
            // counts as black. For a mask target, an entry equal to the source's background colour
            // becomes 1 and all others 0.
            for (int i = 0; i < n; ++i) {
                Colour c;
                if (src.mask)
                    c = i ? dst_background : dst_text;
                else
                    c = i < src.palette_size ? src.palette[i] & 0xFFFFFF : 0;
                if (dst.mask)
                    lut_[i] = (c == (src_background & 0xFFFFFF)) ? 1 : 0;
                else
                    lut_[i] = colour_to_native(dst, c);
            }
            return;
        }
        if (dst.mask) {
            kind_ = Kind::MaskByBackground;
            // The background colour is brought into the source's format, so pixels are compared
            // without converting each one. The comparison is then only as fine as that format.
            background_native_ = colour_to_native(src, src_background);
            // The fourth byte of a Bgrx32 pixel holds no colour and must not decide the match.
            compare_mask_ = src.format == PixelFormat::Bgrx32 ? 0xFFFFFF : value_mask(src.format);
            return;
        }
        kind_ = Kind::ViaColour;
    }

    bool identity() const { return kind_ == Kind::Identity; }

    // in and out may be the same array.
    void convert(const uint32_t* in, uint32_t* out, int n) {
        switch (kind_) {
        case Kind::Identity:
            if (in != out) std::copy(in, in + n, out);
            return;
        case Kind::Lut:
            for (int i = 0; i < n; ++i) out[i] = lut_[in[i] & 0xFF];
            return;
        case Kind::MaskByBackground:
            for (int i = 0; i < n; ++i) out[i] = (in[i] & compare_mask_) == (background_native_ & compare_mask_) ? 1 : 0;
            return;
        case Kind::ViaColour: break;
        }
        // Source native -> colour, one loop per format.
        switch (src_.format) {
        // Both stages write to out and the second also reads from it, so the conversion needs no
        // buffer of its own and works when in and out are the same array.
        case PixelFormat::Rgb555:
            for (int i = 0; i < n; ++i) out[i] = colour_from_555(in[i]);
            break;
        case PixelFormat::Rgb565:
            for (int i = 0; i < n; ++i) out[i] = colour_from_565(in[i]);
            break;
        default:
            for (int i = 0; i < n; ++i) out[i] = colour_from_rgb24(in[i]);
            break;
        }
        // Colour -> target native.
        switch (dst_.format) {
        case PixelFormat::Rgb555:
            for (int i = 0; i < n; ++i) out[i] = colour_to_555(out[i]);
            break;
        case PixelFormat::Rgb565:
            for (int i = 0; i < n; ++i) out[i] = colour_to_565(out[i]);
            break;
        case PixelFormat::Bgr24:
        case PixelFormat::Bgrx32:
            for (int i = 0; i < n; ++i) out[i] = colour_to_rgb24(out[i]);
            break;
        // Only real palettes get here, since mask targets were given their own kind in the
        // constructor.
        case PixelFormat::Mono1:
        case PixelFormat::Indexed8:
            for (int i = 0; i < n; ++i) out[i] = nearest_cached(out[i]);
            break;
        }
    }

private:
    enum class Kind { Identity, Lut, MaskByBackground, ViaColour };

    uint32_t nearest_cached(Colour c) {
        // The table is allocated on the first lookup, so conversions without a palette search do
        // not pay for it.
        if (cache_.empty()) cache_.assign(kCacheSize, 0);
        const uint32_t key = (c & 0xFFFFFF) | 0x80000000u;   // the top bit marks a used slot
        // The multiplication spreads similar colours over the table, and the top 12 bits of the
        // product give a slot from 0 to 4095. Colours that share a slot simply replace each other.
        const size_t slot = ((c * 2654435761u) >> 20) & (kCacheSize - 1);
        uint64_t& e = cache_[slot];
        // An entry holds the key in its upper half and the palette index in its lower half.
        // Without the mark in the key, a fresh slot of zeros would pass for black with index 0.
        if (static_cast<uint32_t>(e >> 32) == key) return static_cast<uint32_t>(e);
        const uint32_t v = static_cast<uint32_t>(nearest_index(dst_.palette, dst_.palette_size, c));
        e = static_cast<uint64_t>(key) << 32 | v;
        return v;
    }

    static constexpr size_t kCacheSize = 4096;
    const Surface& src_;
    const Surface& dst_;
    Kind kind_ = Kind::ViaColour;
    std::array<uint32_t, 256> lut_{};
    uint32_t background_native_ = 0;
    uint32_t compare_mask_ = 0;
    std::vector<uint64_t> cache_;
};

// Source index of every target pixel of a span: first + (2i + 1) * src_len / (2 * dst_len)
// (just first + i when the lengths agree), for target positions start..start + n - 1 of a
// destination span that begins at origin.
void map_span(int64_t origin, int64_t dst_len, int64_t first, int64_t src_len, int start, int n, std::vector<int64_t>& out) {
    out.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        // Counted from the unclipped start of the destination, so clipping never shifts the
        // scaling. It is not negative, because the clipped box lies inside the destination.
        const int64_t i = start + k - origin;
        if (src_len == dst_len) {
            out[static_cast<size_t>(k)] = first + i;
        } else {
            // Takes the source pixel under the centre of each target pixel. Shrinking 4 columns to
            // 2 picks 1 and 3; stretching 2 to 4 picks 0, 0, 1, 1.
            const __int128 num = (static_cast<__int128>(2) * i + 1) * src_len;
            out[static_cast<size_t>(k)] = first + static_cast<int64_t>(num / (static_cast<__int128>(2) * dst_len));
        }
    }
}

// Narrows [start, start + n) to the positions whose source index lies in 0..limit-1 (the
// indexes grow with the position, so they form one run). Returns false when none does.
bool trim_span(const std::vector<int64_t>& map, int64_t limit, int& first, int& count) {
    // Trims from both ends: for the indexes -2, -1, 0, 1, 2 and limit 2, first becomes 2 and count
    // 2.
    int a = 0, b = static_cast<int>(map.size());
    while (a < b && map[static_cast<size_t>(a)] < 0) ++a;
    while (b > a && map[static_cast<size_t>(b - 1)] >= limit) --b;
    first = a;
    count = b - a;
    return count > 0;
}

void run_blit(const DC& dc, const Surface& d, const Surface& src_in, Colour src_background, const BlitRequest& q) {
    if (!d.valid() || !d.writable || q.w < 1 || q.h < 1) return;
    const Box box = clip_to(DcAccess::clip_box(dc, d), q.x, q.y, q.x + q.w, q.y + q.h);
    if (box.empty()) return;
    // Operations that ignore the source are handled before it is checked, so they work even when
    // the source DC has no bitmap.
    if (!q.transparent && !rop_needs_source(q.code)) {
        pattern_op(dc, d, box, q.code, dc.brush());
        return;
    }
    if (!src_in.valid() || q.sw < 1 || q.sh < 1) return;

    // Which source pixel each target column and row takes; only targets whose source lies
    // inside the source are drawn.
    std::vector<int64_t> cmap, rmap;
    map_span(q.x, q.w, q.sx, q.sw, box.x0, box.x1 - box.x0, cmap);
    map_span(q.y, q.h, q.sy, q.sh, box.y0, box.y1 - box.y0, rmap);
    int c_first, c_count, r_first, r_count;
    if (!trim_span(cmap, src_in.width, c_first, c_count) || !trim_span(rmap, src_in.height, r_first, r_count)) return;
    const int x0 = box.x0 + c_first, y0 = box.y0 + r_first;
    const int n = c_count;
    const int64_t* cols = cmap.data() + c_first;
    const int64_t* rows = rmap.data() + r_first;
    // The columns never decrease, so the first and last bound the part of the source that is read.
    // After trimming they lie inside the source, which makes the conversion to int exact.
    const int src_x0 = static_cast<int>(cols[0]);
    const int src_span = static_cast<int>(cols[n - 1] - cols[0] + 1);
    const bool plain_columns = src_span == n;   // one source column per target column

    Pattern pat{};
    const bool need_pattern = rop_needs_pattern(q.code) && !q.transparent;
    // Returns before the lock and the copy: an operation that reads the pattern draws nothing with
    // the null brush.
    if (need_pattern && !make_pattern(d, dc.brush(), dc.text_colour(), dc.background_colour(), pat)) return;

    // Reading from the screen takes the lock as well, and it is held before the copy below is
    // made.
    DrawLock lock(d.screen || src_in.screen);

    // Drawing a target onto itself reads from a copy of the source part, so no pixel is
    // read after it was written.
    Surface src = src_in;
    std::unique_ptr<uint8_t[]> copy;
    int src_row_base = 0;
    int src_col_base = 0;
    if (src.same_memory(d)) {
        // Only the rows and columns that will be read are copied. The copy keeps the source's
        // format, palette and mask flag but is stored top-down with its own pitch.
        const int sy0 = static_cast<int>(rows[0]), sy1 = static_cast<int>(rows[r_count - 1]);
        const int h = sy1 - sy0 + 1;
        const size_t stride = bitmap_stride(src_span, src.format);
        copy.reset(new uint8_t[stride * static_cast<size_t>(h)]());
        Surface tmp = src;
        tmp.top = copy.get();
        tmp.pitch = static_cast<ptrdiff_t>(stride);
        tmp.width = src_span;
        tmp.height = h;
        std::vector<uint32_t> line(static_cast<size_t>(src_span));
        for (int r = 0; r < h; ++r) {
            load_row(src, sy0 + r, src_x0, src_span, line.data());
            store_row(tmp, r, 0, src_span, line.data());
        }
        src = tmp;
        // The copy starts at row and column 0, so these bases are subtracted from the source
        // positions from here on.
        src_row_base = sy0;
        src_col_base = src_x0;
    }
    const int sx_start = src_x0 - src_col_base;

    // Created only after src has its final value, because the converter refers to this variable.
    Converter conv(src, d, dc.text_colour(), dc.background_colour(), src_background);
    const uint32_t mask = value_mask(d.format);

    // Transparent key in the source's own terms.
    std::array<uint8_t, 256> key_entry{};
    uint32_t key_native = 0, key_mask = value_mask(src.format);
    if (q.transparent) {
        const Colour key = q.key & 0xFFFFFF;
        if (is_palette_format(src.format)) {
            // Every palette entry with the key colour is transparent, even if the colour occurs
            // more than once. Indexes beyond the palette are always drawn.
            for (int i = 0; i < src.palette_size && i < 256; ++i) key_entry[static_cast<size_t>(i)] = (src.palette[i] & 0xFFFFFF) == key;
        } else {
            // The key is reduced to the source's format, so keys that differ only in bits the
            // format drops select the same pixels.
            key_native = colour_to_native(src, key);
            if (src.format == PixelFormat::Bgrx32) key_mask = 0xFFFFFF;
        }
    }

    // Straight copies of rows in one format need no per-pixel work.
    const bool byte_copy = q.code == 0xCC && !q.transparent && plain_columns && conv.identity() &&
                           d.format != PixelFormat::Mono1;
    // Whole bytes per pixel in the formats a byte copy accepts. Mono1 is excluded there because
    // its pixels share bytes.
    const size_t bpp_bytes = static_cast<size_t>(bits_per_pixel(d.format)) / 8;

    auto& sc = scratch();
    // When shrinking, the wide buffer holds more pixels than the target row: 100 source columns
    // may feed 10 target columns.
    sc.reserve(static_cast<size_t>(std::max(n, src_span)));
    uint32_t* a = sc.a.data();
    uint32_t* b = sc.b.data();
    uint32_t* wide = sc.c.data();
    uint32_t* dst = sc.d.data();
    uint8_t* keep = sc.keep.data();
    const bool need_dest = rop_needs_dest(q.code) && !q.transparent;

    for (int r = 0; r < r_count; ++r) {
        const int y = y0 + r;
        const int sy = static_cast<int>(rows[r]) - src_row_base;
        if (byte_copy) {
            std::memmove(d.row(y) + bpp_bytes * static_cast<size_t>(x0),
                         src.row(sy) + bpp_bytes * static_cast<size_t>(sx_start), bpp_bytes * static_cast<size_t>(n));
            continue;
        }
        if (plain_columns) {
            load_row(src, sy, sx_start, n, a);
        } else {
            load_row(src, sy, sx_start, src_span, wide);
            // The wide row begins at source column src_x0, so the mapped columns are taken
            // relative to it.
            for (int i = 0; i < n; ++i) a[i] = wide[cols[i] - src_x0];
        }
        // The key is tested on the source values, before conversion, since different source
        // colours may become the same target value.
        if (q.transparent) {
            if (is_palette_format(src.format))
                for (int i = 0; i < n; ++i) keep[i] = !key_entry[a[i] & 0xFF];
            else
                for (int i = 0; i < n; ++i) keep[i] = (a[i] & key_mask) != (key_native & key_mask);
        }
        conv.convert(a, b, n);
        if (q.transparent) {
            store_row_masked(d, y, x0, n, b, keep);
            continue;
        }
        // A plain copy stores the converted row directly, without reading the target or going
        // through combine.
        if (q.code == 0xCC) {
            store_row(d, y, x0, n, b);
            continue;
        }
        if (need_dest) load_row(d, y, x0, n, dst);
        combine(q.code, need_pattern ? &pat[static_cast<size_t>(y & 7)] : nullptr, x0, b, need_dest ? dst : nullptr, dst,
                n, mask);
        store_row(d, y, x0, n, dst);
    }
    // A blit that only reads from the screen held the lock but changed nothing on it.
    if (d.screen) lock.changed();
}

// A bitmap passed without a DC has no background colour, so white stands in: when it is drawn into
// a mask, its white pixels become 1 and the others 0.
constexpr Colour kWhite = 0xFFFFFF;

}  // namespace

// Source and destination sizes are the same, so pixels map one to one. The source DC's background
// colour matters only when the target is a mask.
void DC::blit(int x, int y, int width, int height, const DC& src, int sx, int sy, uint32_t rop) {
    run_blit(*this, DcAccess::surface(*this), DcAccess::surface(src), src.background_colour(),
             BlitRequest{x, y, width, height, sx, sy, width, height, rop_code(rop), false, 0});
}

void DC::blit(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, uint32_t rop) {
    run_blit(*this, DcAccess::surface(*this), surface_of(src), kWhite,
             BlitRequest{x, y, width, height, sx, sy, width, height, rop_code(rop), false, 0});
}

// Scaling picks single source pixels without blending. Negative sizes draw nothing rather than
// mirroring the picture.
void DC::stretch_blit(int x, int y, int width, int height, const DC& src, int sx, int sy, int src_width,
                      int src_height, uint32_t rop) {
    run_blit(*this, DcAccess::surface(*this), DcAccess::surface(src), src.background_colour(),
             BlitRequest{x, y, width, height, sx, sy, src_width, src_height, rop_code(rop), false, 0});
}

void DC::stretch_blit(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, int src_width,
                      int src_height, uint32_t rop) {
    run_blit(*this, DcAccess::surface(*this), surface_of(src), kWhite,
             BlitRequest{x, y, width, height, sx, sy, src_width, src_height, rop_code(rop), false, 0});
}

// Pixels of the key colour leave the target as it is and the rest are copied, scaled if the sizes
// differ. The brush plays no part.
void DC::transparent_blit(int x, int y, int width, int height, const DC& src, int sx, int sy, int src_width,
                          int src_height, Colour key) {
    run_blit(*this, DcAccess::surface(*this), DcAccess::surface(src), src.background_colour(),
             BlitRequest{x, y, width, height, sx, sy, src_width, src_height, 0xCC, true, key});
}

void DC::transparent_blit(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, int src_width,
                          int src_height, Colour key) {
    run_blit(*this, DcAccess::surface(*this), surface_of(src), kWhite,
             BlitRequest{x, y, width, height, sx, sy, src_width, src_height, 0xCC, true, key});
}

}  // namespace plat
