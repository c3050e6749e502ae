// Drawing for the platform stand-in: off-screen bitmaps (1, 8, 16, 24 and 32 bits a pixel,
// palettes, caller-reachable pixel memory), device contexts that draw into a bitmap or
// onto the screen, raster operations, solid and pattern brushes, pens, plain, stretched and
// transparent blits with conversion between the pixel formats, and TrueType text through
// FreeType with the device's text layout flags.
//
// Safety: every drawing call is clipped to the device context's clip rectangle and to its
// target; nothing is ever written outside a bitmap or the screen, whatever coordinates a
// caller passes (INT_MIN and INT_MAX included).
//
// Screen: a device context on the screen takes the screen lock for each drawing call and
// raises the screen's change counter after it, so the front ends see the change.
//
// Threads: a DC, Bitmap, Brush or Pen belongs to one thread at a time (the program draws
// under its own screen guard). Fonts may be used from any thread.
#pragma once
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen.h"

namespace plat {

// ------------------------------------------------------------------ colours and rectangles

// A colour word: red in the low byte, green in the second, blue in the third byte
// (0x00FFFF is yellow). The top byte is ignored by every drawing call.
using Colour = uint32_t;

constexpr Colour rgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<Colour>(r) | static_cast<Colour>(g) << 8 | static_cast<Colour>(b) << 16;
}
constexpr uint8_t red_of(Colour c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t green_of(Colour c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t blue_of(Colour c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }

// A rectangle whose right and bottom edges lie OUTSIDE it (the device's RECT convention):
// {0, 0, 1, 1} is one pixel. Empty when right <= left or bottom <= top.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    // Width and height as 64-bit values (INT_MAX - INT_MIN does not fit an int); 0 when empty.
    int64_t width() const { return right > left ? int64_t{right} - left : 0; }
    int64_t height() const { return bottom > top ? int64_t{bottom} - top : 0; }
    bool operator==(const Rect&) const = default;
};

// The rectangle of inclusive edges ({x, y, x, y} is one pixel). A right or bottom edge of
// INT_MAX stays INT_MAX (that last column can lie on no target anyway).
Rect rect_from_inclusive(int left, int top, int right, int bottom);
inline Rect rect_from_inclusive(const ScreenRect& r) { return rect_from_inclusive(r.left, r.top, r.right, r.bottom); }
// The rectangle x, y, width, height (sizes below 1 give an empty rectangle; edges beyond
// INT_MAX are held at INT_MAX).
Rect rect_from_size(int x, int y, int width, int height);
// The common part of two rectangles (an empty Rect{} when they do not meet).
Rect intersect(const Rect& a, const Rect& b);

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// ------------------------------------------------------------------ raster operations

// Raster operations. Only bits 16 to 23 (the operation's index) are read, so every one of
// the 256 combinations of pattern (P), source (S) and destination (D) works, named or not
// (for example 0xA00049, pattern AND destination). They combine pixel values bit by bit in
// the target's own format: palette indexes on 1- and 8-bit targets, the 16-bit word on
// 16-bit targets, the 24 bits on 24-bit targets and all 32 bits on 32-bit targets. So
// BLACKNESS gives index 0 on a palette target and WHITENESS every bit set. (A source or
// brush of another format, converted, brings a fourth byte of 0 to a 32-bit target.)
constexpr uint32_t BLACKNESS = 0x000042;    // 0
constexpr uint32_t NOTSRCERASE = 0x1100A6;  // ~(S | D)
constexpr uint32_t NOTSRCCOPY = 0x330008;   // ~S
constexpr uint32_t SRCERASE = 0x440328;     // S & ~D
constexpr uint32_t DSTINVERT = 0x550009;    // ~D
constexpr uint32_t PATINVERT = 0x5A0049;    // P ^ D
constexpr uint32_t SRCINVERT = 0x660046;    // S ^ D
constexpr uint32_t SRCAND = 0x8800C6;       // S & D
constexpr uint32_t MERGEPAINT = 0xBB0226;   // ~S | D
constexpr uint32_t MERGECOPY = 0xC000CA;    // P & S
constexpr uint32_t SRCCOPY = 0xCC0020;      // S
constexpr uint32_t SRCPAINT = 0xEE0086;     // S | D
constexpr uint32_t PATCOPY = 0xF00021;      // P
constexpr uint32_t PATPAINT = 0xFB0A09;     // P | ~S | D
constexpr uint32_t WHITENESS = 0xFF0062;    // all bits set

// ------------------------------------------------------------------ bitmaps

enum class PixelFormat : uint8_t {
    Mono1,     // 1 bit a pixel, 8 pixels a byte, the leftmost pixel in the most significant bit
    Indexed8,  // 1 byte a pixel: an index into the palette
    Rgb555,    // 16-bit little-endian words: red bits 10-14, green 5-9, blue 0-4
    Rgb565,    // 16-bit little-endian words: red bits 11-15, green 5-10, blue 0-4 (the screen's)
    Bgr24,     // 3 bytes a pixel: blue, green, red
    Bgrx32,    // 4 bytes a pixel: blue, green, red and a fourth byte
};

int bits_per_pixel(PixelFormat format);

// The order of rows in a bitmap's memory: top row first, or bottom row first (the usual
// order of device-independent bitmaps).
enum class RowOrder : uint8_t { TopDown, BottomUp };

// The largest width or height of a bitmap, and the most pixel memory one may have.
constexpr int kMaxBitmapSide = 16384;
constexpr size_t kMaxBitmapBytes = size_t{256} << 20;

// The bytes one row of a bitmap takes: width * bits rounded up to a multiple of 4 bytes
// (0 for sizes outside 1..kMaxBitmapSide).
size_t bitmap_stride(int width, PixelFormat format);

// An off-screen bitmap. Its pixel memory is reachable: bits() is the first byte of memory,
// rows are stride() bytes apart and stored in row_order() order; row(y) gives the first
// byte of row y counted from the top whatever the order.
//
// Pixel values ("native" values, as read by pixel() and combined by raster operations):
// Mono1 0 or 1; Indexed8 the index; Rgb555/Rgb565 the 16-bit word; Bgr24 0xRRGGBB; Bgrx32
// the 32-bit little-endian word 0xXXRRGGBB.
//
// Palettes: a 1-bit bitmap created without a palette is a monochrome mask. On a blit into
// a target of another format its 0 bits take the target DC's text colour and its 1 bits
// the target DC's background colour; for every other purpose it reads as black (0) and
// white (1). A 1-bit bitmap with a palette, and an 8-bit bitmap, use their palette; an
// 8-bit bitmap created without one gets the grey ramp (index i is grey i). Palette entries
// missing from a short palette read as black.
//
// A Bitmap owns its memory or wraps memory of the caller (wrap, wrap_read_only,
// wrap_dib); a wrapping Bitmap never frees it and the caller keeps it alive and in place
// while the Bitmap is used. Bitmaps move but do not copy; a Bitmap must not move while it
// is selected into a DC.
class Bitmap {
public:
    Bitmap() = default;   // not valid: draws nothing, reads as nothing
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

    // A new bitmap, every byte 0. Not valid (check valid()) when a side is outside
    // 1..kMaxBitmapSide or the memory would exceed kMaxBitmapBytes.
    static Bitmap create(int width, int height, PixelFormat format, RowOrder order = RowOrder::TopDown,
                         std::vector<Colour> palette = {});
    // A bitmap drawing into memory of the caller: size_bytes must cover height rows of
    // stride bytes (stride 0: bitmap_stride(); otherwise at least the row's bytes).
    // Not valid when it does not.
    static Bitmap wrap(void* bits, size_t size_bytes, int width, int height, PixelFormat format, RowOrder order,
                       std::vector<Colour> palette = {}, size_t stride = 0);
    // The same over memory that must not change: the bitmap can be drawn from, and drawing
    // into it does nothing.
    static Bitmap wrap_read_only(const void* bits, size_t size_bytes, int width, int height, PixelFormat format,
                                 RowOrder order, std::vector<Colour> palette = {}, size_t stride = 0);
    // A read-only bitmap over a packed device-independent bitmap: info holds the 40-byte
    // header (little-endian: size, width, height, planes, bit count, compression, ...) and,
    // after it, the colour table (entries blue, green, red, unused) or, for compression 3,
    // the three colour masks; bits holds the rows (4-byte aligned, bottom-up for a positive
    // height, top-down for a negative one). Bit counts 1, 8, 16 (masks 0x7C00/0x03E0/0x001F
    // by default, or 0xF800/0x07E0/0x001F), 24 and 32 are read; anything else (compressed
    // data, other masks, sizes that do not fit the buffers) gives a bitmap that is not valid.
    static Bitmap wrap_dib(const uint8_t* info, size_t info_size, const void* bits, size_t bits_size);

    bool valid() const { return base_ != nullptr; }
    bool read_only() const { return read_only_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return Size{width_, height_}; }
    PixelFormat format() const { return format_; }
    RowOrder row_order() const { return order_; }
    size_t stride() const { return stride_; }
    size_t size_bytes() const { return stride_ * static_cast<size_t>(height_); }
    uint8_t* bits() { return read_only_ ? nullptr : base_; }
    const uint8_t* bits() const { return base_; }
    // Row y from the top; nullptr when y is outside the bitmap (or, for the writable form,
    // the bitmap is read-only).
    uint8_t* row(int y);
    const uint8_t* row(int y) const;

    const std::vector<Colour>& palette() const { return palette_; }
    // Replaces the palette of a 1- or 8-bit bitmap (at most 2 or 256 entries); false for
    // other formats or a longer palette. An empty palette makes a 1-bit bitmap a mask again.
    bool set_palette(std::vector<Colour> palette);
    bool is_mask() const { return format_ == PixelFormat::Mono1 && palette_.empty(); }

    // The native value at (x, y); 0 outside the bitmap.
    uint32_t pixel(int x, int y) const;
    // The colour at (x, y) (palette entries looked up, 16-bit channels widened by repeating
    // their top bits); 0 outside the bitmap.
    Colour colour_at(int x, int y) const;
    // Sets the native value at (x, y) (cut to the format's bits); nothing outside.
    void set_pixel(int x, int y, uint32_t value);
    // Sets every pixel to a native value.
    void clear(uint32_t value = 0);

private:
    void reset();
    uint8_t* base_ = nullptr;                // first byte of memory
    std::unique_ptr<uint8_t[]> owned_;
    int width_ = 0;
    int height_ = 0;
    size_t stride_ = 0;
    PixelFormat format_ = PixelFormat::Mono1;
    RowOrder order_ = RowOrder::TopDown;
    bool read_only_ = false;
    std::vector<Colour> palette_;
};

// ------------------------------------------------------------------ brushes and pens

// A brush: nothing (null), one colour, or an 8 x 8 pattern. A pattern lies on the target's
// own pixel grid: pixel (x, y) of a target takes pattern pixel (x mod 8, y mod 8), wherever
// a fill starts. A pattern made from a monochrome mask draws its 0 bits in the DC's text
// colour and its 1 bits in the DC's background colour; a pattern made from any other
// bitmap keeps that bitmap's colours.
class Brush {
public:
    enum class Kind : uint8_t { Null, Solid, Pattern };
    Brush() = default;   // the null brush
    static Brush null() { return Brush(); }
    static Brush solid(Colour colour);
    // The top-left 8 x 8 pixels of the bitmap, repeated when it is smaller; the null brush
    // when the bitmap is not valid.
    static Brush pattern(const Bitmap& bitmap);

    Kind kind() const { return kind_; }
    Colour colour() const { return colour_; }
    bool mask_pattern() const { return mask_; }
    // Pattern pixel (x, y), x and y 0..7: for a mask pattern 0 or 1, else its colour.
    uint32_t pattern_at(int x, int y) const;

private:
    Kind kind_ = Kind::Null;
    bool mask_ = false;
    Colour colour_ = 0;
    std::array<uint8_t, 8> bits_{};       // mask pattern rows, bit 7 leftmost
    std::array<Colour, 64> colours_{};    // colour pattern, row by row
};

// A pen for lines and rectangle outlines: nothing (null) or solid of a width in pixels
// (held to 1..64).
struct Pen {
    enum class Style : uint8_t { Null, Solid };
    Style style = Style::Solid;
    Colour colour = 0;
    int width = 1;
    static Pen solid(Colour colour, int width = 1) { return Pen{Style::Solid, colour, width}; }
    static Pen null() { return Pen{Style::Null, 0, 1}; }
};

// ------------------------------------------------------------------ fonts

constexpr int kMaxFontHeight = 300;

// A font request. height is the cell height in pixels, ascent plus descent, which is also
// the line height (held to 1..kMaxFontHeight). weight 600 and above draws bold: from the face's
// bold file when one is registered, else emboldened. Face names are compared without
// regard to case.
struct FontSpec {
    std::string face;      // empty: the default face (DejaVu Sans)
    int height = 16;
    int weight = 400;
    bool antialiased = true;   // false: every pixel is fully set or untouched
};

// Registers a TrueType file (a host path) under a face name, as the regular or the bold
// file of the face; a later registration of the same name and weight replaces the earlier
// one. Fonts made afterwards find it; fonts made before keep their face.
void register_font_face(const std::string& name, const std::string& host_path, bool bold = false);
// The face names tried, in order, when a requested face is not registered or its file
// cannot be loaded; the default face always follows them.
void set_font_fallbacks(std::vector<std::string> names);
// Forgets every registration and the fallbacks (for tests).
void reset_font_faces();

class FontStrike;   // one face at one size, shared by equal fonts

// A font: a face at a size. Cheap to copy. Text is 8-bit: 0x20-0x7E and 0xA0-0xFF are the
// Latin-1 characters, 0x80-0x9F draw the characters the device's code page gives them (0x85
// an ellipsis, 0x80 the euro sign); other control bytes take no room and draw nothing.
// When no font file can be loaded at all, nothing is drawn and every character is half the
// height wide, so layouts still work.
class Font {
public:
    Font() = default;   // the default face, 16 pixels (loaded on first use)
    explicit Font(const FontSpec& wanted);

    // The name of the face actually used: the requested name when it was found (as it was
    // registered), else the fallback's, else the default face's family name.
    const std::string& face_name() const;
    bool bold() const;
    // Line height (= requested height), ascent (baseline below the line's top) and descent.
    int height() const;
    int ascent() const;
    int descent() const;
    // The advance width of one character, and of a text (no kerning).
    int char_width(unsigned char c) const;
    int text_width(std::string_view text) const;
    // How many characters from the start fit in max_width (their advance widths summed);
    // when extents is given it receives the width of each prefix (1, 2, ... characters) of
    // those that fit.
    size_t fit(std::string_view text, int max_width, std::vector<int>* extents = nullptr) const;
    // True when glyphs are drawn (a font file was loaded).
    bool available() const;

private:
    friend class DC;
    // The shared face and size behind the font.
    const FontStrike& strike() const;

    std::shared_ptr<FontStrike> strike_;   // null: the default font
    const std::string* name_ = nullptr;
};

// ------------------------------------------------------------------ device contexts

// Text layout flags for DC::draw_text, in the device's numbering.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;       // each line centred horizontally
constexpr unsigned DT_RIGHT = 0x2;        // each line against the right edge
constexpr unsigned DT_VCENTER = 0x4;      // single line only: centred vertically
constexpr unsigned DT_BOTTOM = 0x8;       // single line only: against the bottom edge
constexpr unsigned DT_WORDBREAK = 0x10;   // break lines between words to fit the width
constexpr unsigned DT_SINGLELINE = 0x20;  // one line: line breaks take no room
constexpr unsigned DT_NOCLIP = 0x100;     // draw outside the rectangle too (the DC still clips)
constexpr unsigned DT_CALCRECT = 0x400;   // measure only
constexpr unsigned DT_NOPREFIX = 0x800;   // '&' is an ordinary character (always so here)

// Options of DC::text_out.
constexpr unsigned ETO_OPAQUE = 0x2;    // fill the rectangle with the background colour first
constexpr unsigned ETO_CLIPPED = 0x4;   // draw only inside the rectangle

enum class BackgroundMode : uint8_t { Opaque, Transparent };

// A device context: a target (a bitmap, the screen, or nothing), a clip rectangle and the
// selected pen, brush, font, text colour, background colour and background mode.
// Coordinates are the target's pixels, (0, 0) at its top-left corner.
//
// Defaults: no clip beyond the target, black pen of width 1, white solid brush, the
// default font, black text on a white background, opaque background mode, current
// position (0, 0).
class DC {
public:
    DC() = default;                       // a memory DC with no bitmap: draws nothing
    explicit DC(Bitmap& target) { select(&target); }
    static DC screen();                   // the device's screen

    // Selects a bitmap as the target (nullptr: none) and returns the one selected before
    // (nullptr when none or the screen). The bitmap must stay valid and in place while
    // selected.
    Bitmap* select(Bitmap* target);
    bool is_screen() const { return screen_; }
    Bitmap* bitmap() const { return bitmap_; }
    // The target's size and format (0 x 0 and Mono1 with no target).
    Size size() const;
    PixelFormat format() const;
    // A new bitmap of the target's format (and palette) and the given size.
    Bitmap create_compatible_bitmap(int width, int height) const;

    // The clip rectangle; every drawing call also stays inside the target.
    void set_clip(const Rect& clip);
    void clear_clip();
    Rect clip() const;   // the clip as set, or the whole target

    void set_pen(const Pen& pen) { pen_ = pen; }
    const Pen& pen() const { return pen_; }
    void set_brush(const Brush& brush) { brush_ = brush; }
    const Brush& brush() const { return brush_; }
    void set_font(const Font& font) { font_ = font; }
    const Font& font() const { return font_; }
    void set_text_colour(Colour c) { text_colour_ = c; }
    Colour text_colour() const { return text_colour_; }
    void set_background_colour(Colour c) { background_colour_ = c; }
    Colour background_colour() const { return background_colour_; }
    void set_background_mode(BackgroundMode m) { background_mode_ = m; }
    BackgroundMode background_mode() const { return background_mode_; }

    // --- fills (rectangles exclude their right and bottom edges unless named inclusive)
    // Fills with a brush (pattern copy).
    void fill_rect(const Rect& r, const Brush& brush);
    // Fills the rectangle whose right and bottom edges ARE included with one colour:
    // fill_rect_inclusive(0, 0, 0, 0, c) sets one pixel.
    void fill_rect_inclusive(int left, int top, int right, int bottom, Colour colour);
    // Inverts every bit of the pixels (DSTINVERT).
    void invert_rect(const Rect& r);
    // A frame one pixel wide just inside the rectangle, drawn with the brush.
    void frame_rect(const Rect& r, const Brush& brush);
    // Outline with the selected pen (a band of the pen's width just inside the rectangle)
    // and inside it a fill with the selected brush; a null pen leaves the whole rectangle to
    // the brush, a null brush leaves the inside untouched.
    void rectangle(const Rect& r);
    // Combines the selected brush with the target over x, y, width, height by a raster
    // operation that uses no source (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, ...). An
    // operation needing the pattern draws nothing with the null brush, one reading a source
    // draws nothing at all.
    void pattern_blit(int x, int y, int width, int height, uint32_t rop);

    // --- lines with the selected pen, from the current position to (x, y), which is not
    // drawn itself and becomes the current position. A wider pen draws a square of its
    // width centred on every point.
    void move_to(int x, int y);
    void line_to(int x, int y);

    // --- blits. The source rectangle is sx, sy with the destination's size (blit) or its
    // own size (stretch_blit, nearest neighbour: destination pixel i of a span of n takes
    // source pixel (2i + 1) * m / 2n of the span of m). Destination pixels whose source lies
    // outside the source are left as they are. Sizes below 1 draw nothing. The source is
    // converted to the target's format first (see Bitmap for masks); for a colour source
    // drawn into a monochrome mask, pixels of the source DC's background colour become 1
    // and all others 0 (a Bitmap given directly counts as having a white background).
    // Source and destination may be the same target, overlapping or not.
    void blit(int x, int y, int width, int height, const DC& src, int sx, int sy, uint32_t rop = SRCCOPY);
    void blit(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, uint32_t rop = SRCCOPY);
    void stretch_blit(int x, int y, int width, int height, const DC& src, int sx, int sy, int src_width,
                      int src_height, uint32_t rop = SRCCOPY);
    void stretch_blit(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, int src_width,
                      int src_height, uint32_t rop = SRCCOPY);
    // Copies (stretching when the sizes differ) every source pixel but those of the key
    // colour. The key is compared in the source's own format: converted to a 16-bit or
    // 24-bit value, or, for palette sources, against the colour of each palette entry.
    void transparent_blit(int x, int y, int width, int height, const DC& src, int sx, int sy, int src_width,
                          int src_height, Colour key);
    void transparent_blit(int x, int y, int width, int height, const Bitmap& src, int sx, int sy, int src_width,
                          int src_height, Colour key);

    // --- text with the selected font, text colour, background colour and mode. Opaque mode
    // fills each line's box (its width by the line height) with the background colour.
    // Anti-aliased glyphs are blended on 16-, 24- and 32-bit targets; on palette targets a
    // pixel at least half covered takes the text colour.

    // Lays the text out in the rectangle as the flags say and draws it (or, with
    // DT_CALCRECT, only measures it: the rectangle's right becomes left + the widest line's
    // width and its bottom top + the text's height). Returns the text's height (lines x
    // line height). Lines break at "\n", "\r\n" and "\r" (unless DT_SINGLELINE); with
    // DT_WORDBREAK also between words where the next word would cross the right edge: the
    // spaces at such a break are dropped, and a word wider than the whole width stays on a
    // line of its own, over the edge. Empty text has no lines. Unless DT_NOCLIP, nothing is
    // drawn outside the rectangle.
    int draw_text(std::string_view text, Rect& rect, unsigned flags);
    int draw_text(std::string_view text, const Rect& rect, unsigned flags);
    // Draws one line of text with its top-left corner at x, y. ETO_OPAQUE fills rect with
    // the background colour first; ETO_CLIPPED keeps the text inside rect (rect is read only
    // with these options). Line breaks are not interpreted.
    void text_out(int x, int y, std::string_view text, unsigned options = 0, const Rect* rect = nullptr);
    // The width and line height of one line of text in the selected font.
    Size text_extent(std::string_view text) const;

private:
    friend struct DcAccess;
    Bitmap* bitmap_ = nullptr;
    bool screen_ = false;
    bool has_clip_ = false;
    Rect clip_{};
    Pen pen_{};
    Brush brush_ = Brush::solid(rgb(255, 255, 255));
    Font font_{};
    Colour text_colour_ = 0;
    Colour background_colour_ = rgb(255, 255, 255);
    BackgroundMode background_mode_ = BackgroundMode::Opaque;
    int cur_x_ = 0;
    int cur_y_ = 0;
};

// A thread's observer of the text it puts on the screen (the menu engine's audit trace):
// DC::draw_text and DC::text_out on the screen's surface report each line they draw, cut to
// the characters whose ink lies whole inside the clipping across and at least two thirds
// inside it up and down (blanks count when a character beside them counts). Other code
// that draws text on the screen reports it with text_observer_notify. One observer a
// thread; null ends it. The observer is called with the screen's drawing lock held: it
// only records.
using TextObserver = void (*)(void* context, std::string_view shown);
void set_text_observer(TextObserver observer, void* context);
// Hands a shown text to the calling thread's observer, when it has one.
void text_observer_notify(std::string_view shown);
bool text_observer_active();

// A record of what the calling thread reports of the text it puts on the screen: the text
// trace lines and the texts handed to its observer, in order. Drawing that keeps a picture
// of part of the screen records while it draws the picture, and replays the record when it
// copies the picture back, so that the copy reports what drawing it would have reported.
struct ScreenTextRecord {
    struct Entry {
        bool observed;      // a text for the observer; otherwise a text trace line
        std::string text;
    };
    std::vector<Entry> entries;
};
// Starts (a record) or ends (null) the calling thread's recording and returns the record
// it replaces. While it records, text_observer_active() is true: the shown texts are worked
// out with no observer too.
ScreenTextRecord* record_screen_text(ScreenTextRecord* record);
// Reports the recorded texts again: the trace lines (while the text trace is on) and the
// observer's texts (to the calling thread's observer, when it has one).
void replay_screen_text(const ScreenTextRecord& record);

// The trace of the text put on the screen, for the tests that check what a screenshot shows:
// while the environment variable TOLVERN_TRACE_TEXT is set (and not "0") and a trace file is
// open, every line of text drawn on the screen traces
//   text X0 Y0 X1 Y1 fg RRGGBB bg RRGGBB|none sum HHHHHHHH "TEXT"
// its box on the screen (inclusive edges, cut to the clipping), the text colour, the colour
// its background was filled with (none: drawn over what was there), a checksum of the box's
// pixels just after the text was drawn (zlib's CRC-32 of their red, green and blue bytes, row
// by row, as a screenshot holds them), so that a later screenshot tells whether the text is
// still there untouched, and the text (quote and backslash escaped, control bytes \xHH,
// Latin-1 as UTF-8).
bool text_trace_enabled();
// Traces one line of text drawn on the screen in box (any rectangle: the part on the screen
// counts); bg is null for text drawn over what was there. Nothing when the trace is off, the
// box lies off the screen, or the text has no character but blanks.
void trace_screen_text(const Rect& box, Colour fg, const Colour* bg, std::string_view text);

}  // namespace plat
