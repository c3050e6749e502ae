// The phoneme inventory, the clause symbol scan (marks tidied, then symbols to phonemes with
// their flags) and the allophone rules (phonemes to segments).
#include <vector>

#include "ph_engine.h"

namespace tts {

// Turns the clause's symbols into the segment list in two calls that must come in order.
// PhClauseScan copies the symbol arrays into a vector, has stage_one tidy the marks in place, then
// folds the marks into flags on the phonemes of e.ph and sets the mode, word count and clause
// type. PhAllophones reads e.ph and that mode, applies its rules from left to right and fills
// e.seg. Some rules change phonemes still ahead in e.ph, so the order of rules and positions
// matters. The inventory is indexed by PhCode, and its feature bits drive most of the tests.
const PhPhoneme kPhInventory[kPhonemeCount] = {
    {"_", '_', 0x10, 0, 305, 7},          {"iy", 'i', 0x1f, 0x80, 170, 80},    {"ih", 'I', 0x1f, 0, 160, 80},
    {"ey", 'e', 0x1f, 0x80, 200, 110},    {"eh", 'E', 0x1f, 0, 160, 80},       {"ae", '@', 0x1f, 0, 230, 80},
    {"aa", 'a', 0x1f, 0, 240, 90},        {"ay", 'A', 0x1f, 0, 250, 100},      {"aw", 'W', 0x1f, 0, 260, 110},
    {"ah", '^', 0x1f, 0, 160, 70},        {"ao", 'c', 0x1f, 0, 240, 100},      {"ow", 'o', 0x1f, 0, 220, 90},
    {"oy", 'O', 0x1f, 0, 220, 110},       {"uh", 'U', 0x1f, 0, 170, 80},       {"uw", 'u', 0x1f, 0, 210, 80},
    {"rr", 'R', 0x1f, 0, 180, 90},        {"yu", 'Y', 0x41f, 0x40, 230, 100},  {"ax", 'x', 0x1f, 0, 120, 50},
    {"ix", '|', 0x1f, 0, 120, 50},        {"ir", 'B', 0x1f, 0, 230, 120},      {"er", 'K', 0x1f, 0, 250, 120},
    {"ar", 'P', 0x1f, 0, 250, 120},       {"or", 'M', 0x1f, 0, 250, 120},      {"ur", 'j', 0x1f, 0, 230, 120},
    {"w", 'w', 0x71a, 0, 60, 15},         {"yx", 'y', 0x71a, 0xc0, 75, 30},    {"r", 'r', 0x71a, 0, 65, 30},
    {"l", 'l', 0x71a, 0, 75, 40},         {"hx", 'h', 0x110, 0, 70, 35},       {"rx", 'R', 0x31a, 0, 120, 70},
    {"lx", 'l', 0x31a, 0, 100, 70},       {"m", 'm', 0x259a, 0x1, 70, 60},     {"n", 'n', 0x259a, 0x8, 65, 35},
    {"nx", 'G', 0x259a, 0x10, 80, 50},    {"el", 'L', 0x1b, 0, 160, 110},      {"dz", 'D', 0x2962, 0x2, 60, 35},
    {"en", 'N', 0x249b, 0x8, 150, 100},   {"f", 'f', 0x120, 0x1, 100, 60},     {"v", 'v', 0x122, 0x1, 70, 55},
    {"th", 'T', 0x120, 0x2, 100, 40},     {"dh", 'D', 0x122, 0x2, 60, 35},     {"s", 's', 0x120, 0x8, 115, 65},
    {"z", 'z', 0x122, 0x8, 75, 60},       {"sh", 'S', 0x120, 0x4, 115, 60},    {"zh", 'Z', 0x122, 0x4, 70, 50},
    {"p", 'p', 0x2960, 0x1, 85, 70},      {"b", 'b', 0x2962, 0x1, 80, 60},     {"t", 't', 0x2960, 0x8, 85, 50},
    {"d", 'd', 0x2962, 0x8, 80, 40},      {"k", 'k', 0x2960, 0x10, 90, 75},    {"g", 'g', 0x2962, 0x10, 90, 65},
    {"dx", '&', 0x2122, 0, 30, 20},       {"tx", 'Q', 0x2962, 0x28, 70, 50},   {"q", 'q', 0x2002, 0x20, 30, 5},
    {"ch", 'C', 0x2920, 0x4, 160, 100},   {"jh", 'J', 0x2922, 0x4, 100, 70},   {"df", 'F', 0x2120, 0, 30, 20},
};

namespace {

// One symbol with all its side data, so that inserting, erasing or moving a mark keeps its pitch,
// duration and source position together.
struct Sym {
    uint16_t code, ms, pitch;
    uint32_t cls;
    int16_t src;
};

// EL and EN carry F_SYLL but not F_VOWEL, so they count as syllabic yet are no vowels here.
bool is_vowel(int c) { return PhFeat(c) & F_VOWEL; }
bool is_stress_mark(int c) { return c >= MK_SECONDARY && c <= MK_EMPHATIC; }
// These range tests rely on the order of PhMark. MK_PARAGRAPH and MK_CITATION lie past the range
// and are no boundaries.
bool is_boundary(int c) { return c >= MK_SYLLABLE && c <= MK_EXCLAIM; }
bool is_word_or_more(int c) { return c >= MK_WORD && c <= MK_EXCLAIM; }
bool is_phrase_boundary(int c) { return c >= MK_PHRASE_START && c <= MK_EXCLAIM; }
bool is_clause_punct(int c) { return c >= MK_COMMA && c <= MK_EXCLAIM; }
int mark_strength(int c) { return c == MK_EMPHATIC ? 3 : c == MK_PRIMARY ? 2 : 1; }
// Boundary field of a boundary mark.
uint32_t boundary_field(int c) {
    // The values grow with the strength of the boundary, so later stages can compare them with <
    // and >=, and bit 0x100 alone marks a sentence end.
    switch (c) {
    case MK_SYLLABLE: return 0x20;
    case MK_MORPHEME:
    case MK_COMPOUND: return 0x40;
    case MK_WORD: return 0x60;
    case MK_PHRASE_START: return 0x80;
    case MK_PHRASE_END: return 0xA0;
    case MK_SEMICOLON: return 0xC0;
    case MK_COMMA: return 0xE0;
    case MK_PERIOD: return 0x100;
    case MK_QUESTION: return 0x120;
    case MK_EXCLAIM: return 0x140;
    default: return 0;
    }
}

// Legal onset pairs: 2 strong, 1 weak, 0 none.
int onset_pair(int a, int b) {
    // A strong pair may also follow S in a three-consonant onset, as in S T R; a weak pair only
    // stands alone.
    switch (a) {
    case F: return b == R ? 2 : b == L ? 1 : 0;
    case TH:
    case D: return b == R || b == W ? 1 : 0;
    case S: return b == W || b == L || b == P || b == T || b == K || b == M || b == N || b == F ? 1 : 0;
    case SH: return b == W || b == L || b == P || b == T || b == R || b == M || b == N ? 1 : 0;
    case P: return b == L || b == R ? 2 : 0;
    case B: return b == L || b == R ? 1 : 0;
    case T: return b == R ? 2 : b == W ? 1 : 0;
    case K: return b == R || b == L || b == W ? 2 : 0;
    case G: return b == R || b == L || b == W ? 1 : 0;
    default: return 0;
    }
}

void stage_one(PhEngine& e, std::vector<Sym>& s, int rate) {
    bool compound = false;
    int phrase_stress = 0;
    int last_punct = 0;
    // Callers pass i-- to drop the current symbol, so the loop's ++i lands on the one that moved
    // into its place. At i = 0 the unsigned index wraps and comes back to 0.
    auto erase = [&](size_t i) { s.erase(s.begin() + static_cast<long>(i)); };
    for (size_t i = 0; i < s.size(); ++i) {
        int c = s[i].code;
        if (c == MK_COMPOUND) compound = true;
        // Only the first primary mark after a compound mark is weakened, since the flag is cleared
        // here.
        if (c == MK_PRIMARY && compound) {
            s[i].code = MK_SECONDARY;
            c = MK_SECONDARY;
            compound = false;
        }
        if (c == MK_CITATION) {
            erase(i--);
            continue;
        }
        // Hand-placed gestures switch to mode 2, which keeps PhAllophones from adding automatic
        // ones.
        if ((c == MK_RISE || c == MK_FALL || c == MK_RISEFALL) && e.mode == 1) e.mode = 2;
        if (c == MK_PHRASE_START) {
            size_t j = i + 1;
            while (j < s.size() && !(s[j].code >= MK_WORD && s[j].code <= MK_EXCLAIM)) ++j;
            // Reaching a stronger mark before any word mark means that the phrase holds a single
            // word. If clause punctuation follows it, or a new phrase that does not begin with W,
            // the word is no longer opened as a phrase and gets a primary stress.
            if (j < s.size() && s[j].code != MK_WORD) {
                const int b = s[j].code;
                bool take = is_clause_punct(b);
                if (b == MK_PHRASE_START) {
                    size_t k = j + 1;
                    while (k < s.size() && !PhIsPhoneme(s[k].code)) ++k;
                    take = !(k < s.size() && s[k].code == W);
                }
                if (take) {
                    s[i].code = MK_WORD;
                    if (b == MK_PHRASE_START) s[j].code = MK_PHRASE_END;
                    size_t a = i + 1;
                    while (a < s.size() && !PhIsPhoneme(s[a].code) && !is_stress_mark(s[a].code)) ++a;
                    if (a + 1 < s.size() && s[a].code == F && s[a + 1].code == RR) s[a + 1].code = OR;
                    // A stressed "to" ("t" "uh" just before the boundary) is said "t uw". Only
                    // that "uh" changes: in a longer word the symbol two places after the "("
                    // is not the vowel.
                    if (j >= i + 3 && s[j - 2].code == T && s[j - 1].code == UH) s[j - 1].code = UW;
                    // The insertion shifts later symbols, so it comes after the edits that use the
                    // index j. A mark placed before consonants is moved to the vowel when the loop
                    // reaches it.
                    if (i + 1 < s.size() && s[i + 1].code == MK_SECONDARY) s[i + 1].code = MK_PRIMARY;
                    else if (i + 1 < s.size() && s[i + 1].code != MK_PRIMARY && s[i + 1].code != MK_EMPHATIC)
                        s.insert(s.begin() + static_cast<long>(i + 1), Sym{MK_PRIMARY, 0, 0, 0, s[i].src});
                    c = MK_WORD;
                }
            }
        }
        if (is_stress_mark(c)) {
            size_t j = i + 1;
            while (j < s.size() && !PhIsPhoneme(s[j].code) && !is_phrase_boundary(s[j].code)) ++j;
            // A stress mark with no phoneme left before the next phrase boundary has nothing to
            // stress and goes.
            if (j >= s.size() || is_phrase_boundary(s[j].code)) {
                erase(i--);
                continue;
            }
            if (!(PhFeat(s[j].code) & F_SYLL)) {
                // Take over a weaker mark of the same word (an emphatic mark a primary one
                // before a secondary one), else move to the vowel.
                auto find_mark = [&](int m) {
                    for (size_t k = i + 1; k < s.size() && !is_word_or_more(s[k].code); ++k)
                        if (s[k].code == m) return k;
                    return s.size();
                };
                size_t k = s.size();
                if (c == MK_EMPHATIC) k = find_mark(MK_PRIMARY);
                if (k == s.size() && (c == MK_EMPHATIC || c == MK_PRIMARY)) k = find_mark(MK_SECONDARY);
                if (k < s.size()) {
                    // The weaker mark's place takes the stronger code, and its own pitch and
                    // duration are replaced only if the stronger mark brings a pitch.
                    s[k].code = static_cast<uint16_t>(c);
                    if (s[i].pitch) {
                        s[k].pitch = s[i].pitch;
                        s[k].ms = s[i].ms;
                    }
                    erase(i--);
                    continue;
                }
                // The second stage gives a mark's flags to the very next phoneme, so the mark has
                // to stand directly before the vowel. It is dropped if the word ends first or an
                // equal or stronger mark is met.
                Sym mark = s[i];
                size_t p = i + 1;
                bool dropped = false;
                while (p < s.size()) {
                    const int m = s[p].code;
                    if (is_vowel(m)) break;
                    if (is_word_or_more(m)) {
                        dropped = true;
                        break;
                    }
                    if (is_stress_mark(m)) {
                        if (mark_strength(m) >= mark_strength(c)) dropped = true;
                        else s[p] = mark, mark.code = static_cast<uint16_t>(m);   // the stronger stays
                        if (dropped) break;
                    }
                    ++p;
                }
                if (dropped || p >= s.size()) {
                    erase(i--);
                    continue;
                }
                // Inserting at the later place first leaves index i valid for the erase. Primary S
                // T AE becomes S T primary AE, and the loop then goes on from S.
                s.insert(s.begin() + static_cast<long>(p), mark);
                erase(i);
                c = s[i].code;
                if (!is_stress_mark(c)) {
                    --i;
                    continue;
                }
            }
            // A moved mark is counted when the loop meets it again in its new place.
            if (c == MK_PRIMARY || c == MK_EMPHATIC) ++phrase_stress;
        }
        // Two boundary marks in a row: the weaker goes (the later one of two equal marks),
        // unless it is "#", which always stays.
        if (is_boundary(c) && i + 1 < s.size() && is_boundary(s[i + 1].code)) {
            const int n = s[i + 1].code;
            // In a run such as word mark then comma the word mark goes, as 111 is below 115.
            if (c < n && c != MK_COMPOUND) {
                erase(i--);
                continue;
            }
            if (c >= n && n != MK_COMPOUND) {
                erase(i + 1);
                // Stepping back visits the kept mark again, so a run of several weaker marks after
                // it is removed one by one.
                --i;
                continue;
            }
        }
        // At slow rates phrase marks become commas, and each of those later yields a pause. In the
        // middle range a phrase start is only raised to a phrase end.
        if (rate < 121 && (c == MK_PHRASE_START || c == MK_PHRASE_END)) s[i].code = MK_COMMA, c = MK_COMMA;
        else if (rate >= 121 && rate <= 140 && c == MK_PHRASE_START) s[i].code = MK_PHRASE_END, c = MK_PHRASE_END;
        // A stretch that ends in a comma or stronger needs at least one primary or emphatic
        // stress. The last secondary mark is promoted, or else the first vowel of the last word is
        // given a primary one.
        if (c >= MK_COMMA && c <= MK_EXCLAIM && i > 0 && phrase_stress == 0) {
            bool promoted = false;
            for (size_t k = i; k-- > static_cast<size_t>(last_punct);)
                if (s[k].code == MK_SECONDARY) {
                    s[k].code = MK_PRIMARY;
                    promoted = true;
                    break;
                }
            if (!promoted) {
                size_t wb = static_cast<size_t>(last_punct);
                for (size_t k = i; k-- > static_cast<size_t>(last_punct);)
                    if (s[k].code == MK_WORD || s[k].code == MK_PHRASE_START || s[k].code == MK_PHRASE_END) {
                        wb = k;
                        break;
                    }
                for (size_t k = wb; k < i; ++k)
                    if (is_vowel(s[k].code)) {
                        s.insert(s.begin() + static_cast<long>(k), Sym{MK_PRIMARY, 0, 0, 0, s[k].src});
                        // The insertion pushed the punctuation mark up by one, so i must follow
                        // it.
                        ++i;
                        break;
                    }
            }
        }
        // The search for a primary mark to make emphatic runs back to the start of the clause and
        // does not stop at earlier punctuation.
        if (c == MK_EXCLAIM)
            for (size_t k = i; k-- > 0;)
                if (s[k].code == MK_PRIMARY) {
                    s[k].code = MK_EMPHATIC;
                    break;
                }
        // A semicolon starts a new count as well, so stresses before it do not satisfy the stretch
        // after it.
        if (c >= MK_SEMICOLON && c <= MK_EXCLAIM) {
            phrase_stress = 0;
            last_punct = static_cast<int>(i);
        }
        if (c == MK_QUESTION) e.question = true;
    }
}

void add_phoneme(PhEngine& e, const Sym& s, uint32_t flags) {
    if (e.nph >= kPhListMax) return;
    PhSegment& p = e.ph[e.nph++];
    p.code = s.code;
    p.flags = flags;
    p.user_ms = s.ms;
    // In mode 3 pitch comes from the user command list, so a value on a phoneme is not kept.
    p.user_pitch = e.mode == 3 ? 0 : s.pitch;
    p.src = s.src;
}

}  // namespace

int PhClauseScan(PhEngine& e) {
    TtsKernel* k = e.h ? e.h->kernel : nullptr;
    if (k && k->halting()) return 0;
    std::vector<Sym> s;
    s.reserve(static_cast<size_t>(e.nsym) + 16);
    for (int i = 0; i < e.nsym; ++i) s.push_back(Sym{e.sym[i], e.sym_ms[i], e.sym_pitch[i], e.sym_class[i], e.sym_src[i]});
    e.mode = 1;
    e.question = false;
    e.paragraph = false;
    e.words = e.class21_words = 0;
    e.nuser = 0;
    e.nph = 0;
    stage_one(e, s, e.rate);
    // Inserted marks can lengthen the list, so it is cut back to the limit and symbols past it are
    // lost.
    if (s.size() > kPhListMax) s.resize(kPhListMax);

    // Second stage: symbols to phonemes.
    uint32_t next_flags = 0;
    // Class flags hold until a symbol brings a new class, while next_flags apply to one phoneme
    // only.
    uint32_t cls_flags = 0;
    bool onset = true;
    bool seen_vowel = false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (k && k->halting()) return 0;
        Sym sy = s[i];
        const int c = sy.code;
        // Pitch values. Every mark that may carry one takes its entry of the command list,
        // so that the entries stay in step with the marks the intonation meets.
        const bool on_mark = c == MK_PRIMARY || c == MK_EMPHATIC || c == MK_RISE || (c == MK_FALL && e.mode < 4);
        if (sy.pitch) {
            if (on_mark) {
                int v = static_cast<int16_t>(sy.pitch);
                if (v < 0) v = -v;
                if (v > 199) v = 199;
                if (e.nuser < kPhListMax) {
                    // The base records the kind of mark: a value of 50 is stored as 250 for a
                    // rise, 450 for a fall and 1050 for a stress. PhIntonation takes the base off
                    // again.
                    const int base = c == MK_RISE ? 200 : c == MK_FALL ? 400 : 1000;
                    e.user_value[e.nuser] = static_cast<int16_t>(base + v);
                    e.user_ms[e.nuser++] = sy.ms;
                }
                e.mode = 3;
                sy.pitch = 0;
                sy.ms = 0;
            } else if (PhIsPhoneme(c)) {
                // The first pitched phoneme picks the mode, 4 for note numbers below 38 and 5 for
                // larger values. In mode 4 a later value of 38 or more is dropped.
                if (e.mode == 1 || e.mode == 2) e.mode = sy.pitch < 38 ? 4 : 5;
                else if ((e.mode == 4 && sy.pitch >= 38) || e.mode == 3) sy.pitch = 0, sy.ms = 0;
            }
        } else if (on_mark && e.nuser < kPhListMax) {
            // An empty entry; outside mode 3 it only holds the place.
            e.user_value[e.nuser] = 0;
            e.user_ms[e.nuser++] = sy.ms;
        }
        if (sy.cls) {
            cls_flags = 0;
            if (sy.cls & (1u << 10)) cls_flags |= 1u << 19;
            if (sy.cls & 1u) cls_flags |= 1u << 20;
            if (sy.cls & ((1u << 17) | (1u << 7))) cls_flags |= 1u << 21;
            if (sy.cls & (1u << 23)) cls_flags |= 1u << 22;
        }
        if (PhIsPhoneme(c)) {
            uint32_t f = next_flags | cls_flags;
            next_flags = 0;
            if (is_vowel(c)) {
                bool before = false, after = false;
                for (size_t j = i; j-- > 0 && !is_word_or_more(s[j].code);)
                    if (is_vowel(s[j].code)) before = true;
                for (size_t j = i + 1; j < s.size() && !is_word_or_more(s[j].code); ++j)
                    if (is_vowel(s[j].code)) after = true;
                // The syllable position is found by looking for other vowels of the same word: 8
                // is the first syllable, 16 a middle one, 24 the last and 0 the only one. A
                // three-vowel word gets 8, 16, 24.
                f |= before && after ? 16 : before ? 24 : after ? 8 : 0;
                onset = false;
                seen_vowel = true;
            } else {
                // The stress of a mark that follows the onset.
                int between[3], nb = 0;
                int stress = 0;
                for (size_t j = i + 1; j < s.size(); ++j) {
                    const int m = s[j].code;
                    if (is_vowel(m) || is_boundary(m)) break;
                    if (is_stress_mark(m)) {
                        const int st = m == MK_PRIMARY ? 1 : m == MK_SECONDARY ? 2 : 3;
                        if (nb == 0) stress = st;
                        else if (nb == 1 && onset_pair(c, between[0]) > 0) stress = st;
                        else if (nb == 2 && onset_pair(between[0], between[1]) == 2 && c == S) stress = st;
                        break;
                    }
                    if (PhIsPhoneme(m)) {
                        if (nb >= 2) break;
                        between[nb++] = m;
                    }
                }
                f = (f & ~SF_STRESS) | static_cast<uint32_t>(stress) | (f & SF_STRESS);
                // SF_ONSET covers the consonants from a word's start up to its first vowel.
                if (onset) f |= SF_ONSET;
            }
            if (seen_vowel) {
                // A phoneme takes the boundary only if no vowel comes before it, so the last vowel
                // and the consonants after it share the field. In K AE T before a comma both AE
                // and T get 0xE0.
                for (size_t j = i + 1; j < s.size(); ++j) {
                    if (is_vowel(s[j].code)) break;
                    if (is_boundary(s[j].code)) {
                        f |= boundary_field(s[j].code);
                        break;
                    }
                }
            }
            add_phoneme(e, sy, f);
            continue;
        }
        switch (c) {
        case MK_NORULES: next_flags |= SF_NORULES; break;
        // A later stress mark replaces an earlier one, whereas the gesture flags add up.
        case MK_SECONDARY: next_flags = (next_flags & ~SF_STRESS) | 2; break;
        case MK_PRIMARY: next_flags = (next_flags & ~SF_STRESS) | 1; break;
        case MK_EMPHATIC: next_flags = (next_flags & ~SF_STRESS) | 3; break;
        case MK_RISE: next_flags |= SF_RISE; break;
        case MK_FALL: next_flags |= SF_FALL; break;
        case MK_RISEFALL: next_flags |= SF_RISE | SF_FALL; break;
        case MK_WORD: ++e.words; break;
        case MK_PARAGRAPH: e.paragraph = true; break;
        default: break;
        }
        if (c == MK_WORD || c == MK_PHRASE_START || c == MK_PHRASE_END || c == MK_SEMICOLON) {
            if (!(i + 1 < s.size() && s[i + 1].code == MK_COMPOUND)) onset = true;
        }
        if (is_clause_punct(c)) {
            // The last punctuation mark of the clause decides its type; PhIntonation treats type 3
            // as a question and halves its automatic moves.
            e.clause_type = c == MK_COMMA ? 1 : c == MK_PERIOD ? 0 : c == MK_QUESTION ? 3 : 2;
            if (c == MK_COMMA) ++e.commas;
            if (c == MK_PERIOD) e.commas = 0;
            // The pause itself carries no boundary flags, so later stages read the strength from
            // the sound before it.
            Sym sil{SIL, 0, 0, 0, sy.src};
            add_phoneme(e, sil, seen_vowel ? 0 : 0);
            onset = true;
        }
    }
    if (k && k->halting()) return 0;
    return 1;
}

