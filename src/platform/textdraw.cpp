#include "textdraw.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

#ifndef TOLVERN_FONT_DIR
#define TOLVERN_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace plat {
namespace {

// One rendered glyph: its advance, where its bitmap sits against the pen position and
// baseline, and its coverage values (0 none, 255 full).
struct Glyph {
    int advance = 0;
    int left = 0;     // from the pen position to the bitmap's left column
    int top = 0;      // from the baseline up to the bitmap's top row
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};
using GlyphPtr = std::shared_ptr<const Glyph>;

struct SizeMetrics {
    int ascent = 0;
    int line_height = 0;
    std::array<int, 256> advance{};
};

// FreeType's library and face are not safe for use from several threads at once: every
// use goes through this mutex. Rendered glyphs are kept; the cache is bounded by the
// clamped height range times 256 codes.
struct FontState {
    std::mutex m;
    std::string path = std::string(TOLVERN_FONT_DIR) + "/DejaVuSans.ttf";
    bool tried = false;
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    int face_px = 0;
    std::map<int, GlyphPtr> glyphs;                 // key: px * 256 + code
    std::map<int, std::shared_ptr<const SizeMetrics>> sizes;
};

FontState& F() {
    static FontState* f = new FontState;   // never destroyed: threads may draw during exit
    return *f;
}

bool is_control(unsigned char c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void unload_locked(FontState& f) {
    if (f.face) FT_Done_Face(f.face);
    if (f.lib) FT_Done_FreeType(f.lib);
    f.face = nullptr;
    f.lib = nullptr;
    f.face_px = 0;
    f.glyphs.clear();
    f.sizes.clear();
}

bool loaded_locked(FontState& f) {
    if (f.tried) return f.face != nullptr;
    f.tried = true;
    FT_Error err = FT_Init_FreeType(&f.lib);
    if (err) {
        f.lib = nullptr;
        std::fprintf(stderr, "text: cannot start FreeType (error %d); text is not drawn\n", err);
        return false;
    }
    err = FT_New_Face(f.lib, f.path.c_str(), 0, &f.face);
    if (err) {
        f.face = nullptr;
        std::fprintf(stderr, "text: cannot load font %s (FreeType error %d); text is not drawn\n", f.path.c_str(),
                     err);
        FT_Done_FreeType(f.lib);
        f.lib = nullptr;
        return false;
    }
    return true;
}

bool size_locked(FontState& f, int px) {
    if (f.face_px == px) return true;
    if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(px)) != 0) return false;
    f.face_px = px;
    return true;
}

GlyphPtr render_locked(FontState& f, int px, unsigned char code) {
    auto g = std::make_shared<Glyph>();
    if (is_control(code) || !size_locked(f, px)) return g;
    if (FT_Load_Char(f.face, code, FT_LOAD_RENDER) != 0) {
        g->advance = std::max(1, px / 2);
        return g;
    }
    FT_GlyphSlot slot = f.face->glyph;
    g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.buffer == nullptr || bm.width == 0 || bm.rows == 0) return g;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return g;
    g->left = slot->bitmap_left;
    g->top = slot->bitmap_top;
    g->width = static_cast<int>(bm.width);
    g->height = static_cast<int>(bm.rows);
    g->alpha.resize(static_cast<size_t>(g->width) * g->height);
    const int pitch = bm.pitch;
    const unsigned levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int y = 0; y < g->height; ++y) {
        // A negative pitch stores the rows bottom-up.
        const unsigned char* row =
            pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * pitch
                       : bm.buffer + static_cast<ptrdiff_t>(g->height - 1 - y) * -pitch;
        for (int x = 0; x < g->width; ++x) {
            uint8_t a;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                a = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                a = static_cast<uint8_t>(levels == 255 ? row[x] : std::min(255u, row[x] * 255u / levels));
            g->alpha[static_cast<size_t>(y) * g->width + x] = a;
        }
    }
    return g;
}

GlyphPtr glyph_locked(FontState& f, int px, unsigned char code) {
    int key = px * 256 + code;
    auto it = f.glyphs.find(key);
    if (it != f.glyphs.end()) return it->second;
    GlyphPtr g = render_locked(f, px, code);
    f.glyphs.emplace(key, g);
    return g;
}

std::shared_ptr<const SizeMetrics> estimated_metrics(int px) {
    auto m = std::make_shared<SizeMetrics>();
    m->ascent = (px * 4 + 4) / 5;
    m->line_height = (px * 6 + 4) / 5;
    for (int c = 0; c < 256; ++c) m->advance[c] = is_control(static_cast<unsigned char>(c)) ? 0 : px / 2;
    return m;
}

// The metrics and advance table for a height (px already clamped).
std::shared_ptr<const SizeMetrics> metrics_locked(FontState& f, int px) {
    auto it = f.sizes.find(px);
    if (it != f.sizes.end()) return it->second;
    std::shared_ptr<const SizeMetrics> result;
    if (!loaded_locked(f) || !size_locked(f, px)) {
        result = estimated_metrics(px);
    } else {
        auto m = std::make_shared<SizeMetrics>();
        const FT_Size_Metrics& sm = f.face->size->metrics;
        m->ascent = static_cast<int>((sm.ascender + 63) >> 6);
        m->line_height = std::max(1, static_cast<int>((sm.height + 63) >> 6));
        for (int c = 0; c < 256; ++c) m->advance[c] = glyph_locked(f, px, static_cast<unsigned char>(c))->advance;
        result = m;
    }
    f.sizes.emplace(px, result);
    return result;
}

