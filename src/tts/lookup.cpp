// Dictionary lookup for the LTS task: the user dictionary (binary search), the third slot and
// the shared main dictionary (a stepped search that crawls at the end, with the neighbour of
// a capitalisation pair and the phrase brackets of the entry's form class); and the listings
// of both dictionaries.
#include <cctype>
#include <cstring>
#include <string>

#include "dict.h"
#include "lts.h"
#include "platform/files.h"

namespace tts {

namespace {

// Answers of a probe at one entry: a hit, or the side of the table on which to go on. main_find
// and user_find steer by them, so the entries must be sorted in the order where_to_look compares
// by.
constexpr int HIT = 1, LOOK_HIGHER = 65535, LOOK_LOWER = 65534;

// Folds ASCII letters only; bytes above 127 pass through unchanged and sort by their unsigned
// value.
int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// A lower-case letter of the entry matches that letter in either case; other characters must
// be equal.
bool chars_match(uint8_t entry, uint8_t text) {
    // The match is one-sided: entry "polish" takes the texts "polish" and "Polish", while entry
    // "Polish" refuses "polish". This is what lets a dictionary hold both spellings with different
    // pronunciations.
    if (entry >= 'a' && entry <= 'z') return text == entry || text == entry - 32;
    return entry == text;
}

// One search in progress. The word is borrowed and must outlive the search; len bounds it. dlook
// reads the abbreviation flag from st and leaves in kind how the entry matched.
struct Lookup {
    TtsHandle* h;
    LtsState* st;
    const TtsDictionary* dict;
    const char* word;
    size_t len;
    int kind = 1;   // 2 when a trailing "." of the entry took part
};

// Gives the direction after dlook has found a mismatch, comparing from the start without regard to
// case.
int where_to_look(TtsHandle* h, const Lookup& L, const char* entry) {
    const bool trace = TtsSwitch(h->kernel, 0x4000, 0x10);
    size_t i = 0;
    for (; i < L.len && entry[i] && upper(static_cast<uint8_t>(L.word[i])) == upper(static_cast<uint8_t>(entry[i])); ++i) {
    }
    // The spellings are equal but for case, yet dlook refused the entry, so a capital in it met a
    // small letter. Word "polish" at entry "Polish" goes higher, because the uncapitalised entry
    // of a pair stands after the capitalised one.
    if (i == L.len && !entry[i]) {
        if (trace) TtsTrace(h, "ls_dict_where_to_look:  w-t-l match. LOOK_HIGHER\n");
        return LOOK_HIGHER;
    }
    // The end of either string counts as 0, so a prefix sorts before any longer spelling.
    const int w = i < L.len ? upper(static_cast<uint8_t>(L.word[i])) : 0;
    const int e = upper(static_cast<uint8_t>(entry[i]));
    if (w <= e) {
        if (trace) TtsTrace(h, "ls_dict_where_to_look:  w-t-l. LOOK_LOWER\n");
        return LOOK_LOWER;
    }
    if (trace) TtsTrace(h, "ls_dict_where_to_look:  w-t-l. LOOK_HIGHER\n");
    return LOOK_HIGHER;
}

// Compares the word with the entry at index. An index outside the table is answered with the
// direction back into it, so callers may probe a neighbour without reading past the ends.
int dlook(Lookup& L, int64_t index) {
    TtsHandle* h = L.h;
    const bool trace = TtsSwitch(h->kernel, 0x4000, 0x10);
    const int64_t n = L.dict->count;
    if (index < 0) {
        if (trace) TtsTrace(h, "ls_dict_dlook:  limit. LOOK_HIGHER\n");
        return LOOK_HIGHER;
    }
    if (index > n - 1) {
        if (trace) TtsTrace(h, "ls_dict_dlook:  limit. LOOK_LOWER\n");
        return LOOK_LOWER;
    }
    const DictEntryView e = DictionaryEntry(*L.dict, static_cast<uint32_t>(index));
    if (trace) TtsTrace(h, "ls_dict_dlook:%s\n", e.spelling);
    size_t i = 0;
    for (; i < L.len && e.spelling[i]; ++i) {
        if (!chars_match(static_cast<uint8_t>(e.spelling[i]), static_cast<uint8_t>(L.word[i]))) {
            // At the first entry a mismatch answers higher even when the word sorts before it, and
            // at the last entry lower. Nothing lies beyond, so the answer points inwards: a
            // downward crawl in main_find sees the direction change and stops, and user_find
            // closes its range.
            if (index == 0) {
                if (trace) TtsTrace(h, "ls_dict_dlook:  limit. LOOK_HIGHT\n");
                return LOOK_HIGHER;
            }
            if (index == n - 1) return LOOK_LOWER;
            return where_to_look(h, L, e.spelling);
        }
    }
    if (i == L.len && e.spelling[i]) {
        // For an abbreviation, "etc" hits the entry "etc." though the word came without its
        // period. Without the flag the entry is merely longer, and the search goes lower.
        if (L.st->abbrev && e.spelling[i] == '.' && !e.spelling[i + 1]) {
            L.kind = 2;
            return HIT;
        }
        if (trace) TtsTrace(h, "ls_dict_dlook:  short string. LOOK_LOWER\n");
        return LOOK_LOWER;
    }
    if (i < L.len) {
        if (trace) TtsTrace(h, "ls_dict_dlook:  long string. LOOK_HIGHER\n");
        return LOOK_HIGHER;
    }
    if (trace) TtsTrace(h, "ls_dict_find_word:  HIT\n");
    L.kind = 1;
    return HIT;
}

void write_pronunciation(TtsHandle* h, const char* p) {
    LtsWriteCodes(h, reinterpret_cast<const uint8_t*>(p));
}

}  // namespace

namespace {

// The main dictionary's entry for the word (the capitalised or uncapitalised one of a pair,
// as the word is written), or -1; L.kind tells how it matched. Writes nothing.
int64_t main_find(Lookup& L) {
    TtsHandle* h = L.h;
    const TtsDictionary& dict = *L.dict;
    const bool trace = TtsSwitch(h->kernel, 0x4000, 0x10);
    const int64_t n = dict.count;
    if (n <= 0) return -1;   // an empty main dictionary misses without searching
    // The start is the middle and the steps halve from a quarter. With 15 entries and the word at
    // index 8 the probes are 7, 10 (up 3), 9 (down 1), then a crawl to 8. Rounding down makes the
    // steps fall short of some entries, which is why the crawl follows.
    int64_t index = n / 2, step = n / 4;
    int r = dlook(L, index);
    int last = 0;
    while (r != HIT) {
        if (step > 0) {
            if (trace) TtsTrace(h, r == LOOK_HIGHER ? "ls_dict_find_word:  up \n" : "ls_dict_find_word:  down \n");
            index += r == LOOK_HIGHER ? step : -step;
            step /= 2;
            last = r;
            r = dlook(L, index);
            continue;
        }
        // Crawl one entry at a time in the last direction until the answer changes.
        if (!last) last = r;
        // The word would lie between this entry and the one just left, so it is not in the table.
        if (r != last) break;
        if (trace) TtsTrace(h, "ls_dict_find_word:  crawling, stat=%x\n", static_cast<unsigned>(r));
        // Stops at the edge; another step would leave the table.
        if ((r == LOOK_HIGHER && index >= n - 1) || (r == LOOK_LOWER && index <= 0)) break;
        index += r == LOOK_HIGHER ? 1 : -1;
        r = dlook(L, index);
    }
    if (r != HIT) {
        if (trace) TtsTrace(h, "ls_dict_find_word:  miss \n");
        return -1;
    }
    // A pair of entries that differ only in capitalisation: a capitalised word takes the
    // capitalised one, an uncapitalised word the other. The neighbour stays inside the table.
    const uint8_t c0 = static_cast<uint8_t>(L.word[0]);
    // A one-letter word has no second letter and is not all capitals, so "A" counts as
    // uncapitalised below.
    const uint8_t c1 = L.len > 1 ? static_cast<uint8_t>(L.word[1]) : 0;
    // A word in capitals ("CIA") takes the entry in capitals (an acronym) too.
    bool all_caps = L.len > 1;
    for (size_t i = 0; i < L.len; ++i) all_caps = all_caps && std::isupper(static_cast<uint8_t>(L.word[i]));
    const bool capitalised = std::isupper(c0) && (std::islower(c1) || all_caps);
    if (trace) TtsTrace(h, "ls_dict_find_word:  cap:%x\n", capitalised ? 1u : 0u);
    const char* spelling = DictionaryEntry(dict, static_cast<uint32_t>(index)).spelling;
    const bool entry_upper = std::isupper(static_cast<uint8_t>(spelling[0]));
    int64_t other = -1;
    // Relies on the pair being adjacent, capitalised first. If "Polish" hit the entry "polish",
    // the entry before it is tried.
    if (capitalised && !entry_upper) other = index - 1;
    if (!capitalised && entry_upper) other = index + 1;
    if (other >= 0 && other < n) {
        if (trace) TtsTrace(h, "ls_dict_find_word:  capit. homograph reverse");
        // The neighbour is probed with a copy, so the kind of the first match survives when the
        // neighbour is a different word.
        Lookup M = L;
        if (dlook(M, other) == HIT) {
            index = other;
            L.kind = M.kind;
        }
    }
    return index;
}

// The user dictionary's entry for the word (binary search), or -1. Writes nothing.
int64_t user_find(Lookup& L) {
    // Needs at least one entry, since high would otherwise start at -1. Unlike main_find it takes
    // the first hit and does not look at a capitalisation neighbour.
    if (!L.dict->count) return -1;
    int64_t low = 0, high = static_cast<int64_t>(L.dict->count) - 1;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        const int r = dlook(L, mid);
        if (r == HIT) return mid;
        if (r == LOOK_LOWER) high = mid - 1;
        else low = mid + 1;
    }
    return -1;
}

}  // namespace

