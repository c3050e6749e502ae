// Fonts and text drawing (ui/fonts.cpp, and the font generator tools/gen_fonts.cpp): the bitmap
// font files of the device image read back with a reader of their own, loading them (and
// refusing damaged ones), drawing glyphs, the font set with its face fallbacks, and the layout
// rules of the general text routine (cutting with and without "...", shrinking, vertical
// centring) on the screen texts of every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/screen.h"
#include "ui/display_keys.h"
#include "ui/font_paths.h"
#include "ui/fonts.h"
#include "ui/prompts.h"
#include "ui/texts.h"

#include "support/device_root.h"

namespace fs = std::filesystem;

namespace {

std::string ReadHostFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteHostFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Captured(const std::function<void()>& f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// ---------------------------------------------------------------- an independent reader

// A ".TRG" file as the device reads it: a 4-byte header, then 256 glyphs of height rows of
// bytes_per_row bytes, the top bit the leftmost pixel.
struct TrgFile {
    const char* name;
    int width;
    int height;
    int bytes_per_row;
};
constexpr TrgFile kTrg[3] = {{"FONT_SM.TRG", 8, 12, 1}, {"FONT_LG.TRG", 15, 25, 2}, {"FONT_XLG.TRG", 30, 50, 4}};

bool TrgBit(const std::string& file, const TrgFile& t, int glyph, int x, int y) {
    const size_t offset = 4 + (static_cast<size_t>(glyph) * t.height + y) * t.bytes_per_row + x / 8;
    return (static_cast<uint8_t>(file.at(offset)) & (0x80 >> (x % 8))) != 0;
}

int InkCount(const std::string& file, const TrgFile& t, int glyph) {
    int n = 0;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) n += TrgBit(file, t, glyph, x, y);
    return n;
}

bool SameGlyph(const std::string& file, const TrgFile& t, int a, int b) {
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if (TrgBit(file, t, a, x, y) != TrgBit(file, t, b, x, y)) return false;
    return true;
}

TEST(BitmapFontFiles, TheImageHoldsThreeFilesInTheDeviceLayout) {
    for (int font = 0; font < 3; ++font) {
        const TrgFile& t = kTrg[font];
        SCOPED_TRACE(t.name);
        const std::string file = ReadHostFile(fs::path(TOLVERN_IMAGE_FONT_DIR) / t.name);
        ASSERT_EQ(file.size(), 4u + 256u * t.height * t.bytes_per_row);
        EXPECT_EQ(file.size(), ui::TrgFileSize(font));
        // The header names the cell, though the device does not read it.
        EXPECT_EQ(static_cast<uint8_t>(file[0]), t.width);
        EXPECT_EQ(static_cast<uint8_t>(file[1]), t.height);
        EXPECT_EQ(static_cast<uint8_t>(file[2]), t.bytes_per_row);

        int stray_bits = 0;
        for (int g = 0; g < 256; ++g)
            for (int y = 0; y < t.height; ++y)
                for (int x = t.width; x < t.bytes_per_row * 8; ++x) stray_bits += TrgBit(file, t, g, x, y);
        EXPECT_EQ(stray_bits, 0) << "bits right of the glyph width";

        // Printable ASCII and Latin-1 and the device's arrows (24, 25, 0x8E to 0x90) have ink;
        // other controls and the two spaces are blank.
        for (int g = 0; g < 256; ++g) {
            const bool arrow = g == 24 || g == 25;
            const bool blank = (g <= 32 && !arrow) || g == 127 || g == 160 || g == 0x8D || g == 0x9D;
            if (blank)
                EXPECT_EQ(InkCount(file, t, g), 0) << "glyph " << g;
            else
                EXPECT_GT(InkCount(file, t, g), 0) << "glyph " << g;
        }
        // The places the program draws from in place of a character hold that character.
        EXPECT_TRUE(SameGlyph(file, t, 129, 171)) << "« at 129";
        EXPECT_TRUE(SameGlyph(file, t, 128, 187)) << "» at 128";
        EXPECT_TRUE(SameGlyph(file, t, 131, 176)) << "° at 131";
        EXPECT_FALSE(SameGlyph(file, t, 129, 128));
        EXPECT_FALSE(SameGlyph(file, t, 240, 'C')) << "€ at 240 is not a plain C";
        EXPECT_FALSE(SameGlyph(file, t, 177, 240)) << "± at 177 is not the €";
    }
}

TEST(BitmapFontFiles, TheTrueTypeStandInsAreInTheImage) {
    for (const char* name : ui::TrueTypeFontFiles) {
        const std::string file = ReadHostFile(fs::path(TOLVERN_IMAGE_FONT_DIR) / name);
        ASSERT_GE(file.size(), 12u) << name;
        // A TrueType file starts with the version 1.0 tag.
        EXPECT_EQ(file.substr(0, 4), std::string("\0\1\0\0", 4)) << name;
    }
}

TEST(BitmapFontFiles, TheGeneratorRefusesAFaceItCannotLoad) {
    const test_support::TempFolder folder("gen-fonts");
    const fs::path& dir = folder.path();
    WriteHostFile(dir / "bad.ttf", "not a font");
    const std::string cmd = std::string("\"") + TOLVERN_GEN_FONTS + "\" \"" + (dir / "bad.ttf").string() + "\" \"" +
                            (dir / "out").string() + "\" 2>/dev/null";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "out" / "FONT_SM.TRG"));
}

TEST(BitmapGlyphFor, RemapsTheSixCodesAndKeepsEveryOther) {
    const std::pair<int, int> remapped[] = {{171, 129}, {187, 128}, {160, 32}, {128, 240}, {176, 131}, {240, 177}};
    for (int c = 0; c < 256; ++c) {
        int want = c;
        for (auto [from, to] : remapped)
            if (c == from) want = to;
        EXPECT_EQ(ui::BitmapGlyphFor(static_cast<uint8_t>(c)), want) << c;
    }
}

// ---------------------------------------------------------------- a device root for the tests

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_reporting_ = frame::bReportingOff;
        frame::bReportingOff = 1;   // reports go to standard error only
        root_.add_folder("Storage Card/System");
        ui::FreeBitmapFonts();
        ui::FreeFonts();
        plat::reset_font_faces();
    }
    void TearDown() override {
        ui::FreeBitmapFonts();
        ui::FreeFonts();
        plat::reset_font_faces();
        frame::bReportingOff = saved_reporting_;
    }
    fs::path SystemDir() const { return root_.path() / "Storage Card" / "System"; }
    void InstallImageFile(const char* name) {
        fs::copy_file(fs::path(TOLVERN_IMAGE_FONT_DIR) / name, SystemDir() / name, fs::copy_options::overwrite_existing);
    }
    void InstallBitmapFonts() {
        for (const TrgFile& t : kTrg) InstallImageFile(t.name);
    }
    void InstallTrueTypeFonts() {
        for (const char* name : ui::TrueTypeFontFiles) InstallImageFile(name);
    }

    test_support::DeviceRoot root_{"fonts"};
    int32_t saved_reporting_ = 0;
};

