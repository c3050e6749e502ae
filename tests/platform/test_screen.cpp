// The screen and its text (platform/screen.cpp, platform/textdraw.cpp): clipped fills, colour
// conversions, PNG snapshots, saved and restored regions, and measuring, clipping, blending and
// wrapping text.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/textdraw.h"

#include "support/screen_probe.h"

using namespace plat;
using screen_probe::Snapshot;

namespace {

// Writes the pixels directly instead of through fill_rect, which is itself under test. mark_dirty
// then has to tell the screen that its contents changed.
void clear_screen(uint16_t colour) {
    Screen& s = screen();
    auto lk = s.lock();
    std::fill(s.pixels(), s.pixels() + kScreenWidth * kScreenHeight, colour);
    s.mark_dirty();
}

// A picture in which neighbouring pixels differ and every 16-bit value occurs.
void fill_pattern() {
    Screen& s = screen();
    auto lk = s.lock();
    // The factor is odd, so multiplying by it modulo 65536 maps 65536 successive indices to as
    // many different values, and the 480000 pixels cover them all. The unsigned product wraps,
    // which doesn't disturb the low 16 bits kept.
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) s.pixels()[i] = static_cast<uint16_t>(i * 40503u);
    s.mark_dirty();
}

// Rows are stored one after another. There is no range check, so x and y must lie on the screen.
uint16_t at(const std::vector<uint16_t>& pic, int x, int y) { return pic[static_cast<size_t>(y) * kScreenWidth + x]; }

// Returns an empty string when the folder can't be made, which callers must check. The caller also
// removes the folder.
std::string make_temp_dir() {
    char tmpl[] = "/tmp/test_screen_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "";
}

// ---------------------------------------------------------------- fill_rect

struct FillCase {
    const char* name;
    // All four edges are inclusive: a rectangle with left equal to right and top equal to bottom
    // is one pixel.
    int left, top, right, bottom;
    ScreenRect expected;   // what is filled; empty for nothing
};

TEST(Screen, FillRectIsClippedToTheScreen) {
    // With edges at INT_MIN and INT_MAX, right - left doesn't fit an int, so clipping has to work
    // on the edges before any size is computed. Inverted rectangles fill nothing; their edges are
    // not swapped.
    const FillCase cases[] = {
        {"inside", 10, 20, 30, 40, {10, 20, 30, 40}},
        {"single pixel at the far corner", 799, 599, 799, 599, {799, 599, 799, 599}},
        {"over the top left", -5, -7, 3, 4, {0, 0, 3, 4}},
        {"over the bottom right", 790, 590, 900, 700, {790, 590, 799, 599}},
        {"larger than the screen", -100, -100, 2000, 2000, {0, 0, 799, 599}},
        {"extreme coordinates", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {0, 0, 799, 599}},
        {"right of the screen", 800, 0, 900, 10, {}},
        {"below the screen", 0, 600, 10, INT_MAX, {}},
        {"above and left of the screen", -10, -10, -1, -1, {}},
        {"inverted", 30, 30, 10, 10, {}},
        {"inverted far off screen", INT_MAX, INT_MAX, INT_MIN, INT_MIN, {}},
    };
    const uint16_t colour = 0xABCD;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen(0);
        // Read after clear_screen, which marks the screen dirty, so a later change of the version
        // is due to fill_rect alone.
        const uint64_t before = screen().version();
        screen().fill_rect(c.left, c.top, c.right, c.bottom, colour);
        auto pic = Snapshot();
        // Counts the wrong pixels and checks the sum once, since an expectation for each of 480000
        // pixels would flood the output on failure.
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (at(pic, x, y) != (c.expected.contains(x, y) ? colour : 0)) ++wrong;
        EXPECT_EQ(wrong, 0);
        // A fill that is clipped away entirely must not count as a change of the screen.
        if (c.expected.empty())
            EXPECT_EQ(screen().version(), before);
        else
            EXPECT_GT(screen().version(), before);
    }
}

// ---------------------------------------------------------------- colours

