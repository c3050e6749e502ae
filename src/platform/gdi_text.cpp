// TrueType text for device contexts: faces registered by name, fonts (a face at a size)
// rendered through FreeType with glyphs cached per font, and the text layout of
// DC::draw_text (line breaks, word breaks, alignment, measuring).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "gdi_internal.h"
#include "trace.h"

#ifndef TOLVERN_FONT_DIR
// Finds a font file for a requested face, renders its characters through FreeType and lays out,
// draws and reports text. A Font gets its strike from a registry holding one per file, height and
// style; the strike renders each byte value on first use and keeps the glyph. For drawing, layout
// cuts the text into lines, fill_box paints the paper and draw_run blends coverage into the target
// rows. Registry and name table are shared by all threads under mutexes, while observer and text
// record belong to one thread. Screen output stays under one DrawLock through tracing, so the
// traced checksum matches the text just drawn.
#define TOLVERN_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace plat {

using namespace gdi_detail;

namespace {

const char* const kDefaultRegular = TOLVERN_FONT_DIR "/DejaVuSans.ttf";
const char* const kDefaultBold = TOLVERN_FONT_DIR "/DejaVuSans-Bold.ttf";
constexpr int kDefaultHeight = 16;

// The character each byte 0x80..0x9F stands for in the device's code page (0: none). The
// device's own glyphs sit at 0x8E to 0x90: a left arrow head, an arrow shaft and a right arrow
// head, which the step keys of the menus put together ("\x8E\x8F" back, "\x8F\x90" on).
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x25C4, 0x2500, 0x25BA, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The character a byte draws, 0 for bytes that take no room. 0x18 and 0x19 are the
// device's up and down arrows.
uint32_t code_point(unsigned char c) {
    // The two arrows lie inside the control range, so they must be picked out before the next test
    // discards it.
    if (c == 0x18) return 0x2191;
    if (c == 0x19) return 0x2193;
    if (c < 0x20 || c == 0x7F) return 0;
    // The table may itself hold 0, which makes the byte as invisible as a control character.
    if (c >= 0x80 && c <= 0x9F) return kHighControls[c - 0x80];
    // The remaining bytes have the same numbers in Unicode, as in Latin-1.
    return c;
}

// Folds ASCII letters only and ignores the locale, so a face name gives the same key everywhere;
// other bytes stay as they are.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// ------------------------------------------------------------------ FontStrike

// One rendered character: its advance, where its coverage bitmap sits against the pen
// position and the baseline, and the coverage (0 none, 255 full).
struct Glyph {
    // Whole pixels the pen moves on, also set for glyphs without ink.
    int advance = 0;
    // Columns from the pen to the first column of ink; negative when the glyph reaches back.
    int left = 0;
    // Rows from the baseline up to the first bitmap row, so drawing starts at baseline - top.
    int top = 0;
    int width = 0;
    int height = 0;
    // width * height bytes, top row first and without padding. Empty means there is nothing to
    // draw.
    std::vector<uint8_t> alpha;
};

// A face at one size and style. FreeType objects are used under the strike's own mutex;
// rendered glyphs are published through atomics and never change, so drawing reads them
// without locking.
class FontStrike {
public:
    FontStrike(const std::string& path, int height, bool embolden, bool antialiased)
        : height_(height), embolden_(embolden), antialiased_(antialiased) {
        // A failure at any step leaves face_ null instead of throwing. Such a strike stays usable:
        // loaded() is false and render gives estimated widths without ink.
        if (FT_Init_FreeType(&lib_) != 0) {
            lib_ = nullptr;
        } else if (FT_New_Face(lib_, path.c_str(), 0, &face_) != 0) {
            face_ = nullptr;
        } else {
            FT_Size_RequestRec req{};
            // With this request type FreeType fits ascender to descender into the height, so the
            // height is that of the text cell and not of the em.
            req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
            // FreeType counts in 64ths of a pixel: a height of 16 is passed as 1024.
            req.height = static_cast<FT_Long>(height) * 64;
            if (FT_Request_Size(face_, &req) != 0) {
                FT_Done_Face(face_);
                face_ = nullptr;
            }
        }
        if (face_) {
            family_ = face_->family_name ? face_->family_name : "";
            bold_ = embolden || (face_->style_flags & FT_STYLE_FLAG_BOLD);
            // The descender is negative below the baseline, so asc - desc is the whole cell in
            // font units.
            const int64_t asc = face_->ascender, desc = face_->descender;
            // Scales the ascender to pixels, rounded to nearest. With asc 1900, desc -500 and
            // height 16: (2 * 16 * 1900 + 2400) / 4800 = 13, from an exact 12.67. A face without
            // usable metrics gets four fifths of the height, rounded up.
            ascent_ = asc - desc > 0 ? static_cast<int>((2 * height * asc + (asc - desc)) / (2 * (asc - desc)))
                                     : (height * 4 + 4) / 5;
            em_units_ = face_->units_per_EM;
            cell_units_ = asc - desc;
        } else {
            ascent_ = (height * 4 + 4) / 5;
            bold_ = embolden;
        }
        // Keeps descent(), which is height minus ascent, from going negative.
        ascent_ = std::clamp(ascent_, 0, height);
        // Relaxed order is enough, as no other thread can see the object yet.
        for (auto& g : glyphs_) g.store(nullptr, std::memory_order_relaxed);
    }
    ~FontStrike() {
        // Faces belong to their library, so the library goes last.
        for (auto& g : glyphs_) delete g.load();
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    FontStrike(const FontStrike&) = delete;
    FontStrike& operator=(const FontStrike&) = delete;

    bool loaded() const { return face_ != nullptr; }
    const std::string& family() const { return family_; }
    bool bold() const { return bold_; }
    int height() const { return height_; }
    int ascent() const { return ascent_; }
    // The cell height (what a FontSpec asks for) at which the face's em is em pixels,
    // rounded to the nearest pixel; em itself when no file is loaded.
    int cell_height_for_em(int em) const {
        // With 2048 units to the em, 2384 to the cell and em = 16, the result is (2 * 16 * 2384 +
        // 2048) / 4096 = 19, from an exact 18.6.
        if (em_units_ <= 0 || cell_units_ <= 0) return em;
        return static_cast<int>((2 * int64_t{em} * cell_units_ + em_units_) / (2 * em_units_));
    }

    const Glyph& glyph(unsigned char c) const {
        // Pairs with the release store below: a thread that sees the pointer also sees the
        // finished glyph. The returned reference stays good as long as the strike lives.
        const Glyph* g = glyphs_[c].load(std::memory_order_acquire);
        if (g) return *g;
        std::lock_guard lk(m_);
        // Looked up again under the mutex, since another thread may have rendered the character in
        // the meantime. Without this a second glyph would replace and leak the first.
        g = glyphs_[c].load(std::memory_order_relaxed);
        if (!g) {
            g = render(c);
            glyphs_[c].store(g, std::memory_order_release);
        }
        return *g;
    }
    int advance(unsigned char c) const { return glyph(c).advance; }

    int64_t width(std::string_view text) const {
        // Added up in 64 bits so that a long text cannot overflow. The width is the plain sum of
        // the advances, without kerning.
        int64_t w = 0;
        for (char c : text) w += advance(static_cast<unsigned char>(c));
        return w;
    }

private:
    // Called under m_.
    Glyph* render(unsigned char c) const {
        // Every path below returns this object, never null, so a character that fails to render is
        // cached too and not tried again.
        auto* g = new Glyph;
        const uint32_t cp = code_point(c);
        if (cp == 0) return g;
        if (!face_) {
            // Half the height stands in for the unknown width, which keeps layout and measuring
            // working without a font file.
            g->advance = std::max(1, height_ / 2);
            return g;
        }
        // Index 0 comes back for a character the face lacks, and FreeType then loads the face's
        // missing-glyph shape.
        const FT_UInt index = FT_Get_Char_Index(face_, cp);
        const FT_Int32 load = antialiased_ ? FT_LOAD_DEFAULT : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
        if (FT_Load_Glyph(face_, index, load) != 0) {
            g->advance = std::max(1, height_ / 2);
            return g;
        }
        FT_GlyphSlot slot = face_->glyph;
        // Has to come before rendering, because it thickens the loaded glyph and changes the
        // advance read further down.
        if (embolden_) FT_GlyphSlot_Embolden(slot);
        // A glyph that was loaded as a bitmap needs no rendering.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(slot, antialiased_ ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
            g->advance = static_cast<int>((slot->advance.x + 32) >> 6);
            return g;
        }
        // Rounds 64ths to whole pixels: 600 is 9.375 pixels, and (600 + 32) >> 6 = 9. The lower
        // limit keeps the pen from moving backwards.
        g->advance = std::max(0, static_cast<int>((slot->advance.x + 32) >> 6));
        const FT_Bitmap& bm = slot->bitmap;
        // A space ends here with its advance set and no coverage.
        if (bm.buffer == nullptr || bm.width == 0 || bm.rows == 0) return g;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return g;
        g->left = slot->bitmap_left;
        g->top = slot->bitmap_top;
        g->width = static_cast<int>(bm.width);
        g->height = static_cast<int>(bm.rows);
        g->alpha.resize(static_cast<size_t>(g->width) * static_cast<size_t>(g->height));
        // The highest coverage value in the bitmap. With 5 grey levels it is 4, and a value of 2
        // becomes 2 * 255 / 4 = 127.
        const unsigned levels = bm.num_grays > 1 ? bm.num_grays - 1u : 255u;
        for (int y = 0; y < g->height; ++y) {
            // A negative pitch stores the rows bottom-up.
            const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                                     : bm.buffer + static_cast<ptrdiff_t>(g->height - 1 - y) * -bm.pitch;
            uint8_t* out = g->alpha.data() + static_cast<size_t>(y) * static_cast<size_t>(g->width);
            for (int x = 0; x < g->width; ++x) {
                // One bit per pixel, leftmost highest, is widened to 0 or 255, so draw_run needs
                // no separate path for text without antialiasing.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                else
                    out[x] = static_cast<uint8_t>(levels == 255 ? row[x] : std::min(255u, row[x] * 255u / levels));
            }
        }
        return g;
    }

