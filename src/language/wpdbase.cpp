// The word-prediction dictionary block: the language table, the packed headers, the three-letter
// index walk, look-ups by text and by ordinal, use counts and recency lists, adding and deleting
// words. The files and their checks are in wpdbase_files.cpp.
#include "wpdbase.h"

#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/files.h"

namespace language {

namespace {

// The alphabets in ascending character code: "~" ends a stem in German and French words, "_"
// stands for a joined space in French.
const uint8_t kAlphaEnglish[] = "'-abcdefghijklmnopqrstuvwxyz";
// A letter's position in its alphabet string is its number throughout the dictionary:
// WpLetterPlace returns it, and it indexes both the capacity table and recency_lists. Changing a
// string therefore means changing the matching capacity table and the count in WpInitLanguages.
const uint8_t kAlphaGerman[] = "'-abcdefghijklmnopqrstuvwxyz~\xDF\xE4\xF6\xFC";
const uint8_t kAlphaFrench[] = "'-_abcdefghijklmnopqrstuvwxyz~\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF9\xFB\xFC";
const uint8_t kAlphaSpanish[] = "'-abcdefghijklmnopqrstuvwxyz\xE0\xE1\xE7\xE8\xE9\xED\xF1\xF2\xF3\xFA\xFC";
const uint8_t kAlphaDutch[] = "'-abcdefghijklmnopqrstuvwxyz\xEB\xEF";

// Recency capacities in alphabet order (each table sums to at most 8,192 slots).
const int32_t kRecEnglish[28] = {5,   5,   508, 463, 803, 410, 311, 340, 284, 328, 303, 77, 82, 309,
                                 463, 180, 180, 672, 44,  400, 965, 467, 135, 156, 237, 7,  29, 24};
const int32_t kRecGerman[33] = {5,   5,   480, 460, 800, 410, 310, 340, 280, 320, 300, 75, 80, 300, 460, 180, 180,
                                660, 45,  400, 945, 460, 130, 150, 230, 10,  10,  25,  5,  5,  30,  20,  20};
// The two zeros stand at the places of "_" and "~". A letter without capacity has no recency list,
// so WpUseWord skips the list work for it and only counts the use.
const int32_t kRecFrench[43] = {5,  5,  0,   460, 430, 730, 400, 310, 330, 270, 310, 300, 75, 80, 300,
                                450, 170, 170, 620, 45, 390, 900, 430, 130, 150, 230, 10, 30, 25, 0,
                                30, 30, 30,  30,  30,  30,  30,  30,  30,  30,  30,  30,  30};
const int32_t kRecSpanish[39] = {5,   5,  480, 450, 770, 410, 310, 340, 280, 310, 300, 75, 80,
                                 300, 460, 180, 180, 520, 45,  390, 930, 450, 130, 150, 230, 10,
                                 30,  25,  30,  30,  30,  30,  30,  30,  30,  30,  30,  30,  30};
// The sixth entry, which no Language value selects: the English capacities, 5 for each of the
// two extra letters, and e gives up 5 so that the lists fill the block exactly.
const int32_t kRecDutch[30] = {5,   5,   508, 463, 798, 410, 311, 340, 284, 328, 303, 77, 82, 309, 463,
                               180, 180, 672, 44,  400, 965, 467, 135, 156, 237, 7,   29, 24, 5,   5};

// Per language: the largest third-letter group (words, bytes) the packed header holds.
int G3MaxWords(int language) { return language == 1 || language == 2 ? 1023 : 511; }
// The limits follow from the field widths of the stored header: 10 bits of count and 14 bits of
// size for languages 1 and 2, otherwise 9 bits and 12 bits, which gives 511 words and 4,095 bytes.
int G3MaxBytes(int language) { return language == 1 || language == 2 ? 16383 : 4095; }
// Both values are kept in 16-bit fields of the 6-byte group header, so a larger sum would wrap.
constexpr int kGroupMax = 65535;      // words and bytes of a first- or second-letter group
// The child count is a single byte at offset 1 of the group header.
constexpr int kChildMax = 255;        // child groups of a first- or second-letter group

// Multi-byte values are read and written one byte at a time, low byte first. Records vary in
// length, so a header can start at an odd address.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A setting outside the table falls back to language 0, so the result can index lang_def without
// another check.
int CurrentLanguage() {
    const int l = frame::status.Language;
    return l >= 0 && l < WP_LANGUAGES ? l : 0;
}
bool GermanOrFrench(int language) { return language == 1 || language == 2; }

// Fields of the memory form of a third-letter group header.
int G3Letter(uint32_t g3) { return static_cast<int>(g3 & 0xFF); }
// The memory form holds the letter in bits 0 to 7, the count in bits 8 to 17 and the size in bits
// 18 to 31. The size includes the 4 bytes of this header, so adding it to the header's offset
// gives the next group.
int G3Count(uint32_t g3) { return static_cast<int>((g3 >> 8) & 0x3FF); }
int G3Size(uint32_t g3) { return static_cast<int>(g3 >> 18); }
// Values too large for their fields are cut off silently by the masks, which is why WpAddWord
// tests G3MaxWords and G3MaxBytes before it builds a header.
uint32_t G3Make(int letter, int count, int size) {
    return static_cast<uint32_t>(letter & 0xFF) | (static_cast<uint32_t>(count & 0x3FF) << 8) |
           (static_cast<uint32_t>(size & 0x3FFF) << 18);
}

// The dictionary counts as usable only when its two block pointers are set and equal; the look-ups
// return their "nothing found" value otherwise.
bool BlockReady() {
    if (!FRAME_CHECK(wpDict.wp_user_entries)) return false;
    return FRAME_CHECK(wpDict.wp_user_entries == wpDict.wp_pointer);
}

// Group headers are converted on each read and write, so the rest of the code works with the
// memory form in every language.
uint32_t ReadG3(int at) { return WpG3FromStored(Get32(wpDict.wp_user_entries + at), CurrentLanguage()); }
void WriteG3(int at, uint32_t g3) { Put32(wpDict.wp_user_entries + at, WpG3ToStored(g3, CurrentLanguage())); }

// Calls fn(ordinal, record offset) for every word of a first-letter group.
template <typename Fn>
void ForEachWordOfG1(int g1_at, int first_ordinal, Fn fn) {
    // The walk relies on the child counts and sizes in the headers. The record's length is read
    // after fn returns, so fn may change other header bits but must leave the length alone and
    // must not add or remove records.
    uint8_t* b = wpDict.wp_user_entries;
    int ordinal = first_ordinal;
    int g2 = g1_at + 6;
    for (int i = 0; i < b[g1_at + 1]; ++i) {
        int g3 = g2 + 6;
        for (int j = 0; j < b[g2 + 1]; ++j) {
            const uint32_t h = ReadG3(g3);
            int rec = g3 + 4;
            for (int k = 0; k < G3Count(h); ++k) {
                fn(ordinal++, rec);
                rec += 4 + WpHdrLength(Get32(b + rec));
            }
            g3 += G3Size(h);
        }
        // The second-letter size covers its own 6-byte header and everything below it, so this
        // lands on the next second-letter header.
        g2 += Get16(b + g2 + 4);
    }
}

// Compares a record's suffix with a text's suffix: <0 record before, 0 equal, >0 after.
int CompareSuffix(const uint8_t* s, int sl, const char* t, int tl) {
    // memcmp compares unsigned bytes, which agrees with the ascending character codes of the
    // alphabets. When the common part is equal the shorter one comes first: "ry" against "rying"
    // gives 2 - 5 = -3.
    const int n = sl < tl ? sl : tl;
    const int c = memcmp(s, t, static_cast<size_t>(n));
    if (c != 0) return c;
    return sl - tl;
}

}  // namespace

constinit WpDictState wpDict;
WpSearchState wp_search{};

void WpInitLanguages() {
    struct Row {
        const uint8_t* alphabet;
        const int32_t* sizes;
        int count;
        const char* extension;
    };
    // The row number is the language number. Rows 3 and 4 share alphabet and capacities and differ
    // in the file extension alone.
    const Row rows[WP_LANGUAGES] = {{kAlphaEnglish, kRecEnglish, 28, ".ENG"}, {kAlphaGerman, kRecGerman, 33, ".GER"},
                                    {kAlphaFrench, kRecFrench, 43, ".FRE"},   {kAlphaSpanish, kRecSpanish, 39, ".ASP"},
                                    {kAlphaSpanish, kRecSpanish, 39, ".SPA"}, {kAlphaDutch, kRecDutch, 30, ".DUT"}};
    for (int i = 0; i < WP_LANGUAGES; ++i) {
        LangDef& d = wpDict.lang_def[i];
        d.num_chars = rows[i].count;
        snprintf(d.extension, sizeof d.extension, "%s", rows[i].extension);
        d.alphabet = rows[i].alphabet;
        d.recency_sizes = rows[i].sizes;
        d.dict_present = plat::file_exists(WpDictPath(i, nullptr)) ? 1 : 0;
    }
}

int WpLetterPlace(int language, int c) {
    if (language < 0 || language >= WP_LANGUAGES) return -1;
    // The table is filled on first use, so a caller can ask for a letter before WpInitLanguages
    // has run.
    if (wpDict.lang_def[language].alphabet == nullptr) WpInitLanguages();
    const LangDef& d = wpDict.lang_def[language];
    for (int i = 0; i < d.num_chars; ++i)
        if (d.alphabet[i] == static_cast<uint8_t>(c)) return i;
    return -1;
}

// The suffix length sits in bits 0 to 4 for languages 1 and 2 and in bits 24 to 28 otherwise. The
// current language decides, so a header has to be read under the language whose dictionary is in
// the block. It counts the letters after the first three, 31 at most.
int WpHdrLength(uint32_t h) {
    return GermanOrFrench(CurrentLanguage()) ? static_cast<int>(h & 0x1F) : static_cast<int>((h >> 24) & 0x1F);
}
uint32_t WpHdrSetLength(uint32_t h, int length) {
    const uint32_t v = static_cast<uint32_t>(length & 0x1F);
    return GermanOrFrench(CurrentLanguage()) ? (h & ~0x1Fu) | v : (h & ~(0x1Fu << 24)) | (v << 24);
}
int WpHdrInRecency(uint32_t h) {
    return GermanOrFrench(CurrentLanguage()) ? static_cast<int>((h >> 24) & 1) : static_cast<int>((h >> 29) & 1);
}
uint32_t WpHdrSetInRecency(uint32_t h, int on) {
    // The flag lies directly above the length field in most languages (bit 29), but at bit 24 in
    // languages 1 and 2, where the length is at the bottom.
    const uint32_t bit = GermanOrFrench(CurrentLanguage()) ? (1u << 24) : (1u << 29);
    return on ? h | bit : h & ~bit;
}

// The stored form has one count bit fewer, so the size starts at bit 17 and is moved up to bit 18.
// Letter 0x61 with 3 words and 40 bytes is 0x500361 when stored and 0xA00361 in memory.
// WpG3ToStored does the reverse.
uint32_t WpG3FromStored(uint32_t stored, int language) {
    if (GermanOrFrench(language)) return stored;
    return (stored & 0x1FFFF) | (((stored >> 17) & 0xFFF) << 18);
}
uint32_t WpG3ToStored(uint32_t memory, int language) {
    if (GermanOrFrench(language)) return memory;
    return (memory & 0x1FFFF) | (((memory >> 18) & 0xFFF) << 17);
}

// A saved search holds offsets into the block and ordinals, so it stays usable only until a word
// is added or deleted.
void WpSaveSearch(WpSearchState* out) { *out = wp_search; }
void WpRestoreSearch(const WpSearchState& in) { wp_search = in; }

// Builds an empty dictionary: one childless 6-byte header for each letter of the alphabet, then an
// end header with size 0. For the 28 English letters that is 29 * 6 = 174 bytes in use. The letter
// headers stay for good, even when a letter has no words, so later inserts never have to create
// one.
void WpResetDictionary() {
    if (!BlockReady()) return;
    const LangDef& d = wpDict.lang_def[CurrentLanguage()];
    // The language table must have been filled by now, since its letter count sizes the loops
    // below.
    FRAME_CHECK(d.num_chars > 0);
    memset(wpDict.recency_base, 0, TOTAL_RECENCY_LIST_SIZE);
    int at = 0;
    for (int i = 0; i <= d.num_chars; ++i, at += 6) {
        uint8_t* p = wpDict.wp_user_entries + at;
        p[0] = i < d.num_chars ? d.alphabet[i] : WP_END_LETTER;
        p[1] = 0;
        Put16(p + 2, 0);
        Put16(p + 4, i < d.num_chars ? 6 : 0);
    }
    wpDict.wp_mem_used = at;
    FRAME_CHECK(wpDict.wp_mem_used > 0);
    // The recency lists of the letters lie one after another in alphabet order.
    int slot = 0;
    // All 64 pointers are cleared first, so that a language with fewer letters does not keep lists
    // of the one before.
    for (int i = 0; i < 64; ++i) wpDict.recency_lists[i] = nullptr;
    for (int i = 0; i < d.num_chars; ++i) {
        // In English the first two lists take 5 slots each, so the list for "a" starts at slot 10
        // and the one for "b" at slot 10 + 508 = 518.
        wpDict.recency_lists[i] = wpDict.recency_base + slot;
        slot += d.recency_sizes[i];
    }
    wp_search = WpSearchState{};
    wpDict.WpDirty = 0;
}

int WpRecencyCapacity(int letter) {
    const LangDef& d = wpDict.lang_def[CurrentLanguage()];
    return letter >= 0 && letter < d.num_chars ? d.recency_sizes[letter] : 0;
}

// Ordinals start at 1 and a 0 marks an empty slot, so asking for ordinal 0 would find the first
// empty slot instead of a word.
int WpRecencyPlace(int letter, int ordinal) {
    const int cap = WpRecencyCapacity(letter);
    if (cap == 0 || wpDict.recency_lists[letter] == nullptr) return -1;
    for (int i = 0; i < cap; ++i)
        if (wpDict.recency_lists[letter][i] == ordinal) return i;
    return -1;
}

int WpWordCount() {
    if (!BlockReady()) return 0;
    int n = 0;
    for (int at = 0; at + 6 <= wpDict.wp_mem_used && wpDict.wp_user_entries[at] != WP_END_LETTER;) {
        n += Get16(wpDict.wp_user_entries + at + 2);
        const int size = Get16(wpDict.wp_user_entries + at + 4);
        // A size below the header's own 6 bytes cannot advance properly, and a size of 0 would
        // keep the loop in place forever.
        if (size < 6) break;
        at += size;
    }
    return n;
}

// Walks down to the group for the first three letters and adds up the words it passes, so each
// *_first field is the ordinal of the first word at that place. A return of 1 means only that the
// first letter's group exists; found_g2 and found_g3 tell whether the lower groups do. When one is
// absent, its offset is where WpAddWord has to insert it.
int WpLocateFirst3(const char* word) {
    const int language = CurrentLanguage();
    WpSearchState& s = wp_search;
    s = WpSearchState{};
    s.g1_at = s.g2_at = s.g3_at = s.word_at = -1;
    if (!BlockReady()) return 0;
    for (int i = 0; i < 3; ++i)
        if (word[i] == 0 || WpLetterPlace(language, static_cast<uint8_t>(word[i])) < 0) return 0;
    const uint8_t c0 = static_cast<uint8_t>(word[0]), c1 = static_cast<uint8_t>(word[1]),
                  c2 = static_cast<uint8_t>(word[2]);
    uint8_t* b = wpDict.wp_user_entries;
    int at = 0, ordinal = 1;
    while (true) {
        if (at + 6 > wpDict.wp_mem_used || b[at] == WP_END_LETTER) return 0;
        if (b[at] == c0) break;
        ordinal += Get16(b + at + 2);
        at += Get16(b + at + 4);
    }
    s.g1_at = at;
    s.g1_first = ordinal;
    memcpy(s.g1, b + at, 6);
    int g2 = at + 6;
    for (int i = 0; i < b[at + 1]; ++i) {
        // Groups are sorted by letter, so the first one that is not smaller is either the match or
        // the insertion point.
        if (b[g2] >= c1) {
            s.found_g2 = b[g2] == c1;
            break;
        }
        ordinal += Get16(b + g2 + 2);
        g2 += Get16(b + g2 + 4);
    }
    s.g2_at = g2;
    s.g2_first = ordinal;
    if (!s.found_g2) {
        // This is where a third-letter header would stand once the new 6-byte second-letter header
        // is in place; nothing is there to read yet.
        s.g3_at = g2 + 6;
        s.g3_first = ordinal;
        return 1;
    }
    memcpy(s.g2, b + g2, 6);
    int g3 = g2 + 6;
    for (int i = 0; i < b[g2 + 1]; ++i) {
        const uint32_t h = ReadG3(g3);
        if (G3Letter(h) >= c2) {
            if (G3Letter(h) == c2) {
                s.found_g3 = 1;
                s.g3 = h;
            }
            break;
        }
        ordinal += G3Count(h);
        g3 += G3Size(h);
    }
    s.g3_at = g3;
    s.g3_first = ordinal;
    return 1;
}

// Returns the ordinal, or 0 when the word is absent, and on success leaves its record in wp_search
// for WpPromoteWord and WpDeleteWord. A text of unsuitable length returns before wp_search is
// touched, so the earlier search is still there.
int WpFindWord(const char* text) {
    const int tl = static_cast<int>(strlen(text));
    if (tl < WP_MIN_WORD || tl > WP_MAX_WORD) return 0;
    if (!WpLocateFirst3(text) || !wp_search.found_g3) return 0;
    const uint8_t* b = wpDict.wp_user_entries;
    const char* t = text + 3;
    int rec = wp_search.g3_at + 4;
    for (int k = 0; k < G3Count(wp_search.g3); ++k) {
        const uint32_t h = Get32(b + rec);
        const int sl = WpHdrLength(h);
        const uint8_t* s = b + rec + 4;
        const int n = sl < tl - 3 ? sl : tl - 3;
        const int c = memcmp(s, t, static_cast<size_t>(n));
        // Records are in ascending order, so once one sorts after the text nothing later can
        // match.
        if (c > 0) return 0;
        // The same letters, or the same letters and a stored replacement ending ('{' ...). The
        // ending sorts after every letter, so the word "city{i" comes after "cityscape" and
        // "citywide": a record that merely goes on from the text does not end the walk.
        if (c == 0 && (sl == tl - 3 || (sl > tl - 3 && s[tl - 3] == WP_END_LETTER))) {
            wp_search.word_at = rec;
            wp_search.word = h;
            return wp_search.g3_first + k;
        }
        rec += 4 + sl;
    }
    return 0;
}

// Gives the ordinal of the first word that begins with the fragment, or 0. Words with a common
// beginning are neighbours, so a caller can go on from there by ordinal. For fragments of one to
// three letters word_at stays -1, because the group's first ordinal answers without looking at a
// record.
int WpFirstMatch(const char* fragment) {
    if (!BlockReady()) return 0;
    const int language = CurrentLanguage();
    char f[WP_MAX_WORD + 2];
    const int L = static_cast<int>(strnlen(fragment, sizeof f - 1));
    if (L < 1 || L > WP_MAX_WORD) return 0;
    memcpy(f, fragment, static_cast<size_t>(L));
    f[L] = 0;
    if (language == 2)
        for (int i = 0; i < L; ++i)
            if (static_cast<uint8_t>(f[i]) == 160) f[i] = '_';
    if (WpLetterPlace(language, static_cast<uint8_t>(f[0])) < 0) return 0;
    // Pad the fragment so that the walk of the first three letters can run; only the letters
    // the fragment has decide.
    char probe[4] = {f[0], L > 1 ? f[1] : f[0], L > 2 ? f[2] : f[0], 0};
    if (L < 3 && WpLetterPlace(language, static_cast<uint8_t>(probe[1])) < 0) return 0;
    if (!WpLocateFirst3(probe)) return 0;
    const WpSearchState& s = wp_search;
    const uint8_t* b = wpDict.wp_user_entries;
    // Letter groups exist even when empty, so the child count has to be checked before the first
    // ordinal means anything.
    if (L == 1) return b[s.g1_at + 1] > 0 ? s.g1_first : 0;
    if (!s.found_g2) return 0;
    if (L == 2) return s.g2_first;
    if (!s.found_g3) return 0;
    if (L == 3) return s.g3_first;
    const int need = L - 3;
    int rec = s.g3_at + 4;
    for (int k = 0; k < G3Count(s.g3); ++k) {
        const uint32_t h = Get32(b + rec);
        const int sl = WpHdrLength(h);
        const int n = sl < need ? sl : need;
        const int c = memcmp(b + rec + 4, f + 3, static_cast<size_t>(n));
        if (c > 0) return 0;
        // A record shorter than the fragment but equal so far sorts before it, and the walk goes
        // on. The first record long enough is the answer.
        if (c == 0 && sl >= need) {
            wp_search.word_at = rec;
            wp_search.word = h;
            return s.g3_first + k;
        }
        rec += 4 + sl;
    }
    return 0;
}

// Finds the nth word by skipping whole groups and only then stepping through records. An ordinal
// below 1 or past the last word gives -1 and leaves wp_search as it was.
int WpWordByOrdinal(int n) {
    if (!BlockReady() || n < 1) return -1;
    WpSearchState& s = wp_search;
    uint8_t* b = wpDict.wp_user_entries;
    int at = 0, before = 0;
    while (true) {
        if (at + 6 > wpDict.wp_mem_used || b[at] == WP_END_LETTER || WpLetterPlace(CurrentLanguage(), b[at]) < 0) return -1;
        const int words = Get16(b + at + 2);
        // With groups of 3, 0 and 4 words and n = 5, "before" goes 0, 3, 3 and the third group
        // stops the walk since 3 + 4 >= 5; its first ordinal is 4. Empty groups are passed over
        // because "before" is still below n.
        if (before + words >= n) break;
        before += words;
        at += Get16(b + at + 4);
    }
    s.g1_at = at;
    s.g1_first = before + 1;
    memcpy(s.g1, b + at, 6);
    int g2 = at + 6, i = 0;
    for (; i < b[at + 1]; ++i) {
        const int words = Get16(b + g2 + 2);
        if (before + words >= n) break;
        before += words;
        g2 += Get16(b + g2 + 4);
    }
    s.found_g2 = i < b[at + 1];
    if (!FRAME_CHECK(s.found_g2)) return -1;
    s.g2_at = g2;
    s.g2_first = before + 1;
    memcpy(s.g2, b + g2, 6);
    int g3 = g2 + 6, j = 0;
    uint32_t h = 0;
    for (; j < b[g2 + 1]; ++j) {
        h = ReadG3(g3);
        if (before + G3Count(h) >= n) break;
        before += G3Count(h);
        g3 += G3Size(h);
    }
    s.found_g3 = j < b[g2 + 1];
    if (!FRAME_CHECK(s.found_g3)) return -1;
    s.g3_at = g3;
    s.g3_first = before + 1;
    s.g3 = h;
    int rec = g3 + 4;
    for (int k = before + 1; k < n; ++k) rec += 4 + WpHdrLength(Get32(b + rec));
    s.word_at = rec;
    s.word = Get32(b + rec);
    return rec;
}

// wp_search must already stand on the word with this ordinal, because the short cut steps from
// word_at and does not check that the two belong together. In a group with ordinals 10 to 12 it
// serves 10 and 11; for 12 the full walk runs.
int WpNextWordRecord(int ordinal) {
    WpSearchState& s = wp_search;
    // Inside the third-letter group the next record follows this one; at the group's end the
    // walk from the start finds the next group (once per group, never per word).
    if (BlockReady() && s.word_at >= 0 && s.g3_at >= 0 && ordinal >= s.g3_first &&
        ordinal + 1 < s.g3_first + G3Count(s.g3)) {
        const int rec = s.word_at + 4 + WpHdrLength(Get32(wpDict.wp_user_entries + s.word_at));
        if (rec + 4 <= wpDict.wp_mem_used) {
            s.word_at = rec;
            s.word = Get32(wpDict.wp_user_entries + rec);
            return rec;
        }
    }
    return WpWordByOrdinal(ordinal + 1);
}

int WpGetWordText(int ordinal, uint32_t* header, char* text) {
    const int rec = WpWordByOrdinal(ordinal);
    if (rec < 0) return 0;
    return WpSearchWordText(header, text);
}

// Rebuilds the word from the letters in its three group headers and the record's suffix. The text
// buffer needs room for 3 letters, up to 31 more and the closing zero; header may be null.
int WpSearchWordText(uint32_t* header, char* text) {
    const int rec = wp_search.word_at;
    if (!BlockReady() || rec < 0 || wp_search.g3_at < 0) return 0;
    const uint8_t* b = wpDict.wp_user_entries;
    // The header is read from the block again, since wp_search.word is a copy that can be older
    // than the block.
    const uint32_t h = Get32(b + rec);
    const int sl = WpHdrLength(h);
    text[0] = static_cast<char>(wp_search.g1[0]);
    text[1] = static_cast<char>(wp_search.g2[0]);
    text[2] = static_cast<char>(G3Letter(wp_search.g3));
    memcpy(text + 3, b + rec + 4, static_cast<size_t>(sl));
    text[3 + sl] = 0;
    if (header) *header = h;
    return 1;
}

int WpGetWordTextOnly(int ordinal, char* text) { return WpGetWordText(ordinal, nullptr, text); }

void WpSetWordHeader(int ordinal, uint32_t header) {
    const int rec = WpWordByOrdinal(ordinal);
    if (!FRAME_CHECK(rec >= 0)) return;
    const uint32_t old = Get32(wpDict.wp_user_entries + rec);
    // The stored length is kept whatever the caller passes, because the walks use it to find the
    // next record. A different length would throw off every record after it in the group.
    Put32(wpDict.wp_user_entries + rec, WpHdrSetLength(header, WpHdrLength(old)));
    wpDict.WpDirty = 1;
}

namespace {

// Every word of a first letter: c -> (c AND 0x0F) + ((c AND 0xF1) >> 1), so 255 becomes 135.
void AgeLetter(int g1_at, int g1_first) {
    ForEachWordOfG1(g1_at, g1_first, [](int, int rec) {
        // Byte 2 of the header is the use count in all languages. The high half is halved and the
        // low half kept: 40 becomes 8 + 16 = 24, while counts below 16 do not change.
        uint8_t* p = wpDict.wp_user_entries + rec + 2;
        *p = static_cast<uint8_t>((*p & 0x0F) + ((*p & 0xF1) >> 1));
    });
}

// Looking up the word moves wp_search, so WpUseWord puts its own search back afterwards.
void ClearRecencyFlag(int ordinal) {
    const int rec = WpWordByOrdinal(ordinal);
    if (!FRAME_CHECK(rec >= 0 && "search_addr")) return;
    Put32(wpDict.wp_user_entries + rec, WpHdrSetInRecency(Get32(wpDict.wp_user_entries + rec), 0));
}

// Adds delta to every ordinal at or above threshold in the lists of the letters from first on.
void ShiftRecency(int first_letter, int threshold, int delta) {
    const LangDef& d = wpDict.lang_def[CurrentLanguage()];
    for (int l = first_letter; l < d.num_chars; ++l) {
        uint16_t* list = wpDict.recency_lists[l];
        if (!list) continue;
        for (int i = 0; i < d.recency_sizes[l]; ++i)
            if (list[i] != 0 && list[i] >= threshold) list[i] = static_cast<uint16_t>(list[i] + delta);
    }
}

}  // namespace

// Moves the word to the front of its letter's recency list and raises its use count. A word that
// drops off the end of a full list loses its recency flag, which keeps flags and lists in step.
void WpUseWord(int n) {
    const int rec = WpWordByOrdinal(n);
    if (rec < 0 || !FRAME_CHECK(wpDict.recency_lists[0])) return;
    const WpSearchState found = wp_search;
    const int letter = WpLetterPlace(CurrentLanguage(), found.g1[0]);
    const int cap = WpRecencyCapacity(letter);
    uint32_t h = Get32(wpDict.wp_user_entries + rec);
    int pushed_out = 0;
    bool absent = true;
    if (cap > 0) {
        uint16_t* list = wpDict.recency_lists[letter];
        int place = WpRecencyPlace(letter, n);
        absent = place < 0;
        const int last = list[cap - 1];
        // An absent word takes the last slot. With capacity 5 and the list 7 9 4 2 8, using 4
        // gives 4 7 9 2 8, while using 12 gives 12 7 9 4 2 and pushes out 8.
        if (absent) place = cap - 1;
        for (int i = place; i > 0; --i) list[i] = list[i - 1];
        list[0] = static_cast<uint16_t>(n);
        h = WpHdrSetInRecency(h, 1);
        if (absent && last != 0 && last != n) pushed_out = last;
    }
    // In language 1 a use changes the recency list and flag but not the count.
    if (CurrentLanguage() != 1) {
        const int c = WpHdrUseCount(h);
        if (c < 255) {
            h = WpHdrSetUseCount(h, c + 1);
        } else {
            // Ageing brings the highest counts down to 135, so 136 keeps this word ahead of all
            // others of its letter. The header copy in h is still good, as ageing touches nothing
            // but the count that is replaced here.
            AgeLetter(found.g1_at, found.g1_first);
            h = WpHdrSetUseCount(h, 136);
        }
    }
    Put32(wpDict.wp_user_entries + rec, h);
    if (pushed_out) ClearRecencyFlag(pushed_out);
    wp_search = found;
    wpDict.WpDirty = 1;
}

// Makes the word the most used of its first letter by giving it the highest count there plus one:
// with a highest count of 40 it gets 41. The recency list and flag are left alone.
int WpPromoteWord(const char* text) {
    const int n = WpFindWord(text);
    if (n == 0) return 0;
    const int rec = wp_search.word_at;
    const int g1_at = wp_search.g1_at, g1_first = wp_search.g1_first;
    int m = 0;
    ForEachWordOfG1(g1_at, g1_first, [&m](int, int r) {
        const int c = wpDict.wp_user_entries[r + 2];
        if (c > m) m = c;
    });
    if (m == 255) {
        AgeLetter(g1_at, g1_first);
        // No count can exceed 15 + 120 = 135 after ageing, so the word gets 136 without another
        // scan.
        m = 135;
    }
    wpDict.wp_user_entries[rec + 2] = static_cast<uint8_t>(m + 1);
    wpDict.WpDirty = 1;
    return 1;
}

// Returns the new word's ordinal or one of the WP_ADD codes. All refusals come before the first
// write, so a refused word leaves the block unchanged. The length and recency flag in the given
// header are replaced. Afterwards wp_search still describes the state before the insertion, so
// look the word up again before using it.
int WpAddWord(const char* text, uint32_t header) {
    const int language = CurrentLanguage();
    const int L = static_cast<int>(strnlen(text, WP_MAX_WORD + 1));
    if (L < WP_MIN_WORD) return WP_ADD_TOO_SHORT;
    if (L > WP_MAX_WORD) return WP_ADD_TOO_LONG;
    for (int i = 0; i < 3; ++i)
        if (WpLetterPlace(language, static_cast<uint8_t>(text[i])) < 0) return WP_ADD_NOT_LETTER;
    // A word is the same word with or without a replacement ending: "carry" is there when
    // "carry{i" is, and the other way round.
    char shown[WP_MAX_WORD + 1];
    memcpy(shown, text, static_cast<size_t>(L));
    shown[L] = 0;
    if (char* brace = strchr(shown, WP_END_LETTER)) *brace = 0;
    if (WpFindWord(shown) > 0) return WP_ADD_PRESENT;
    // The search is run again with the text itself, since WpFindWord was given the shortened form
    // and may have returned without locating anything.
    if (!WpLocateFirst3(text)) return WP_ADD_NO_ROOM;
    const WpSearchState s = wp_search;
    uint8_t* b = wpDict.wp_user_entries;
    const char* t = text + 3;
    const int tl = L - 3;
    int ordinal = s.g3_first;
    int insert_at = s.g3_at + 4;
    if (s.found_g3) {
        for (int k = 0; k < G3Count(s.g3); ++k) {
            const int sl = WpHdrLength(Get32(b + insert_at));
            const int c = CompareSuffix(b + insert_at + 4, sl, t, tl);
            if (c == 0) return WP_ADD_PRESENT;
            if (c > 0) break;
            insert_at += 4 + sl;
            ++ordinal;
        }
    } else {
        insert_at = s.g3_at;
    }
    const int record = 4 + tl;
    // A six-letter word has a record of 4 + 3 = 7 bytes. It needs 7 bytes in an existing group, 11
    // with a new third-letter header and 17 when the second-letter header is new as well.
    const int needed = record + (s.found_g2 ? 0 : 6) + (s.found_g3 ? 0 : 4);
    // Every limit of the packed headers holds, or the word is refused.
    if (wpDict.wp_mem_used + needed > WP_MAX_MEM || WpWordCount() >= WP_MAX_WORDS) return WP_ADD_NO_ROOM;
    const int g1_words = Get16(b + s.g1_at + 2), g1_size = Get16(b + s.g1_at + 4);
    if (g1_words + 1 > kGroupMax || g1_size + needed > kGroupMax) return WP_ADD_NO_ROOM;
    if (!s.found_g2 && b[s.g1_at + 1] + 1 > kChildMax) return WP_ADD_NO_ROOM;
    if (s.found_g2) {
        const int g2_words = Get16(b + s.g2_at + 2), g2_size = Get16(b + s.g2_at + 4);
        if (g2_words + 1 > kGroupMax || g2_size + needed > kGroupMax) return WP_ADD_NO_ROOM;
        if (!s.found_g3 && b[s.g2_at + 1] + 1 > kChildMax) return WP_ADD_NO_ROOM;
    }
    if (s.found_g3 && (G3Count(s.g3) + 1 > G3MaxWords(language) || G3Size(s.g3) + needed > G3MaxBytes(language)))
        return WP_ADD_NO_ROOM;
    if (!s.found_g3 && needed - (s.found_g2 ? 0 : 6) > G3MaxBytes(language)) return WP_ADD_NO_ROOM;

    // Open the gap at the new group headers or the record.
    const int gap_at = !s.found_g2 ? s.g2_at : (!s.found_g3 ? s.g3_at : insert_at);
    // The tail, end header included, moves up before anything is written. The source and target
    // overlap, which memmove allows. Headers above the gap keep their offsets, so s.g1_at and the
    // offsets of existing groups remain valid below.
    memmove(b + gap_at + needed, b + gap_at, static_cast<size_t>(wpDict.wp_mem_used - gap_at));
    int at = gap_at;
    if (!s.found_g2) {
        b[at] = static_cast<uint8_t>(text[1]);
        b[at + 1] = 1;
        Put16(b + at + 2, 1);
        // A new second-letter group consists of just its header, one third-letter header and the
        // record, so its size equals "needed".
        Put16(b + at + 4, needed);
        at += 6;
    } else {
        uint8_t* g2 = b + s.g2_at;
        if (!s.found_g3) g2[1] = static_cast<uint8_t>(g2[1] + 1);
        Put16(g2 + 2, Get16(g2 + 2) + 1);
        Put16(g2 + 4, Get16(g2 + 4) + needed);
    }
    if (!s.found_g3) {
        WriteG3(at, G3Make(static_cast<uint8_t>(text[2]), 1, record + 4));
        at += 4;
    } else {
        WriteG3(s.g3_at, G3Make(G3Letter(s.g3), G3Count(s.g3) + 1, G3Size(s.g3) + needed));
    }
    // The length must match the suffix written below, and the flag starts off because the new word
    // is in no list yet.
    header = WpHdrSetInRecency(WpHdrSetLength(header, tl), 0);
    Put32(b + at, header);
    memcpy(b + at + 4, t, static_cast<size_t>(tl));
    uint8_t* g1 = b + s.g1_at;
    if (!s.found_g2) g1[1] = static_cast<uint8_t>(g1[1] + 1);
    Put16(g1 + 2, Get16(g1 + 2) + 1);
    Put16(g1 + 4, Get16(g1 + 4) + needed);
    wpDict.wp_mem_used += needed;
    // The word that had this ordinal, and all after it, move up by one: with a new word at 50, an
    // entry of 50 becomes 51 and 49 stays.
    ShiftRecency(WpLetterPlace(language, static_cast<uint8_t>(text[0])), ordinal, 1);
    wpDict.WpDirty = 1;
    return ordinal;
}

// Removes the record WpFindWord finds, which may be the form with a replacement ending. Group
// headers left empty go with it, except the first-letter header, which stays for later inserts.
int WpDeleteWord(const char* text) {
    const int n = WpFindWord(text);
    if (n == 0) return 0;
    const WpSearchState s = wp_search;
    uint8_t* b = wpDict.wp_user_entries;
    const uint32_t h = Get32(b + s.word_at);
    const bool last_in_g3 = G3Count(s.g3) == 1;
    const bool last_in_g2 = last_in_g3 && b[s.g2_at + 1] == 1;
    int cut_at = s.word_at, cut = 4 + WpHdrLength(h);
    // A group's only record directly follows its header, so the cut simply grows backwards. With a
    // three-letter suffix it is 7 bytes, 11 with the third-letter header and 17 with the
    // second-letter header too.
    if (last_in_g3) {
        cut_at = s.g3_at;
        cut += 4;
    }
    if (last_in_g2) {
        cut_at = s.g2_at;
        cut += 6;
    }
    memmove(b + cut_at, b + cut_at + cut, static_cast<size_t>(wpDict.wp_mem_used - cut_at - cut));
    wpDict.wp_mem_used -= cut;
    memset(b + wpDict.wp_mem_used, 0, static_cast<size_t>(cut));
    uint8_t* g1 = b + s.g1_at;
    if (last_in_g2) g1[1] = static_cast<uint8_t>(g1[1] - 1);
    Put16(g1 + 2, Get16(g1 + 2) - 1);
    Put16(g1 + 4, Get16(g1 + 4) - cut);
    // When the second-letter group was cut out, other data now lies at its offset, so its counts
    // must not be written.
    if (!last_in_g2) {
        uint8_t* g2 = b + s.g2_at;
        if (last_in_g3) g2[1] = static_cast<uint8_t>(g2[1] - 1);
        Put16(g2 + 2, Get16(g2 + 2) - 1);
        Put16(g2 + 4, Get16(g2 + 4) - cut);
        if (!last_in_g3) WriteG3(s.g3_at, G3Make(G3Letter(s.g3), G3Count(s.g3) - 1, G3Size(s.g3) - cut));
    }
    const int letter = WpLetterPlace(CurrentLanguage(), static_cast<uint8_t>(text[0]));
    if (WpHdrInRecency(h)) {
        const int place = WpRecencyPlace(letter, n);
        const int cap = WpRecencyCapacity(letter);
        if (place >= 0) {
            uint16_t* list = wpDict.recency_lists[letter];
            // The entry is taken out and the gap closed before the ordinals shift. Left in the
            // list, n would turn into n - 1 and name the word before it.
            for (int i = place; i + 1 < cap; ++i) list[i] = list[i + 1];
            list[cap - 1] = 0;
        }
    }
    ShiftRecency(letter, n, -1);
    // The offsets in the old search point to moved or removed data, so they are dropped.
    wp_search = WpSearchState{};
    wpDict.WpDirty = 1;
    return 1;
}

}  // namespace language