TEST(Screen, ColourConversions) {
    struct {
        // Red is the low byte, green the next and blue the third. 0x33FF00 has red 0, green 255 >>
        // 2 = 63 and blue 0x33 >> 3 = 6, which packs to 63 << 5 | 6 = 0x07E6.
        uint32_t colorword;
        uint16_t expected;
    } words[] = {
        {0x00FFFF, 0xFFE0},      // yellow: red in the low byte, green in the middle
        {0x33FF00, 0x07E6},      // green with a little blue
        {0xDDDDDD, 0xDEFB},      // light grey
        {0x0000FF, 0xF800},      // red
        {0xFF0000, 0x001F},      // blue
        {0xFFFFFF, 0xFFFF},
        {0xFF000000, 0x0000},    // the top byte is not a colour
        {0x070307, 0x0000},      // below one step of each channel
    };
    for (const auto& w : words) EXPECT_EQ(Screen::from_colorword(w.colorword), w.expected) << std::hex << w.colorword;

    EXPECT_EQ(Screen::rgb565(255, 255, 255), 0xFFFF);
    // The smallest inputs that give one step in each channel: 1 << 11 | 1 << 5 | 1 = 0x0821.
    EXPECT_EQ(Screen::rgb565(8, 4, 8), 0x0821);
    // 0x80 becomes 16 in the five-bit channels and 32 in the six-bit one: 0x8000 | 0x0400 |
    // 0x0010.
    EXPECT_EQ(Screen::rgb565(0x80, 0x80, 0x80), 0x8410);
}

// ---------------------------------------------------------------- PNG export

// Reads a PNG back with libpng's own reader: its header fields and its RGB samples.
struct PngPicture {
    // Taken from the raw header, because libpng's simplified reader converts the samples to the
    // format asked for and so would hide how the file stores them.
    int width = 0, height = 0, bit_depth = 0, colour_type = 0;
    std::vector<uint8_t> rgb;
};