// A 24-bit canvas filled with one colour, and the pixels that differ from it.
constexpr plat::Colour kCanvas = plat::rgb(0, 200, 0);

plat::Bitmap Canvas(int w, int h) {
    plat::Bitmap bm = plat::Bitmap::create(w, h, plat::PixelFormat::Bgr24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bm.set_pixel(x, y, 0x00C800);
    return bm;
}

struct Changed {
    int count = 0;
    plat::Rect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};   // of the changed pixels
    void add(int x, int y) {
        ++count;
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
    }
};

Changed ChangedPixels(const plat::Bitmap& bm) {
    Changed c;
    for (int y = 0; y < bm.height(); ++y)
        for (int x = 0; x < bm.width(); ++x)
            if (bm.colour_at(x, y) != kCanvas) c.add(x, y);
    return c;
}

// ---------------------------------------------------------------- loading the bitmap fonts

TEST_F(FontsTest, LoadedFontsHoldTheFileBitsOneGlyphWideAndAllGlyphsHigh) {
    InstallBitmapFonts();
    ASSERT_TRUE(ui::LoadBitmapFonts());
    for (int font = 0; font < 3; ++font) {
        const TrgFile& t = kTrg[font];
        const std::string file = ReadHostFile(SystemDir() / t.name);
        const plat::Bitmap* bm = ui::BitmapFont(font);
        ASSERT_NE(bm, nullptr);
        EXPECT_EQ(bm->width(), t.width);
        EXPECT_EQ(bm->height(), 256 * t.height);
        int wrong = 0;
        for (int g = 0; g < 256; ++g)
            for (int y = 0; y < t.height; ++y)
                for (int x = 0; x < t.width; ++x)
                    wrong += (bm->pixel(x, g * t.height + y) != 0) != TrgBit(file, t, g, x, y);
        EXPECT_EQ(wrong, 0) << t.name;
    }
    EXPECT_EQ(ui::BitmapFont(3), nullptr);
    EXPECT_EQ(ui::BitmapFont(-1), nullptr);
}

TEST_F(FontsTest, DamagedFontFilesAreRefusedAndReported) {
    const std::string good = ReadHostFile(fs::path(TOLVERN_IMAGE_FONT_DIR) / "FONT_SM.TRG");
    struct Case {
        const char* what;
        std::string bytes;
        const char* report;
    };
    const Case cases[] = {
        {"empty", "", "font file damaged"},
        {"header only", good.substr(0, 4), "font file damaged"},
        {"one byte short", good.substr(0, good.size() - 1), "font file damaged"},
        {"one byte more", good + "x", "font file damaged"},
        {"a larger font's size", std::string(ui::TrgFileSize(ui::FONT_LG), '\xFF'), "font file damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::FreeBitmapFonts();
        WriteHostFile(SystemDir() / "FONT_SM.TRG", c.bytes);
        std::string err = Captured([] { EXPECT_FALSE(ui::LoadBitmapFonts()); });
        EXPECT_NE(err.find(c.report), std::string::npos) << err;
        EXPECT_NE(err.find("FONT_SM.TRG"), std::string::npos) << err;
        EXPECT_EQ(ui::BitmapFont(ui::FONT_SM), nullptr);
        std::string error;
        EXPECT_FALSE(ui::BitmapFontFromTrg(ui::FONT_SM, c.bytes, &error).valid());
        EXPECT_FALSE(error.empty());
    }
    // A missing file is reported too, once while it stays missing.
    ui::FreeBitmapFonts();
    fs::remove(SystemDir() / "FONT_SM.TRG");
    std::string err = Captured([] {
        EXPECT_FALSE(ui::LoadBitmapFonts());
        EXPECT_FALSE(ui::LoadBitmapFonts());
    });
    EXPECT_NE(err.find("font file missing"), std::string::npos) << err;
    EXPECT_EQ(err.find("font file missing"), err.rfind("font file missing")) << err;
    EXPECT_FALSE(ui::BitmapFontFromTrg(7, good).valid());
}

TEST_F(FontsTest, AMissingFileStopsTheDrawingAndOnlyAMissingSmallFontIsRetried) {
    InstallImageFile("FONT_SM.TRG");   // LG and XLG missing
    plat::Bitmap bm = Canvas(100, 60);
    plat::DC dc(bm);
    Captured([&] { ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, ui::FONT_SM, "A", plat::SRCCOPY, &dc); });
    EXPECT_EQ(ChangedPixels(bm).count, 0) << "the first call ends where a file is missing";
    EXPECT_NE(ui::BitmapFont(ui::FONT_SM), nullptr) << "the fonts loaded before stay";

    // The small font is there, so no further attempt is made: LG stays missing even once its
    // file appears, and draws nothing; SM draws.
    InstallImageFile("FONT_LG.TRG");
    ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, ui::FONT_LG, "A", plat::SRCCOPY, &dc);
    EXPECT_EQ(ChangedPixels(bm).count, 0);
    ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, ui::FONT_SM, "A", plat::SRCCOPY, &dc);
    EXPECT_GT(ChangedPixels(bm).count, 0);

    // With the small font missing, every call tries again.
    ui::FreeBitmapFonts();
    fs::remove(SystemDir() / "FONT_SM.TRG");
    plat::Bitmap bm2 = Canvas(100, 60);
    plat::DC dc2(bm2);
    Captured([&] { ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, ui::FONT_SM, "A", plat::SRCCOPY, &dc2); });
    EXPECT_EQ(ChangedPixels(bm2).count, 0);
    InstallBitmapFonts();
    ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, ui::FONT_XLG, "A", plat::SRCCOPY, &dc2);
    EXPECT_GT(ChangedPixels(bm2).count, 0);
}

// ---------------------------------------------------------------- drawing bitmap text

// Checks that the cell of glyph g at (x, y) shows the glyph's bits: ink where set, paper
// where clear, and only inside the clip.
void ExpectGlyphAt(const plat::Bitmap& bm, const std::string& file, const TrgFile& t, int glyph, int x, int y,
                   plat::Colour paper, plat::Colour ink, const plat::Rect& clip) {
    int wrong = 0;
    for (int gy = 0; gy < t.height; ++gy)
        for (int gx = 0; gx < t.width; ++gx) {
            const int px = x + gx, py = y + gy;
            if (px < 0 || py < 0 || px >= bm.width() || py >= bm.height()) continue;
            const bool inside = px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
            const plat::Colour want = !inside ? kCanvas : TrgBit(file, t, glyph, gx, gy) ? ink : paper;
            wrong += bm.colour_at(px, py) != want;
        }
    EXPECT_EQ(wrong, 0) << "glyph " << glyph << " at " << x << "," << y;
}