// ------------------------------------------------------------------ allophones

namespace {

// Positions outside the list read as silence, so the rules treat both clause ends like a pause.
int code_at(const PhEngine& e, int i) { return i >= 0 && i < e.nph ? e.ph[i].code : static_cast<int>(SIL); }
uint32_t flags_at(const PhEngine& e, int i) { return i >= 0 && i < e.nph ? e.ph[i].flags : 0; }

void append_segment(PhEngine& e, const PhSegment& p) {
    if (e.nseg >= kPhListMax) return;
    e.seg[e.nseg] = p;
    if (e.mode == 3) e.seg[e.nseg].user_pitch = 0;
    ++e.nseg;
}

// Primary vowel after position i before the next boundary of at least `limit` (or silence).
int primaries_before(const PhEngine& e, int i, uint32_t limit) {
    int n = 0;
    for (int j = i + 1; j < e.nph; ++j) {
        const int c = e.ph[j].code;
        if (c == SIL) break;
        // The low stress bit is set for primary (1) and emphatic (3) but not for secondary (2).
        // The vowel that carries the limiting boundary is counted before the loop stops.
        if (is_vowel(c) && (e.ph[j].flags & SF_STRESS) && (e.ph[j].flags & 1)) ++n;
        if ((e.ph[j].flags & SF_BOUNDARY) >= limit && is_vowel(c)) break;
    }
    return n;
}

// The last secondary vowel after position i before the next boundary of at least `limit`
// (or silence); -1 when there is none.
int last_secondary_before(const PhEngine& e, int i, uint32_t limit) {
    int last = -1;
    for (int j = i + 1; j < e.nph; ++j) {
        const int c = e.ph[j].code;
        if (c == SIL) break;
        if (is_vowel(c) && (e.ph[j].flags & SF_STRESS) == 2) last = j;
        if ((e.ph[j].flags & SF_BOUNDARY) >= limit && is_vowel(c)) break;
    }
    return last;
}

}  // namespace