// Looks up st->lookup and, on a hit, writes the phrase brackets and pronunciation to the output
// and updates the current form class. Returns 0 with nothing written on a miss, else the match
// kind 1 or 2.
int ls_dict_find_word(TtsHandle* h, LtsState* st, const TtsDictionary& dict) {
    const bool trace = TtsSwitch(h->kernel, 0x4000, 0x10);
    Lookup L{h, st, &dict, st->lookup, std::strlen(st->lookup)};
    const int64_t index = main_find(L);
    if (index < 0) return 0;
    DictEntryView e = DictionaryEntry(dict, static_cast<uint32_t>(index));
    // Entries with the top bit set leave the choice of reading to HomographRule. An index outside
    // the table keeps the entry found.
    if (e.form_class & 0x80000000u) {
        const uint32_t chosen = HomographRule(h, static_cast<uint32_t>(index));
        if (chosen < dict.count) e = DictionaryEntry(dict, chosen);
    }
    if (trace) TtsTrace(h, "ls_dict_find_word:  HIT complete.\n");
    // A reference, so the assignments below change the current word's class. A class already set
    // is kept; only the top bit is added to it.
    uint32_t& slot = LtsCurrentFormClass(h);
    if (!slot) slot = e.form_class;
    else if (e.form_class & 0x80000000u) slot |= 0x80000000u;
    if (!st->single_letter) {
        const uint32_t fc = e.form_class;
        // Both brackets go out before the pronunciation. A class of 0x2021000 writes start and
        // end; exactly 0x20000 writes the end alone, while 0x20001 writes neither.
        if ((fc & 0x2000000u) && (fc & 0x1000u)) LtsWriteCode(h, SYM_PHRASE_START);
        if (((fc & 0x2000000u) && (fc & 0x20000u)) || fc == 0x20000u) LtsWriteCode(h, SYM_PHRASE_END);
    }
    write_pronunciation(h, e.pronunciation);
    if (trace) TtsTrace(h, "ls_dict_find_word:  HIT");
    st->hit_kind = L.kind;
    return L.kind;
}