TEST_F(FontsTest, BitmapTextDrawsEachGlyphInPaperAndInkInsideTheClipOnly) {
    InstallBitmapFonts();
    const plat::Colour paper = 0xDDDDDD, ink = 0x000080;
    struct Case {
        int font;
        const char* text;
        int x, y;
        plat::Rect clip;
        std::vector<int> glyphs;
    };
    const Case cases[] = {
        {ui::FONT_SM, "ab", 10, 20, {0, 0, 200, 100}, {97, 98}},
        {ui::FONT_LG, "\xAB" "x\xBB", 3, 4, {0, 0, 200, 100}, {129, 'x', 128}},
        {ui::FONT_LG, "\x80\xB0\xF0\xA0", 0, 0, {0, 0, 200, 100}, {240, 131, 177, 32}},
        {ui::FONT_XLG, "Wg", 5, 5, {20, 12, 50, 40}, {'W', 'g'}},   // cut by the clip
        {ui::FONT_SM, "edge", -4, -5, {0, 0, 200, 100}, {'e', 'd', 'g', 'e'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TrgFile& t = kTrg[c.font];
        const std::string file = ReadHostFile(SystemDir() / t.name);
        plat::Bitmap bm = Canvas(200, 100);
        plat::DC dc(bm);
        dc.set_clip(c.clip);
        dc.set_text_colour(0x123456);
        ui::DrawBitmapText(c.x, c.y, paper, ink, c.font, c.text, plat::SRCCOPY, &dc);
        for (size_t i = 0; i < c.glyphs.size(); ++i)
            ExpectGlyphAt(bm, file, t, c.glyphs[i], c.x + static_cast<int>(i) * t.width, c.y, paper, ink, c.clip);
        const Changed ch = ChangedPixels(bm);
        const plat::Rect cells{c.x, c.y, c.x + static_cast<int>(c.glyphs.size()) * t.width, c.y + t.height};
        const plat::Rect allowed = plat::intersect(cells, c.clip);
        EXPECT_GE(ch.box.left, allowed.left);
        EXPECT_GE(ch.box.top, allowed.top);
        EXPECT_LE(ch.box.right, allowed.right);
        EXPECT_LE(ch.box.bottom, allowed.bottom);
        EXPECT_EQ(dc.text_colour(), 0x123456u) << "the context's colours are given back";
    }
}

TEST_F(FontsTest, BitmapTextIgnoresEmptyTextsAndUnknownFontsAndNeverDrawsOutside) {
    InstallBitmapFonts();
    plat::Bitmap bm = Canvas(64, 32);
    plat::DC dc(bm);
    ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, ui::FONT_SM, "", plat::SRCCOPY, &dc);
    ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, ui::FONT_SM, nullptr, plat::SRCCOPY, &dc);
    ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, 3, "A", plat::SRCCOPY, &dc);
    ui::DrawBitmapText(0, 0, 0xFFFFFF, 0, -1, "A", plat::SRCCOPY, &dc);
    ui::DrawBitmapText(INT_MAX - 3, INT_MIN, 0xFFFFFF, 0, ui::FONT_XLG, "AAAA", plat::SRCCOPY, &dc);
    ui::DrawBitmapText(INT_MIN, 0, 0xFFFFFF, 0, ui::FONT_SM, std::string(255, 'A').c_str(), plat::SRCCOPY, &dc);
    EXPECT_EQ(ChangedPixels(bm).count, 0);
    // A text longer than the target covers the row of cells it reaches and nothing more.
    ui::DrawBitmapText(-4, 0, 0xFFFFFF, 0, ui::FONT_SM, std::string(255, 'A').c_str(), plat::SRCCOPY, &dc);
    EXPECT_EQ(ChangedPixels(bm).count, 64 * 12);
    EXPECT_EQ(ChangedPixels(bm).box, (plat::Rect{0, 0, 64, 12}));
}

TEST_F(FontsTest, BitmapTextOnTheScreenChangesTheScreen) {
    InstallBitmapFonts();
    plat::Screen& s = plat::screen();
    const uint64_t before = s.version();
    ui::DrawBitmapText(700, 580, 0xFFFFFF, 0, ui::FONT_SM, "Hi", plat::SRCCOPY);
    EXPECT_GT(s.version(), before);
    EXPECT_EQ(s.pixels()[580 * 800 + 700], plat::Screen::from_colorword(0xFFFFFF)) << "paper above the H";
}

// ---------------------------------------------------------------- the font set

TEST_F(FontsTest, TheFontSetUsesTheCardFacesCopiedToTheRoot) {
    InstallTrueTypeFonts();
    WriteHostFile(root_.path() / "Inder.ttf", "an older copy");
    ui::LoadFonts();
    ASSERT_TRUE(ui::FontsLoaded());
    for (const char* name : ui::TrueTypeFontFiles)
        EXPECT_EQ(ReadHostFile(root_.path() / name), ReadHostFile(SystemDir() / name)) << name << " copied over";
    EXPECT_EQ(ui::MainFaceName(), "Inder");
    EXPECT_EQ(ui::SmallFaceName(), "Rirur");
    const int heights[15] = {0, 15, 13, 17, 21, 23, 26, 30, 12, 16, 21, 32, 64, 62, 52};
    for (int i = 1; i <= ui::NUM_FONTS; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ui::GetFontHandle(i).face_name(), i == 2 ? "Rirur" : "Inder");
        EXPECT_EQ(ui::GetFontLineHeight(i), ui::GetFontHandle(i).height());
        EXPECT_EQ(ui::GetFontLineHeight(i), heights[i]);
        EXPECT_TRUE(ui::GetFontHandle(i).available());
    }
    EXPECT_TRUE(ui::GetFontHandle(3).bold());
    EXPECT_FALSE(ui::GetFontHandle(1).bold());
}