void PhAllophones(PhEngine& e) {
    TtsKernel* k = e.h ? e.h->kernel : nullptr;
    // Citation rules apply only to a very short clause of at most 5 phonemes, pauses included.
    const bool cit = ((k && (k->mode_word & 0x100)) || e.citation) && e.nph < 6;
    e.nseg = 0;
    bool rise_open = false;
    bool emphatic_seen = false;
    int primaries_since_rise = 0;
    for (int i = 0; i < e.nph; ++i) {
        // The rules work on a copy, and changes to later phonemes are written to e.ph so that they
        // are seen when the loop gets there.
        PhSegment p = e.ph[i];
        const uint32_t F0 = p.flags;
        const int next = code_at(e, i + 1);
        // This reads the phoneme list while scode reads the last segment written. The rule for
        // "the" therefore still finds DH when its segment has become DZ.
        const int prev = code_at(e, i - 1);
        PhSegment* s = e.nseg > 0 ? &e.seg[e.nseg - 1] : nullptr;
        const int scode = s ? static_cast<int>(s->code) : static_cast<int>(SIL);
        const bool stressed = (F0 & SF_STRESS) != 0;
        // A pause ends the hold that an emphatic vowel puts on automatic gestures.
        if (p.code == SIL) emphatic_seen = false;
        // The no-rules flag skips the sound rules and the automatic gestures; the phoneme is
        // appended unchanged.
        if (!(F0 & SF_NORULES)) {
            // 1. "the" before a vowel: AX becomes IY.
            if (p.code == AX && is_vowel(next) && (F0 & SF_BOUNDARY) && prev == DH && (flags_at(e, i - 1) & SF_ONSET))
                p.code = IY;
            // 2. A citation form of "a" alone: AX becomes EY.
            if (p.code == AX && i == 1 && next == SIL && cit) p.code = EY;
            // 3. "for" before a vowel or at the end (a pause reads as the end), unstressed or
            // cited: its RR becomes OR.
            if (p.code == F && next == RR && (code_at(e, i + 2) == SIL || is_vowel(code_at(e, i + 2)))) {
                const uint32_t rf = flags_at(e, i + 1);
                if (!((rf & SF_STRESS) || (rf & SF_SYLLPOS)) || cit) e.ph[i + 1].code = OR;
            }
            // 4. A cited word that begins EH T after a pause takes AE.
            if (p.code == SIL && next == EH && code_at(e, i + 2) == T && cit) e.ph[i + 1].code = AE;
            // 5. L after a vowel becomes dark LX; R after a vowel merges with it into an
            // r-coloured vowel, or becomes RX where no such vowel exists.
            if (!stressed && !(F0 & SF_ONSET) && s && is_vowel(scode)) {
                if (p.code == L) p.code = LX;
                else if (p.code == R) {
                    int merged = -1;
                    switch (scode) {
                    case AX: merged = RR; break;
                    case IY:
                    case IH: merged = IR; break;
                    case EY:
                    case EH:
                    case AE: merged = ER; break;
                    case AA:
                    case AH: merged = AR; break;
                    case OW:
                    case AO: merged = OR; break;
                    case UW:
                    case UH: merged = UR; break;
                    default: break;
                    }
                    if (merged >= 0) {
                        s->code = static_cast<uint16_t>(merged);
                        if (p.user_pitch) s->user_pitch = p.user_pitch;
                        // The merged vowel now ends the syllable, so it takes the boundary of the
                        // R, which gets no segment of its own. K AA R becomes K AR.
                        s->flags = (s->flags & ~SF_BOUNDARY) | (F0 & SF_BOUNDARY);
                        continue;
                    }
                    p.code = RX;
                }
            }
            // 6. T and D before an unstressed "you" become CH and JH.
            if ((p.code == T || p.code == D) && (next == YU || next == YX) && !(flags_at(e, i + 1) & SF_STRESS))
                p.code = p.code == T ? CH : JH;
            // 7. T before L, DH, EN or a sonorant across a word becomes TX or D; "to" before a
            // vowel or the end reads "t uw", or takes the flap after a syllabic sound.
            if (p.code == T) {
                const uint32_t B = F0 & SF_BOUNDARY;
                if (next == L || next == DH || next == EN ||
                    (B >= 0x40 && ((PhFeat(next) & F_SONCONS) || next == HX))) {
                    p.code = (s && (PhFeat(scode) & F_SONOR)) ? TX : D;
                } else if (next == UH && (!stressed || cit)) {
                    const int after = code_at(e, i + 2);
                    // The end of the clause reads as silence (so does a pause).
                    if (after == SIL || is_vowel(after)) e.ph[i + 1].code = UW;
                    else if (!cit && s && (PhFeat(scode) & F_SYLL) && !(PhFeat(scode) & F_NASAL)) p.code = DF;
                }
            }
            // 8. Unstressed T and D between a sonorant and a vowel (or syllabic EL, one of the
            // flap contexts inside a word) become the flaps DF and DX.
            if ((p.code == T || p.code == D) && !stressed && s && (PhFeat(scode) & F_SONOR) && scode != M &&
                scode != N && scode != NX && (is_vowel(next) || next == EL)) {
                // Across a morpheme, compound or stronger boundary the flap is certain; inside a
                // word it depends on the vowel that follows, and more strictly in an onset.
                const uint32_t B = F0 & SF_BOUNDARY;
                bool flap;
                if (B >= 0x40) flap = true;
                else if (F0 & SF_ONSET) flap = next == AX || next == IX;
                else flap = next == AX || next == RR || next == IY || next == IX || next == EL ||
                            (next == OW && (s->flags & SF_STRESS));
                if (flap) p.code = p.code == T ? DF : DX;
            }
            // 9. Unstressed DH after T, TX or D becomes DZ, and after N becomes N.
            if (p.code == DH && !stressed) {
                // Rule 7 has already changed a T before DH, so this must accept its results too.
                // In AE T DH the T becomes TX and the DH then DZ.
                if (scode == T || scode == TX || scode == D) p.code = DZ;
                else if (scode == N) p.code = N;
            }
            // 10. Automatic pitch gestures.
            if (e.mode == 1 && is_vowel(p.code) && stressed && !emphatic_seen) {
                const uint32_t st = p.flags & SF_STRESS;
                const bool primary = st == 1 || st == 3;
                if (!rise_open) {
                    // A secondary stress opens the rise only if a primary one is still to come
                    // before the next comma or pause.
                    if (primary || (st == 2 && primaries_before(e, i, 0xE0) > 0)) {
                        p.flags |= SF_RISE;
                        rise_open = true;
                        primaries_since_rise = 0;
                    }
                }
                if (rise_open && primary) {
                    ++primaries_since_rise;
                    bool fall = false;
                    // An emphatic vowel takes the fall at once. Otherwise the fall normally waits
                    // for the last primary stress, so with three in a plain stretch the rise is on
                    // the first and the fall on the third.
                    if (st == 3) fall = true;
                    else if (primaries_before(e, i, 0xE0) == 0) {
                        // At a ")" boundary the phrase's last secondary vowel before the next
                        // "," is promoted to primary first, and the fall waits for it.
                        const int j = (p.flags & SF_BOUNDARY) == 0xA0 ? last_secondary_before(e, i, 0xE0) : -1;
                        // The fall stays open here, and the promoted vowel can take it when the
                        // loop reaches it.
                        if (j >= 0) e.ph[j].flags = (e.ph[j].flags & ~static_cast<uint32_t>(SF_STRESS)) | 1u;
                        else fall = true;
                    }
                    else if (primaries_since_rise > 1 && primaries_before(e, i, 0xA0) == 0 &&
                             primaries_before(e, i, 0xE0) > 1)
                        fall = true;
                    if (fall) {
                        p.flags |= SF_FALL;
                        rise_open = false;
                    }
                }
                if (st == 3) emphatic_seen = true;
            }
        }
        append_segment(e, p);
    }
    // Blank segments have code 0, which is SIL, so a look one or two places past the end finds
    // silence and no leftovers of a longer clause.
    e.seg[e.nseg] = PhSegment{};
    e.seg[e.nseg + 1] = PhSegment{};
    // Mode 2 has done its work once the automatic gestures are held off. PhIntonation builds
    // stress and gesture commands only in modes 1 and 3, so the hand-placed marks need mode 1 to
    // be heard.
    if (e.mode == 2) e.mode = 1;
}

}  // namespace tts
