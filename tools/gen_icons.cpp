// The icon generator, run on the build machine while building: turns data/icons.tsv,
// data/pictograms.txt and data/icon_categories.tsv into the default device image's icon sets,
// icon categories and progress pictures.
//
//   gen_icons --icons FILE --categories FILE --pictograms FILE --font EMOJI.ttf --out CARD
//             [--jobs N] [--no-progress]
//   gen_icons --palette          (prints the 256 display-palette colours as RRGGBB, one a line)
//
// CARD is the "Storage Card" folder. Written there:
//   ICONS/ICONSS, ICONSM, ICONSML (.tbl + .zyn)           the standard set, run-length coded
//   ICONS/HQ_ICONSS, HQ_ICONSM, HQ_ICONSL (.tbl + .zyn)    the high-quality set, PNG with alpha
//   ICONS/CATS/<en|de|fr|sp|es>/...                       the categories and the Alphabet folder
//   System/PROGIND/0.ZYN .. 7.ZYN                         the progress panel's animation
//
// Emoji are read from the colour font as colour bitmaps through FreeType; pictograms are drawn
// from their commands. Every picture is fitted, aspect kept, into the icon size and centred.
// Bad input (a duplicate or long name, a label that is not Latin-1 or too long, a missing
// glyph or pictogram, an unknown category) stops the run with the file, line and reason.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------------ failures

struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void refuse(const std::string& where, const std::string& why) {
    throw Refusal(where + ": " + why);
}

// ------------------------------------------------------------------ names

// The device's case-insensitive comparison of icon names: A to Z and the Latin-1 capitals
// 192 to 220 fold to lower case by adding 32.
int fold(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 220)) return c + 32;
    return c;
}