TEST_F(FontsTest, MissingFacesFallBackAlongTheChain) {
    // No TrueType files on the card: Inder, then Crossfield, then Verdana are asked for; none
    // is known, so the last is kept and the platform's own face draws.
    ui::LoadFonts();
    EXPECT_EQ(ui::MainFaceName(), "Verdana");
    EXPECT_EQ(ui::SmallFaceName(), "Tahoma");
    EXPECT_TRUE(ui::GetFontHandle(7).available());
    EXPECT_EQ(ui::GetFontLineHeight(7), 30);

    // A face known by a later name in the chain is the one chosen.
    ui::FreeFonts();
    plat::register_font_face("Crossfield", (fs::path(TOLVERN_IMAGE_FONT_DIR) / "Inder.ttf").string());
    ui::LoadFonts();
    EXPECT_EQ(ui::MainFaceName(), "Crossfield");
    EXPECT_EQ(ui::GetFontHandle(12).face_name(), "Crossfield");
    EXPECT_NE(ui::GetFontHandle(2).face_name(), "Crossfield");
}

TEST_F(FontsTest, OtherIndexesGiveFontFourAndLineHeightTwelve) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    for (int index : {0, -1, 15, 99}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(&ui::GetFontHandle(index), &ui::GetFontHandle(4));
        EXPECT_EQ(ui::GetFontLineHeight(index), 12);
    }
    for (int index = ui::EDITOR_FONT_FIRST; index <= ui::EDITOR_FONT_LAST; ++index) {
        const int* widths = ui::EditorFontMetrics(index);
        ASSERT_NE(widths, nullptr);
        for (int c = 0; c < 256; ++c)
            EXPECT_EQ(widths[c], ui::GetFontHandle(index).char_width(static_cast<unsigned char>(c))) << index << " " << c;
    }
    for (int index : {7, 13, 0}) {
        const std::string err = Captured([&] { EXPECT_EQ(ui::EditorFontMetrics(index), nullptr); });
        EXPECT_NE(err.find("\"Dudu Vuvi\" && FALSE"), std::string::npos) << err;
    }
}

// ---------------------------------------------------------------- cutting and shrinking

int Width(int font, const std::string& s) { return ui::GetFontHandle(font).text_width(s); }

// Checks the result of FitTextWithEllipsis against its rules, independently of how it got
// there: a text that fits stays; otherwise without ellipsis the result is the longest prefix
// narrower than the width; with it, the longest prefix that with "..." is narrower, less its
// last character, plus "...".
void ExpectFitRules(int font, const std::string& text, int width, bool ellipsis) {
    SCOPED_TRACE("\"" + text + "\" in " + std::to_string(width) + (ellipsis ? " with ..." : ""));
    char buf[ui::BUF256] = {};
    ASSERT_LT(text.size() + 2, sizeof buf);
    memcpy(buf, text.c_str(), text.size() + 1);
    ui::FitTextWithEllipsis(font, buf, width, nullptr, ellipsis);
    const std::string got = buf;
    if (Width(font, text) <= width) {
        EXPECT_EQ(got, text);
        return;
    }
    const int extra = ellipsis ? Width(font, "...") : 0;
    size_t n = text.size();
    while (n > 0 && !(Width(font, text.substr(0, n - 1)) + extra < width)) --n;
    // n - 1 is now the longest prefix that fits beside the extra width (or none fits when
    // n is 0 and even the empty prefix does not).
    if (n == 0) {
        EXPECT_EQ(got, "");
        return;
    }
    const size_t prefix = n - 1;
    if (!ellipsis) {
        EXPECT_EQ(got, text.substr(0, prefix));
    } else {
        EXPECT_EQ(got, text.substr(0, prefix > 0 ? prefix - 1 : 0) + "...");
        EXPECT_LT(Width(font, got), width);
    }
}

TEST_F(FontsTest, FitTextKeepsWhatFitsAndCutsWhatDoesNot) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const std::string text = "Communication";
    const int full = Width(1, text);
    for (bool ellipsis : {false, true}) {
        for (int width : {full + 1, full, full - 1, full / 2, Width(1, "...") + 1, Width(1, "..."), 1, 0, -5})
            ExpectFitRules(1, text, width, ellipsis);
    }
    // The two cases named by the rules themselves.
    char exact[ui::BUF256] = "Communication";
    ui::FitTextWithEllipsis(1, exact, full, nullptr, 1);
    EXPECT_STREQ(exact, "Communication");
    char over[ui::BUF256] = "Communication";
    ui::FitTextWithEllipsis(1, over, full - 1, nullptr, 1);
    EXPECT_LT(strlen(over) - 3, text.size());
    EXPECT_STREQ(over + strlen(over) - 3, "...");
    // Not even "..." fits: the text becomes empty, never shorter than that.
    char tiny[ui::BUF256] = "Communication";
    ui::FitTextWithEllipsis(1, tiny, 2, nullptr, 1);
    EXPECT_STREQ(tiny, "");
}

TEST_F(FontsTest, FitTextRefusesTextsItCouldNotHoldInItsBuffer) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    std::string long_text(256, 'W');
    std::string err = Captured([&] { ui::FitTextWithEllipsis(1, long_text.data(), 10, nullptr, 0); });
    EXPECT_NE(err.find("strlen(text) < BUF256"), std::string::npos) << err;
    EXPECT_EQ(long_text, std::string(256, 'W'));
    // The ellipsis can make the text one character longer: a buffer without room for it is
    // left alone.
    char exact[6] = "WWWWW";
    err = Captured([&] { ui::FitTextWithEllipsis(1, exact, 10, nullptr, 1, sizeof exact); });
    EXPECT_NE(err.find("strlen(text) + 2"), std::string::npos) << err;
    EXPECT_STREQ(exact, "WWWWW");
    char roomy[7] = "WWWWW";
    err = Captured([&] { ui::FitTextWithEllipsis(1, roomy, Width(1, "WWWWW") - 1, nullptr, 1, sizeof roomy); });
    EXPECT_EQ(err, "");
    EXPECT_LE(strlen(roomy), 6u);
    EXPECT_STREQ(roomy + strlen(roomy) - 3, "...");
}

TEST_F(FontsTest, ShrinkingStopsAtTheFirstIndexThatFitsOrAtTheSmallest) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const char* text = "Breakfast";
    // A rectangle exactly as wide as the text in font 5: 7 and 6 are too wide, 5 fits.
    const plat::Rect rect{0, 0, Width(5, text), 100};
    ASSERT_GT(Width(6, text), rect.right);
    int font = 7;
    EXPECT_EQ(ui::DrawTextShrink(&font, text, rect, 2, plat::DT_SINGLELINE), 1);
    EXPECT_EQ(font, 5);
    // Far too narrow: it ends at the smallest index and says it does not fit.
    font = 7;
    EXPECT_EQ(ui::DrawTextShrink(&font, text, plat::Rect{0, 0, 10, 100}, 2, plat::DT_SINGLELINE), 0);
    EXPECT_EQ(font, 2);
    // Height counts too: wrapped into two lines, the text needs two line heights.
    const plat::Rect narrow{0, 0, Width(3, "Breakfast") + 2, ui::GetFontLineHeight(3) + 2};
    font = 7;
    ui::DrawTextShrink(&font, "Breakfast lunch", narrow, 2, plat::DT_WORDBREAK);
    EXPECT_LT(font, 3);
    // The own flags and vertical centring do not change the measure.
    font = 7;
    EXPECT_EQ(ui::DrawTextShrink(&font, text, rect, 2,
                                 plat::DT_SINGLELINE | plat::DT_VCENTER | ui::DT_CUT | ui::DT_TRANSPARENT),
              1);
    EXPECT_EQ(font, 5);
}