// Binary search of a user dictionary (and of the third slot).
int UserDictLookup(TtsHandle* h, LtsState* st, const TtsDictionary& dict) {
    Lookup L{h, st, &dict, st->lookup, std::strlen(st->lookup)};
    const int64_t index = user_find(L);
    if (index < 0) return 0;
    // Writes the codes alone: user entries get no homograph choice, form class or phrase brackets
    // here.
    write_pronunciation(h, DictionaryEntry(dict, static_cast<uint32_t>(index)).pronunciation);
    return L.kind;
}

// Finds a reading without writing any codes: the user dictionary first, then the main one, nullptr
// if both miss. The result points into the dictionary's own storage, so the caller must not free
// it. HomographRule is not consulted.
const char* LtsDictReading(TtsHandle* h, const std::string& spelling) {
    LtsState* st = LtsStateOf(h);
    TtsLanguageSlot& slot = h->kernel->slots[0];
    {
        std::lock_guard lk(UserDictLock(h));
        Lookup L{h, st, &slot.user, spelling.c_str(), spelling.size()};
        const int64_t index = user_find(L);
        if (index >= 0) return DictionaryEntry(slot.user, static_cast<uint32_t>(index)).pronunciation;
    }
    Lookup L{h, st, &slot.main, spelling.c_str(), spelling.size()};
    const int64_t index = main_find(L);
    return index >= 0 ? DictionaryEntry(slot.main, static_cast<uint32_t>(index)).pronunciation : nullptr;
}

