// Fonts and text drawing: the three bitmap fonts read from the card, the set of 14 TrueType
// fonts made at start-up, measuring, cutting and shrinking texts to fit, and the general
// text routine.
#include "fonts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <list>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "display.h"
#include "display_keys.h"
#include "frame/crt.h"
#include "platform/files.h"

namespace ui {

namespace {

int64_t ClampToInt(int64_t v) { return std::clamp<int64_t>(v, INT_MIN, INT_MAX); }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (frame::tolower(static_cast<unsigned char>(a[i])) != frame::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// ================================================================ bitmap fonts

const char* const FontFile[NUM_BITMAP_FONTS] = {
    "\\Storage Card\\System\\FONT_SM.TRG",
    "\\Storage Card\\System\\FONT_LG.TRG",
    "\\Storage Card\\System\\FONT_XLG.TRG",
};

uint8_t BitmapGlyphFor(uint8_t c) {
    switch (c) {
        case 171: return 129;   // «
        case 187: return 128;   // »
        case 160: return 32;    // no-break space
        case 128: return 240;   // euro sign
        case 176: return 131;   // degree sign
        case 240: return 177;
        default: return c;
    }
}

plat::Bitmap BitmapFontFromTrg(int font, const std::string& bytes, std::string* error) {
    if (font < 0 || font >= NUM_BITMAP_FONTS) {
        if (error) *error = "no such font";
        return plat::Bitmap();
    }
    if (bytes.size() != TrgFileSize(font)) {
        if (error) *error = "size " + std::to_string(bytes.size()) + ", not " + std::to_string(TrgFileSize(font));
        return plat::Bitmap();
    }
    const BitmapFontShape& shape = BitmapFontShapes[font];
    plat::Bitmap bm = plat::Bitmap::create(shape.width, BITMAP_FONT_GLYPHS * shape.height, plat::PixelFormat::Mono1);
    if (!bm.valid()) {
        if (error) *error = "no memory";
        return plat::Bitmap();
    }
    // Each file row holds bytes_per_row bytes with the leftmost pixel in the top bit, as a
    // bitmap row does; the bits right of the glyph width are not part of the glyph.
    const size_t row_bytes = static_cast<size_t>(shape.bytes_per_row);
    const size_t used = static_cast<size_t>((shape.width + 7) / 8);
    const int spare_bits = static_cast<int>(used * 8) - shape.width;
    const auto* src = reinterpret_cast<const uint8_t*>(bytes.data()) + TRG_HEADER_SIZE;
    for (int y = 0; y < bm.height(); ++y) {
        uint8_t* row = bm.row(y);
        const uint8_t* in = src + static_cast<size_t>(y) * row_bytes;
        std::memcpy(row, in, used);
        row[used - 1] = static_cast<uint8_t>(row[used - 1] & (0xFF << spare_bits));
    }
    return bm;
}

namespace {

struct BitmapFontState {
    std::mutex m;
    std::array<std::shared_ptr<const plat::Bitmap>, NUM_BITMAP_FONTS> fonts;
    // What was last reported for each file (0 nothing, 1 missing, 2 damaged), so that
    // repeated attempts do not repeat the same report.
    std::array<int, NUM_BITMAP_FONTS> reported{};
};

BitmapFontState& BitmapFonts() {
    static BitmapFontState* s = new BitmapFontState;   // drawing may go on during exit
    return *s;
}

// A report of a font file, made once the state's lock is given back: a report may draw
// its panel in the bitmap font and wait for the user, and other threads draw text meanwhile.
struct FontReport {
    const char* what = nullptr;   // null: nothing to report
    int font = 0;
    std::string why;
    void make() const {
        if (what) frame::ErrorReport(what, FontFile[font], why.c_str());
    }
};

// Reads one font file; notes a missing or damaged file in *report once until it loads again.
// Called with the state's lock held.
std::shared_ptr<const plat::Bitmap> ReadFontFile(BitmapFontState& s, int font, FontReport* report) {
    std::string bytes;
    if (!plat::read_file(FontFile[font], &bytes)) {
        if (s.reported[font] != 1) {
            s.reported[font] = 1;
            *report = FontReport{"font file missing", font, ""};
        }
        return nullptr;
    }
    std::string why;
    plat::Bitmap bm = BitmapFontFromTrg(font, bytes, &why);
    if (!bm.valid()) {
        if (s.reported[font] != 2) {
            s.reported[font] = 2;
            *report = FontReport{"font file damaged", font, why};
        }
        return nullptr;
    }
    s.reported[font] = 0;
    return std::make_shared<const plat::Bitmap>(std::move(bm));
}

// Loads the files not loaded yet, stopping at the first that fails. Called with the lock held.
bool LoadBitmapFontsLocked(BitmapFontState& s, FontReport* report) {
    for (int font = 0; font < NUM_BITMAP_FONTS; ++font) {
        if (s.fonts[font]) continue;
        s.fonts[font] = ReadFontFile(s, font, report);
        if (!s.fonts[font]) return false;
    }
    return true;
}

}  // namespace

bool LoadBitmapFonts() {
    FontReport report;
    bool loaded;
    {
        BitmapFontState& s = BitmapFonts();
        std::lock_guard lk(s.m);
        loaded = LoadBitmapFontsLocked(s, &report);
    }
    report.make();
    return loaded;
}

const plat::Bitmap* BitmapFont(int font) {
    if (font < 0 || font >= NUM_BITMAP_FONTS) return nullptr;
    BitmapFontState& s = BitmapFonts();
    std::lock_guard lk(s.m);
    return s.fonts[font].get();
}

void FreeBitmapFonts() {
    BitmapFontState& s = BitmapFonts();
    std::lock_guard lk(s.m);
    for (auto& f : s.fonts) f.reset();
    s.reported.fill(0);
}

void DrawBitmapText(int x, int y, uint32_t paper, uint32_t ink, int font, const char* text, uint32_t rop,
                    plat::DC* dc) {
    if (font < 0 || font >= NUM_BITMAP_FONTS || text == nullptr || text[0] == '\0') return;
    std::shared_ptr<const plat::Bitmap> bitmap;
    FontReport report;
    {
        BitmapFontState& s = BitmapFonts();
        std::lock_guard lk(s.m);
        // The files are read on first use; after that only while the small font is missing.
        // A file that cannot be read ends this call; the fonts read before it stay.
        if (s.fonts[FONT_SM] || LoadBitmapFontsLocked(s, &report)) bitmap = s.fonts[font];
    }
    report.make();
    if (!bitmap) return;
    const BitmapFontShape& shape = BitmapFontShapes[font];
    const size_t length = strlen(text);

    ScreenDC guard;
    plat::DC& d = guard.target(dc);
    const plat::Colour old_text = d.text_colour(), old_back = d.background_colour();
    // A blit from the monochrome font bitmap draws its clear bits in the text colour and its
    // set (ink) bits in the background colour.
    d.set_text_colour(paper & RGB_MASK);
    d.set_background_colour(ink & RGB_MASK);
    const plat::Rect clip = d.clip();
    int64_t gx = x;
    for (size_t i = 0; i < length; ++i) {
        if (gx >= clip.right || gx > INT_MAX) break;   // the rest lies right of what can change
        if (gx + shape.width > clip.left) {
            const int glyph = BitmapGlyphFor(static_cast<uint8_t>(text[i]));
            d.blit(static_cast<int>(gx), y, shape.width, shape.height, *bitmap, 0, glyph * shape.height, rop);
        }
        gx += shape.width;
    }
    d.set_text_colour(old_text);
    d.set_background_colour(old_back);
    if (d.is_screen() && plat::text_trace_enabled()) {
        // Copied cells fill their background with the paper; ANDed over the screen, white paper
        // leaves what was there.
        const plat::Colour back = paper & RGB_MASK;
        if (rop == plat::SRCCOPY || (rop == plat::SRCAND && back == RGB_MASK)) {
            const int64_t width = static_cast<int64_t>(length) * shape.width;
            const plat::Rect cells{x, y, static_cast<int>(std::min<int64_t>(int64_t{x} + width, INT_MAX)),
                                   static_cast<int>(std::min<int64_t>(int64_t{y} + shape.height, INT_MAX))};
            plat::trace_screen_text(plat::intersect(cells, clip), ink & RGB_MASK, rop == plat::SRCCOPY ? &back : nullptr,
                                    std::string_view(text, length));
        }
    }
    if (!dc && plat::text_observer_active()) {
        // The audit trace's observer: the glyphs whose cell lies whole inside the clipping
        // across and two thirds of it up and down (blanks between shown glyphs count).
        const int64_t cl = std::max(clip.left, 0), cr = std::min(clip.right, SCREEN_WIDTH);
        const int64_t top = std::max<int64_t>({y, clip.top, 0}),
                      bottom = std::min<int64_t>({int64_t{y} + shape.height, clip.bottom, SCREEN_HEIGHT});
        const bool upright = bottom > top && 3 * (bottom - top) >= 2 * int64_t{shape.height};
        std::string shown, blanks;
        bool last = false;
        for (size_t i = 0; i < length && upright; ++i) {
            const int64_t cx = int64_t{x} + static_cast<int64_t>(i) * shape.width;
            if (text[i] == ' ') {
                if (last) blanks += ' ';
                continue;
            }
            last = cx >= cl && cx + shape.width <= cr;
            if (last) {
                shown += blanks;
                shown += text[i];
            }
            blanks.clear();
        }
        plat::text_observer_notify(shown);
    }
    if (!dc) {
        const int64_t width = std::min<int64_t>(static_cast<int64_t>(length) * shape.width, INT_MAX);
        ScreenAreaChanged(guard, x, y, static_cast<int>(width), shape.height);
    }
}

// ================================================================ the font set

const char* const TrueTypeFontFiles[3] = {"Inder.ttf", "InderB.ttf", "Rirur.ttf"};

namespace {

struct FontRequest {
    int height;
    int weight;
};
// Index 1 to 14 (entry 0 unused).
constexpr FontRequest kFontRequests[NUM_FONTS + 1] = {
    {0, 0},    {15, 400}, {13, 600}, {17, 700}, {21, 700}, {23, 400}, {26, 400}, {30, 400},
    {12, 600}, {16, 600}, {21, 600}, {32, 600}, {64, 600}, {62, 400}, {52, 400},
};
constexpr int kDefaultFontIndex = 4;
constexpr int kDefaultLineHeight = 12;
constexpr int kFirstFontMade = 7;

struct FontSet {
    bool loaded = false;
    std::array<plat::Font, NUM_FONTS + 1> fonts{};
    std::array<int, NUM_FONTS + 1> heights{};
    std::array<std::array<int, 256>, EDITOR_FONT_LAST - EDITOR_FONT_FIRST + 1> editor_widths{};
    std::array<int, NUM_FONTS + 1> ellipsis_widths{};   // width of "..." per index
    std::string main_face;
    std::string small_face;
    // Counts every load and release of the fonts: a fitted label remembered under an older
    // count was measured in other fonts.
    std::atomic<uint64_t> generation{0};
};

FontSet& Fonts() {
    static FontSet* s = new FontSet;   // drawing may go on during exit
    return *s;
}

int ValidIndex(int index) { return index >= 1 && index <= NUM_FONTS ? index : kDefaultFontIndex; }

// Makes a font of an index, trying the faces in order until a font reports the face it was
// asked for; the last face is kept whatever it reports. Returns the face name used.
std::string MakeFont(FontSet& set, int index, std::initializer_list<const char*> faces) {
    const char* used = "";
    for (const char* face : faces) {
        used = face;
        plat::FontSpec wanted;
        wanted.face = face;
        wanted.height = kFontRequests[index].height;
        wanted.weight = kFontRequests[index].weight;
        set.fonts[index] = plat::Font(wanted);
        if (SameName(set.fonts[index].face_name(), face)) break;
    }
    return used;
}

}  // namespace

void LoadFonts() {
    // The card's TrueType files are copied to the root (replacing older copies) and made
    // known under the face names the program asks for.
    const char* const faces[3] = {"Inder", "Inder", "Rirur"};
    for (int i = 0; i < 3; ++i) {
        const std::string from = std::string("\\Storage Card\\SYSTEM\\") + TrueTypeFontFiles[i];
        const std::string to = std::string("\\") + TrueTypeFontFiles[i];
        plat::copy_file(from, to, false);
        if (plat::file_exists(to)) plat::register_font_face(faces[i], plat::host_path(to), i == 1);
    }

    FontSet& set = Fonts();
    // Index 7 first: its face is the one every other index but 2 uses.
    set.main_face = MakeFont(set, kFirstFontMade, {"Inder", "Crossfield", "Verdana"});
    set.small_face = MakeFont(set, 2, {"Rirur", "Tahoma"});
    for (int index = 1; index <= NUM_FONTS; ++index) {
        if (index == 2 || index == kFirstFontMade) continue;
        MakeFont(set, index, {set.main_face.c_str()});
    }
    for (int index = 1; index <= NUM_FONTS; ++index) {
        set.heights[index] = set.fonts[index].height();
        set.ellipsis_widths[index] = set.fonts[index].text_width("...");
    }
    for (int index = EDITOR_FONT_FIRST; index <= EDITOR_FONT_LAST; ++index) {
        auto& widths = set.editor_widths[index - EDITOR_FONT_FIRST];
        for (int c = 0; c < 256; ++c) widths[c] = set.fonts[index].char_width(static_cast<unsigned char>(c));
    }
    set.loaded = true;
    ++set.generation;
    KeyPicturesForget();
}

void FreeFonts() {
    FontSet& set = Fonts();
    set.loaded = false;
    ++set.generation;
    KeyPicturesForget();
    set.fonts.fill(plat::Font());
    set.heights.fill(0);
    set.ellipsis_widths.fill(0);
    set.main_face.clear();
    set.small_face.clear();
}

bool FontsLoaded() { return Fonts().loaded; }

const plat::Font& GetFontHandle(int index) { return Fonts().fonts[ValidIndex(index)]; }

int GetFontLineHeight(int index) {
    const FontSet& set = Fonts();
    if (!set.loaded || index < 1 || index > NUM_FONTS) return kDefaultLineHeight;
    return set.heights[index];
}

const int* EditorFontMetrics(int index) {
    if (index < EDITOR_FONT_FIRST || index > EDITOR_FONT_LAST) {
        frame::AssertFailed("\"Dudu Vuvi\" && FALSE", __FILE__, __LINE__);
        return nullptr;
    }
    FontSet& set = Fonts();
    if (!set.loaded) return nullptr;
    return set.editor_widths[index - EDITOR_FONT_FIRST].data();
}

const std::string& MainFaceName() { return Fonts().main_face; }
const std::string& SmallFaceName() { return Fonts().small_face; }

// ================================================================ measuring and drawing

namespace {

int TextWidth(int font, std::string_view text) { return GetFontHandle(font).text_width(text); }

// The width of "..." in the font of an index (the font set's measure, or the font's own
// before the set is made).
int EllipsisWidth(int font) {
    const FontSet& set = Fonts();
    if (set.loaded) return set.ellipsis_widths[ValidIndex(font)];
    return TextWidth(font, "...");
}

}  // namespace

void MeasureText(const char* text, int font, int, plat::Size* size, plat::DC*) {
    if (size == nullptr) return;
    const plat::Font& f = GetFontHandle(font);
    *size = plat::Size{text ? f.text_width(text) : 0, f.height()};
}

void FitTextWithEllipsis(int font, char* text, int width, plat::DC*, int with_ellipsis, size_t buffer_size) {
    if (text == nullptr) return;
    const size_t length = strnlen(text, BUF256);
    if (length >= BUF256) {
        frame::AssertFailed("strlen(text) < BUF256", __FILE__, __LINE__);
        return;
    }
    const int64_t full = TextWidth(font, std::string_view(text, length));
    if (full <= width) return;
    if (with_ellipsis && std::max<size_t>(length + 2, 4) > buffer_size) {
        frame::AssertFailed("strlen(text) + 2 < size", __FILE__, __LINE__);
        return;
    }
    const int64_t extra = with_ellipsis ? EllipsisWidth(font) : 0;
    // Characters come off the end one at a time until the rest, with the extra width, is
    // narrower than the width.
    const plat::Font& f = GetFontHandle(font);
    int64_t prefix = full;
    size_t n = length;
    bool found = false;
    while (n > 0) {
        prefix -= f.char_width(static_cast<unsigned char>(text[n - 1]));
        --n;
        if (prefix + extra < width) {
            found = true;
            break;
        }
    }
    if (!found) {
        // Not even the empty prefix fits beside the extra width.
        text[0] = '\0';
        return;
    }
    if (!with_ellipsis) {
        text[n] = '\0';
        return;
    }
    // The prefix's last character gives way to the "...". An empty prefix keeps the "..."
    // alone: the text never gets shorter than nothing.
    const size_t keep = n > 0 ? n - 1 : 0;
    std::memcpy(text + keep, "...", 4);
}

int DrawTextShrink(int* font, const char* text, const plat::Rect& rect, int smallest, unsigned flags) {
    if (font == nullptr || text == nullptr) return 0;
    flags &= ~(DT_CUT | DT_CUT_ELLIPSIS | DT_TRANSPARENT | plat::DT_VCENTER);
    flags |= plat::DT_CALCRECT | plat::DT_NOPREFIX;
    plat::DC measure;   // fonts measure the same on every target
    auto fits = [&](int index) {
        plat::Rect r = rect;
        measure.set_font(GetFontHandle(index));
        measure.draw_text(text, r, flags);
        return r.right <= rect.right && r.bottom <= rect.bottom;
    };
    while (*font > smallest) {
        if (fits(*font)) return 1;
        --*font;
    }
    return fits(*font) ? 1 : 0;
}

namespace {

bool IsLetter(unsigned char c) { return (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER)) != 0; }

bool IsVowel(unsigned char c) {
    // The vowels of English, German, French and Spanish, with their accents, and y.
    static constexpr std::string_view kVowels =
        "aeiouy\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC"
        "\xFD\xFF\x9C";
    static const std::array<bool, 256> kIsVowel = [] {
        std::array<bool, 256> table{};
        for (int k = 0; k < 256; ++k)
            table[k] = kVowels.find(static_cast<char>(frame::tolower(k))) != std::string_view::npos;
        return table;
    }();
    return kIsVowel[c];
}

// The consonant groups a syllable may begin with (besides any one consonant) in English,
// German, French and Spanish: "ch" and "sch", "ck", "st", "tr" ...
bool Onset(std::string_view consonants) {
    if (consonants.size() == 1) return true;
    if (consonants.size() > 3) return false;   // no group is longer
    // The lower-case letters packed into one number, the first in the highest byte.
    uint32_t packed = 0;
    for (const char c : consonants)
        packed = packed << 8 | static_cast<uint8_t>(frame::tolower(static_cast<unsigned char>(c)));
    static constexpr auto pack = [](std::string_view g) {
        uint32_t v = 0;
        for (const char c : g) v = v << 8 | static_cast<uint8_t>(c);
        return v;
    };
    static constexpr std::array<uint32_t, 34> kPairs = {
        pack("bl"), pack("br"), pack("ch"), pack("ck"), pack("cl"), pack("cr"), pack("dr"), pack("fl"), pack("fr"),
        pack("gl"), pack("gn"), pack("gr"), pack("kl"), pack("kn"), pack("kr"), pack("ph"), pack("pl"), pack("pr"),
        pack("ps"), pack("pf"), pack("sc"), pack("sh"), pack("sk"), pack("sl"), pack("sm"), pack("sn"), pack("sp"),
        pack("st"), pack("sw"), pack("th"), pack("tr"), pack("tw"), pack("wr"), pack("zw")};
    static constexpr std::array<uint32_t, 8> kTriples = {pack("sch"), pack("chr"), pack("spr"), pack("str"),
                                                         pack("scr"), pack("spl"), pack("thr"), pack("shr")};
    if (consonants.size() == 2) return std::find(kPairs.begin(), kPairs.end(), packed) != kPairs.end();
    return std::find(kTriples.begin(), kTriples.end(), packed) != kTriples.end();
}

// What the breaking of one word asks of it again and again, worked out once: which of its
// characters are letters and vowels, how many vowels come before each place, and the width
// of each of its beginnings. Widths add up character by character.
struct WordFacts {
    std::string_view word;
    std::vector<uint8_t> letter, vowel;
    std::vector<size_t> vowels_before;   // size() + 1 entries
    std::vector<int64_t> width_before;   // size() + 1 entries
    int64_t hyphen = 0;

    WordFacts(const plat::Font& f, std::string_view w) : word(w) {
        const size_t n = w.size();
        letter.resize(n);
        vowel.resize(n);
        vowels_before.assign(n + 1, 0);
        width_before.assign(n + 1, 0);
        for (size_t k = 0; k < n; ++k) {
            const auto c = static_cast<unsigned char>(w[k]);
            letter[k] = IsLetter(c) ? 1 : 0;
            vowel[k] = IsVowel(c) ? 1 : 0;
            vowels_before[k + 1] = vowels_before[k] + vowel[k];
            width_before[k + 1] = width_before[k] + f.char_width(c);
        }
        hyphen = f.text_width("-");
    }
    int64_t width_from(size_t i) const { return width_before[word.size()] - width_before[i]; }
};

// True when a word breaks well before its character at i: where a syllable begins, so that
// both pieces keep at least two letters and a vowel. Between two vowels the consonants go to
// the second syllable as far as they can begin one: "Beschrei-bung", "Computer-stimme",
// "Dru-cker".
bool SyllableBreak(const WordFacts& w, size_t i) {
    const std::string_view word = w.word;
    if (i < 2 || i + 2 > word.size()) return false;
    const auto letter = [&](size_t k) { return w.letter[k] != 0; };
    const auto vowel = [&](size_t k) { return w.vowel[k] != 0; };
    if (!letter(i - 1) || !letter(i) || !letter(i + 1)) return false;
    if (w.vowels_before[i] == 0 || w.vowels_before[word.size()] == w.vowels_before[i]) return false;
    // The consonants between the vowel before the break and the one after it.
    size_t first = i, end = i;
    while (first > 0 && letter(first - 1) && !vowel(first - 1)) --first;
    while (end < word.size() && letter(end) && !vowel(end)) ++end;
    if (first == 0 || !letter(first - 1) || end == word.size() || !letter(end) || end == first) return false;
    size_t onset = first;
    while (onset < end && !Onset(word.substr(onset, end - onset))) ++onset;
    return onset == i;
}

// Where a word too wide for the width breaks: the number of its characters on the first
// line, and whether that line ends in an added hyphen.
size_t WordBreak(const plat::Font& f, std::string_view word, int width, bool* hyphen) {
    const WordFacts w(f, word);
    const auto own_mark = [&](size_t i) { return word[i - 1] == '/' || word[i - 1] == '-'; };
    const auto fits = [&](size_t i) { return w.width_before[i] + (own_mark(i) ? 0 : w.hyphen) <= width; };
    size_t widest = 0;
    for (size_t i = 1; i < word.size(); ++i)
        if (fits(i)) widest = i;
    if (widest == 0) widest = 1;   // not even one letter fits: one a line
    // The word's own '/' or '-' in the first part: the break needs no hyphen.
    for (size_t i = widest; i >= 2 && 2 * i >= widest; --i) {
        if (own_mark(i)) {
            *hyphen = false;
            return i;
        }
    }
    // The last syllable's end in the first part, or further on while the rest still fits one
    // line: "Back-ground" rather than "Backgrou-nd".
    for (size_t i = widest; i >= 2; --i) {
        if (2 * i < widest && w.width_from(i) > width) break;
        if (SyllableBreak(w, i)) {
            *hyphen = true;
            return i;
        }
    }
    // Otherwise the widest piece, leaving at least two characters for the next line.
    size_t i = widest;
    if (word.size() - i < 2 && i > 2) i = word.size() - 2;
    *hyphen = !own_mark(i);
    return i;
}

}  // namespace

std::string BreakLongWords(int font, std::string_view text, int width, int* most_pieces) {
    const plat::Font& f = GetFontHandle(font);
    std::string out;
    if (most_pieces) *most_pieces = 1;
    size_t p = 0;
    while (p < text.size()) {
        const char c = text[p];
        if (c == ' ' || c == '\n' || c == '\r') {
            out += c;
            ++p;
            continue;
        }
        size_t end = p;
        while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '\r') ++end;
        std::string_view word = text.substr(p, end - p);
        int pieces = 1;
        while (word.size() > 1 && f.text_width(word) > width) {
            bool hyphen = false;
            const size_t n = WordBreak(f, word, width, &hyphen);
            out.append(word.substr(0, n));
            if (hyphen) out += '-';
            out += '\n';
            word.remove_prefix(n);
            ++pieces;
        }
        if (most_pieces) *most_pieces = std::max(*most_pieces, pieces);
        out.append(word);
        p = end;
    }
    return out;
}

int FitWrappedText(std::initializer_list<int> fonts, char* text, size_t size, plat::Rect* rect, int spare,
                   bool* fits_out) {
    return FitWrappedText(fonts.begin(), fonts.size(), text, size, rect, spare, fits_out);
}

namespace {

int FitWrappedTextMeasured(const int* font_list, size_t count, char* text, size_t size, plat::Rect* rect, int spare,
                           bool* fits_out) {
    bool unused;
    bool& fitted = fits_out ? *fits_out : unused;
    fitted = false;
    if (font_list == nullptr || count == 0) return kDefaultFontIndex;
    const std::span<const int> fonts(font_list, count);
    if (text == nullptr || size == 0 || rect == nullptr) return fonts.front();
    plat::DC measure;   // fonts measure the same on every target
    const auto fits = [&](int font, std::string_view t, const plat::Rect& room) {
        plat::Rect r = room;
        measure.set_font(GetFontHandle(font));
        measure.draw_text(t, r, plat::DT_WORDBREAK | plat::DT_CALCRECT | plat::DT_NOPREFIX);
        return r.right <= room.right && r.bottom <= room.bottom;
    };
    const std::string_view original(text, strnlen(text, size));
    for (const int font : fonts) {
        if (fits(font, original, *rect)) {
            fitted = true;
            return font;
        }
    }
    if (spare > 0) {
        const plat::Rect wider{rect->left - spare, rect->top, rect->right + spare, rect->bottom};
        for (const int font : fonts) {
            if (fits(font, original, wider)) {
                *rect = wider;
                fitted = true;
                return font;
            }
        }
    }
    const int width = static_cast<int>(std::clamp<int64_t>(rect->width(), 0, INT_MAX));
    // The first font in which the broken text fits with no word in more than two pieces (a word
    // in three reads worse than in two of a smaller font), else the first in which it fits,
    // else the last.
    std::string broken, first_fit;
    int chosen = -1, first_fit_font = -1;
    for (const int font : fonts) {
        int pieces = 1;
        std::string t = BreakLongWords(font, original, width, &pieces);
        if (!fits(font, t, *rect)) continue;
        if (pieces <= 2) {
            chosen = font;
            broken = std::move(t);
            break;
        }
        if (first_fit_font < 0) {
            first_fit_font = font;
            first_fit = std::move(t);
        }
    }
    fitted = chosen >= 0 || first_fit_font >= 0;
    if (chosen < 0 && first_fit_font >= 0) {
        chosen = first_fit_font;
        broken = std::move(first_fit);
    } else if (chosen < 0) {
        chosen = fonts.back();
        broken = BreakLongWords(chosen, original, width);
    }
    // The text routine takes fewer than 255 bytes.
    if (broken.size() < size && broken.size() < BUF256 - 1)
        std::memcpy(text, broken.c_str(), broken.size() + 1);
    else
        fitted = false;
    return chosen;
}

// The labels fitted last: a grid redraw fits the same labels into the same places again and
// again (the home view after every completed sequence), and measuring a long label in every
// font, its words broken, is most of a key's drawing. An entry holds everything the fitting
// gave back; the least recently used goes when the memory is full. Keys are drawn on more
// than one thread, so the memory has a lock, never held while a label is measured.
class FitMemory {
public:
    struct Result {
        int font = 0;
        bool fitted = false;
        bool rewritten = false;   // the text was replaced by text
        std::string text;
        plat::Rect rect{};
    };