int clamp_px(int px) { return std::min(px, kMaxTextPx); }

std::shared_ptr<const SizeMetrics> metrics_for(int px) {
    auto& f = F();
    std::lock_guard lk(f.m);
    return metrics_locked(f, px);
}

int64_t width_of(const SizeMetrics& m, std::string_view text) {
    int64_t w = 0;
    for (char c : text) w += m.advance[static_cast<unsigned char>(c)];
    return w;
}

int saturate(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

uint16_t blend(uint16_t dst, uint16_t src, unsigned a) {
    auto mix = [a](unsigned s, unsigned d) { return static_cast<uint8_t>((s * a + d * (255 - a) + 127) / 255); };
    return Screen::rgb565(mix(Screen::red8(src), Screen::red8(dst)), mix(Screen::green8(src), Screen::green8(dst)),
                          mix(Screen::blue8(src), Screen::blue8(dst)));
}

}  // namespace

int text_width(std::string_view text, int px) {
    if (px < 1 || text.empty()) return 0;
    return saturate(width_of(*metrics_for(clamp_px(px)), text));
}

int text_line_height(int px) {
    if (px < 1) return 0;
    return metrics_for(clamp_px(px))->line_height;
}

bool text_font_available() {
    auto& f = F();
    std::lock_guard lk(f.m);
    return loaded_locked(f);
}

void text_use_font_file(const std::string& host_path) {
    auto& f = F();
    std::lock_guard lk(f.m);
    unload_locked(f);
    f.path = host_path.empty() ? std::string(TOLVERN_FONT_DIR) + "/DejaVuSans.ttf" : host_path;
    f.tried = false;
}

void draw_text(int x, int y_top, std::string_view text, int px, uint16_t colour, const ScreenRect& clip) {
    if (px < 1 || text.empty()) return;
    px = clamp_px(px);
    const ScreenRect box = clip_to_screen(clip);
    if (box.empty()) return;

    // The glyphs are gathered under the font lock and drawn under the screen lock, never
    // both at once in this order: a caller holding the screen lock may measure text.
    int ascent = 0;
    std::vector<GlyphPtr> glyphs;
    {
        auto& f = F();
        std::lock_guard lk(f.m);
        auto m = metrics_locked(f, px);
        if (!f.face) return;
        ascent = m->ascent;
        glyphs.reserve(text.size());
        for (char c : text) glyphs.push_back(glyph_locked(f, px, static_cast<unsigned char>(c)));
    }

    Screen& s = screen();
    auto lk = s.lock();
    uint16_t* fb = s.pixels();
    bool changed = false;
    const int64_t baseline = static_cast<int64_t>(y_top) + ascent;
    int64_t pen = x;
    for (const GlyphPtr& g : glyphs) {
        if (pen > static_cast<int64_t>(box.right) + px) break;   // no later glyph reaches the box
        const int64_t gx = pen + g->left;
        const int64_t gy = baseline - g->top;
        pen += g->advance;
        if (g->alpha.empty()) continue;
        const int64_t x0 = std::max<int64_t>(gx, box.left), x1 = std::min<int64_t>(gx + g->width - 1, box.right);
        const int64_t y0 = std::max<int64_t>(gy, box.top), y1 = std::min<int64_t>(gy + g->height - 1, box.bottom);
        for (int64_t yy = y0; yy <= y1; ++yy) {
            const uint8_t* arow = g->alpha.data() + (yy - gy) * g->width;
            uint16_t* row = fb + yy * kScreenWidth;
            for (int64_t xx = x0; xx <= x1; ++xx) {
                unsigned a = arow[xx - gx];
                if (a == 0) continue;
                row[xx] = a == 255 ? colour : blend(row[xx], colour, a);
                changed = true;
            }
        }
    }
    if (changed) s.mark_dirty();
}

std::vector<std::string> wrap_text(std::string_view text, int px, int max_width) {
    std::vector<std::string> lines;
    auto m = px >= 1 ? metrics_for(clamp_px(px)) : estimated_metrics(0);
    auto adv = [&](char c) -> int64_t { return m->advance[static_cast<unsigned char>(c)]; };
    const int64_t space = adv(' ');

    auto wrap_paragraph = [&](std::string_view para) {
        std::string line;
        int64_t line_w = 0;
        size_t i = 0;
        for (;;) {
            while (i < para.size() && (para[i] == ' ' || para[i] == '\t')) ++i;
            if (i >= para.size()) break;
            size_t j = i;
            while (j < para.size() && para[j] != ' ' && para[j] != '\t') ++j;
            std::string_view word = para.substr(i, j - i);
            i = j;
            const int64_t word_w = width_of(*m, word);
            if (!line.empty() && line_w + space + word_w <= max_width) {
                line += ' ';
                line += word;
                line_w += space + word_w;
                continue;
            }
            if (!line.empty()) {
                lines.push_back(std::move(line));
                line.clear();
                line_w = 0;
            }
            // A word wider than a whole line is cut where it overflows, at least one
            // character to a line.
            size_t k = 0;
            while (k < word.size()) {
                int64_t w = adv(word[k]);
                size_t e = k + 1;
                while (e < word.size() && w + adv(word[e]) <= max_width) w += adv(word[e++]);
                if (e < word.size()) {
                    lines.emplace_back(word.substr(k, e - k));
                } else {
                    line.assign(word.substr(k));
                    line_w = w;
                }
                k = e;
            }
        }
        lines.push_back(std::move(line));
    };

    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
        wrap_paragraph(text.substr(start, i - start));
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

}  // namespace plat