// Looks up the characters from first up to end and writes the pronunciation of a hit. The user
// dictionary goes before slot 1 and the main dictionary, so a user's entry overrides a built-in
// one. Returns 0 on a miss, and leaves the result in hit_kind too.
int LtsDictLookup(TtsHandle* h, const LtsChar* chars, int first, int end, int kind) {
    LtsState* st = LtsStateOf(h);
    TtsKernel* k = h->kernel;
    TtsLanguageSlot& slot = k->slots[0];
    const uint32_t say = k->say_mode;
    st->abbrev = false;
    st->single_letter = false;
    st->hit_kind = 0;
    int n = 0;
    // Letter modes take just the first character and ignore end, so chars[first] must exist.
    if (kind == 4 || say == 2 || say == 16) {
        st->lookup[n++] = static_cast<char>(chars[first].ch);
        st->single_letter = true;
    } else {
        st->abbrev = kind == 1;
        st->single_letter = kind == 3;
        // Longer words are cut at kLtsWordMax characters, and the cut form is what gets looked up.
        for (int i = first; i < end && n < kLtsWordMax; ++i) st->lookup[n++] = static_cast<char>(chars[i].ch);
    }
    st->lookup[n] = 0;
    if (n == 0) return 0;
    int result = 0;
    auto try_user = [&](const TtsDictionary& d) {
        if (!d.count) return 0;
        // An abbreviation is first tried with its period spelled out, "etc" as "etc.", and a hit
        // gives 2. The flag is off meanwhile so that dlook wants the period exactly. The length
        // test leaves room for the period and the NUL; both flag and word are restored before the
        // plain try.
        if (st->abbrev && n < kLtsWordMax) {
            st->lookup[n] = '.';
            st->lookup[n + 1] = 0;
            const bool saved = st->abbrev;
            st->abbrev = false;
            const int r = UserDictLookup(h, st, d);
            st->abbrev = saved;
            st->lookup[n] = 0;
            if (r) return 2;
        }
        return UserDictLookup(h, st, d) ? 1 : 0;
    };
    {
        std::lock_guard lk(UserDictLock(h));
        result = try_user(slot.user);
    }
    if (!result) result = try_user(k->slots[1].user);
    if (!result && slot.main.count) {
        // The word "a" bypasses the main dictionary unless it is being read as a letter, so
        // without a user entry it returns 0.
        if (!(n == 1 && (st->lookup[0] == 'a' || st->lookup[0] == 'A') && !st->single_letter)) {
            result = ls_dict_find_word(h, st, slot.main);
            // Suffix stripping is a last resort, for words of at least three characters that the
            // main dictionary lacks.
            if (!result && n >= 3) result = SuffixStripLookup(h, st->lookup, 0);
        }
    }
    if (TtsSwitch(k, 0x4000, 0x2)) TtsTrace(h, "\n(%d)", result);
    if (!result && TtsSwitch(k, 0x4000, 0x8)) {
        TraceWordToFile(reinterpret_cast<const uint8_t*>(st->lookup), n, kind == 1 ? "Abbr Miss-hit" : "Word Miss-hit");
        std::string s = kind == 1 ? "\nAbbr Miss-hit:" : "\nWord Miss-hit:";
        char b[16];
        for (int i = 0; i < n; ++i) {
            std::snprintf(b, sizeof b, "%c(%02x)", st->lookup[i], static_cast<uint8_t>(st->lookup[i]));
            s += b;
        }
        TtsDebugLogWrite(h, s.c_str());
    }
    st->hit_kind = result;
    return result;
}