int name_compare(const std::string& a, const std::string& b) {
    for (size_t i = 0;; ++i) {
        const int ca = i < a.size() ? fold(static_cast<unsigned char>(a[i])) : 0;
        const int cb = i < b.size() ? fold(static_cast<unsigned char>(b[i])) : 0;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

std::string folded(const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += static_cast<char>(fold(c));
    return out;
}

// ------------------------------------------------------------------ the display palette

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// The device's 256-colour display palette as 0xRRGGBB: black, a 6 x 6 x 6 colour cube (from
// white down, the cube's white and black left out), ramps of red, green and blue, the key
// field (red F0, green and blue FF), a grey ramp and white at 255 (the same rule as the program's table).
std::array<uint32_t, 256> make_palette() {
    std::array<uint32_t, 256> p{};
    constexpr uint32_t cube[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
    for (int i = 1; i <= 214; ++i) p[i] = rgb(cube[i / 36], cube[i / 6 % 6], cube[i % 6]);
    constexpr uint32_t ramp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int i = 0; i < 10; ++i) {
        p[215 + i] = rgb(ramp[i], 0, 0);
        p[225 + i] = rgb(0, ramp[i], 0);
        p[235 + i] = rgb(0, 0, ramp[i]);
    }
    p[245] = rgb(0xF0, 0xFF, 0xFF);
    constexpr uint32_t greys[9] = {0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
    for (int i = 0; i < 9; ++i) p[246 + i] = rgb(greys[i], greys[i], greys[i]);
    p[255] = 0xFFFFFF;
    p[0] = 0;
    return p;
}

const std::array<uint32_t, 256> kPalette = make_palette();

// Nearest palette entry of a colour (squared RGB distance; white is entry 255 only). The
// answers are kept per colour, shared by all threads: 0 = not yet known, else entry + 1.
class Quantiser {
public:
    Quantiser() : cache_(new std::atomic<uint16_t>[1 << 24]) {
        for (size_t i = 0; i < (1u << 24); ++i) cache_[i].store(0, std::memory_order_relaxed);
    }
    uint8_t nearest(uint32_t colour) {
        uint16_t known = cache_[colour].load(std::memory_order_relaxed);
        if (known) return static_cast<uint8_t>(known - 1);
        const int r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
        int best = 255;
        long best_d = -1;
        for (int i = 255; i >= 0; --i) {   // from 255 down: white wins ties as entry 255
            const int pr = kPalette[i] >> 16 & 0xFF, pg = kPalette[i] >> 8 & 0xFF, pb = kPalette[i] & 0xFF;
            const long d = long(r - pr) * (r - pr) + long(g - pg) * (g - pg) + long(b - pb) * (b - pb);
            if (best_d < 0 || d < best_d) {
                best_d = d;
                best = i;
            }
        }
        cache_[colour].store(static_cast<uint16_t>(best + 1), std::memory_order_relaxed);
        return static_cast<uint8_t>(best);
    }

private:
    std::unique_ptr<std::atomic<uint16_t>[]> cache_;
};

// ------------------------------------------------------------------ pictures

// A picture of premultiplied RGBA floats (0..1), rows top down.
struct Picture {
    int w = 0, h = 0;
    std::vector<float> px;   // 4 per pixel
    Picture() = default;
    Picture(int width, int height) : w(width), h(height), px(size_t(width) * height * 4, 0.f) {}
    float* at(int x, int y) { return &px[(size_t(y) * w + x) * 4]; }
    const float* at(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

// Box-filter weights mapping `src` samples onto `dst` samples at `scale` (dst per src).
std::vector<std::vector<std::pair<int, float>>> box_weights(int src, int dst, double scale) {
    std::vector<std::vector<std::pair<int, float>>> out(dst);
    for (int d = 0; d < dst; ++d) {
        const double a = d / scale, b = (d + 1) / scale;
        double total = 0;
        for (int s = std::max(0, int(std::floor(a))); s < std::min(src, int(std::ceil(b))); ++s) {
            const double overlap = std::min<double>(b, s + 1) - std::max<double>(a, s);
            if (overlap > 0) {
                out[d].push_back({s, float(overlap)});
                total += overlap;
            }
        }
        for (auto& [s, wgt] : out[d]) wgt = float(wgt / total);
    }
    return out;
}

// Fits a picture, aspect kept, into width x height, centred on a transparent field.
Picture fit(const Picture& src, int width, int height) {
    const double scale = std::min(double(width) / src.w, double(height) / src.h);
    const int fw = std::clamp(int(std::lround(src.w * scale)), 1, width);
    const int fh = std::clamp(int(std::lround(src.h * scale)), 1, height);
    const auto wx = box_weights(src.w, fw, double(fw) / src.w);
    const auto wy = box_weights(src.h, fh, double(fh) / src.h);
    Picture rows(fw, src.h);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < fw; ++x) {
            float* o = rows.at(x, y);
            for (auto [s, wgt] : wx[x])
                for (int k = 0; k < 4; ++k) o[k] += src.at(s, y)[k] * wgt;
        }
    Picture out(width, height);
    const int ox = (width - fw) / 2, oy = (height - fh) / 2;
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
            float* o = out.at(ox + x, oy + y);
            for (auto [s, wgt] : wy[y])
                for (int k = 0; k < 4; ++k) o[k] += rows.at(x, s)[k] * wgt;
        }
    return out;
}

// ------------------------------------------------------------------ pictograms

constexpr double kCanvasW = 120, kCanvasH = 100;

struct Shape {
    enum Kind { Rect, Frame, Circle, Ring, Line, Arrow, Poly } kind;
    uint32_t colour;
    std::vector<double> v;
};

struct Pictogram {
    std::string where;   // file:line of its "pict" line
    std::vector<Shape> shapes;
};

double seg_distance(double px, double py, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

bool in_polygon(double px, double py, const double* v, size_t n) {
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

bool covers(const Shape& s, double x, double y) {
    const auto& v = s.v;
    switch (s.kind) {
    case Shape::Rect: return x >= v[0] && x <= v[2] && y >= v[1] && y <= v[3];
    case Shape::Frame:
        return x >= v[0] && x <= v[2] && y >= v[1] && y <= v[3] &&
               !(x > v[0] + v[4] && x < v[2] - v[4] && y > v[1] + v[4] && y < v[3] - v[4]);
    case Shape::Circle: return std::hypot(x - v[0], y - v[1]) <= v[2];
    case Shape::Ring: return std::fabs(std::hypot(x - v[0], y - v[1]) - v[2]) <= v[3] / 2;
    case Shape::Line: return seg_distance(x, y, v[0], v[1], v[2], v[3]) <= v[4] / 2;
    case Shape::Arrow: {
        const double len = std::hypot(v[2] - v[0], v[3] - v[1]);
        if (len <= 0) return false;
        const double ux = (v[2] - v[0]) / len, uy = (v[3] - v[1]) / len, w = v[4];
        const double head = std::min(2.5 * w, len);
        const double bx = v[2] - ux * head, by = v[3] - uy * head;
        if (seg_distance(x, y, v[0], v[1], bx, by) <= w / 2) return true;
        const double tri[6] = {v[2], v[3], bx - uy * 1.5 * w, by + ux * 1.5 * w, bx + uy * 1.5 * w, by - ux * 1.5 * w};
        return in_polygon(x, y, tri, 3);
    }
    case Shape::Poly: return in_polygon(x, y, v.data(), v.size() / 2);
    }
    return false;
}

// Reads data/pictograms.txt (the language is described at the top of that file).
std::map<std::string, Pictogram> read_pictograms(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) refuse(path, "cannot be read");
    std::map<std::string, Pictogram> out;
    Pictogram* cur = nullptr;
    uint32_t colour = 0;
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        const std::string where = path + ":" + std::to_string(no);
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string cmd;
        if (!(words >> cmd)) continue;
        if (cmd == "pict") {
            std::string name;
            if (!(words >> name)) refuse(where, "pict without a name");
            if (out.count(name)) refuse(where, "pictogram \"" + name + "\" drawn twice");
            cur = &out[name];
            cur->where = where;
            colour = 0;
            continue;
        }
        if (!cur) refuse(where, "\"" + cmd + "\" before the first pict");
        if (cmd == "color") {
            std::string hex;
            if (!(words >> hex) || hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                refuse(where, "color wants RRGGBB");
            colour = uint32_t(std::stoul(hex, nullptr, 16));
            continue;
        }
        static const std::map<std::string, std::pair<Shape::Kind, int>> kinds = {
            {"rect", {Shape::Rect, 4}}, {"frame", {Shape::Frame, 5}}, {"circle", {Shape::Circle, 3}},
            {"ring", {Shape::Ring, 4}}, {"line", {Shape::Line, 5}},   {"arrow", {Shape::Arrow, 5}},
            {"poly", {Shape::Poly, -1}}};
        auto k = kinds.find(cmd);
        if (k == kinds.end()) refuse(where, "unknown command \"" + cmd + "\"");
        Shape s{k->second.first, colour, {}};
        double n;
        while (words >> n) s.v.push_back(n);
        if (!words.eof()) refuse(where, "a number is not a number");
        const int want = k->second.second;
        if (want >= 0 ? int(s.v.size()) != want : (s.v.size() < 6 || s.v.size() % 2))
            refuse(where, "\"" + cmd + "\" has the wrong number of numbers");
        cur->shapes.push_back(std::move(s));
    }
    return out;
}

// Draws a pictogram fitted (aspect kept, centred) into width x height, 4 x 4 samples a pixel.
Picture draw_pictogram(const Pictogram& p, int width, int height) {
    const double scale = std::min(width / kCanvasW, height / kCanvasH);
    const double ox = (width - kCanvasW * scale) / 2, oy = (height - kCanvasH * scale) / 2;
    Picture out(width, height);
    constexpr int kSub = 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const double cx = (x + (sx + 0.5) / kSub - ox) / scale;
                    const double cy = (y + (sy + 0.5) / kSub - oy) / scale;
                    const Shape* top = nullptr;
                    for (const Shape& s : p.shapes)
                        if (covers(s, cx, cy)) top = &s;
                    if (!top) continue;
                    acc[0] += (top->colour >> 16 & 0xFF) / 255.f;
                    acc[1] += (top->colour >> 8 & 0xFF) / 255.f;
                    acc[2] += (top->colour & 0xFF) / 255.f;
                    acc[3] += 1.f;
                }
            float* o = out.at(x, y);
            for (int k = 0; k < 4; ++k) o[k] = acc[k] / (kSub * kSub);
        }
    return out;
}

// ------------------------------------------------------------------ emoji glyphs

class EmojiFont {
public:
    explicit EmojiFont(const std::string& path) {
        if (FT_Init_FreeType(&lib_)) throw std::runtime_error("FreeType cannot start");
        if (FT_New_Face(lib_, path.c_str(), 0, &face_)) throw std::runtime_error(path + ": not a font FreeType reads");
        if (face_->num_fixed_sizes > 0) FT_Select_Size(face_, 0);
        else FT_Set_Pixel_Sizes(face_, 0, 128);
    }
    ~EmojiFont() {
        if (face_) FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    EmojiFont(const EmojiFont&) = delete;
    EmojiFont& operator=(const EmojiFont&) = delete;

    bool has(uint32_t cp) const { return FT_Get_Char_Index(face_, cp) != 0; }

    // The glyph's colour bitmap as a picture; empty when the font has none.
    Picture glyph(uint32_t cp) {
        const FT_UInt index = FT_Get_Char_Index(face_, cp);
        if (!index || FT_Load_Glyph(face_, index, FT_LOAD_COLOR) ||
            FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL))
            return {};
        const FT_Bitmap& bm = face_->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) return {};
        Picture p(int(bm.width), int(bm.rows));
        for (int y = 0; y < p.h; ++y) {
            const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
            for (int x = 0; x < p.w; ++x) {   // FreeType gives premultiplied BGRA
                float* o = p.at(x, y);
                o[0] = row[x * 4 + 2] / 255.f;
                o[1] = row[x * 4 + 1] / 255.f;
                o[2] = row[x * 4 + 0] / 255.f;
                o[3] = row[x * 4 + 3] / 255.f;
            }
        }
        return p;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// ------------------------------------------------------------------ encoders

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Run-length codes of one row of 8-bit pixels (the BMP RLE8 codes): runs of three or more
// equal pixels as runs, stretches of three or more others as literals (padded to an even
// length), one or two stray pixels as runs of one.
void encode_row(const uint8_t* row, int width, std::vector<uint8_t>& out) {
    int x = 0;
    while (x < width) {
        int run = 1;
        while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
        if (run >= 3) {
            out.push_back(uint8_t(run));
            out.push_back(row[x]);
            x += run;
            continue;
        }
        // A literal stretch: up to the next run of three or more.
        int end = x;
        while (end < width && end - x < 255) {
            if (end + 2 < width && row[end] == row[end + 1] && row[end] == row[end + 2]) break;
            ++end;
        }
        const int n = end - x;
        if (n >= 3) {
            out.push_back(0);
            out.push_back(uint8_t(n));
            out.insert(out.end(), row + x, row + end);
            if (n % 2) out.push_back(0);
            x = end;
        } else {
            for (int i = 0; i < n; ++i) {
                out.push_back(1);
                out.push_back(row[x + i]);
            }
            x = end;
        }
    }
}

// A picture of 8-bit palette pixels (rows top down, width bytes each) in ZyIconFormat:
// "ZY", four free bytes, width, height, length of the codes, then the codes from the bottom
// row up; each row ends with 0 0, the last with 0 1 (end of picture).
std::vector<uint8_t> encode_zy(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<uint8_t> codes;
    for (int y = height - 1; y >= 0; --y) {
        encode_row(&pixels[size_t(y) * width], width, codes);
        codes.push_back(0);
        codes.push_back(y == 0 ? 1 : 0);
    }
    std::vector<uint8_t> out = {'Z', 'Y', 0, 0, 0, 0};
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put32(out, uint32_t(codes.size()));
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

// The picture over a background colour, each pixel at its nearest palette entry.
std::vector<uint8_t> quantise(const Picture& p, uint32_t background, Quantiser& q) {
    std::vector<uint8_t> out(size_t(p.w) * p.h);
    const float bg[3] = {(background >> 16 & 0xFF) / 255.f, (background >> 8 & 0xFF) / 255.f, (background & 0xFF) / 255.f};
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const float* c = p.at(x, y);
            uint32_t colour = 0;
            for (int k = 0; k < 3; ++k) {
                const float v = std::clamp(c[k] + (1.f - c[3]) * bg[k], 0.f, 1.f);
                colour = colour << 8 | uint32_t(std::lround(v * 255.f));
            }
            out[size_t(y) * p.w + x] = q.nearest(colour);
        }
    return out;
}

// The picture as a PNG file (8-bit RGBA, straight alpha).
std::vector<uint8_t> encode_png(const Picture& p) {
    std::vector<uint8_t> rgba(size_t(p.w) * p.h * 4);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const float* c = p.at(x, y);
            uint8_t* o = &rgba[(size_t(y) * p.w + x) * 4];
            const float a = std::clamp(c[3], 0.f, 1.f);
            for (int k = 0; k < 3; ++k)
                o[k] = a > 0 ? uint8_t(std::lround(std::clamp(c[k] / a, 0.f, 1.f) * 255.f)) : 0;
            o[3] = uint8_t(std::lround(a * 255.f));
        }
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) throw std::runtime_error("libpng cannot start");
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed to write a picture");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp s, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(s));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(p.w), png_uint_32(p.h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < p.h; ++y) png_write_row(png, &rgba[size_t(y) * p.w * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ------------------------------------------------------------------ the data

constexpr int kLanguages = 4;   // label columns: English, German, French, Spanish

struct Category {
    std::string group, file;
    int number = 0;
    std::string names[kLanguages];
};

struct Icon {
    std::string where;   // file:line
    std::string name;
    uint32_t code = 0;   // the emoji's code point, or 0 for a pictogram
    std::string pict;
    std::string category;
    std::string labels[kLanguages];
};

std::vector<std::string> split_tabs(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// A text is Latin-1 when it has no control characters (C0 or C1) and does not read as UTF-8
// (a lead byte followed by its continuation bytes is UTF-8 that was not transliterated).
bool is_latin1_text(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
        const int follow = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        if (follow == 0 || i + follow >= s.size()) continue;
        bool utf8 = true;
        for (int k = 1; k <= follow; ++k)
            utf8 = utf8 && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (utf8) return false;
    }
    return true;
}

std::vector<Category> read_categories(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) refuse(path, "cannot be read");
    std::vector<Category> out;
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        const std::string where = path + ":" + std::to_string(no);
        if (line.empty() || line[0] == '#') continue;
        const auto f = split_tabs(line);
        if (f.size() != 3 + kLanguages) refuse(where, "wants 7 columns");
        Category c;
        c.group = f[0];
        c.file = f[1];
        c.number = std::atoi(f[2].c_str());
        if (c.file.empty() || c.file.size() > 8 || c.file.find_first_of(".\\/ ") != std::string::npos)
            refuse(where, "the file name must be 1 to 8 characters without dots or blanks");
        if (c.number < 1 || c.number > 254) refuse(where, "the number must be 1 to 254");
        for (const auto& o : out)
            if (o.group == c.group || o.number == c.number || folded(o.file) == folded(c.file))
                refuse(where, "group, file or number given twice");
        for (int l = 0; l < kLanguages; ++l) {
            c.names[l] = f[3 + l];
            if (c.names[l].empty() || c.names[l].size() > 48 || !is_latin1_text(c.names[l]))
                refuse(where, "a category name must be Latin-1, 1 to 48 characters");
        }
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<Icon> read_icons(const std::string& path, const std::vector<Category>& cats,
                             const std::map<std::string, Pictogram>& picts, const EmojiFont& font) {
    std::ifstream in(path, std::ios::binary);
    if (!in) refuse(path, "cannot be read");
    std::vector<Icon> out;
    std::map<std::string, std::string> seen;   // folded name -> where
    std::string line;
    for (int no = 1; std::getline(in, line); ++no) {
        const std::string where = path + ":" + std::to_string(no);
        if (line.empty() || line[0] == '#') continue;
        const auto f = split_tabs(line);
        if (f.size() != 3 + kLanguages) refuse(where, "wants 7 columns: " + line);
        Icon icon;
        icon.where = where;
        icon.name = f[0];
        if (icon.name.empty()) refuse(where, "missing name");
        if (icon.name.size() > 8) refuse(where, "name \"" + icon.name + "\" is longer than 8 characters");
        for (unsigned char c : icon.name)
            if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == '\\' || c == '/')
                refuse(where, "name \"" + icon.name + "\" holds a blank, control or path character");
        if (icon.name.back() == '!') refuse(where, "name \"" + icon.name + "\" ends in \"!\" (the symbol set's marker)");
        if (folded(icon.name) == "texticon") refuse(where, "\"TEXTICON\" is reserved and never an icon");
        const std::string key = folded(icon.name);
        if (auto s = seen.find(key); s != seen.end())
            refuse(where, "duplicate name \"" + icon.name + "\" (first at " + s->second + ")");
        seen[key] = where;
        const std::string& src = f[1];
        if (src.rfind("U+", 0) == 0 && src.size() > 2 && src.size() <= 8 &&
            src.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
            icon.code = uint32_t(std::stoul(src.substr(2), nullptr, 16));
            if (!font.has(icon.code)) refuse(where, "the font has no glyph for " + src);
        } else if (src.rfind("pict:", 0) == 0) {
            icon.pict = src.substr(5);
            if (!picts.count(icon.pict)) refuse(where, "no pictogram \"" + icon.pict + "\"");
        } else {
            refuse(where, "source \"" + src + "\" is neither U+XXXX nor pict:NAME");
        }
        icon.category = f[2];
        if (std::none_of(cats.begin(), cats.end(), [&](const Category& c) { return c.group == icon.category; }))
            refuse(where, "unknown category \"" + icon.category + "\"");
        for (int l = 0; l < kLanguages; ++l) {
            icon.labels[l] = f[3 + l];
            if (icon.labels[l].empty()) refuse(where, "an empty label");
            if (icon.labels[l].size() > 32) refuse(where, "label \"" + icon.labels[l] + "\" is longer than 32 characters");
            if (!is_latin1_text(icon.labels[l])) refuse(where, "label \"" + icon.labels[l] + "\" is not Latin-1 text");
        }
        out.push_back(std::move(icon));
    }
    if (out.empty()) refuse(path, "holds no icon");
    return out;
}

// ------------------------------------------------------------------ writing

void write_file(const fs::path& path, const void* data, size_t size) {
    fs::create_directories(path.parent_path());
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), std::streamsize(size));
        if (!out) throw std::runtime_error(tmp.string() + ": cannot be written");
    }
    fs::rename(tmp, path);
}

