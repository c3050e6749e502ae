// Fills, frames, rectangles, lines, clipping with hostile coordinates and drawing on the screen
// (platform/gdi.cpp), with the screen's count of a thread's own changes and the record of the
// texts put on it.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "test_gdi_util.h"

using namespace gdi_test;

namespace {

// The pixels of a 16-bit bitmap that are not 0.
std::set<std::pair<int, int>> lit(const Bitmap& b) {
    // A set makes the comparison independent of the order in which pixels were drawn. Any value
    // other than 0 counts, so the tests that use this draw in white, green or by inversion, and a
    // black pixel would go unseen.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y)) out.insert({x, y});
    return out;
}

// The right and bottom edges are left out: box(2, 3, 6, 5) holds columns 2 to 5 of rows 3 and 4, 8
// pixels. Equal or inverted edges give the empty set.
std::set<std::pair<int, int>> box(int x0, int y0, int x1, int y1) {   // exclusive
    std::set<std::pair<int, int>> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.insert({x, y});
    return out;
}

// ---------------------------------------------------------------- fills

TEST(GdiDraw, InclusiveAndExclusiveFillsDifferByTheirEdges) {
    // The same four numbers are given to both kinds of fill to show the difference. Inclusive
    // 2,3,5,4 lights columns 2 to 5 and rows 3 to 4, 8 pixels; exclusive 2,3,5,4 lights columns 2
    // to 4 of row 3 alone, 3 pixels.
    struct Case {
        const char* name;
        std::function<void(DC&)> draw;
        std::set<std::pair<int, int>> expect;
    } const cases[] = {
        {"inclusive 0,0,0,0 is one pixel", [](DC& dc) { dc.fill_rect_inclusive(0, 0, 0, 0, rgb(255, 255, 255)); },
         box(0, 0, 1, 1)},
        {"inclusive 2,3,5,4", [](DC& dc) { dc.fill_rect_inclusive(2, 3, 5, 4, rgb(255, 255, 255)); }, box(2, 3, 6, 5)},
        {"inclusive inverted draws nothing", [](DC& dc) { dc.fill_rect_inclusive(5, 5, 4, 4, rgb(255, 255, 255)); },
         {}},
        {"exclusive 0,0,1,1 is one pixel", [](DC& dc) { dc.fill_rect(Rect{0, 0, 1, 1}, Brush::solid(rgb(255, 255, 255))); },
         box(0, 0, 1, 1)},
        {"exclusive 2,3,5,4", [](DC& dc) { dc.fill_rect(Rect{2, 3, 5, 4}, Brush::solid(rgb(255, 255, 255))); },
         box(2, 3, 5, 4)},
        {"exclusive empty", [](DC& dc) { dc.fill_rect(Rect{2, 3, 2, 9}, Brush::solid(rgb(255, 255, 255))); }, {}},
        {"invert 0,0,1,1 is one pixel", [](DC& dc) { dc.invert_rect(Rect{0, 0, 1, 1}); }, box(0, 0, 1, 1)},
        {"null brush fills nothing", [](DC& dc) { dc.fill_rect(Rect{0, 0, 5, 5}, Brush::null()); }, {}},
        {"from size", [](DC& dc) { dc.fill_rect(rect_from_size(1, 2, 3, 1), Brush::solid(rgb(255, 255, 255))); },
         box(1, 2, 4, 3)},
        {"from inclusive", [](DC& dc) { dc.invert_rect(rect_from_inclusive(1, 2, 3, 2)); }, box(1, 2, 4, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own bitmap, which must start out all 0: the invert cases count on it,
        // since they light just the pixels that were 0 before.
        Bitmap b = Bitmap::create(8, 8, PixelFormat::Rgb565);
        DC dc(b);
        c.draw(dc);
        EXPECT_EQ(lit(b), c.expect);
    }
}

TEST(GdiDraw, FramesAndRectangles) {
    // Bitmap::pixel gives the stored 16-bit value, so the expected colours are converted to that
    // form before they are compared.
    const uint32_t pen = to565(rgb(255, 0, 0)), fill = to565(rgb(0, 0, 255)), frame = to565(rgb(0, 255, 0));
    struct Case {
        const char* name;
        Pen pen;
        Brush brush;
        // Rect{1, 1, 11, 9} covers columns 1 to 10 and rows 1 to 8, and the pen's width is taken
        // from the inside. A pen of 3 uses columns 1 to 3 and 8 to 10 and rows 1 to 3 and 6 to 8,
        // which leaves columns 4 to 7 of rows 4 and 5 to the brush. Two sides of 5 use up all 10
        // columns, so nothing is left to fill.
        std::function<uint32_t(int x, int y)> expect;   // inside the 10 x 8 rectangle at 1, 1
    } const cases[] = {
        {"pen 1 and brush", Pen::solid(rgb(255, 0, 0)), Brush::solid(rgb(0, 0, 255)),
         [&](int x, int y) { return (x == 1 || x == 10 || y == 1 || y == 8) ? pen : fill; }},
        {"pen 3 and brush", Pen::solid(rgb(255, 0, 0), 3), Brush::solid(rgb(0, 0, 255)),
         [&](int x, int y) { return (x <= 3 || x >= 8 || y <= 3 || y >= 6) ? pen : fill; }},
        {"null pen", Pen::null(), Brush::solid(rgb(0, 0, 255)), [&](int, int) { return fill; }},
        {"null brush", Pen::solid(rgb(255, 0, 0)), Brush::null(),
         [&](int x, int y) { return (x == 1 || x == 10 || y == 1 || y == 8) ? pen : 0u; }},
        {"pen wider than half the rectangle", Pen::solid(rgb(255, 0, 0), 5), Brush::solid(rgb(0, 0, 255)),
         [&](int, int) { return pen; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = Bitmap::create(12, 10, PixelFormat::Rgb565);
        DC dc(b);
        dc.set_pen(c.pen);
        dc.set_brush(c.brush);
        dc.rectangle(Rect{1, 1, 11, 9});
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // Pixels outside must stay 0, which catches a wide pen that grows outwards over
                // the rectangle's edge.
                const bool inside = x >= 1 && x < 11 && y >= 1 && y < 9;
                ASSERT_EQ(b.pixel(x, y), inside ? c.expect(x, y) : 0u) << x << "," << y;
            }
    }
    Bitmap b = Bitmap::create(6, 6, PixelFormat::Rgb565);
    DC dc(b);
    // frame_rect draws its ring with the brush and takes no pen. Within this rectangle of 4 x 3
    // pixels only 2, 2 and 3, 2 keep their 0.
    dc.frame_rect(Rect{1, 1, 5, 4}, Brush::solid(rgb(0, 255, 0)));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool ring = x >= 1 && x < 5 && y >= 1 && y < 4 && (x == 1 || x == 4 || y == 1 || y == 3);
            EXPECT_EQ(b.pixel(x, y), ring ? frame : 0u) << x << "," << y;
        }
    // A frame one pixel high or wide is a line.
    Bitmap thin = Bitmap::create(6, 6, PixelFormat::Rgb565);
    DC(thin).frame_rect(Rect{1, 2, 5, 3}, Brush::solid(rgb(0, 255, 0)));
    EXPECT_EQ(lit(thin), box(1, 2, 5, 3));
}

// ---------------------------------------------------------------- lines

TEST(GdiDraw, LinesLeaveOutTheirEndPoint) {
    // The start point is drawn and the end point is not, so direction matters: from 5 to 1 lights
    // columns 5, 4, 3 and 2. A position halfway between two pixels goes to the larger coordinate
    // in both directions: the shallow line is at y = 0.5 for x = 1 and lights y = 1, and the steep
    // one is at x = 1.5 for y = 3 and lights x = 2. A pen of 3 lights a 3 x 3 square round each
    // point, so points 2 to 5 give columns 1 to 6.
    struct Case {
        const char* name;
        int x0, y0, x1, y1, width;
        std::set<std::pair<int, int>> expect;
    } const cases[] = {
        {"right", 1, 1, 5, 1, 1, box(1, 1, 5, 2)},
        {"left", 5, 1, 1, 1, 1, box(2, 1, 6, 2)},
        {"down", 1, 1, 1, 4, 1, box(1, 1, 2, 4)},
        {"up", 1, 4, 1, 1, 1, box(1, 2, 2, 5)},
        {"shallow", 0, 0, 4, 2, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        {"steep backwards", 2, 4, 0, 0, 1, {{2, 4}, {2, 3}, {1, 2}, {1, 1}}},
        {"diagonal", 0, 0, 3, 3, 1, {{0, 0}, {1, 1}, {2, 2}}},
        {"a point draws nothing", 3, 3, 3, 3, 1, {}},
        {"wide pen", 2, 5, 6, 5, 3, box(1, 4, 7, 7)},
        {"off the left edge", -5, 2, 3, 2, 1, box(0, 2, 3, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = Bitmap::create(8, 8, PixelFormat::Rgb565);
        DC dc(b);
        dc.set_pen(Pen::solid(rgb(255, 255, 255), c.width));
        dc.move_to(c.x0, c.y0);
        dc.line_to(c.x1, c.y1);
        EXPECT_EQ(lit(b), c.expect);
    }
    // Lines continue from the last end point; a null pen only moves.
    Bitmap b = Bitmap::create(8, 8, PixelFormat::Rgb565);
    DC dc(b);
    dc.set_pen(Pen::solid(rgb(255, 255, 255)));
    dc.move_to(1, 1);
    dc.line_to(4, 1);
    dc.line_to(4, 3);
    dc.set_pen(Pen::null());
    dc.line_to(0, 0);
    // Pixel 4, 1 is left out by the first line and lit as the start of the second. Pixel 4, 3
    // stays dark, because the line that would start there has the null pen.
    EXPECT_EQ(lit(b), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}}));
}

// The two ends are 4294967295 apart, which does not fit an int, and a walk from the start would
// need 2147483648 steps to reach column 0. The slope is exactly one, so the line must light i, i
// for each of the 16 columns and no neighbour.
TEST(GdiDraw, LineBetweenExtremeCornersCrossesTheTargetExactly) {
    Bitmap b = Bitmap::create(16, 16, PixelFormat::Rgb565);
    DC dc(b);
    dc.set_pen(Pen::solid(rgb(255, 255, 255)));
    dc.move_to(INT_MIN, INT_MIN);
    dc.line_to(INT_MAX, INT_MAX);
    std::set<std::pair<int, int>> diagonal;
    for (int i = 0; i < 16; ++i) diagonal.insert({i, i});
    EXPECT_EQ(lit(b), diagonal);
}

// ---------------------------------------------------------------- clipping

struct HostileRect {
    const char* name;
    // Plain numbers rather than a Rect, because the operations below also use them as points,
    // sizes and source positions.
    int l, t, r, b;
};

// The target is 40 x 30 with the clip at 5, 5 to 35, 25. The rows mix coordinates whose
// differences or sums overflow an int, inverted and empty rectangles, some that cross one corner
// of the clip, and, as the last, an ordinary one that lies wholly inside it.
const HostileRect kHostile[] = {
    {"everything", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    {"inverted everything", INT_MAX, INT_MAX, INT_MIN, INT_MIN},
    {"far left", INT_MIN, 0, INT_MIN + 5, 10},
    {"far right", INT_MAX - 5, 0, INT_MAX, 10},
    {"far below", 0, INT_MAX - 1, 10, INT_MAX},
    {"over the top left", -1000, -1000, 10, 10},
    {"over the bottom right", 20, 15, 100000, 100000},
    {"to the extremes from inside", 10, 10, INT_MAX, INT_MAX},
    {"from the extremes to inside", INT_MIN, INT_MIN, 12, 12},
    {"empty inside", 10, 10, 10, 10},
    {"inside", 8, 7, 30, 20},
};

using HostileOp = std::function<void(DC&, const HostileRect&, const Bitmap& src)>;

// Each operation runs on a DC that already has its clip and a pattern brush. It may change the
// pen, since the test makes a new DC for each combination.
const struct {
    const char* name;
    HostileOp op;
} kHostileOps[] = {
    {"fill_rect", [](DC& dc, const HostileRect& h, const Bitmap&) { dc.fill_rect(Rect{h.l, h.t, h.r, h.b}, Brush::solid(rgb(9, 9, 9))); }},
    {"fill_rect_inclusive", [](DC& dc, const HostileRect& h, const Bitmap&) { dc.fill_rect_inclusive(h.l, h.t, h.r, h.b, rgb(9, 9, 9)); }},
    {"invert_rect", [](DC& dc, const HostileRect& h, const Bitmap&) { dc.invert_rect(Rect{h.l, h.t, h.r, h.b}); }},
    {"frame_rect", [](DC& dc, const HostileRect& h, const Bitmap&) { dc.frame_rect(Rect{h.l, h.t, h.r, h.b}, Brush::solid(rgb(9, 9, 9))); }},
    {"rectangle", [](DC& dc, const HostileRect& h, const Bitmap&) {
         // The pen is wider than the whole 40 x 30 target, so for the smaller rectangles the inner
         // edges of the frame pass each other.
         dc.set_pen(Pen::solid(rgb(1, 2, 3), 64));
         dc.rectangle(Rect{h.l, h.t, h.r, h.b});
     }},
    {"pattern_blit", [](DC& dc, const HostileRect& h, const Bitmap&) {
         dc.pattern_blit(h.l, h.t, h.r, h.b, PATINVERT);
         // DSTINVERT flips each pixel it reaches, so a stray write changes the value and shows up.
         // PATINVERT leaves a pixel as it was where the pattern is 0.
         dc.pattern_blit(h.l, h.t, INT_MAX, INT_MAX, DSTINVERT);
     }},
    {"line_to", [](DC& dc, const HostileRect& h, const Bitmap&) {
         // A pen of 7 reaches beyond the path of the line, so clipping the path alone would not
         // keep the ink inside.
         dc.set_pen(Pen::solid(rgb(1, 2, 3), 7));
         dc.move_to(h.l, h.t);
         dc.line_to(h.r, h.b);
         dc.line_to(h.l, h.b);
     }},
    {"blit", [](DC& dc, const HostileRect& h, const Bitmap& src) {
         // The first four numbers are the target position and size. With a width of INT_MAX the
         // right edge overflows an int for any x above 0, and the source is just 7 x 5, so most of
         // what is asked for does not exist in it.
         dc.blit(h.l, h.t, INT_MAX, INT_MAX, src, h.r, h.b, SRCINVERT);
         dc.blit(h.l, h.t, h.r, h.b, src, INT_MIN, INT_MAX);
         dc.blit(0, 0, INT_MAX, INT_MAX, src, h.l, h.t);
     }},
    {"blit onto itself", [](DC& dc, const HostileRect& h, const Bitmap&) {
         // Source and target are the same pixels here, so the copied areas can overlap, and both
         // ends have to be cut to the one bitmap.
         dc.blit(h.l, h.t, INT_MAX, INT_MAX, dc, h.r, h.b);
         dc.blit(0, 0, INT_MAX, INT_MAX, dc, h.l, h.t);
     }},
    {"stretch_blit", [](DC& dc, const HostileRect& h, const Bitmap& src) {
         // The four calls use a huge target with a huge source, a huge source shrunk to 5 x 5, a
         // single source pixel spread over INT_MAX pixels, and the target as its own source with
         // sizes that can be negative. Scaling a position multiplies two such sizes, which takes
         // more than 32 bits.
         dc.stretch_blit(h.l, h.t, INT_MAX, INT_MAX, src, h.r, h.b, INT_MAX, 3);
         dc.stretch_blit(h.l, h.t, 5, 5, src, h.l, h.t, INT_MAX, INT_MAX);
         dc.stretch_blit(0, 0, INT_MAX, INT_MAX, src, 0, 0, 1, 1);
         dc.stretch_blit(h.l, h.t, h.r, h.b, dc, h.b, h.r, h.r, h.b);
     }},
    {"transparent_blit", [](DC& dc, const HostileRect& h, const Bitmap& src) {
         dc.transparent_blit(h.l, h.t, INT_MAX, INT_MAX, src, h.r, h.b, INT_MAX, INT_MAX, 0);
         dc.transparent_blit(h.l, h.t, h.r, h.b, src, 0, 0, 3, 3, 0);
     }},
    {"draw_text", [](DC& dc, const HostileRect& h, const Bitmap&) {
         // The rectangle is not const, because DT_CALCRECT writes the measured size back into it.
         // That call therefore comes last, or the drawing calls would get the changed numbers.
         Rect r{h.l, h.t, h.r, h.b};
         dc.draw_text("Hello world, a rather long label", r, DT_WORDBREAK | DT_CENTER);
         dc.draw_text("Hello", r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
         // DT_NOCLIP lifts the limit of the text's own rectangle; the clip of the DC must hold all
         // the same.
         dc.draw_text("Hello", r, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP);
         dc.draw_text("Hello world", r, DT_CALCRECT | DT_WORDBREAK);
     }},
    {"text_out", [](DC& dc, const HostileRect& h, const Bitmap&) {
         const Rect r{h.l, h.t, h.r, h.b};
         dc.text_out(h.l, h.t, "Hello", ETO_OPAQUE | ETO_CLIPPED, &r);
         // Without ETO_CLIPPED the text may leave r, so the clip of the DC is the only limit left.
         dc.text_out(h.r, h.b, "Hello", ETO_OPAQUE, &r);
     }},
};

TEST(GdiDraw, NothingIsDrawnOutsideTheClipWhateverTheCoordinates) {
    Bitmap src = Bitmap::create(7, 5, PixelFormat::Bgr24);
    fill_distinct(src);
    // In the 1-bit format eight pixels share a byte, and the clip edges 5 and 35 both fall inside
    // a byte, so neighbours in the same byte must keep their bits. All in all there are 3 formats
    // x 13 operations x 11 rectangles, 429 combinations.
    for (PixelFormat f : {PixelFormat::Rgb565, PixelFormat::Mono1, PixelFormat::Bgr24}) {
        for (const auto& op : kHostileOps) {
            for (const auto& h : kHostile) {
                SCOPED_TRACE(testing::Message() << op.name << ", " << h.name << ", " << bits_per_pixel(f) << " bits");
                // Memory of exactly the bitmap's size, so that any write past it is caught by
                // the address sanitizer.
                const size_t stride = bitmap_stride(40, f);
                auto mem = std::make_unique<uint8_t[]>(stride * 30);
                // mem keeps ownership of the memory and is declared before b, so it is still there
                // for as long as b uses it.
                Bitmap b = Bitmap::wrap(mem.get(), stride * 30, 40, 30, f, RowOrder::BottomUp);
                ASSERT_TRUE(b.valid());
                fill_distinct(b, 5);
                // Taken after the fill and before the operation, so that any difference is the
                // operation's doing.
                const auto before = pixels(b);
                DC dc(b);
                dc.set_clip(Rect{5, 5, 35, 25});
                // rectangle fills with the DC's brush, so the pattern has to be converted to each
                // target format and repeated over the area.
                dc.set_brush(Brush::pattern(src));
                op.op(dc, h, src);
                // Only pixels outside the clip are compared. What an operation draws inside is not
                // looked at here, and drawing nothing is accepted.
                EXPECT_EQ(changed_outside(before, pixels(b), 40, 5, 5, 35, 25), 0);
                // Without a clip the whole bitmap is the limit.
                dc.clear_clip();
                // The result of this second run is not compared; it is there for the address
                // sanitizer, now that the clip no longer keeps the operation away from the ends of
                // the memory.
                op.op(dc, h, src);
            }
        }
    }
}

TEST(GdiDraw, ClipRectangleItselfMayBeHostile) {
    Bitmap b = Bitmap::create(10, 10, PixelFormat::Rgb565);
    DC dc(b);
    dc.set_clip(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    dc.fill_rect(Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, Brush::solid(rgb(255, 255, 255)));
    EXPECT_EQ(lit(b), box(0, 0, 10, 10));
    // An inverted clip lets nothing through. The bitmap is all white at this point, so an
    // inversion that got past the clip would turn pixels to 0 and lit() would miss them.
    dc.set_clip(Rect{INT_MAX, INT_MAX, INT_MIN, INT_MIN});
    dc.invert_rect(Rect{0, 0, 10, 10});
    EXPECT_EQ(lit(b), box(0, 0, 10, 10));
    // clip() gives back the rectangle as it was set, neither put in order nor cut to the bitmap;
    // after clear_clip() it is the bitmap's full area.
    EXPECT_EQ(dc.clip(), (Rect{INT_MAX, INT_MAX, INT_MIN, INT_MIN}));
    dc.clear_clip();
    EXPECT_EQ(dc.clip(), (Rect{0, 0, 10, 10}));
}

TEST(GdiDraw, RectangleHelpersNeverOverflow) {
    EXPECT_EQ(rect_from_inclusive(0, 0, 0, 0), (Rect{0, 0, 1, 1}));
    // The right and bottom edges are raised by one, as 3 and 4 become 4 and 5 below, but INT_MAX
    // stays INT_MAX instead of wrapping to INT_MIN.
    EXPECT_EQ(rect_from_inclusive(INT_MIN, INT_MIN, INT_MAX, INT_MAX), (Rect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}));
    EXPECT_EQ(rect_from_inclusive(ScreenRect{1, 2, 3, 4}), (Rect{1, 2, 4, 5}));
    // The edge INT_MAX - 1 + 10 stops at INT_MAX, so the rectangle is cut to a width of 1. A size
    // of zero or less gives an empty rectangle.
    EXPECT_EQ(rect_from_size(INT_MAX - 1, 0, 10, 10), (Rect{INT_MAX - 1, 0, INT_MAX, 10}));
    EXPECT_TRUE(rect_from_size(5, 5, 0, 10).empty());
    EXPECT_TRUE(rect_from_size(5, 5, -3, 10).empty());
    const Rect all{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    // The width is a 64-bit number, as INT_MAX - INT_MIN is 4294967295. Inverted edges give 0 and
    // not a negative width: 1 - 5 counts as 0.
    EXPECT_EQ(all.width(), int64_t{UINT32_MAX});
    EXPECT_EQ(Rect({5, 5, 1, 1}).width(), 0);
    EXPECT_EQ(intersect(Rect{0, 0, 10, 10}, Rect{5, 5, 20, 20}), (Rect{5, 5, 10, 10}));
    // The two rectangles meet at x = 10, which belongs to the second alone, so they share no
    // pixel.
    EXPECT_TRUE(intersect(Rect{0, 0, 10, 10}, Rect{10, 0, 20, 10}).empty());
}

// ---------------------------------------------------------------- the screen

TEST(GdiDraw, ScreenDrawingReachesTheFrameBufferAndRaisesTheCounter) {
    Screen& s = screen();
    DC dc = DC::screen();
    EXPECT_TRUE(dc.is_screen());
    EXPECT_EQ(dc.size(), (Size{kScreenWidth, kScreenHeight}));
    EXPECT_EQ(dc.format(), PixelFormat::Rgb565);

    // Screen::fill_rect takes its last column and row as inclusive, hence the - 1. The checks for
    // 0 below need this black screen.
    s.fill_rect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
    uint64_t v = s.version();
    // The fill begins at row 590 and runs off the screen. It must be cut at the edge, reach pixel
    // 799, 599 and leave row 589 just above it black.
    dc.fill_rect_inclusive(790, 590, 900, 900, rgb(255, 255, 0));
    EXPECT_GT(s.version(), v);
    EXPECT_EQ(s.pixels()[599 * kScreenWidth + 799], Screen::from_colorword(0x00FFFF));
    EXPECT_EQ(s.pixels()[589 * kScreenWidth + 799], 0);

    // Drawing that lands nowhere leaves the counter alone.
    v = s.version();
    dc.fill_rect(Rect{900, 0, 1000, 10}, Brush::solid(0));
    // This empty clip stops the inversion and the text that follow. It has to be cleared again
    // afterwards, or the later drawing through the same DC would vanish too.
    dc.set_clip(Rect{0, 0, 0, 0});
    dc.invert_rect(Rect{0, 0, 10, 10});
    dc.draw_text("hidden", Rect{0, 0, 100, 30}, 0);
    EXPECT_EQ(s.version(), v);
    dc.clear_clip();

    // Invert one pixel; a caller holding the screen lock may draw (the lock is re-entrant).
    {
        auto lk = s.lock();
        dc.invert_rect(Rect{0, 0, 1, 1});
    }
    EXPECT_EQ(s.pixels()[0], 0xFFFF);
    EXPECT_EQ(s.pixels()[1], 0);

    // Blits from the screen into a bitmap and back, and text on the screen.
    Bitmap saved = dc.create_compatible_bitmap(10, 10);
    v = s.version();
    // This copies the yellow corner, so pixel 9, 9 of the bitmap is screen pixel 799, 599. Copied
    // back to 0, 100, the same pixel ends up at 9, 109.
    DC(saved).blit(0, 0, 10, 10, dc, 790, 590);
    EXPECT_EQ(saved.pixel(9, 9), to565(rgb(255, 255, 0)));
    EXPECT_EQ(s.version(), v);   // reading the screen is no change
    dc.blit(0, 100, 10, 10, saved, 0, 0);
    EXPECT_EQ(s.pixels()[109 * kScreenWidth + 9], to565(rgb(255, 255, 0)));
    v = s.version();
    dc.set_text_colour(rgb(255, 255, 255));
    // With no background painted, the counter can rise only through the letters themselves.
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.draw_text("Text", Rect{200, 200, 400, 240}, DT_SINGLELINE);
    EXPECT_GT(s.version(), v);
    s.fill_rect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
}

// A thread tells its own changes of the screen from another thread's: the counter moves on by
// as much as its own changes only while no other thread draws.
TEST(GdiDraw, AThreadTellsItsOwnScreenChangesFromAnotherThreads) {
    Screen& s = screen();
    DC dc = DC::screen();
    // Both counters carry on from whatever earlier tests drew, so only differences from these
    // starting values mean anything.
    const uint64_t version = s.version(), own = Screen::changes_by_this_thread();
    dc.fill_rect_inclusive(0, 0, 9, 9, rgb(255, 0, 0));
    dc.fill_rect_inclusive(0, 0, 9, 9, rgb(0, 255, 0));
    EXPECT_EQ(s.version() - version, Screen::changes_by_this_thread() - own);
    // One call counts as one change, however many pixels it covers: each of these fills sets 100.
    EXPECT_EQ(Screen::changes_by_this_thread() - own, 2u);
    // The other thread is joined before the counters are read, so its fill is complete. The
    // screen's counter has then moved by 3 and this thread's own by 2.
    std::thread([] { DC::screen().fill_rect_inclusive(20, 0, 29, 9, rgb(0, 0, 255)); }).join();
    EXPECT_EQ(s.version() - version, Screen::changes_by_this_thread() - own + 1);
    s.fill_rect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
}

// A record of the texts a thread put on the screen holds what its observer would have been
// told, observer or not (text drawn into a bitmap is not on the screen: not recorded), and its
// replay tells the observer the same.
TEST(GdiDraw, AScreenTextRecordReplaysWhatTheObserverWasTold) {
    struct Told {
        // The observer is a plain function with a context pointer, so the string to add to comes
        // in through context. The bar after each text keeps two texts apart from one joined text.
        static void Add(void* context, std::string_view text) {
            *static_cast<std::string*>(context) += std::string(text) + "|";
        }
    };
    DC dc = DC::screen();
    dc.set_text_colour(rgb(255, 255, 255));
    dc.set_background_colour(rgb(0, 0, 0));
    // Used for both passes, so the observer and the record meet exactly the same calls.
    // "Elsewhere" goes into a bitmap and must appear in neither.
    auto draw = [&] {
        dc.draw_text("First", Rect{200, 200, 400, 240}, DT_SINGLELINE);
        dc.text_out(200, 260, "Second");
        Bitmap b = Bitmap::create(200, 40, PixelFormat::Rgb565);
        DC(b).draw_text("Elsewhere", Rect{0, 0, 200, 40}, DT_SINGLELINE);
    };
    std::string told;
    set_text_observer(Told::Add, &told);
    draw();
    // Taken away at once, because the observer holds a pointer to the local string, and because
    // the second pass must run with a record and no observer.
    set_text_observer(nullptr, nullptr);
    EXPECT_EQ(told, "First|Second|");

    ScreenTextRecord record;
    EXPECT_FALSE(text_observer_active());
    // The call returns the record that was in place before, so a caller can put it back: null the
    // first time, &record when recording ends. While a record is set, text_observer_active() is
    // true even without an observer.
    EXPECT_EQ(record_screen_text(&record), nullptr);
    EXPECT_TRUE(text_observer_active());
    draw();
    EXPECT_EQ(record_screen_text(nullptr), &record);
    EXPECT_FALSE(text_observer_active());
    std::string replayed;
    set_text_observer(Told::Add, &replayed);
    // Recording has ended by now, so the replay goes to the new observer and adds nothing to the
    // record it is reading.
    replay_screen_text(record);
    set_text_observer(nullptr, nullptr);
    EXPECT_EQ(replayed, told);
    screen().fill_rect(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
}

}  // namespace