namespace {

// Joins the two-character symbol names with single blanks, dropping the padding of a one-letter
// name: "x " and "yz" give "x yz".
std::string names2(const char* pron) {
    std::string s;
    for (const char* p = pron; *p; ++p) {
        const char* n = SymbolName2(static_cast<uint8_t>(*p));
        s += n[0];
        if (n[1] != ' ') s += n[1];
        if (p[1]) s += ' ';
    }
    return s;
}

// Symbols without a one-character name are left out, so the result can be shorter than the
// pronunciation.
std::string names1(const char* pron) {
    std::string s;
    for (const char* p = pron; *p; ++p) {
        const char c = SymbolName1(static_cast<uint8_t>(*p));
        if (c) s += c;
    }
    return s;
}

}  // namespace

// The text holds the spelling, a NUL and the symbol names, so readers must go by the string's size
// to reach the second part. False, with out untouched, for an index past the end.
bool UserDictEntryText(const TtsDictionary& d, uint32_t index, std::string* out) {
    if (index >= d.count) return false;
    const DictEntryView e = DictionaryEntry(d, index);
    *out = std::string(e.spelling) + '\0' + names2(e.pronunciation);
    return true;
}

int32_t MainDictFind(const TtsDictionary& d, const std::string& spelling) { return UserDictFind(d, spelling); }

std::string DictionaryListText(const TtsDictionary& d, bool user) {
    std::string out;
    char b[64];
    std::snprintf(b, sizeof b, user ? "Total user dictionary entries: %u\n\n" : "Total dictionary entries: %u\n\n", d.count);
    out += b;
    for (uint32_t i = 0; i < d.count; ++i) {
        const DictEntryView e = DictionaryEntry(d, i);
        out += std::string(e.spelling) + ", " + names2(e.pronunciation) + ", " + names1(e.pronunciation);
        if (!user) {
            out += ",";
            // A main entry whose form class is 0 is listed as "none", which keeps the last column
            // filled.
            bool any = false;
            for (int bit = 0; bit < 32; ++bit)
                if (e.form_class & (1u << bit)) {
                    out += std::string(" ") + FormClassBitName(bit);
                    any = true;
                }
            if (!any) out += " none";
        }
        out += "\n";
    }
    return out;
}

// Takes no lock itself, so a caller listing the user dictionary must keep it from being edited
// meanwhile.
TtsResult DictionaryList(const TtsDictionary& d, bool user, const std::string& device_path) {
    const std::string text = DictionaryListText(d, user);
    return plat::write_file_atomic(device_path, text) ? TTS_OK : TTS_ERROR;
}

}  // namespace tts
