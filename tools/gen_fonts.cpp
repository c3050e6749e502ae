// Build-time generator of the device's bitmap fonts.
//
//   gen_fonts FONT.ttf OUTPUT_FOLDER
//
// Renders the three fixed-pitch bitmap fonts of the device from a TrueType face (DejaVu Sans
// from Debian's fonts-dejavu-core) with FreeType and writes them as "FONT_SM.TRG" (8 x 12),
// "FONT_LG.TRG" (15 x 25) and "FONT_XLG.TRG" (30 x 50) into the output folder (made when
// missing).
//
// File layout: a 4-byte header (cell width, cell height, bytes per glyph row, format 1; the
// device does not read it), then 256 glyphs in character-code order, each its rows from top
// to bottom, each row the bytes per row (1, 2 or 4), 1 bit a pixel, the most significant bit
// leftmost, a set bit an ink pixel. Bits right of the cell width are 0.
//
// Which character each glyph shows: the text is 8-bit Latin-1, with the device's code page
// for 0x80 to 0x9F. The program draws a few characters from other glyph places: « from 129,
// » from 128, the degree sign from 131 and the euro sign (code 128) from 240, so those places
// hold those characters. In the two large fonts glyph place 0xA4 holds the plus-minus sign:
// the calculator's sign key draws it from there (0xA4 is the function lead byte in texts, so
// no text shows the currency sign in those fonts). Control codes and the two spaces are blank
// cells.
//
// Every glyph is drawn at one size with one baseline per font, centred in its cell; a glyph
// too wide for its cell is rendered narrower, one too tall smaller, until it fits. A character
// the face lacks, or one that renders no ink, ends the run with an error (exit status 1); the
// files are written to temporary files and renamed into place.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct FontShape {
    const char* file;
    int width;
    int height;
    int bytes_per_row;
    bool sign_key_glyph;   // glyph place 0xA4 shows the plus-minus sign
};
constexpr FontShape kFonts[] = {
    {"FONT_SM.TRG", 8, 12, 1, false},
    {"FONT_LG.TRG", 15, 25, 2, true},
    {"FONT_XLG.TRG", 30, 50, 4, true},
};
constexpr int kSignKeyGlyph = 0xA4;
constexpr int kGlyphs = 256;

// The characters of the device's code page at 0x80 to 0x9F (0: none); 0x8E to 0x90 are the
// device's arrow pieces (left head, shaft, right head).
constexpr uint32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x25C4, 0x2500, 0x25BA, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The character glyph place g of a font shows (0: a blank cell).
uint32_t CharacterOfGlyph(const FontShape& shape, int g) {
    if (g == kSignKeyGlyph && shape.sign_key_glyph) return 0x00B1;   // ±
    switch (g) {
        case 128: return 0x00BB;   // » (the program draws 187 from here)
        case 129: return 0x00AB;   // « (171)
        case 131: return 0x00B0;   // ° (176)
        case 240: return 0x20AC;   // € (code 128)
        case 160: return 0;        // no-break space
        case 0x18: return 0x2191;  // the device's up arrow
        case 0x19: return 0x2193;  // the device's down arrow
        default: break;
    }
    if (g <= 32 || g == 127) return 0;
    if (g >= 0x80 && g <= 0x9F) return kHighControls[g - 0x80];
    return static_cast<uint32_t>(g);
}

struct GenError {
    std::string message;
};

// One rendered glyph: ink rows of width w, 1 byte a pixel (0 or 1), and how many rows of it
// lie above the baseline.
struct Ink {
    int w = 0;
    int h = 0;
    int above = 0;
    std::vector<uint8_t> px;
};

Ink Render(FT_Face face, FT_UInt index, int px_w, int px_h) {
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(px_w), static_cast<FT_UInt>(px_h)) != 0)
        throw GenError{"cannot set the size " + std::to_string(px_w) + " x " + std::to_string(px_h)};
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) throw GenError{"cannot load a glyph"};
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0) throw GenError{"cannot render a glyph"};
    const FT_Bitmap& bm = face->glyph->bitmap;
    Ink ink;
    ink.w = static_cast<int>(bm.width);
    ink.h = static_cast<int>(bm.rows);
    ink.above = face->glyph->bitmap_top;
    ink.px.assign(static_cast<size_t>(ink.w) * static_cast<size_t>(ink.h), 0);
    for (int y = 0; y < ink.h; ++y) {
        const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                                 : bm.buffer + static_cast<ptrdiff_t>(ink.h - 1 - y) * -bm.pitch;
        for (int x = 0; x < ink.w; ++x)
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7))) != 0 : row[x] >= 128)
                ink.px[static_cast<size_t>(y) * static_cast<size_t>(ink.w) + static_cast<size_t>(x)] = 1;
    }
    return ink;
}