    static std::string KeyOf(const int* fonts, size_t count, std::string_view text, size_t size,
                             const plat::Rect& rect, int spare, uint64_t generation) {
        std::string key;
        const auto add = [&key](const auto& value) {
            key.append(reinterpret_cast<const char*>(&value), sizeof value);
        };
        add(generation);
        add(count);
        for (size_t k = 0; k < count; ++k) add(fonts[k]);
        add(size);
        add(rect.left);
        add(rect.top);
        add(rect.right);
        add(rect.bottom);
        add(spare);
        key.append(text);
        return key;
    }

    bool Find(const std::string& key, Result* out) {
        std::lock_guard hold(lock_);
        const auto it = index_.find(key);
        if (it == index_.end()) return false;
        order_.splice(order_.begin(), order_, it->second);
        *out = it->second->second;
        return true;
    }

    void Keep(std::string key, Result result) {
        std::lock_guard hold(lock_);
        if (index_.count(key)) return;
        order_.emplace_front(std::move(key), std::move(result));
        index_.emplace(order_.front().first, order_.begin());
        if (order_.size() > kEntries) {
            index_.erase(order_.back().first);
            order_.pop_back();
        }
    }

private:
    static constexpr size_t kEntries = 512;   // several screenfuls of keys
    std::mutex lock_;
    std::list<std::pair<std::string, Result>> order_;   // most recently used first
    std::unordered_map<std::string_view, std::list<std::pair<std::string, Result>>::iterator> index_;
};

FitMemory& FitMemo() {
    static FitMemory* memo = new FitMemory;   // drawing may go on during exit
    return *memo;
}

}  // namespace

int FitWrappedText(const int* font_list, size_t count, char* text, size_t size, plat::Rect* rect, int spare,
                   bool* fits_out) {
    if (font_list == nullptr || count == 0 || text == nullptr || size == 0 || rect == nullptr)
        return FitWrappedTextMeasured(font_list, count, text, size, rect, spare, fits_out);
    const std::string_view original(text, strnlen(text, size));
    const std::string key =
        FitMemory::KeyOf(font_list, count, original, size, *rect, spare, Fonts().generation.load());
    FitMemory::Result result;
    if (FitMemo().Find(key, &result)) {
        if (result.rewritten) std::memcpy(text, result.text.c_str(), result.text.size() + 1);
        *rect = result.rect;
        if (fits_out) *fits_out = result.fitted;
        return result.font;
    }
    const std::string before(original);
    bool fitted = false;
    result.font = FitWrappedTextMeasured(font_list, count, text, size, rect, spare, &fitted);
    result.fitted = fitted;
    result.rect = *rect;
    const std::string_view after(text, strnlen(text, size));
    result.rewritten = after != before;
    if (result.rewritten) result.text.assign(after);
    if (fits_out) *fits_out = fitted;
    const int font = result.font;
    FitMemo().Keep(key, std::move(result));
    return font;
}

void DrawTextInRect(uint32_t background, uint32_t text_colour, int font, const char* text, const plat::Rect& rect,
                    unsigned flags, int smallest, plat::DC* dc) {
    if (text == nullptr) return;
    char buf[BUF256];
    const size_t length = strnlen(text, sizeof buf);
    if (length >= sizeof buf - 1) {
        frame::AssertFailed("strlen(text_string) < sizeof(buf)-1", __FILE__, __LINE__);
        return;
    }
    std::memcpy(buf, text, length + 1);
    flags |= plat::DT_NOPREFIX;
    if ((flags & (DT_CUT | DT_CUT_ELLIPSIS)) && length + 3 >= sizeof buf - 1) {
        frame::AssertFailed("(strlen(text_string)+3) < sizeof(buf)-1", __FILE__, __LINE__);
        return;
    }

    if (smallest >= 0 && length > 1) DrawTextShrink(&font, buf, rect, smallest, flags);

    ScreenDC guard;
    plat::DC& d = guard.target(dc);
    const plat::Font old_font = d.font();
    const plat::Colour old_text = d.text_colour(), old_back = d.background_colour();
    const plat::BackgroundMode old_mode = d.background_mode();
    d.set_font(GetFontHandle(font));
    d.set_text_colour(text_colour & RGB_MASK);
    d.set_background_colour(background & RGB_MASK);

    const int width = static_cast<int>(std::min<int64_t>(rect.width(), INT_MAX));
    if (flags & DT_CUT) FitTextWithEllipsis(font, buf, width, &d, 0, sizeof buf);
    if (flags & DT_CUT_ELLIPSIS) FitTextWithEllipsis(font, buf, width, &d, 1, sizeof buf);
    flags &= ~(DT_CUT | DT_CUT_ELLIPSIS);
    if (flags & DT_TRANSPARENT) {
        d.set_background_mode(plat::BackgroundMode::Transparent);
        flags &= ~DT_TRANSPARENT;
    }

    plat::Rect r = rect;
    if ((flags & plat::DT_VCENTER) && !(flags & plat::DT_SINGLELINE)) {
        // Wrapped text is centred vertically by moving the top down by half the room left.
        flags &= ~plat::DT_VCENTER;
        plat::Rect measured = rect;
        d.draw_text(buf, measured, flags | plat::DT_CALCRECT);
        const int64_t room = rect.height() - measured.height();
        if (room > 0) r.top = static_cast<int>(ClampToInt(int64_t{r.top} + room / 2));
    }
    d.draw_text(buf, r, flags);
    if (!dc) ScreenRectChanged(guard, rect);

    d.set_font(old_font);
    d.set_text_colour(old_text);
    d.set_background_colour(old_back);
    d.set_background_mode(old_mode);
}

void DrawLabelText(uint32_t background, uint32_t text_colour, int font, const char* text, const plat::Rect& rect,
                   unsigned flags, int smallest, plat::DC* dc) {
    DrawTextInRect(background, text_colour, font, text, rect, flags, smallest, dc);
}

}  // namespace ui