// Reads the file twice, first its leading bytes and then the picture through libpng. On failure it
// returns false with the reason in *error; both pointers must be valid.
bool read_png(const std::string& path, PngPicture* out, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    // 26 bytes reach through the colour type: an 8-byte signature, the first chunk's length and
    // type, then width at 16, height at 20, bit depth at 24 and colour type at 25.
    std::vector<uint8_t> header(26);
    if (!f.read(reinterpret_cast<char*>(header.data()), 26)) {
        *error = "short file";
        return false;
    }
    // PNG stores its integers with the high byte first.
    auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    out->width = be32(16);
    out->height = be32(20);
    out->bit_depth = header[24];
    out->colour_type = header[25];

    png_image image;
    // libpng expects the structure zeroed, with only the version filled in, before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE depends on the format, so the format has to be set before the buffer is
    // sized.
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr)) {
        *error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

TEST(Screen, SavePngRoundTrip) {
    fill_pattern();
    // Pixels whose expansion shows whether the low bits repeat the high bits.
    {
        Screen& s = screen();
        auto lk = s.lock();
        s.pixels()[0] = 0xFFFF;
        s.pixels()[1] = 0x0821;
        s.pixels()[2] = 0x8410;
        s.pixels()[3] = 0x0000;
    }
    // Taken after the four special pixels are set, so the comparison below covers them too.
    const auto pic = Snapshot();
    const std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/shot.png";
    std::string error;
    ASSERT_TRUE(screen().save_png(path, &error)) << error;
    // No temporary file may remain beside the finished picture.
    EXPECT_NE(access((path + ".tmp").c_str(), F_OK), 0);

    PngPicture png;
    ASSERT_TRUE(read_png(path, &png, &error)) << error;
    EXPECT_EQ(png.width, kScreenWidth);
    EXPECT_EQ(png.height, kScreenHeight);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, 2);   // RGB, no alpha
    ASSERT_EQ(png.rgb.size(), static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);

    // 0x8410 has red 16 and green 32. Repeating the high bits gives 16 << 3 | 16 >> 2 = 132 and 32
    // << 2 | 32 >> 4 = 130, where a plain shift would give 128 for both.
    const uint8_t corner[4][3] = {{255, 255, 255}, {8, 4, 8}, {132, 130, 132}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(png.rgb[i * 3 + c], corner[i][c]) << "pixel " << i << " channel " << c;

    int wrong = 0;
    for (size_t i = 0; i < pic.size(); ++i) {
        // Expands each pixel in the same way: the top bits are copied into the freed low bits, so
        // 0 stays 0 and full scale reaches 255.
        unsigned r5 = pic[i] >> 11, g6 = (pic[i] >> 5) & 0x3F, b5 = pic[i] & 0x1F;
        if (png.rgb[i * 3] != (r5 << 3 | r5 >> 2) || png.rgb[i * 3 + 1] != (g6 << 2 | g6 >> 4) ||
            png.rgb[i * 3 + 2] != (b5 << 3 | b5 >> 2))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0);

    // Saving again replaces the file.
    screen().fill_rect(0, 0, 0, 0, 0x001F);
    ASSERT_TRUE(screen().save_png(path, &error)) << error;
    ASSERT_TRUE(read_png(path, &png, &error)) << error;
    // The first pixel was white before the fill turned it blue, so a red byte of 0 shows that the
    // second picture took the first one's place.
    EXPECT_EQ(png.rgb[0], 0);
    EXPECT_EQ(png.rgb[2], 255);

    // The file goes first, as rmdir only removes an empty folder.
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST(Screen, SavePngFailuresAreReported) {
    const std::string dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
    const std::string subdir = dir + "/taken";
    ASSERT_EQ(mkdir(subdir.c_str(), 0700), 0);
    struct {
        std::string path;
        // Text the error must contain, so that a user can tell which path failed.
        std::string mentions;
    } cases[] = {
        {dir + "/missing/shot.png", dir + "/missing/shot.png"},
        {subdir, subdir},   // a folder stands where the file should go
        {"", "no file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(screen().save_png(c.path, &error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        // The error argument may be left out; the return value alone then reports the failure.
        EXPECT_FALSE(screen().save_png(c.path));   // no error text wanted
    }
    struct stat st {};
    // The failed save must leave the folder standing and no temporary file next to it.
    EXPECT_EQ(stat(subdir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(access((subdir + ".tmp").c_str(), F_OK), 0);
    rmdir(subdir.c_str());
    rmdir(dir.c_str());
}

// ---------------------------------------------------------------- saved regions

TEST(Screen, SaveAndRestoreRegion) {
    fill_pattern();
    const auto before = Snapshot();
    Screen& s = screen();

    // Edges are inclusive, so 100 to 199 is 100 columns and 100 to 149 is 50 rows.
    SavedRegion r = s.save_region(100, 100, 199, 149);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.width, 100);
    EXPECT_EQ(r.height, 50);
    // Reaches past the saved region on every side, so the checks can tell restored pixels from
    // those that must keep the fill.
    s.fill_rect(90, 90, 210, 160, 0xF800);
    ASSERT_TRUE(s.restore_region(r));
    auto after = Snapshot();
    EXPECT_EQ(at(after, 100, 100), at(before, 100, 100));
    EXPECT_EQ(at(after, 199, 149), at(before, 199, 149));
    EXPECT_EQ(at(after, 99, 100), 0xF800);   // outside the saved part
    EXPECT_EQ(at(after, 200, 149), 0xF800);

    // A region over the edge keeps only its on-screen part and comes back there.
    fill_pattern();
    // Columns 780 to 799 and rows 590 to 599 are on the screen, which leaves 20 by 10 of the 41 by
    // 31 asked for.
    SavedRegion edge = s.save_region(780, 590, 820, 620);
    EXPECT_EQ(edge.left, 780);
    EXPECT_EQ(edge.top, 590);
    EXPECT_EQ(edge.width, 20);
    EXPECT_EQ(edge.height, 10);
    s.fill_rect(0, 0, 799, 599, 0);
    ASSERT_TRUE(s.restore_region(edge));
    after = Snapshot();
    // before still serves for comparison, because fill_pattern draws the same picture each time.
    EXPECT_EQ(at(after, 780, 590), at(before, 780, 590));
    EXPECT_EQ(at(after, 799, 599), at(before, 799, 599));
    EXPECT_EQ(at(after, 779, 599), 0);

    EXPECT_TRUE(s.save_region(800, 0, 900, 10).empty());
    EXPECT_TRUE(s.save_region(10, 10, 5, 5).empty());
}

TEST(Screen, RestoreRefusesRegionsThatDoNotFit) {
    // Builds a region by hand with a pixel count independent of width and height, which lets the
    // two disagree.
    auto bad = [](int left, int top, int width, int height, size_t count) {
        SavedRegion r;
        r.left = left;
        r.top = top;
        r.width = width;
        r.height = height;
        // The value differs from the 0x0F0F background, so any pixel written by a refused restore
        // would be found.
        r.pixels.assign(count, 0x1234);
        return r;
    };
    // Each region must be refused as a whole, not clipped: at left 795 a width of 10 would end at
    // column 804. With INT_MAX as the corner, adding the size would overflow an int.
    const SavedRegion cases[] = {
        bad(0, 0, 10, 10, 99),                 // too few pixels
        bad(0, 0, 10, 10, 101),                // too many
        bad(795, 0, 10, 1, 10),                // past the right edge
        bad(0, 595, 1, 10, 10),                // past the bottom
        bad(-1, 0, 1, 1, 1),
        bad(INT_MAX, INT_MAX, 2, 2, 4),        // overflowing coordinates
        bad(0, 0, 0, 5, 0),
    };
    clear_screen(0x0F0F);
    const uint64_t version = screen().version();
    for (const auto& r : cases) EXPECT_FALSE(screen().restore_region(r));
    auto pic = Snapshot();
    EXPECT_EQ(std::count(pic.begin(), pic.end(), 0x0F0F), static_cast<long>(pic.size()));
    EXPECT_EQ(screen().version(), version);
}

// ---------------------------------------------------------------- text

TEST(Text, WidthGrowsWithTextAndHeight) {
    ASSERT_TRUE(text_font_available());
    const std::string text = "Hello, W\xF6rld! \xC4\xD6\xDC\xDF";   // Latin-1 letters too
    int last = 0;
    // Each byte is one Latin-1 character, so a prefix may end anywhere. Every character must add
    // width, the spaces included.
    for (size_t n = 1; n <= text.size(); ++n) {
        int w = text_width(text.substr(0, n), 18);
        EXPECT_GT(w, last) << "prefix " << n;
        last = w;
    }
    EXPECT_LT(text_width(text, 12), text_width(text, 18));
    EXPECT_LT(text_width(text, 18), text_width(text, 40));
    EXPECT_EQ(text_width("", 18), 0);
    EXPECT_EQ(text_width("abc", 0), 0);
    EXPECT_EQ(text_width("a\x01\tb", 18), text_width("ab", 18));   // control bytes take no room
    // Sizes above kMaxTextPx are measured as kMaxTextPx.
    EXPECT_EQ(text_width("W", 100000), text_width("W", kMaxTextPx));
    EXPECT_GT(text_line_height(18), 18);
}

TEST(Text, DrawingStaysInsideItsClipRectangle) {
    // Checked first, so a missing font is reported as such and not as a row of drawing failures.
    ASSERT_TRUE(text_font_available());
    const uint16_t background = Screen::rgb565(0x20, 0x40, 0x60);
    const uint16_t ink = Screen::rgb565(0xFF, 0xFF, 0xFF);
    struct {
        const char* name;
        int x, y;
        ScreenRect clip;
        bool shows;   // some of the text is visible
    } cases[] = {
        {"clip cuts the text on every side", 100, 100, {120, 108, 180, 118}, true},
        {"text and clip over the top left corner", -15, -10, {-50, -50, 30, 8}, true},
        {"text and clip over the bottom right corner", 760, 585, {770, 590, 900, 900}, true},
        {"clip entirely off screen", 100, 100, {900, 0, 1000, 50}, false},
        {"extreme position", INT_MAX - 5, INT_MIN + 5, {0, 0, 799, 599}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_screen(background);
        draw_text(c.x, c.y, "MWgjy \xC5\xE9 tall text drawn", 28, ink, c.clip);
        auto pic = Snapshot();
        int outside = 0, inside = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                // Any difference from the background counts, which takes in the faint blended
                // pixels at the edges of glyphs.
                bool changed = at(pic, x, y) != background;
                if (!changed) continue;
                if (c.clip.contains(x, y))
                    ++inside;
                else
                    ++outside;
            }
        EXPECT_EQ(outside, 0);
        // Also fails when a visible case draws nothing, which the check for pixels outside the
        // clip would let pass.
        EXPECT_EQ(inside > 0, c.shows);
    }
}

TEST(Text, DrawingBlendsGreyLevels) {
    clear_screen(0);
    const ScreenRect all{0, 0, 799, 599};
    draw_text(10, 10, "Oo", 40, 0xFFFF, all);
    auto pic = Snapshot();
    // White ink on black: a pixel of 0xFFFF is fully covered, and one strictly between black and
    // white was blended.
    int full = 0, partial = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            uint16_t p = at(pic, x, y);
            if (p == 0xFFFF) ++full;
            else if (p != 0) ++partial;
        }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0);   // anti-aliased edges
}

TEST(Text, WrapKeepsLinesWithinWidth) {
    const int px = 18;
    // Uses the exact width of "one two" as the limit, so a line that just fits must not be broken.
    const int one_two = text_width("one two", px);
    EXPECT_EQ(wrap_text("one two three", px, one_two), (std::vector<std::string>{"one two", "three"}));
    // A run of spaces within a line becomes a single space.
    EXPECT_EQ(wrap_text("one  two\nthree", px, 1000), (std::vector<std::string>{"one two", "three"}));
    // \n, \r\n and a lone \r each end one line, and the empty line between two breaks is kept.
    EXPECT_EQ(wrap_text("a\n\nb\r\nc\rd", px, 1000), (std::vector<std::string>{"a", "", "b", "c", "d"}));
    // Even empty text gives one line, and a break at the very end adds an empty one.
    EXPECT_EQ(wrap_text("", px, 100), (std::vector<std::string>{""}));
    EXPECT_EQ(wrap_text("end\n", px, 100), (std::vector<std::string>{"end", ""}));

    struct {
        std::string text;
        int max_width;
    } cases[] = {
        {"The quick brown fox jumps over the lazy dog and keeps running far away", 120},
        {"Averyveryveryverylongwordwithoutanyspaceatall fits nowhere", 80},
        {"Narrow", 1},    // one character a line at least
        {"Zero", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto lines = wrap_text(c.text, px, c.max_width);
        std::string joined;
        for (const auto& line : lines) {
            ASSERT_FALSE(line.empty());
            // A lone character may be wider than the limit, since a line takes at least one. Only
            // longer lines must fit, so the limits 0 and 1 still come to an end.
            if (line.size() > 1) {
                EXPECT_LE(text_width(line, px), c.max_width) << line;
            }
            joined += line;
        }
        // Wrapping drops the spaces where it breaks a line, so the texts are compared without
        // them.
        std::string letters;
        for (char ch : c.text)
            if (ch != ' ') letters += ch;
        std::string joined_letters;
        for (char ch : joined)
            if (ch != ' ') joined_letters += ch;
        EXPECT_EQ(joined_letters, letters);   // nothing lost, nothing added
    }
}

TEST(Text, SizeIsTheEmOfTheFace) {
    // DejaVu Sans: capitals 1493 and the line 2384 font units high, 2048 units to the em.
    ASSERT_TRUE(text_font_available());
    for (int px : {14, 18, 40}) {
        SCOPED_TRACE(px);
        clear_screen(0);
        // An H has a flat top and bottom, so the rows it covers give the height of the capitals
        // without the overshoot of round letters.
        draw_text(10, 10, "H", px, 0xFFFF, {0, 0, 799, 599});
        const auto pic = Snapshot();
        int rows = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (at(pic, x, y) != 0) {
                    // Counts a row once, at its first lit pixel, and goes on to the next row.
                    ++rows;
                    break;
                }
        // At 40 pixels this is 40 * 1493 / 2048 = 29.2 rows. The tolerance of one row allows for
        // rounding to whole pixels.
        EXPECT_NEAR(rows, px * 1493 / 2048.0, 1.0);
        // At 40 pixels the line should be 40 * 2384 / 2048 = 46.6 high, more than the size itself,
        // because the size is the em and not the line.
        EXPECT_NEAR(text_line_height(px), px * 2384 / 2048.0, 1.0);
    }
}

}  // namespace