// ---------------------------------------------------------------- the general text routine

bool IsGrey(plat::Colour c) {
    const int r = plat::red_of(c), g = plat::green_of(c), b = plat::blue_of(c);
    return std::abs(r - g) <= 1 && std::abs(g - b) <= 1;
}

TEST_F(FontsTest, TextInARectangleDrawsOnlyInsideTheRectangleAndTheClip) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    struct Case {
        const char* what;
        plat::Rect rect;
        plat::Rect clip;
        unsigned flags;
    };
    const Case cases[] = {
        {"left", {10, 10, 190, 40}, {0, 0, 200, 100}, plat::DT_SINGLELINE},
        {"centred", {10, 10, 190, 40}, {0, 0, 200, 100}, plat::DT_SINGLELINE | plat::DT_CENTER | plat::DT_VCENTER},
        {"clipped", {10, 10, 190, 40}, {50, 15, 120, 30}, plat::DT_SINGLELINE},
        {"wrapped", {10, 10, 60, 95}, {0, 0, 200, 100}, plat::DT_WORDBREAK},
        {"past the edges", {-30, -5, 250, 20}, {0, 0, 200, 100}, plat::DT_SINGLELINE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Bitmap bm = Canvas(200, 100);
        plat::DC dc(bm);
        dc.set_clip(c.clip);
        ui::DrawTextInRect(0xFFFFFF, 0x000000, 5, "Hello there, world", c.rect, c.flags, -1, &dc);
        const Changed ch = ChangedPixels(bm);
        ASSERT_GT(ch.count, 0);
        const plat::Rect allowed = plat::intersect(c.rect, c.clip);
        EXPECT_GE(ch.box.left, allowed.left);
        EXPECT_GE(ch.box.top, allowed.top);
        EXPECT_LE(ch.box.right, allowed.right);
        EXPECT_LE(ch.box.bottom, allowed.bottom);
        // Black on white: every pixel drawn is white, black or a grey between them.
        int not_grey = 0, black = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const plat::Colour p = bm.colour_at(x, y);
                if (p == kCanvas) continue;
                not_grey += !IsGrey(p);
                black += p == 0;
            }
        EXPECT_EQ(not_grey, 0);
        EXPECT_GT(black, 0);
    }
}

TEST_F(FontsTest, MeasuringMatchesDrawing) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    for (int font : {1, 4, 7, 11}) {
        SCOPED_TRACE(font);
        const char* text = "Measure me";
        plat::Size size;
        ui::MeasureText(text, font, 0, &size);
        EXPECT_EQ(size.height, ui::GetFontLineHeight(font));
        plat::Bitmap bm = Canvas(400, 100);
        plat::DC dc(bm);
        // Opaque white paper marks the text's box exactly: width by line height.
        ui::DrawTextInRect(0xFFFFFF, 0x000000, font, text, plat::Rect{20, 10, 390, 95}, plat::DT_SINGLELINE, -1, &dc);
        const Changed ch = ChangedPixels(bm);
        EXPECT_EQ(ch.box, (plat::Rect{20, 10, 20 + size.width, 10 + size.height}));
    }
    plat::Size size{1, 1};
    ui::MeasureText("", 4, 0, &size);
    EXPECT_EQ(size.width, 0);
}

TEST_F(FontsTest, TransparentTextLeavesTheBackgroundAndTheContextAsTheyWere) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    plat::Bitmap bm = Canvas(200, 60);
    plat::DC dc(bm);
    const plat::Font before = dc.font();
    dc.set_text_colour(0x111111);
    dc.set_background_colour(0x222222);
    ui::DrawTextInRect(0xFFFFFF, 0x0000FF, 6, "Red text", plat::Rect{0, 0, 200, 60},
                       plat::DT_SINGLELINE | ui::DT_TRANSPARENT, -1, &dc);
    int white = 0, red = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            white += bm.colour_at(x, y) == 0xFFFFFFu;
            red += bm.colour_at(x, y) == 0x0000FFu;
        }
    EXPECT_EQ(white, 0) << "no paper under transparent text";
    EXPECT_GT(red, 0);
    EXPECT_EQ(dc.text_colour(), 0x111111u);
    EXPECT_EQ(dc.background_colour(), 0x222222u);
    EXPECT_EQ(dc.background_mode(), plat::BackgroundMode::Opaque);
    EXPECT_EQ(dc.font().face_name(), before.face_name());
    EXPECT_EQ(dc.font().height(), before.height());
}

TEST_F(FontsTest, CuttingKeepsAnUnclippedTextInsideItsRectangle) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const plat::Rect rect{10, 10, 90, 40};
    const char* text = "Extraordinarily long label";
    struct Case {
        unsigned own;
        bool inside;
    };
    for (const Case c : {Case{0, false}, Case{ui::DT_CUT, true}, Case{ui::DT_CUT_ELLIPSIS, true}}) {
        SCOPED_TRACE(c.own);
        plat::Bitmap bm = Canvas(300, 60);
        plat::DC dc(bm);
        ui::DrawTextInRect(0xFFFFFF, 0, 4, text, rect, plat::DT_SINGLELINE | plat::DT_NOCLIP | c.own, -1, &dc);
        EXPECT_EQ(ChangedPixels(bm).box.right <= rect.right, c.inside);
    }
}

TEST_F(FontsTest, WrappedTextIsCentredVertically) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const plat::Rect rect{0, 0, 120, 100};
    plat::Bitmap bm = Canvas(120, 100);
    plat::DC dc(bm);
    ui::DrawTextInRect(0xFFFFFF, 0, 4, "two lines here", rect, plat::DT_WORDBREAK | plat::DT_VCENTER, -1, &dc);
    const Changed ch = ChangedPixels(bm);
    const int lh = ui::GetFontLineHeight(4);
    EXPECT_EQ(ch.box.bottom - ch.box.top, 2 * lh);
    EXPECT_EQ(ch.box.top, (100 - 2 * lh) / 2);
    // Taller than the rectangle: it starts at the top and stays inside.
    plat::Bitmap small = Canvas(120, 100);
    plat::DC sdc(small);
    ui::DrawTextInRect(0xFFFFFF, 0, 4, "one two three four five six seven", plat::Rect{0, 10, 40, 30},
                       plat::DT_WORDBREAK | plat::DT_VCENTER, -1, &sdc);
    EXPECT_EQ(ChangedPixels(small).box.top, 10);
    EXPECT_LE(ChangedPixels(small).box.bottom, 30);
}

