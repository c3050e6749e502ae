// TrueType text (platform/gdi_text.cpp): font metrics and face lookup, measuring, and the
// layout flags of DC::draw_text checked against single lines drawn where the layout should put
// them.
#include <sys/stat.h>

#include <functional>
#include <set>
#include <thread>

#include "test_gdi_util.h"

using namespace gdi_test;

namespace {

// Success of stat() means only that the path exists; whether it is a readable font file is not
// checked.
bool have_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Registered faces and fallbacks outlive a single test, so they are reset on both sides of each
// one. A test that registers "Inder" would otherwise change which face a later test gets.
class GdiText : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so machines without the fonts report a
        // skip and not a row of failures.
        if (!have_file(kFontDir + "/DejaVuSans.ttf")) GTEST_SKIP() << "DejaVu fonts are not installed";
        reset_font_faces();
    }
    void TearDown() override { reset_font_faces(); }
};

// ---------------------------------------------------------------- fonts

TEST_F(GdiText, HeightIsTheLineHeightAndSplitsIntoAscentAndDescent) {
    // Heights are brought into the range 1 to kMaxFontHeight, so 0, -20 and INT_MIN all give 1. At
    // height 1 the checks below leave just one split: ascent 1 and descent 0.
    const struct {
        int asked, got;
    } cases[] = {{15, 15}, {13, 13}, {64, 64}, {1, 1}, {kMaxFontHeight, kMaxFontHeight}, {kMaxFontHeight + 1, kMaxFontHeight},
                 {0, 1}, {-20, 1}, {INT_MIN, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // An empty name asks for the default face; the numbers are the height and the weight.
        Font f(FontSpec{"", c.asked, 400});
        EXPECT_TRUE(f.available());
        EXPECT_EQ(f.height(), c.got);
        EXPECT_EQ(f.ascent() + f.descent(), c.got);
        EXPECT_GE(f.descent(), 0);
        EXPECT_GT(f.ascent(), f.descent());
        EXPECT_EQ(f.face_name(), "DejaVu Sans");
    }
    // The default font of a DC.
    const Font d;
    EXPECT_EQ(d.height(), 16);
    EXPECT_EQ(d.face_name(), "DejaVu Sans");
    // A DC without any bitmap can still measure text, and does so with the default font.
    EXPECT_EQ(DC().text_extent("x").height, 16);
}

TEST_F(GdiText, WidthsAddUpAndControlBytesTakeNoRoom) {
    Font f(FontSpec{"", 20, 400});
    const std::string hello = "Hello, world";
    int sum = 0;
    // A text is as wide as its characters added together, with no kerning between pairs. The cast
    // matters for bytes from 0x80 up, which are negative where char is signed.
    for (char c : hello) sum += f.char_width(static_cast<unsigned char>(c));
    EXPECT_EQ(f.text_width(hello), sum);
    EXPECT_EQ(DC().text_extent(hello).width, Font().text_width(hello));
    EXPECT_LT(f.text_width("iii"), f.text_width("WWW"));
    // 0x81, 0x8D and 0x9D lie among the code page's printable characters and still have no width,
    // unlike their neighbours 0x8E, 0x8F and 0x90 in the next loop.
    for (unsigned char c : {0x00, 0x09, 0x0A, 0x0D, 0x1F, 0x7F, 0x81, 0x8D, 0x9D})
        EXPECT_EQ(f.char_width(c), 0) << int(c);
    // Latin-1 letters, the code page's characters at 0x80..0x9F (0x85 the ellipsis) and the
    // device's arrows (0x18, 0x19 up and down; 0x8E to 0x90 the pieces of the wide arrows).
    for (unsigned char c : {0xE9, 0xDF, 0xAB, 0xBB, 0xB0, 0x80, 0x85, 0x96, 0x18, 0x19, 0x8E, 0x8F, 0x90})
        EXPECT_GT(f.char_width(c), 0) << int(c);
    EXPECT_EQ(f.text_width(""), 0);
}

TEST_F(GdiText, BoldWeights) {
    // Bold begins at weight 600: 600 and 700 are bold, while 400 and 599 are not.
    Font regular(FontSpec{"", 20, 400}), semibold(FontSpec{"", 20, 600}), bold(FontSpec{"", 20, 700});
    EXPECT_FALSE(regular.bold());
    EXPECT_TRUE(semibold.bold());
    EXPECT_TRUE(bold.bold());
    EXPECT_GT(bold.text_width("Hello world"), regular.text_width("Hello world"));
    EXPECT_FALSE(Font(FontSpec{"", 20, 599}).bold());
}

TEST_F(GdiText, FacesAreFoundByNameWithFallbacks) {
    // Made while no face of this name is registered, so it gets the default face. It is kept to
    // show further down that a later registration does not alter a font that already exists.
    const Font before(FontSpec{"Inder", 20, 400});
    EXPECT_EQ(before.face_name(), "DejaVu Sans");

    register_font_face("Inder", kFontDir + "/DejaVuSansMono.ttf");
    // Names are matched without regard to case, while face_name() gives the spelling of the first
    // registration, "Inder", even after the bold file is added as "inder".
    const Font inder(FontSpec{"INDER", 20, 400});
    EXPECT_EQ(inder.face_name(), "Inder");
    EXPECT_EQ(inder.char_width('i'), inder.char_width('W'));   // the monospaced file is used
    EXPECT_FALSE(inder.bold());
    EXPECT_LT(before.char_width('i'), before.char_width('W'));  // made before: keeps its face

    // A bold request uses the face's bold file when registered, else emboldens.
    const Font synthetic(FontSpec{"Inder", 20, 700});
    EXPECT_TRUE(synthetic.bold());
    register_font_face("inder", kFontDir + "/DejaVuSansMono-Bold.ttf", true);
    const Font bold(FontSpec{"Inder", 20, 700});
    EXPECT_TRUE(bold.bold());
    EXPECT_EQ(bold.face_name(), "Inder");
    EXPECT_EQ(bold.char_width('i'), bold.char_width('W'));

    // Unknown faces go through the fallbacks, then to the default face.
    EXPECT_EQ(Font(FontSpec{"Crossfield", 20, 400}).face_name(), "DejaVu Sans");
    register_font_face("Verdana", kFontDir + "/DejaVuSerif.ttf");
    // Registering a file that does not exist is accepted. The failure shows when a font is made,
    // and the search then moves on to the fallbacks.
    register_font_face("Broken", "/nonexistent/broken.ttf");
    // The list is tried in order: "Nowhere" is not registered, "Broken" has no file, so "Verdana"
    // is the first that works. Its face_name() is the registered name, not the name of the DejaVu
    // file behind it.
    set_font_fallbacks({"Nowhere", "Broken", "Verdana"});
    EXPECT_EQ(Font(FontSpec{"Crossfield", 20, 400}).face_name(), "Verdana");
    EXPECT_EQ(Font(FontSpec{"Broken", 20, 400}).face_name(), "Verdana");
    EXPECT_EQ(Font(FontSpec{"Inder", 20, 400}).face_name(), "Inder");
    EXPECT_EQ(Font(FontSpec{"", 20, 400}).face_name(), "DejaVu Sans");   // the default face itself
    set_font_fallbacks({});
    EXPECT_EQ(Font(FontSpec{"Broken", 20, 400}).face_name(), "DejaVu Sans");
    // A reset also forgets the registered faces, so "Inder" is unknown again and ends at the
    // default face.
    reset_font_faces();
    EXPECT_EQ(Font(FontSpec{"Inder", 20, 400}).face_name(), "DejaVu Sans");
}

TEST_F(GdiText, FitCountsTheCharactersThatFit) {
    Font f(FontSpec{"", 15, 400});
    const int abc = f.text_width("abc");
    std::vector<int> ext;
    // A width of exactly abc still fits three characters, and one pixel less fits two. The list
    // gets the running width after each character that fits, not the width of each character.
    EXPECT_EQ(f.fit("abcdef", abc, &ext), 3u);
    EXPECT_EQ(ext, (std::vector<int>{f.text_width("a"), f.text_width("ab"), abc}));
    EXPECT_EQ(f.fit("abcdef", abc - 1), 2u);
    EXPECT_EQ(f.fit("abcdef", INT_MAX), 6u);
    // The list still holds three entries from the call above, so this also shows that it is
    // emptied when nothing fits.
    EXPECT_EQ(f.fit("abcdef", -1, &ext), 0u);
    EXPECT_TRUE(ext.empty());
    EXPECT_EQ(f.fit("", 10), 0u);
}

// ---------------------------------------------------------------- measuring

TEST_F(GdiText, CalcRectMeasuresLinesAndTheWidestOfThem) {
    const Font f(FontSpec{"", 15, 400});
    const int lh = f.height();
    auto w = [&](const char* s) { return f.text_width(s); };
    // The given width limits the lines only under DT_WORDBREAK, and even then a word is not cut: a
    // ten-letter word in a width of 10 makes the result wider than asked. "one two three" breaks
    // into two lines when "one two" just fits and into three when the width is one pixel less. A
    // break at the very end adds no line, but an empty line between two others counts.
    struct Case {
        const char* name;
        const char* text;
        unsigned flags;
        int width;   // of the rectangle
        int lines;
        int widest;
    } const cases[] = {
        {"one line", "Hello", DT_SINGLELINE, 100, 1, w("Hello")},
        {"single line ignores breaks", "Hello\nWorld", DT_SINGLELINE, 100, 1, w("HelloWorld")},
        {"line feed", "Hello\nWorld", 0, 100, 2, std::max(w("Hello"), w("World"))},
        {"carriage return and line feed", "a\r\nb", 0, 100, 2, w("a")},
        {"carriage return", "a\rbb", 0, 100, 2, w("bb")},
        {"empty line between", "a\n\nb", 0, 100, 3, w("a")},
        {"trailing break adds no line", "a\n", 0, 100, 1, w("a")},
        {"empty text", "", 0, 100, 0, 0},
        {"long line without word break", "one two three", 0, 10, 1, w("one two three")},
        {"word break at the fitting width", "one two three", DT_WORDBREAK, w("one two"), 2, w("one two")},
        {"word break a pixel narrower", "one two three", DT_WORDBREAK, w("one two") - 1, 3, w("three")},
        {"spaces at a break are dropped", "aa   bb", DT_WORDBREAK, w("aa"), 2, w("aa")},
        {"a long word stays whole", "abcdefghij", DT_WORDBREAK, 10, 1, w("abcdefghij")},
        {"a long word gets its own line", "a abcdefghij b", DT_WORDBREAK, w("a b"), 3, w("abcdefghij")},
        {"leading and inner spaces kept", "  a  b", DT_WORDBREAK, 1000, 1, w("  a  b")},
        {"word break in a zero width", "x y z", DT_WORDBREAK, 0, 3, w("x")},
        {"word break with line breaks", "one two\nthree", DT_WORDBREAK, w("one"), 3, w("three")},
        {"single line wins over word break", "one two three", DT_WORDBREAK | DT_SINGLELINE, 10, 1,
         w("one two three")},
    };
    DC dc;
    dc.set_font(f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because DT_CALCRECT overwrites it. The corner at 7, 9 must stay
        // where it is while the right and bottom edges move to the measured size, even when that
        // shrinks the rectangle to nothing for an empty text.
        Rect r{7, 9, 7 + c.width, 1000};
        const int h = dc.draw_text(c.text, r, c.flags | DT_CALCRECT);
        EXPECT_EQ(h, c.lines * lh);
        EXPECT_EQ(r, (Rect{7, 9, 7 + c.widest, 9 + c.lines * lh}));
    }
    // Measuring saturates instead of overflowing.
    Rect far{INT_MAX - 3, INT_MAX - 3, INT_MAX, INT_MAX};
    // The corner is 3 pixels below INT_MAX, so adding the text's width or two line heights would
    // wrap round to a negative edge.
    dc.draw_text("Hello\nWorld", far, DT_CALCRECT);
    EXPECT_EQ(far.right, INT_MAX);
    EXPECT_EQ(far.bottom, INT_MAX);
}

// ---------------------------------------------------------------- layout

// A 16-bit picture of black text drawn on white by the given calls.
Bitmap render(const Font& f, const std::function<void(DC&)>& draw) {
    // The ground is white and no background is painted, so each pixel that is not 0xFFFF is ink.
    // The width of 220 is also the row length given to changed_outside below.
    Bitmap b = Bitmap::create(220, 120, PixelFormat::Rgb565);
    b.clear(0xFFFF);
    DC dc(b);
    dc.set_font(f);
    dc.set_text_colour(rgb(0, 0, 0));
    dc.set_background_mode(BackgroundMode::Transparent);
    draw(dc);
    return b;
}

// This works for pictures from render(), whose ground is 0xFFFF. The grey edges of smoothed
// letters count as ink too.
bool has_ink(const Bitmap& b) {
    for (uint32_t p : pixels(b))
        if (p != 0xFFFF) return true;
    return false;
}

TEST_F(GdiText, LayoutFlagsPlaceLinesWhereTheyShouldBe) {
    const Font f(FontSpec{"", 17, 700});
    const int lh = f.height();
    auto w = [&](const char* s) { return f.text_width(s); };
    // All expected positions are worked out from these edges, and the right and bottom ones are
    // exclusive: right-aligned text ends at column 199.
    const Rect r{10, 10, 200, 60};   // 190 x 50
    struct Line {
        const char* text;
        int x, y;
    };
    // Each case lists the single lines that the layout should break down to. With a line height of
    // 17, vertical centring starts at 10 + (50 - 17) / 2 = 26, as the odd pixel is dropped, and
    // bottom alignment at 60 - 17 = 43. Each line of a text is centred or right-aligned by its own
    // width.
    struct Case {
        const char* name;
        const char* text;
        unsigned flags;
        std::vector<Line> lines;
    } const cases[] = {
        {"left and top", "Hello", DT_SINGLELINE, {{"Hello", 10, 10}}},
        {"centred", "Hello", DT_SINGLELINE | DT_CENTER, {{"Hello", 10 + (190 - w("Hello")) / 2, 10}}},
        {"right", "Hello", DT_SINGLELINE | DT_RIGHT, {{"Hello", 200 - w("Hello"), 10}}},
        {"centred vertically", "Hello", DT_SINGLELINE | DT_VCENTER, {{"Hello", 10, 10 + (50 - lh) / 2}}},
        {"bottom", "Hello", DT_SINGLELINE | DT_BOTTOM, {{"Hello", 10, 60 - lh}}},
        {"centred both ways", "Key", DT_SINGLELINE | DT_CENTER | DT_VCENTER,
         {{"Key", 10 + (190 - w("Key")) / 2, 10 + (50 - lh) / 2}}},
        {"vertical centring needs a single line", "Hello", DT_VCENTER, {{"Hello", 10, 10}}},
        {"two lines centred", "Hi\nthere", DT_CENTER,
         {{"Hi", 10 + (190 - w("Hi")) / 2, 10}, {"there", 10 + (190 - w("there")) / 2, 10 + lh}}},
        {"word break, right aligned", "Speak this message now", DT_WORDBREAK | DT_RIGHT,
         {{"Speak this message", 200 - w("Speak this message"), 10}, {"now", 200 - w("now"), 10 + lh}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap got = render(f, [&](DC& dc) { dc.draw_text(c.text, r, c.flags); });
        const Bitmap want = render(f, [&](DC& dc) {
            // The reference is cut to the same rectangle as draw_text, so ink that sticks out of
            // the rectangle cannot make the two pictures differ.
            for (const Line& l : c.lines) dc.text_out(l.x, l.y, l.text, ETO_CLIPPED, &r);
        });
        // Two blank pictures would be equal as well, so the reference has to show some ink first.
        EXPECT_TRUE(has_ink(want));
        EXPECT_EQ(pixels(got), pixels(want));
    }
    // The word-break case really breaks where the layout says.
    ASSERT_GT(w("Speak this message now"), 190);
    ASSERT_LE(w("Speak this message"), 190);
}

TEST_F(GdiText, TextStaysInsideItsRectangleUnlessNoClip) {
    const Font f(FontSpec{"", 30, 400});
    // The rectangle is 30 x 15 and the font 30 high, so the text is too big for it in both
    // directions.
    const Rect small{20, 20, 50, 35};
    const Bitmap clipped = render(f, [&](DC& dc) { dc.draw_text("Wide text", small, DT_SINGLELINE); });
    const Bitmap free = render(f, [&](DC& dc) { dc.draw_text("Wide text", small, DT_SINGLELINE | DT_NOCLIP); });
    const Bitmap reference = render(f, [&](DC& dc) { dc.text_out(20, 20, "Wide text"); });
    const Bitmap blank = render(f, [](DC&) {});
    EXPECT_EQ(changed_outside(pixels(blank), pixels(clipped), 220, 20, 20, 50, 35), 0);
    EXPECT_TRUE(has_ink(clipped));
    // DT_NOCLIP lifts the cut but not the layout: the text begins at the rectangle's top left
    // corner, just as text_out at 20, 20 does.
    EXPECT_EQ(pixels(free), pixels(reference));
    // This shows that the text really runs over the edge; without it the check of the clipped
    // picture would prove nothing.
    EXPECT_GT(changed_outside(pixels(blank), pixels(free), 220, 20, 20, 50, 35), 0);
}

TEST_F(GdiText, OpaqueModeFillsEachLinesBox) {
    const Font f(FontSpec{"", 20, 400});
    Bitmap b = Bitmap::create(200, 100, PixelFormat::Rgb565);
    b.clear(0xFFFF);
    DC dc(b);
    dc.set_font(f);
    dc.set_text_colour(rgb(0, 0, 0));
    dc.set_background_colour(rgb(255, 0, 0));
    // No background mode is set, so this relies on a new DC being opaque. The red reaches only as
    // far as each line's own text: to the right of "c" the paper stays white, even below the wider
    // "ab".
    dc.draw_text("ab\nc", Rect{10, 10, 190, 90}, 0);
    const uint32_t red = to565(rgb(255, 0, 0));
    const int w1 = f.text_width("ab"), w2 = f.text_width("c"), lh = f.height();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // The two boxes touch at y = 10 + lh with no gap between them, and together they must
            // account for each pixel that is not white.
            const bool line1 = x >= 10 && x < 10 + w1 && y >= 10 && y < 10 + lh;
            const bool line2 = x >= 10 && x < 10 + w2 && y >= 10 + lh && y < 10 + 2 * lh;
            if (!line1 && !line2)
                ASSERT_EQ(b.pixel(x, y), 0xFFFFu) << x << "," << y;
            else
                ASSERT_NE(b.pixel(x, y), 0xFFFFu) << x << "," << y;   // red paper or ink
        }
    EXPECT_EQ(b.pixel(10, 10), red);

    // text_out: ETO_OPAQUE paints its rectangle; with ETO_CLIPPED nothing lands outside it.
    Bitmap t = Bitmap::create(100, 40, PixelFormat::Rgb565);
    t.clear(0xFFFF);
    DC tdc(t);
    tdc.set_font(f);
    tdc.set_background_colour(rgb(255, 0, 0));
    // The transparent mode applies to the paper behind the letters; ETO_OPAQUE must paint its
    // rectangle regardless.
    tdc.set_background_mode(BackgroundMode::Transparent);
    const Rect box{5, 5, 40, 30};
    tdc.text_out(8, 6, "Clipped text", ETO_OPAQUE | ETO_CLIPPED, &box);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 5 && x < 40 && y >= 5 && y < 30;
            if (!inside) {
                ASSERT_EQ(t.pixel(x, y), 0xFFFFu) << x << "," << y;
            }
        }
    // The first and the last pixel of the rectangle show that it is filled to its edges, with 40
    // and 30 themselves left out. The rest of the inside is not compared, as letters may lie
    // there.
    EXPECT_EQ(t.pixel(5, 5), red);
    EXPECT_EQ(t.pixel(39, 29), red);
}

TEST_F(GdiText, AntialiasingAndPaletteTargets) {
    // Gathers the distinct pixel values, which is enough to tell smoothed text with its in-between
    // shades from text in two plain colours.
    auto colours = [](const Bitmap& b) {
        std::set<uint32_t> s;
        for (uint32_t p : pixels(b)) s.insert(p);
        return s;
    };
    // The fourth value of the FontSpec turns smoothing on or off. On, the edges blend black into
    // white and give more than two colours; off, just black and white may appear.
    const Bitmap smooth = render(Font(FontSpec{"", 24, 400, true}), [](DC& dc) { dc.text_out(5, 5, "Sow & reap"); });
    EXPECT_GT(colours(smooth).size(), 2u);
    const Bitmap sharp = render(Font(FontSpec{"", 24, 400, false}), [](DC& dc) { dc.text_out(5, 5, "Sow & reap"); });
    EXPECT_EQ(colours(sharp), (std::set<uint32_t>{0x0000, 0xFFFF}));

    // On a palette target a pixel takes the text colour or stays.
    Bitmap pal = Bitmap::create(120, 40, PixelFormat::Indexed8);
    pal.clear(255);
    DC dc(pal);
    dc.set_font(Font(FontSpec{"", 24, 400}));
    // On this 8-bit target the grey 0x40 is stored as index 0x40. A blended edge would show up as
    // a third index in the set.
    dc.set_text_colour(rgb(0x40, 0x40, 0x40));
    dc.set_background_mode(BackgroundMode::Transparent);
    dc.text_out(5, 5, "Sow & reap");
    EXPECT_EQ(colours(pal), (std::set<uint32_t>{0x40, 255}));
}

TEST_F(GdiText, CodePageCharactersDrawAndControlsDoNot) {
    const Font f(FontSpec{"", 20, 400});
    EXPECT_TRUE(has_ink(render(f, [](DC& dc) { dc.text_out(5, 5, "\x85"); })));
    EXPECT_TRUE(has_ink(render(f, [](DC& dc) { dc.text_out(5, 5, "\x80\xAB\xBB\xB0"); })));
    // Four bytes that also have no width in the font: they must leave the picture blank, without a
    // box or other sign for a missing character.
    EXPECT_FALSE(has_ink(render(f, [](DC& dc) { dc.text_out(5, 5, "\x81\x01\t\x7F"); })));
}

TEST_F(GdiText, ThreadsDrawingTheSameNewFontAgree) {
    // A size no other test uses, so the glyphs are rendered while the threads race.
    const Font f(FontSpec{"", 41, 600});
    const std::string text = "The quick brown fox jumps over the lazy dog \xE9\xE8\xFC\xDF";
    // The list has its full size before any thread starts, so each thread writes to its own
    // element without a lock, and no element moves meanwhile.
    std::vector<std::vector<uint32_t>> results(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            // Bitmap and DC belong to the thread; the font is the one drawing object they share,
            // so a difference in the results points to its glyphs.
            Bitmap b = Bitmap::create(400, 120, PixelFormat::Rgb565);
            DC dc(b);
            dc.set_font(f);
            dc.draw_text(text, Rect{0, 0, 400, 120}, DT_WORDBREAK | DT_CENTER);
            results[i] = pixels(b);
        });
    // All threads must be finished before the results are read, and before the locals they refer
    // to go away.
    for (auto& t : threads) t.join();
    for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], results[0]);
}

}  // namespace