    // Guards rendering: FreeType loads each glyph into the one slot of the face, so two threads
    // must not render from it at once. Mutable because glyph() is const.
    mutable std::mutex m_;
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    std::string family_;
    int height_;
    int ascent_ = 0;
    int64_t em_units_ = 0;     // font units to the em
    int64_t cell_units_ = 0;   // font units from the ascender to the descender
    // Asks for artificial thickening. bold_ is also true when the file itself is a bold face.
    bool embolden_;
    bool antialiased_;
    bool bold_ = false;
    // Indexed by byte value; null until the character is first asked for, then fixed until the
    // destructor.
    mutable std::array<std::atomic<const Glyph*>, 256> glyphs_;
};

namespace {

// ------------------------------------------------------------------ faces and strikes

struct FaceFiles {
    std::string name;   // as first registered
    // Either path may be empty when only the other style was registered; try_face skips empty
    // ones.
    std::string regular;
    std::string bold;
};

struct FontRegistry {
    // Guards all the members below. It is held while a font file is opened.
    std::mutex m;
    std::map<std::string, FaceFiles> faces;   // key: lower-case name
    // Face names tried in this order when the wanted face cannot be used.
    std::vector<std::string> fallbacks;
    // Keyed by file, height and style as built in strike_locked. Entries are never removed, not
    // even by reset_font_faces.
    std::map<std::string, std::shared_ptr<FontStrike>> strikes;
};

FontRegistry& registry() {
    static FontRegistry* r = new FontRegistry;   // never destroyed: threads may draw during exit
    return *r;
}

// The strike for a file at a size (made once, kept). Called under the registry lock.
std::shared_ptr<FontStrike> strike_locked(FontRegistry& r, const std::string& path, int height, bool embolden,
                                          bool antialiased) {
    std::string key = path;
    // The zero byte keeps path and height apart; without it \"a1\" at 6 and \"a\" at 16 would
    // share a key.
    key += '\0';
    key += std::to_string(height);
    key += embolden ? "b" : "r";
    key += antialiased ? "a" : "m";
    auto it = r.strikes.find(key);
    // Strikes that failed to load are found here as well, so a missing file is not opened again
    // for the same size and style.
    if (it != r.strikes.end()) return it->second;
    auto s = std::make_shared<FontStrike>(path, height, embolden, antialiased);
    r.strikes.emplace(std::move(key), s);
    return s;
}

struct Resolved {
    std::shared_ptr<FontStrike> strike;
    std::string name;
};

// Finds a face's strike: its bold file for a bold request when registered, else its
// regular file (emboldened for a bold request), else its bold file.
bool try_face(FontRegistry& r, const FaceFiles& files, int height, bool bold, bool aa, Resolved& out) {
    struct Option {
        const std::string* path;
        bool embolden;
    };
    // A bold request tries the bold file as it is, then the regular file with thickening. A
    // regular request tries the regular file, then the bold file, which is not thickened because
    // bold is false.
    const Option options[] = {
        {bold ? &files.bold : &files.regular, false},
        {bold ? &files.regular : &files.bold, bold},
    };
    for (const Option& o : options) {
        if (o.path->empty()) continue;
        auto s = strike_locked(r, *o.path, height, o.embolden, aa);
        // A file that cannot be opened or sized falls through to the second option.
        if (s->loaded()) {
            out.strike = s;
            out.name = files.name;
            return true;
        }
    }
    return false;
}

Resolved resolve(const FontSpec& wanted) {
    // Zero and negative heights become 1, so later divisions and glyph sizes start from a positive
    // height.
    const int height = std::clamp(wanted.height, 1, kMaxFontHeight);
    const bool bold = wanted.weight >= 600;
    auto& r = registry();
    std::lock_guard lk(r.m);
    Resolved out;
    // An empty name asks for the default face itself.
    std::vector<std::string> names;
    if (!wanted.face.empty()) {
        names.push_back(wanted.face);
        // Fallbacks apply only to a named face, after the name itself. They are copied here under
        // the same lock that guards the list.
        names.insert(names.end(), r.fallbacks.begin(), r.fallbacks.end());
    }
    for (const std::string& n : names) {
        auto it = r.faces.find(lower(n));
        // Unknown names and faces whose files do not load are passed over in the same way.
        if (it != r.faces.end() && try_face(r, it->second, height, bold, wanted.antialiased, out)) return out;
    }
    FaceFiles builtin{"", kDefaultRegular, kDefaultBold};
    if (try_face(r, builtin, height, bold, wanted.antialiased, out)) {
        // The built-in entry has no registered name, so the family name from the file is reported.
        out.name = out.strike->family();
        return out;
    }
    // No file at all: estimated widths, nothing drawn.
    out.strike = strike_locked(r, kDefaultRegular, height, bold, wanted.antialiased);
    out.name = "DejaVu Sans";
    return out;
}

// Font names live in a table that only grows, so a Font can hand out a reference.
const std::string& intern_name(const std::string& name) {
    static std::mutex* m = new std::mutex;
    static std::map<std::string, int>* names = new std::map<std::string, int>;
    std::lock_guard lk(*m);
    // An existing name keeps its node, and inserting into a map never moves the others, so
    // references handed out earlier stay valid.
    return names->emplace(name, 0).first->first;
}

struct DefaultFont {
    std::shared_ptr<FontStrike> strike;
    const std::string* name;
};

const DefaultFont& default_font() {
    // Resolved on the first call and kept for the life of the process; faces registered later do
    // not change it.
    static const DefaultFont* d = [] {
        FontSpec wanted;
        wanted.height = kDefaultHeight;
        Resolved r = resolve(wanted);
        return new DefaultFont{r.strike, &intern_name(r.name)};
    }();
    return *d;
}

}  // namespace

int gdi_detail::default_cell_height(int em) { return default_font().strike->cell_height_for_em(em); }

void register_font_face(const std::string& name, const std::string& host_path, bool bold) {
    auto& r = registry();
    std::lock_guard lk(r.m);
    // Creates the entry or adds to it, so the regular and bold files of a face arrive in separate
    // calls. Names that differ only in the case of ASCII letters share one entry.
    FaceFiles& f = r.faces[lower(name)];
    // The first spelling wins and is what face_name() later reports.
    if (f.name.empty()) f.name = name;
    (bold ? f.bold : f.regular) = host_path;
}

void set_font_fallbacks(std::vector<std::string> names) {
    auto& r = registry();
    std::lock_guard lk(r.m);
    // Only fonts made afterwards see the new list; existing ones keep the strike they resolved to.
    r.fallbacks = std::move(names);
}

void reset_font_faces() {
    auto& r = registry();
    std::lock_guard lk(r.m);
    // The strikes stay. Fonts in use share them, and registering the same file again finds its
    // glyphs already rendered.
    r.faces.clear();
    r.fallbacks.clear();
}

// ------------------------------------------------------------------ Font

Font::Font(const FontSpec& wanted) {
    Resolved r = resolve(wanted);
    strike_ = std::move(r.strike);
    // The pointer may be kept because interned names are never removed.
    name_ = &intern_name(r.name);
}

// A Font without a strike of its own falls back to the default here, so the accessors below need
// no test for it.
const FontStrike& Font::strike() const { return strike_ ? *strike_ : *default_font().strike; }

const std::string& Font::face_name() const { return name_ ? *name_ : *default_font().name; }
bool Font::bold() const { return strike().bold(); }
int Font::height() const { return strike().height(); }
int Font::ascent() const { return strike().ascent(); }
// Taken as a difference, so ascent and descent always add up to the height.
int Font::descent() const { return strike().height() - strike().ascent(); }
int Font::char_width(unsigned char c) const { return strike().advance(c); }
bool Font::available() const { return strike().loaded(); }

int Font::text_width(std::string_view text) const {
    return static_cast<int>(std::min<int64_t>(strike().width(text), INT_MAX));
}

size_t Font::fit(std::string_view text, int max_width, std::vector<int>* extents) const {
    if (extents) extents->clear();
    const FontStrike& s = strike();
    int64_t w = 0;
    size_t n = 0;
    for (char c : text) {
        const int64_t next = w + s.advance(static_cast<unsigned char>(c));
        // With advances 7, 7, 9 and a limit of 20, the running widths are 7 and 14; 23 is too
        // wide, so 2 is returned and extents holds {7, 14}.
        if (next > max_width) break;
        w = next;
        ++n;
        // Each entry is the width up to and including its character. The value fits an int because
        // it does not exceed max_width.
        if (extents) extents->push_back(static_cast<int>(w));
    }
    return n;
}

// ------------------------------------------------------------------ layout

namespace {

// Calls emit(start, length, width) for each line of the text; stops when emit returns false.
template <class Emit>
void layout(const FontStrike& f, std::string_view text, unsigned flags, int64_t width, Emit&& emit) {
    // Empty text has no lines at all, so draw_text returns a height of 0 for it.
    if (text.empty()) return;
    // Line breaks are not looked for here; they stay in the text and take no room, as code_point
    // gives 0 for them.
    if (flags & DT_SINGLELINE) {
        emit(size_t{0}, text.size(), f.width(text));
        return;
    }
    const bool wrap = flags & DT_WORDBREAK;
    size_t p = 0;
    // A break at the very end adds no empty line: \"a\\n\" gives one line, while \"a\\n\\nb\"
    // gives three.
    while (p < text.size()) {
        // One paragraph: up to the next line break.
        size_t e = p;
        while (e < text.size() && text[e] != '\n' && text[e] != '\r') ++e;
        const size_t para_end = e;
        if (!wrap) {
            if (!emit(p, para_end - p, f.width(text.substr(p, para_end - p)))) return;
        } else {
            size_t line_start = p;
            bool first_line = true;
            // first_line lets an empty paragraph through once, so a blank line in the text still
            // takes a line's height.
            while (first_line || line_start < para_end) {
                first_line = false;
                size_t cur = line_start, line_end = line_start;
                int64_t w = 0;
                bool broke = false;
                while (cur < para_end) {
                    // A token: a run of spaces and the word after it.
                    size_t sp = cur;
                    while (sp < para_end && text[sp] == ' ') ++sp;
                    size_t we = sp;
                    while (we < para_end && text[we] != ' ') ++we;
                    const int64_t tw = f.width(text.substr(cur, we - cur));
                    // The first token is taken whatever its width, so every line makes progress
                    // and a long word sticks out instead of being split. With 5-pixel characters
                    // and width 25, \"aa bb cc\" takes \"aa\" (10) and \" bb\" (25); \" cc\" would
                    // reach 40, so it moves to the next line as \"cc\".
                    if (line_end == line_start || w + tw <= width) {
                        line_end = we;
                        w += tw;
                        cur = we;
                        continue;
                    }
                    // Break before the token; its spaces are dropped.
                    if (!emit(line_start, line_end - line_start, w)) return;
                    // When only spaces were left over, sp equals para_end and the outer loop ends
                    // without an extra empty line.
                    line_start = sp;
                    broke = true;
                    break;
                }
                // The paragraph ran out before the width did, so what was collected is its last
                // line.
                if (!broke) {
                    if (!emit(line_start, line_end - line_start, w)) return;
                    break;
                }
            }
        }
        // Past the break: "\r\n" counts as one.
        p = para_end;
        if (p < text.size()) {
            if (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n') ++p;
            ++p;
        }
    }
}

int saturate_int(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The calling thread's text observer (set_text_observer).
thread_local TextObserver t_observer = nullptr;
// Handed back unchanged to the observer on every call.
thread_local void* t_observer_context = nullptr;
// The calling thread's record of reported texts (record_screen_text).
thread_local ScreenTextRecord* t_record = nullptr;

// The characters of a line drawn at x, y_top that show inside the clip box: a glyph with ink
// counts when its ink lies whole inside the box across and at least two thirds of it inside
// the box up and down; a blank (no ink) counts when the glyph before it counted and a later
// one does too.
std::string shown_run(const Box& clip, const FontStrike& f, int64_t x, int64_t y_top, std::string_view text) {
    std::string out;
    if (clip.empty() || !f.loaded()) return out;
    const int64_t baseline = y_top + f.ascent();
    int64_t pen = x;
    std::string blanks;
    bool last_counted = false;
    for (char ch : text) {
        const Glyph& g = f.glyph(static_cast<unsigned char>(ch));
        const int64_t gx = pen + g.left, gy = baseline - g.top;
        pen += g.advance;
        if (g.alpha.empty() || g.width <= 0 || g.height <= 0) {
            // Blanks are held back until the next inked glyph decides about them, so leading and
            // trailing ones never appear.
            if (last_counted) blanks += ch;
            continue;
        }
        const bool across = gx >= clip.x0 && gx + g.width <= clip.x1;
        const int64_t top = std::max<int64_t>(gy, clip.y0), bottom = std::min<int64_t>(gy + g.height, clip.y1);
        // Two thirds without fractions: of 10 rows, 7 visible ones pass (21 >= 20) and 6 do not
        // (18 < 20).
        const bool upright = bottom > top && 3 * (bottom - top) >= 2 * int64_t{g.height};
        if (across && upright) {
            out += blanks;
            out += ch;
            last_counted = true;
        } else {
            last_counted = false;
        }
        // After a glyph that did not count, the blanks on both sides of it are lost, and the
        // visible pieces are joined directly.
        blanks.clear();
    }
    return out;
}

void observe_run(const Surface& d, const Box& clip, const FontStrike& f, int64_t x, int64_t y_top, std::string_view text) {
    // Avoids walking the glyphs when nobody listens, and leaves out text drawn into bitmaps.
    if (!text_observer_active() || !d.screen) return;
    text_observer_notify(shown_run(clip, f, x, y_top, text));
}

// Weighted mean rounded to nearest: s = 200, d = 100, a = 128 gives (25600 + 12700 + 127) / 255 =
// 150. Coverage 0 returns d and 255 returns s exactly.
inline uint8_t mix(unsigned s, unsigned d, unsigned a) { return static_cast<uint8_t>((s * a + d * (255 - a) + 127) / 255); }

// Draws one line of glyphs with its top-left corner at x, y_top, inside the clip box.
// Returns true when it changed a pixel.
bool draw_run(const Surface& d, const Box& clip, const FontStrike& f, int64_t x, int64_t y_top, std::string_view text,
              Colour text_colour) {
    if (clip.empty() || !f.loaded()) return false;
    const int64_t baseline = y_top + f.ascent();
    // A cheap way out for lines far from the box. The margin is two heights because glyphs may
    // reach above or below their cell.
    if (baseline - 2 * int64_t{f.height()} >= clip.y1 || baseline + 2 * int64_t{f.height()} < clip.y0) return false;
    const uint32_t ink = colour_to_native(d, text_colour);
    const bool palette = is_palette_format(d.format);
    const unsigned tr = red_of(text_colour), tg = green_of(text_colour), tb = blue_of(text_colour);
    auto& sc = scratch();
    bool changed = false;
    int64_t pen = x;
    for (char ch : text) {
        if (pen > int64_t{clip.x1} + f.height()) break;   // no later glyph reaches the box
        const Glyph& g = f.glyph(static_cast<unsigned char>(ch));
        const int64_t gx = pen + g.left, gy = baseline - g.top;
        pen += g.advance;
        if (g.alpha.empty()) continue;
        const Box b = clip_to(clip, gx, gy, gx + g.width, gy + g.height);
        if (b.empty()) continue;
        const int n = b.x1 - b.x0;
        sc.reserve(static_cast<size_t>(n));
        // Fetched after reserve, which may have moved the vector.
        uint32_t* px = sc.b.data();
        for (int y = b.y0; y < b.y1; ++y) {
            // Skips the part of the glyph cut off by the clip: with gx = -3 and b.x0 = 0 the row
            // starts at coverage column 3.
            const uint8_t* arow = g.alpha.data() + (y - gy) * g.width + (b.x0 - gx);
            load_row(d, y, b.x0, n, px);
            bool row_changed = false;
            for (int i = 0; i < n; ++i) {
                const unsigned a = arow[i];
                if (a == 0) continue;
                // Palette targets cannot hold blended colours, so coverage from 128 up becomes
                // solid ink and anything less leaves the pixel alone.
                if (a == 255 || (palette && a >= 128)) {
                    px[i] = ink;
                } else if (palette) {
                    continue;
                } else {
                    // Partial coverage mixes with the pixel already there, so the paper has to be
                    // painted before the glyphs.
                    const Colour c = native_to_colour(d, px[i]);
                    px[i] = colour_to_native(d, rgb(mix(tr, red_of(c), a), mix(tg, green_of(c), a), mix(tb, blue_of(c), a)));
                }
                row_changed = true;
            }
            // Rows without ink are not written back, and they do not count as a change to the
            // screen.
            if (row_changed) {
                store_row(d, y, b.x0, n, px);
                changed = true;
            }
        }
    }
    return changed;
}

}  // namespace

// ------------------------------------------------------------------ DC text

int DC::draw_text(std::string_view text, const Rect& rect, unsigned flags) {
    // The work is done on a copy, so with DT_CALCRECT the caller gets only the returned height and
    // keeps its rectangle.
    Rect r = rect;
    return draw_text(text, r, flags);
}

int DC::draw_text(std::string_view text, Rect& rect, unsigned flags) {
    const FontStrike& f = font_.strike();
    const int64_t lh = f.height();
    const int64_t width = rect.width();

    // Measuring needs no target, so it comes before the surface is looked up. Left and top stay,
    // and right may move either way to fit the widest line.
    if (flags & DT_CALCRECT) {
        int64_t lines = 0, widest = 0;
        layout(f, text, flags, width, [&](size_t, size_t, int64_t w) {
            ++lines;
            widest = std::max(widest, w);
            return true;
        });
        rect.right = saturate_int(int64_t{rect.left} + widest);
        rect.bottom = saturate_int(int64_t{rect.top} + lines * lh);
        return saturate_int(lines * lh);
    }

    const Surface d = DcAccess::surface(*this);
    Box clip = DcAccess::clip_box(*this, d);
    // DT_NOCLIP lifts only the limit of the rectangle; the DC's own clip still holds.
    if (!(flags & DT_NOCLIP)) clip = clip_to(clip, rect.left, rect.top, rect.right, rect.bottom);
    // When false the lines are still laid out, so the returned height is the same whether or not
    // anything can be drawn.
    const bool can_draw = d.writable && !clip.empty();

    int64_t y = rect.top;
    // Vertical placement works for a single line only. In a rectangle 30 high with a line height
    // of 16, DT_VCENTER starts 7 below the top; a line taller than the rectangle starts above it.
    if (flags & DT_SINGLELINE) {
        const int64_t h = int64_t{rect.bottom} - rect.top;
        if (flags & DT_VCENTER)
            y = rect.top + (h - lh) / 2;
        else if (flags & DT_BOTTOM)
            y = int64_t{rect.bottom} - lh;
    }
    const bool opaque = background_mode_ == BackgroundMode::Opaque;
    const uint32_t paper = can_draw ? colour_to_native(d, background_colour_) : 0;

    // Taken before the first line and held to the end of the function, so the whole text appears
    // as one change.
    DrawLock lock(can_draw && d.screen);
    int64_t lines = 0;
    bool changed = false;
    layout(f, text, flags, width, [&](size_t start, size_t len, int64_t w) {
        ++lines;
        // Lines wholly above or below the clip are skipped but still counted and still move y.
        if (can_draw && y < clip.y1 && y + lh > clip.y0) {
            int64_t x = rect.left;
            if (flags & DT_CENTER)
                x = rect.left + (width - w) / 2;
            else if (flags & DT_RIGHT)
                x = int64_t{rect.right} - w;
            if (opaque) {
                // The paper covers the line's advance width and full height, not the whole
                // rectangle.
                const Box box = clip_to(clip, x, y, x + w, y + lh);
                if (!box.empty()) {
                    fill_box(d, box, paper);
                    changed = true;
                }
            }
            if (draw_run(d, clip, f, x, y, text.substr(start, len), text_colour_)) {
                changed = true;
                // The trace reads the pixels back, so it must follow the drawing. It locks the
                // screen again, which the recursive mutex allows while this call holds it.
                if (d.screen && text_trace_enabled()) {
                    const Box box = clip_to(clip, x, y, x + w, y + lh);
                    trace_screen_text(Rect{box.x0, box.y0, box.x1, box.y1}, text_colour_, opaque ? &background_colour_ : nullptr,
                                      text.substr(start, len));
                }
            }
            // Reports what is visible by shown_run's own rule, independent of whether draw_run
            // stored a pixel.
            observe_run(d, clip, f, x, y, text.substr(start, len));
        }
        y += lh;
        return true;
    });
    // Only sets a flag; the destructor of lock raises the screen's counter once for all lines.
    if (changed) lock.changed();
    return saturate_int(lines * lh);
}

void DC::text_out(int x, int y, std::string_view text, unsigned options, const Rect* rect) {
    const FontStrike& f = font_.strike();
    const Surface d = DcAccess::surface(*this);
    if (!d.writable) return;
    const Box dc_clip = DcAccess::clip_box(*this, d);
    Box clip = dc_clip;
    // ETO_CLIPPED narrows the clip for the text and its paper only; the fill of the rectangle
    // below uses the DC's clip.
    if ((options & ETO_CLIPPED) && rect) clip = clip_to(clip, rect->left, rect->top, rect->right, rect->bottom);
    DrawLock lock(d.screen);
    bool changed = false;
    const uint32_t paper = colour_to_native(d, background_colour_);
    // This fill depends on the option alone and happens in either background mode, even for empty
    // text.
    if ((options & ETO_OPAQUE) && rect) {
        const Box box = clip_to(dc_clip, rect->left, rect->top, rect->right, rect->bottom);
        if (!box.empty()) {
            fill_box(d, box, paper);
            changed = true;
        }
    }
    const bool opaque = background_mode_ == BackgroundMode::Opaque;
    // The right and bottom edges are added in 64 bits, so a position near INT_MAX does not
    // overflow before clipping.
    const Box line = clip_to(clip, x, y, int64_t{x} + f.width(text), int64_t{y} + f.height());
    if (opaque && !line.empty()) {
        fill_box(d, line, paper);
        changed = true;
    }
    if (draw_run(d, clip, f, x, y, text, text_colour_)) {
        changed = true;
        if (d.screen && text_trace_enabled())
            trace_screen_text(Rect{line.x0, line.y0, line.x1, line.y1}, text_colour_,
                              opaque || ((options & ETO_OPAQUE) && rect) ? &background_colour_ : nullptr, text);
    }
    observe_run(d, clip, f, x, y, text);
    if (changed) lock.changed();
}

Size DC::text_extent(std::string_view text) const {
    const FontStrike& f = font_.strike();
    // Always the height of one line, since line breaks are not interpreted here.
    return Size{saturate_int(f.width(text)), f.height()};
}

void set_text_observer(TextObserver observer, void* context) {
    t_observer = observer;
    // Removing the observer drops its context too, so no stale pointer is left behind.
    t_observer_context = observer ? context : nullptr;
}

void text_observer_notify(std::string_view shown) {
    if (shown.empty()) return;
    // The flag marks text meant for the observer, which replay_screen_text sends through this
    // function again. The string is copied because the view may not outlive the call.
    if (t_record) t_record->entries.push_back({true, std::string(shown)});
    if (t_observer) t_observer(t_observer_context, shown);
}

bool text_observer_active() { return t_observer != nullptr || t_record != nullptr; }

ScreenTextRecord* record_screen_text(ScreenTextRecord* record) {
    // Returning the former record lets a caller nest recordings and restore the outer one when
    // done; null stops recording.
    ScreenTextRecord* before = t_record;
    t_record = record;
    return before;
}

void replay_screen_text(const ScreenTextRecord& record) {
    // The record replayed must not be the one this thread is recording into, since both branches
    // can append to the active record while this loop walks the entries.
    for (const ScreenTextRecord::Entry& e : record.entries) {
        if (e.observed) {
            text_observer_notify(e.text);
        } else if (text_trace_enabled()) {
            // The stored line is already complete, so it is traced as it stands, with the checksum
            // from the time of drawing.
            if (t_record) t_record->entries.push_back(e);
            trace("text", "%s", e.text.c_str());
        }
    }
}

bool text_trace_enabled() {
    // The environment is read once per process; unset, empty and \"0\" all mean off. Whether
    // tracing as such is on is asked on every call.
    static const bool asked = [] {
        const char* v = std::getenv("TOLVERN_TRACE_TEXT");
        return v && *v && std::string_view(v) != "0";
    }();
    return asked && trace_enabled();
}

void trace_screen_text(const Rect& box, Colour fg, const Colour* bg, std::string_view text) {
    // Text made only of spaces leaves no line in the trace.
    if (!text_trace_enabled() || text.find_first_not_of(' ') == std::string_view::npos) return;
    // Cut to the screen so that the loop below never reads outside its pixels.
    const Rect on_screen = intersect(box, Rect{0, 0, kScreenWidth, kScreenHeight});
    if (on_screen.empty()) return;
    // The checksum of the box as a screenshot holds it: red, green and blue bytes a pixel.
    uLong sum = crc32(0, Z_NULL, 0);
    {
        Screen& s = screen();
        // Keeps other threads from drawing while the checksum is taken. The drawing calls already
        // hold this lock on the same thread.
        auto lock = s.lock();
        std::vector<Bytef> row(static_cast<size_t>(on_screen.right - on_screen.left) * 3);
        for (int y = on_screen.top; y < on_screen.bottom; ++y) {
            const uint16_t* p = s.pixels() + static_cast<ptrdiff_t>(y) * kScreenWidth + on_screen.left;
            for (size_t i = 0; i < row.size(); i += 3, ++p) {
                row[i] = Screen::red8(*p);
                row[i + 1] = Screen::green8(*p);
                row[i + 2] = Screen::blue8(*p);
            }
            // Carrying the sum from row to row gives the checksum of all rows joined together, so
            // its value depends on the box's pixels in reading order.
            sum = crc32(sum, row.data(), static_cast<uInt>(row.size()));
        }
    }
    const std::string quoted = trace_quoted(text, {.latin1 = true});
    const auto hex_colour = [](Colour c) {
        // Six hex digits and the closing zero fit into the 8 bytes.
        char out[8];
        snprintf(out, sizeof out, "%02X%02X%02X", red_of(c), green_of(c), blue_of(c));
        return std::string(out);
    };
    char head[128];
    // Right and bottom are printed as the last pixel inside: a box from 0 to 10 shows as 0 and 9.
    snprintf(head, sizeof head, "%d %d %d %d fg %s bg %s sum %08X ", on_screen.left, on_screen.top,
             on_screen.right - 1, on_screen.bottom - 1, hex_colour(fg).c_str(), bg ? hex_colour(*bg).c_str() : "none",
             static_cast<unsigned>(sum));
    const std::string line = std::string(head) + '"' + quoted + '"';
    // Marked as not observed, so a replay traces this line and does not pass it to the observer.
    if (t_record) t_record->entries.push_back({false, line});
    trace("text", "%s", line.c_str());
}

}  // namespace plat