TEST_F(FontsTest, OverLongTextsAreReportedAndNotDrawn) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    struct Case {
        size_t length;
        unsigned flags;
        const char* report;
    };
    const Case cases[] = {
        {255, plat::DT_SINGLELINE, "strlen(text_string) < sizeof(buf)-1"},
        {4000, plat::DT_SINGLELINE, "strlen(text_string) < sizeof(buf)-1"},
        {252, plat::DT_SINGLELINE | ui::DT_CUT, "(strlen(text_string)+3) < sizeof(buf)-1"},
        {254, plat::DT_SINGLELINE | ui::DT_CUT_ELLIPSIS, "(strlen(text_string)+3) < sizeof(buf)-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'i');
        plat::Bitmap bm = Canvas(200, 40);
        plat::DC dc(bm);
        const std::string err =
            Captured([&] { ui::DrawTextInRect(0xFFFFFF, 0, 1, text.c_str(), plat::Rect{0, 0, 200, 40}, c.flags, -1, &dc); });
        EXPECT_NE(err.find(c.report), std::string::npos) << err;
        EXPECT_EQ(ChangedPixels(bm).count, 0);
    }
    // Just short enough: drawn, cut with "...".
    plat::Bitmap bm = Canvas(200, 40);
    plat::DC dc(bm);
    const std::string text(251, 'i');
    const std::string err = Captured(
        [&] { ui::DrawTextInRect(0xFFFFFF, 0, 1, text.c_str(), plat::Rect{0, 0, 200, 40}, ui::DT_CUT_ELLIPSIS, -1, &dc); });
    EXPECT_EQ(err, "");
    EXPECT_GT(ChangedPixels(bm).count, 0);
}

TEST_F(FontsTest, TextOnTheScreenUsesTheScreen) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    plat::Screen& s = plat::screen();
    const uint64_t before = s.version();
    ui::DrawTextInRect(0x00FFFF, 0, 4, "Screen", plat::Rect{600, 500, 700, 530}, plat::DT_SINGLELINE);
    EXPECT_GT(s.version(), before);
    EXPECT_EQ(s.pixels()[501 * 800 + 601], plat::Screen::from_colorword(0x00FFFF)) << "yellow paper";
}

// ---------------------------------------------------------------- the rules in every language

// Labels of keys as the key drawing gives them to the text routine: the label band of key
// types 1, 5 and 7 (font 1, one line, centred, cut to fit), a band with "...", and a text-only
// key shrinking from font 7 down to 2 with word wrap.
TEST_F(FontsTest, LayoutRulesHoldForTheScreenTextsOfEveryLanguage) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const int prompts[] = {424, 425, 1122, 1123, 1133, 1135, 561, 648, 658};
    struct Band {
        int font;
        int width;
        int height;
    };
    const Band bands[] = {{1, 74, 13}, {1, 53, 13}, {1, 65, 13}, {4, 178, 25}};
    for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language) {
        for (int id : prompts) {
            const std::string text = ui::MasterPrompts[id][language];
            ASSERT_FALSE(text.empty()) << language << " " << id;
            SCOPED_TRACE("language " + std::to_string(language) + " prompt " + std::to_string(id));
            for (const Band& b : bands) {
                ExpectFitRules(b.font, text, b.width, false);
                ExpectFitRules(b.font, text, b.width, true);
                // Drawn without the rectangle's clip, the cut label still stays inside the band.
                for (unsigned own : {ui::DT_CUT, ui::DT_CUT_ELLIPSIS}) {
                    plat::Bitmap bm = Canvas(260, 40);
                    plat::DC dc(bm);
                    const plat::Rect band{4, 5, 4 + b.width, 5 + b.height};
                    ui::DrawTextInRect(0xFFFFFF, 0, b.font, text.c_str(), band,
                                       plat::DT_CENTER | plat::DT_SINGLELINE | plat::DT_NOCLIP | own, -1, &dc);
                    const Changed ch = ChangedPixels(bm);
                    if (ch.count == 0) continue;   // cut down to nothing
                    EXPECT_GE(ch.box.left, band.left);
                    EXPECT_LE(ch.box.right, band.right);
                }
            }
            // The text key: the font chosen is the largest from 7 down whose wrapped text fits.
            const plat::Rect key{0, 0, 80, 56};
            int font = 7;
            const int fits = ui::DrawTextShrink(&font, text.c_str(), key, 2, plat::DT_WORDBREAK | plat::DT_CENTER);
            EXPECT_GE(font, 2);
            EXPECT_LE(font, 7);
            plat::DC measure;
            auto measured = [&](int index) {
                plat::Rect r = key;
                measure.set_font(ui::GetFontHandle(index));
                measure.draw_text(text, r, plat::DT_WORDBREAK | plat::DT_CALCRECT);
                return r;
            };
            for (int higher = 7; higher > font; --higher) {
                const plat::Rect r = measured(higher);
                EXPECT_TRUE(r.right > key.right || r.bottom > key.bottom) << "font " << higher << " would fit";
            }
            const plat::Rect r = measured(font);
            EXPECT_EQ(fits == 1, r.right <= key.right && r.bottom <= key.bottom);
        }
    }
}

// The OFF and ON values stand in the two cells of a menu item, each a menu key whose label band
// is the key face less 4 pixels a side (font 2, word wrap), and in the item's value box (83 x 28
// pixels, font 2): in every language they fit whole, without breaking a word.
TEST_F(FontsTest, OnAndOffValuesFitTheirMenuCellsInEveryLanguage) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const ui::KeyTypeRect& key = ui::KeyTypeRects[ui::SM_MENU_KEY];
    const plat::Rect rooms[] = {{0, 0, key.width - 8, key.height - 7}, {0, 0, 83, 28}};
    plat::DC measure;
    measure.set_font(ui::GetFontHandle(2));
    for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language) {
        for (int id : {ui::PROMPT_OFF, ui::PROMPT_ON}) {
            const std::string text = ui::MasterPrompts[id][language];
            SCOPED_TRACE("language " + std::to_string(language) + " prompt " + std::to_string(id) + " " + text);
            for (const plat::Rect& room : rooms) {
                plat::Rect r = room;
                measure.draw_text(text, r, plat::DT_WORDBREAK | plat::DT_CALCRECT);
                EXPECT_LE(r.right, room.right);
                EXPECT_LE(r.bottom, room.bottom);
                EXPECT_EQ(r.bottom - r.top, ui::GetFontLineHeight(2)) << "one line";
            }
        }
    }
}