std::vector<uint8_t> MakeFont(FT_Face face, const FontShape& shape) {
    // The em size that puts the face's ascent plus descent into the cell, and the baseline
    // (rows above it) at the face's share of ascent.
    const double asc = face->ascender, desc = -static_cast<double>(face->descender);
    const double total = asc + desc > 0 ? asc + desc : 1.0;
    const int em = std::max(4, static_cast<int>(std::lround(shape.height * static_cast<double>(face->units_per_EM) / total)));
    const int baseline = static_cast<int>(std::lround(shape.height * asc / total));
    const int gap = std::max(1, shape.width / 8);   // free columns between neighbouring glyphs
    const int max_w = shape.width - gap;

    const size_t glyph_bytes = static_cast<size_t>(shape.height) * static_cast<size_t>(shape.bytes_per_row);
    std::vector<uint8_t> out(4 + kGlyphs * glyph_bytes, 0);
    out[0] = static_cast<uint8_t>(shape.width);
    out[1] = static_cast<uint8_t>(shape.height);
    out[2] = static_cast<uint8_t>(shape.bytes_per_row);
    out[3] = 1;

    for (int g = 0; g < kGlyphs; ++g) {
        const uint32_t ch = CharacterOfGlyph(shape, g);
        if (ch == 0) continue;
        const FT_UInt index = FT_Get_Char_Index(face, ch);
        if (index == 0) {
            char buf[80];
            snprintf(buf, sizeof buf, "the face has no glyph for U+%04X (glyph place %d)", ch, g);
            throw GenError{buf};
        }
        int px_h = em, px_w = em;
        Ink ink;
        for (;;) {
            ink = Render(face, index, px_w, px_h);
            const bool too_tall = ink.above > baseline || ink.h - ink.above > shape.height - baseline;
            const bool too_wide = ink.w > max_w;
            if (!too_tall && !too_wide) break;
            if (px_h <= 2 || px_w <= 2) break;   // cut below
            if (too_tall) {
                --px_h;
                px_w = std::min(px_w, px_h);
            } else {
                --px_w;
            }
        }
        bool any = false;
        const int x0 = std::max(0, (shape.width - ink.w) / 2);
        uint8_t* cell = out.data() + 4 + static_cast<size_t>(g) * glyph_bytes;
        for (int y = 0; y < ink.h; ++y) {
            const int cy = baseline - ink.above + y;
            if (cy < 0 || cy >= shape.height) continue;
            for (int x = 0; x < ink.w; ++x) {
                const int cx = x0 + x;
                if (cx >= shape.width || !ink.px[static_cast<size_t>(y) * static_cast<size_t>(ink.w) + static_cast<size_t>(x)])
                    continue;
                cell[static_cast<size_t>(cy) * static_cast<size_t>(shape.bytes_per_row) + static_cast<size_t>(cx >> 3)] |=
                    static_cast<uint8_t>(0x80 >> (cx & 7));
                any = true;
            }
        }
        if (!any) {
            char buf[80];
            snprintf(buf, sizeof buf, "U+%04X (glyph place %d) renders no ink", ch, g);
            throw GenError{buf};
        }
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.close();
        if (!f) throw GenError{"cannot write " + tmp.string()};
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) throw GenError{"cannot rename " + tmp.string() + ": " + ec.message()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s FONT.ttf OUTPUT_FOLDER\n", argc > 0 ? argv[0] : "gen_fonts");
        return 2;
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    int status = 0;
    try {
        if (FT_Init_FreeType(&lib) != 0) throw GenError{"cannot start FreeType"};
        if (FT_New_Face(lib, argv[1], 0, &face) != 0) throw GenError{std::string("cannot load the face ") + argv[1]};
        if (!FT_IS_SCALABLE(face)) throw GenError{std::string("not a scalable face: ") + argv[1]};
        const std::filesystem::path dir = argv[2];
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) throw GenError{"cannot make " + dir.string() + ": " + ec.message()};
        for (const FontShape& shape : kFonts) WriteFile(dir / shape.file, MakeFont(face, shape));
    } catch (const GenError& e) {
        fprintf(stderr, "gen_fonts: error: %s\n", e.message.c_str());
        status = 1;
    }
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
    return status;
}