void write_text(const fs::path& path, const std::string& text) { write_file(path, text.data(), text.size()); }

struct SizeSpec {
    int w, h;
    const char* standard;   // set 1
    const char* hq;         // set 0
};
constexpr SizeSpec kSizes[3] = {{53, 44, "ICONSS", "HQ_ICONSS"}, {74, 62, "ICONSM", "HQ_ICONSM"}, {148, 124, "ICONSML", "HQ_ICONSL"}};

// One set and size: the ".tbl" index (18-byte records sorted by name) and the ".zyn" data.
void write_set(const fs::path& dir, const char* base, const std::vector<Icon>& icons,
               const std::vector<std::vector<uint8_t>>& entries, bool zy) {
    std::vector<size_t> order(icons.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return name_compare(icons[a].name, icons[b].name) < 0; });
    std::vector<uint8_t> tbl, zyn;
    for (size_t i : order) {
        uint8_t rec[18] = {};
        std::memcpy(rec, icons[i].name.data(), icons[i].name.size());
        rec[9] = zy ? 1 : 0;
        const uint32_t offset = uint32_t(zyn.size()), length = uint32_t(entries[i].size());
        for (int k = 0; k < 4; ++k) {
            rec[10 + k] = uint8_t(offset >> (8 * k));
            rec[14 + k] = uint8_t(length >> (8 * k));
        }
        tbl.insert(tbl.end(), rec, rec + 18);
        zyn.insert(zyn.end(), entries[i].begin(), entries[i].end());
    }
    write_file(dir / (std::string(base) + ".tbl"), tbl.data(), tbl.size());
    write_file(dir / (std::string(base) + ".zyn"), zyn.data(), zyn.size());
}