// ---------------------------------------------------------------- long words on narrow keys

// The menu key's label room: the key face less 4 pixels a side (66 pixels), 49 high.
constexpr int kLabelWidth = 66;

// True when out is text with line breaks put in, each perhaps after an added hyphen.
bool OnlyBreaksAdded(const std::string& text, const std::string& out) {
    size_t i = 0, j = 0;
    while (i < out.size()) {
        if (j < text.size() && out[i] == text[j]) {
            ++i;
            ++j;
        } else if (out[i] == '\n') {
            ++i;
        } else if (out[i] == '-' && i + 1 < out.size() && out[i + 1] == '\n') {
            i += 2;
        } else {
            return false;
        }
    }
    return j == text.size();
}

TEST_F(FontsTest, AWordTooWideForItsKeyBreaksAtASyllableOrAtItsOwnMark) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const struct {
        const char* text;
        const char* broken;
    } cases[] = {
        {"Beschriftung \xE4ndern", "Beschrif-\ntung \xE4ndern"},   // between two consonants
        {"Computerstimme", "Computer-\nstimme"},   // "st" begins the syllable
        {"DESACTIVADAS", "DESACTI-\nVADAS"},      // a vowel, then a consonant and a vowel
        {"WINDOWS-TASTE", "WINDOWS-\nTASTE"},     // its own hyphen: none added
        {"MARCHE/ARR\xCAT", "MARCHE/\nARR\xCAT"},  // after its slash
        {"Find Direction", "Find Direction"},     // words that fit stay, and so do the blanks
        {"Spell\nMessage", "Spell\nMessage"},
        {"Background", "Back-\nground"},         // the rest fits one line: the syllable wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ui::BreakLongWords(2, c.text, kLabelWidth), c.broken);
    }
}

// Every screen text of every language broken for a menu key: nothing but line breaks and
// hyphens is added, and every piece fits the key.
// The breaking rules written the plain way, each width measured on its own, for holding the
// word breaking (which works every width and vowel out once per word) to the same result.
namespace plain {

bool Letter(unsigned char c) { return (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER)) != 0; }

bool Vowel(unsigned char c) {
    static const std::string kVowels =
        "aeiouy\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC"
        "\xFD\xFF\x9C";
    return kVowels.find(static_cast<char>(frame::tolower(c))) != std::string::npos;
}

bool HasVowel(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return Vowel(static_cast<unsigned char>(c)); });
}

bool Onset(const std::string& consonants) {
    if (consonants.size() == 1) return true;
    std::string lower;
    for (const char c : consonants) lower += static_cast<char>(frame::tolower(static_cast<unsigned char>(c)));
    for (const char* g : {"bl", "br", "ch", "ck", "cl", "cr", "dr", "fl", "fr", "gl", "gn", "gr", "kl", "kn",
                          "kr", "ph", "pl", "pr", "ps", "pf", "sc", "sh", "sk", "sl", "sm", "sn", "sp", "st",
                          "sw", "th", "tr", "tw", "wr", "zw", "sch", "chr", "spr", "str", "scr", "spl", "thr", "shr"})
        if (lower == g) return true;
    return false;
}

bool SyllableBreak(const std::string& w, size_t i) {
    if (i < 2 || i + 2 > w.size()) return false;
    const auto letter = [&](size_t k) { return Letter(static_cast<unsigned char>(w[k])); };
    const auto vowel = [&](size_t k) { return Vowel(static_cast<unsigned char>(w[k])); };
    if (!letter(i - 1) || !letter(i) || !letter(i + 1)) return false;
    if (!HasVowel(w.substr(0, i)) || !HasVowel(w.substr(i))) return false;
    size_t first = i, end = i;
    while (first > 0 && letter(first - 1) && !vowel(first - 1)) --first;
    while (end < w.size() && letter(end) && !vowel(end)) ++end;
    if (first == 0 || !letter(first - 1) || end == w.size() || !letter(end) || end == first) return false;
    size_t onset = first;
    while (onset < end && !Onset(w.substr(onset, end - onset))) ++onset;
    return onset == i;
}

size_t WordBreak(int font, const std::string& w, int width, bool* hyphen) {
    const auto own_mark = [&](size_t i) { return w[i - 1] == '/' || w[i - 1] == '-'; };
    size_t widest = 0;
    for (size_t i = 1; i < w.size(); ++i)
        if (Width(font, w.substr(0, i)) + (own_mark(i) ? 0 : Width(font, "-")) <= width) widest = i;
    if (widest == 0) widest = 1;
    for (size_t i = widest; i >= 2 && 2 * i >= widest; --i)
        if (own_mark(i)) {
            *hyphen = false;
            return i;
        }
    for (size_t i = widest; i >= 2; --i) {
        if (2 * i < widest && Width(font, w.substr(i)) > width) break;
        if (SyllableBreak(w, i)) {
            *hyphen = true;
            return i;
        }
    }
    size_t i = widest;
    if (w.size() - i < 2 && i > 2) i = w.size() - 2;
    *hyphen = !own_mark(i);
    return i;
}

std::string BreakLongWords(int font, const std::string& text, int width) {
    std::string out;
    size_t p = 0;
    while (p < text.size()) {
        if (text[p] == ' ' || text[p] == '\n' || text[p] == '\r') {
            out += text[p++];
            continue;
        }
        size_t end = p;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '\r') ++end;
        std::string word = text.substr(p, end - p);
        while (word.size() > 1 && Width(font, word) > width) {
            bool hyphen = false;
            const size_t n = WordBreak(font, word, width, &hyphen);
            out += word.substr(0, n) + (hyphen ? "-" : "") + "\n";
            word.erase(0, n);
        }
        out += word;
        p = end;
    }
    return out;
}

}  // namespace plain

// Labels of every kind (the screen texts of every language, long runs of random letters as a
// stored message's first bytes make, words with their own marks and accents) break the same
// as by the plain rules, in every label font and at narrow and wide keys.
TEST_F(FontsTest, WordBreakingMatchesThePlainRulesOnEveryKindOfLabel) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    std::vector<std::string> texts = {"Beschriftung \xE4ndern", "Computerstimme", "WINDOWS-TASTE",
                                      "MARCHE/ARR\xCAT", "Stra\xDF" "enbahnschaffner", "a-b/c-d/efghijkl",
                                      "schschschschsch", "aeiouaeiouaeiou", "x", "ab", "Sprachausgabe\nEinstellungen"};
    uint32_t seed = 4711;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int k = 0; k < 200; ++k) {
        std::string word;
        for (size_t n = 8 + next() % 33; n > 0; --n) word += static_cast<char>('a' + next() % 26);
        texts.push_back(word);
    }
    for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language)
        for (int id = 0; id < ui::MAX_PROMPTS; id += 7)
            if (const char* text = ui::MasterPrompts[id][language]; text && text[0]) texts.emplace_back(text);
    for (const int font : {6, 5, 4, 3, 2})
        for (const int width : {12, 40, kLabelWidth, 120})
            for (const std::string& text : texts) {
                SCOPED_TRACE("font " + std::to_string(font) + " width " + std::to_string(width) + " \"" + text + "\"");
                ASSERT_EQ(ui::BreakLongWords(font, text, width), plain::BreakLongWords(font, text, width));
            }
}

TEST_F(FontsTest, BrokenWordsOfEveryScreenTextFitTheirKey) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    for (int language = ui::LA_ENGLISH; language <= ui::LA_MAXIMUM; ++language) {
        for (int id = 0; id < ui::MAX_PROMPTS; ++id) {
            const char* text = ui::MasterPrompts[id][language];
            if (!text || !text[0]) continue;
            SCOPED_TRACE("language " + std::to_string(language) + " prompt " + std::to_string(id));
            const std::string out = ui::BreakLongWords(2, text, kLabelWidth);
            ASSERT_TRUE(OnlyBreaksAdded(text, out)) << out;
            size_t start = 0;
            while (start <= out.size()) {
                const size_t end = std::min(out.find_first_of(" \n\r", start), out.size());
                const std::string word = out.substr(start, end - start);
                if (word.size() > 1) {
                    EXPECT_LE(Width(2, word), kLabelWidth) << word;
                }
                start = end + 1;
            }
        }
    }
}

TEST_F(FontsTest, AWrappedLabelTakesTheSmallerFontOrTheSpareRoomBeforeItsWordsBreak) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const plat::Rect key{100, 50, 100 + kLabelWidth, 50 + 49};
    const int lines_of_2 = 49 / ui::GetFontLineHeight(2), lines_of_8 = 49 / ui::GetFontLineHeight(8);
    ASSERT_LT(lines_of_2, lines_of_8) << "the smaller font holds a line more";
    const std::string wide = "Background";   // a little wider than the room, in both fonts
    ASSERT_GT(Width(2, wide), kLabelWidth);
    ASSERT_LE(Width(2, wide), kLabelWidth + 4);
    std::string four_lines;
    for (int i = 0; i < lines_of_8; ++i) four_lines += i ? "\nOK" : "OK";
    const struct {
        std::string text;
        int spare;
        int font;
        std::string result;
        int widened;   // pixels the room grew by on each side
        bool fits;
    } cases[] = {
        {"Find Direction", 2, 2, "Find Direction", 0, true},
        {four_lines, 2, 8, four_lines, 0, true},
        {wide, 2, 2, wide, 2, true},
        {wide, 0, 2, "Back-\nground", 0, true},
        {"Beschriftung \xE4ndern", 2, 2, "Beschrif-\ntung \xE4ndern", 0, true},
        {four_lines + "\nOK", 2, 8, four_lines + "\nOK", 0, false},
    };
    // The second time round every label is one fitted before: the same answers.
    for (int pass = 0; pass < 2; ++pass)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (pass ? " (again)" : ""));
        char buf[ui::BUF256];
        snprintf(buf, sizeof buf, "%s", c.text.c_str());
        plat::Rect room = key;
        bool fits = !c.fits;
        EXPECT_EQ(ui::FitWrappedText({2, 8}, buf, sizeof buf, &room, c.spare, &fits), c.font);
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(std::string(buf), c.result);
        EXPECT_EQ(room.left, key.left - c.widened);
        EXPECT_EQ(room.right, key.right + c.widened);
        EXPECT_EQ(room.top, key.top);
        EXPECT_EQ(room.bottom, key.bottom);
    }
}

// A label fitted again in another room, another buffer or another font list gets the answer
// of that room, buffer and list, not the one fitted before.
TEST_F(FontsTest, ALabelFittedBeforeIsFittedAgainForAnotherRoomBufferOrFontList) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const std::string label = "Background";
    const plat::Rect narrow{0, 0, kLabelWidth, 49}, wide{0, 0, kLabelWidth + 40, 49};
    const auto fit = [&](std::initializer_list<int> fonts, plat::Rect room, size_t size) {
        char buf[ui::BUF256] = {};
        snprintf(buf, sizeof buf, "%s", label.c_str());
        bool fits = false;
        const int font = ui::FitWrappedText(fonts, buf, size, &room, 0, &fits);
        return std::to_string(font) + (fits ? " fits " : " does not fit ") + buf;
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(fit({2, 8}, narrow, ui::BUF256), "2 fits Back-\nground");
        EXPECT_EQ(fit({2, 8}, wide, ui::BUF256), "2 fits Background");
        // The broken text would not fit a buffer of the label's own length: left as it is.
        EXPECT_EQ(fit({2, 8}, narrow, label.size() + 1), "2 does not fit Background");
        EXPECT_EQ(fit({8}, wide, ui::BUF256), "8 fits Background");
    }
}

// A text key (fonts 7 down to 2, in the key face less 3 and 4 pixels): a word that no font
// holds is broken once, in the largest font that can do with one break, not three times in
// the largest.
TEST_F(FontsTest, ATextKeyBreaksAWordOnceInTheLargestFontThatCan) {
    InstallTrueTypeFonts();
    ui::LoadFonts();
    const plat::Rect face{3, 3, 76, 78};
    const int fonts[] = {7, 6, 5, 4, 3, 2};
    for (const char* word : {"Geburtstagsfeier", "Schokoladenkuchen", "Supercalifragilistic"}) {
        SCOPED_TRACE(word);
        ASSERT_GT(Width(2, word), face.right - face.left) << "not even the smallest font holds it";
        char buf[ui::BUF256];
        snprintf(buf, sizeof buf, "%s", word);
        plat::Rect room = face;
        bool fits = false;
        const int font = ui::FitWrappedText(fonts, std::size(fonts), buf, sizeof buf, &room, 0, &fits);
        EXPECT_TRUE(fits);
        EXPECT_EQ(std::count(buf, buf + strlen(buf), '\n'), 1) << buf;
        for (int larger = 7; larger > font; --larger) {
            int pieces = 0;
            ui::BreakLongWords(larger, word, face.right - face.left, &pieces);
            EXPECT_GT(pieces, 2) << "font " << larger << " would break it once";
        }
    }
}

}  // namespace