// The letter a label is filed under in the Alphabet folder: A to Z (accents dropped), else 0.
char letter_of(const std::string& label) {
    if (label.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(label[0]);
    if (c >= 'a' && c <= 'z') return char(c - 32);
    if (c >= 'A' && c <= 'Z') return char(c);
    static const char* const latin = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    if (c >= 192) {
        const char b = latin[c - 192];
        if (b >= 'a' && b <= 'z') return char(b - 32);
        if (b >= 'A' && b <= 'Z') return b;
    }
    return 0;
}

// The category folders of the five screen languages (Spanish labels serve both Spanish folders).
void write_categories(const fs::path& root, const std::vector<Category>& cats, const std::vector<Icon>& icons) {
    static const char* const folders[] = {"en", "de", "fr", "sp", "es"};
    static const int columns[] = {0, 1, 2, 3, 3};
    static const char* const alphabet[] = {"Alphabet", "Alphabet", "Alphabet", "Alfabeto", "Alfabeto"};
    for (int f = 0; f < 5; ++f) {
        const fs::path dir = root / folders[f];
        const int col = columns[f];
        auto line = [&](const Icon& i) { return i.name + " " + i.labels[col] + "\r\n"; };
        for (const Category& c : cats) {
            std::string text;
            for (const Icon& i : icons)
                if (i.category == c.group) text += line(i);
            write_text(dir / (c.file + "." + std::to_string(c.number)), text);
            write_text(dir / (c.file + ".NAM"), c.names[col] + "\r\n");
        }
        // The Alphabet folder (entry 0): one file per first letter of the label, "other" for
        // the rest, numbered with a leading 0 as the letter-file patterns ("*.0*") want. The
        // number is the file's place in the chooser: "other" (the names that begin with a digit)
        // takes the first place, A to Z the places after it, so that no place is left blank.
        std::map<char, std::vector<const Icon*>> by_letter;
        for (const Icon& i : icons) by_letter[letter_of(i.labels[col])].push_back(&i);
        const fs::path abc = dir / "Alphabet.0";
        // The folder is the generator's alone: letter files of an earlier numbering go.
        fs::remove_all(abc);
        fs::create_directories(abc);
        write_text(dir / "Alphabet.NAM", std::string(alphabet[f]) + "\r\n");
        for (int n = 0; n <= 26; ++n) {
            const char letter = n < 26 ? char('A' + n) : 0;
            auto list = by_letter[letter];
            std::sort(list.begin(), list.end(), [&](const Icon* a, const Icon* b) {
                return name_compare(a->labels[col], b->labels[col]) < 0;
            });
            std::string text;
            for (const Icon* i : list) text += line(*i);
            char number[16];
            std::snprintf(number, sizeof number, ".%03d", n < 26 ? n + 1 : 0);
            write_text(abc / ((n < 26 ? std::string(1, letter) : std::string("other")) + number), text);
        }
    }
}

// The progress panel's animation: eight frames of a ring of dots, one dot lit per frame, on
// the panel's yellow.
void write_progress(const fs::path& dir, Quantiser& q) {
    constexpr int kSize = 60, kFrames = 8;
    for (int f = 0; f < kFrames; ++f) {
        Pictogram p;
        for (int d = 0; d < kFrames; ++d) {
            const double a = d * 2 * M_PI / kFrames - M_PI / 2;
            const bool lit = d == f, trail = (d + 1) % kFrames == f;
            p.shapes.push_back({Shape::Circle, lit ? 0x0000CCu : trail ? 0x6666FFu : 0x999999u,
                                {60 + 36 * std::cos(a), 50 + 36 * std::sin(a), lit ? 11.0 : 8.0}});
        }
        const auto pixels = quantise(draw_pictogram(p, kSize, kSize), 0xFFFF00, q);
        const auto zy = encode_zy(pixels, kSize, kSize);
        write_file(dir / (std::to_string(f) + ".ZYN"), zy.data(), zy.size());
    }
}

int run(int argc, char** argv) {
    std::string icons_path, cats_path, picts_path, font_path, out_path;
    int jobs = int(std::min(4u, std::max(1u, std::thread::hardware_concurrency())));
    bool progress = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw Refusal(a + " wants a value");
            return argv[++i];
        };
        if (a == "--palette") {
            for (uint32_t c : kPalette) std::printf("%06X\n", c);
            return 0;
        } else if (a == "--icons") icons_path = value();
        else if (a == "--categories") cats_path = value();
        else if (a == "--pictograms") picts_path = value();
        else if (a == "--font") font_path = value();
        else if (a == "--out") out_path = value();
        else if (a == "--jobs") jobs = std::max(1, std::atoi(value().c_str()));
        else if (a == "--no-progress") progress = false;
        else throw Refusal("unknown argument " + a);
    }
    if (icons_path.empty() || cats_path.empty() || picts_path.empty() || font_path.empty() || out_path.empty())
        throw Refusal("usage: gen_icons --icons F --categories F --pictograms F --font F --out DIR [--jobs N] [--no-progress]");

    const auto cats = read_categories(cats_path);
    const auto picts = read_pictograms(picts_path);
    EmojiFont probe(font_path);
    const auto icons = read_icons(icons_path, cats, picts, probe);

    // entries[set][size][icon]
    std::vector<std::vector<uint8_t>> entries[2][3];
    for (auto& set : entries)
        for (auto& size : set) size.resize(icons.size());
    Quantiser quantiser;
    std::atomic<size_t> next{0};
    std::mutex failure_lock;
    std::string failure;
    auto worker = [&] {
        try {
            EmojiFont font(font_path);
            for (size_t i; (i = next++) < icons.size();) {
                const Icon& icon = icons[i];
                Picture glyph;
                if (icon.code) {
                    glyph = font.glyph(icon.code);
                    if (glyph.w == 0) refuse(icon.where, "the font gives no colour bitmap for " + icon.name);
                }
                for (int s = 0; s < 3; ++s) {
                    const Picture pic = icon.code ? fit(glyph, kSizes[s].w, kSizes[s].h)
                                                  : draw_pictogram(picts.at(icon.pict), kSizes[s].w, kSizes[s].h);
                    entries[0][s][i] = encode_png(pic);
                    entries[1][s][i] = encode_zy(quantise(pic, 0xFFFFFF, quantiser), pic.w, pic.h);
                }
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> hold(failure_lock);
            if (failure.empty()) failure = e.what();
            next = icons.size();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    if (!failure.empty()) throw Refusal(failure);

    const fs::path card(out_path);
    for (int s = 0; s < 3; ++s) {
        write_set(card / "ICONS", kSizes[s].hq, icons, entries[0][s], false);
        write_set(card / "ICONS", kSizes[s].standard, icons, entries[1][s], true);
    }
    write_categories(card / "ICONS" / "CATS", cats, icons);
    if (progress) write_progress(card / "System" / "PROGIND", quantiser);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const Refusal& e) {
        std::fprintf(stderr, "gen_icons: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_icons: %s\n", e.what());
        return 1;
    }
}
