// The word-prediction engine: after each change of the message text it takes the word being
// typed before the caret, collects the device dictionary's candidates (the most used words and
// the recently used ones, ranked by use and recency together), or the forms of a word just
// taken or typed whole, and fills the list the strip shows. English forms come from the word's
// form rule and the table of suffixes; German and French forms from the inflection entry points
// of the language dispatch.
#include "wordpred.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "german.h"
#include "langdisp.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "wp_displ.h"
#include "wp_en_forms.h"
#include "wp_en_tables.h"
#include "wordq.h"

namespace language {

constinit WordPredState wpState;

namespace {

int WpLanguage() { return frame::status.Language; }
bool GermanOrFrench() { return WpLanguage() == 1 || WpLanguage() == 2; }
bool IsSeparator(int c) { return c == 0 || c == ' ' || c == 176 || c == '\n' || c == '\r'; }

void CopyWpText(char* to, const char* from, size_t size) {
    const size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = 0;
}

// The place after the last '~' of a text (0 when none).
int StemPlace(const char* text) {
    const char* t = strrchr(text, '~');
    return t ? static_cast<int>(t - text) + 1 : 0;
}

// A word's text cut after the first '~' at or after place s.
void CutAtStem(char* text, int s) {
    const int n = static_cast<int>(strlen(text));
    for (int i = s; i < n; ++i)
        if (text[i] == '~') {
            text[i + 1] = 0;
            return;
        }
}

// Gives a form the typed capitals back: with CapsLock all of it, else the characters whose
// typed counterpart was a capital.
void ApplyCaps(char* text) {
    const int n = static_cast<int>(strlen(text));
    for (int i = 0; i < n; ++i)
        if (frame::status.CapsLock || (i < WP_FRAGMENT_MAX && i < wpState.WpFragmentLength && wpState.WpTypedCaps[i]))
            text[i] = static_cast<char>(frame::toupper(static_cast<uint8_t>(text[i])));
}

bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (frame::tolower(static_cast<uint8_t>(*a)) != frame::tolower(static_cast<uint8_t>(*b))) return false;
    return *a == *b;
}

// Adds a form unless it equals the word or a form already listed.
void AddForm(const char* word, const char* form, uint32_t header) {
    if (wpState.WpFormCount >= MAX_WP_WORDS || form[0] == 0 || SameText(form, word)) return;
    for (int i = 0; i < wpState.WpFormCount; ++i)
        if (SameText(wpState.WpForms[i].text, form)) return;
    WpForm& f = wpState.WpForms[wpState.WpFormCount++];
    CopyWpText(f.text, form, sizeof f.text);
    ApplyCaps(f.text);
    f.header = header;
}

// Inserts a candidate at place i of a list of n (capacity cap); the entry that falls off the
// end of a full list is returned through out (ordinal 0 when none).
void InsertCandidate(WpCandidate* list, int32_t* n, int cap, int i, WpCandidate c, WpCandidate* out) {
    out->ordinal = 0;
    if (*n == cap) {
        *out = list[cap - 1];
        --*n;
    }
    for (int k = *n; k > i; --k) list[k] = list[k - 1];
    list[i] = c;
    ++*n;
}

// The recency rank of a word in its letter's list (capacity - place), 0 when absent.
int RecencyRank(int ordinal, const char* text) {
    const int letter = WpLetterPlace(WpLanguage(), static_cast<uint8_t>(text[0]));
    const int place = WpRecencyPlace(letter, ordinal);
    return place < 0 ? 0 : WpRecencyCapacity(letter) - place;
}

// Where a candidate stands in the list. Use counts are 20 x log10 of how often a word is used
// (ten times as often ranks 20 higher). A recently used word is likely to come again, the more
// so the more recently it was used: its place among the used words of its letter stands for a
// use as often as a word of count kRecentWeight at the top of that list, half as often at the
// second place, a tenth at the tenth. The two add up as uses do, so a rare word used a moment
// ago climbs over most words, while an often used word is hardly moved by its recency, and a
// word used long ago keeps the place its count gives it. Only the FirstWords most recently used
// candidates are weighed so (FirstWords 0: counts alone). The weight is the one with which the
// keystroke savings of data/wp/daily_talk.txt and week_talk.txt with learning were highest while
// not below those without, with lists of 5 and of 10 entries (bench/wordpred/bench_savings.cpp).
constexpr double kRecentWeight = 110.0;

// The score of a candidate of count count; place: its place in its letter's recency list when
// it holds one of the recent places, else -1.
double CandidateScore(int count, int place) {
    if (place < 0) return count;
    return 20.0 * std::log10(std::pow(10.0, count / 20.0) + std::pow(10.0, kRecentWeight / 20.0) / (place + 1.0));
}

// The score of a recent-word candidate of a fragment.
double RecentScore(const WpCandidate& c, const char* fragment) {
    const int capacity = WpRecencyCapacity(WpLetterPlace(WpLanguage(), static_cast<uint8_t>(fragment[0])));
    return CandidateScore(c.count, capacity - c.rank);
}

// The recent words ordered by their scores, and the places shared: of the recent and the most
// used candidates the P of the highest scores stay.
void SharePlaces(int P, const char* fragment) {
    WpCandidate* recent = wpState.WpRecent;
    std::stable_sort(recent, recent + wpState.WpRecentCount, [&](const WpCandidate& a, const WpCandidate& b) {
        return RecentScore(a, fragment) > RecentScore(b, fragment);
    });
    int r = 0, u = 0;
    while (r + u < P && (r < wpState.WpRecentCount || u < wpState.WpByUseCount)) {
        if (r < wpState.WpRecentCount && (u == wpState.WpByUseCount || RecentScore(recent[r], fragment) >= wpState.WpByUse[u].count)) ++r;
        else ++u;
    }
    wpState.WpRecentCount = r;
    wpState.WpByUseCount = u;
}

}  // namespace

int WpIsWordChar(int c) {
    c &= 0xFF;
    if (isalnum(c) || c == '\'' || c == '-' || c == 0x9F) return 1;
    if ((c >= 0xC0 && c <= 0xC5) || c == 0xC7 || (c >= 0xC8 && c <= 0xCF) || c == 0xD1 || (c >= 0xD2 && c <= 0xD6) ||
        (c >= 0xD9 && c <= 0xDD) || c == 0xDF || (c >= 0xE0 && c <= 0xE5) || c == 0xE7 || (c >= 0xE8 && c <= 0xEF) ||
        c == 0xF0 || c == 0xF1 || (c >= 0xF2 && c <= 0xF6) || (c >= 0xF9 && c <= 0xFD) || c == 0xFF)
        return 1;
    return 0;
}

int WpFindWordStart(const char* text, int position, int* start) {
    if (position < 0) position = static_cast<int>(strlen(text)) - 1;
    if (position < 0 || !WpIsWordChar(static_cast<uint8_t>(text[position]))) return 0;
    while (position > 0 && WpIsWordChar(static_cast<uint8_t>(text[position - 1]))) --position;
    *start = position;
    return 1;
}

void StripTildes(char* text, int length) {
    int o = 0;
    for (int i = 0; i < length && text[i]; ++i)
        if (text[i] != '~') text[o++] = text[i];
    text[o] = 0;
}

int WpGetFragment(char* out, int max, int* end_of_text, int* fragment_end, int force, int no_space_check) {
    out[0] = 0;
    ui::Editor* ed = ui::edState.crntedit;
    if (!ed) return 0;
    char buf[200];
    int caret = 0;
    const int n = ui::EditorTextAroundCaret(ed, buf, sizeof buf, &caret);
    if (caret < 0 || caret > n) return 0;
    const int language = WpLanguage();
    if (language == 2)
        for (int i = 0; i < n; ++i)
            if (static_cast<uint8_t>(buf[i]) == 160) buf[i] = '_';
    auto letter = [language](int c) { return WpLetterPlace(language, frame::tolower(c & 0xFF)) >= 0; };
    if (!force && !no_space_check && caret > 0 && isspace(static_cast<uint8_t>(buf[caret - 1])) &&
        frame::IconSequenceMode() && !frame::status.SequiconPred)
        return 0;
    int end = caret;
    if (!IsSeparator(static_cast<uint8_t>(buf[caret]))) {
        while (end < n && letter(static_cast<uint8_t>(buf[end]))) ++end;
    } else {
        while (end > 0 && IsSeparator(static_cast<uint8_t>(buf[end - 1])) && buf[end - 1] != 0) --end;
    }
    int start = end;
    while (start > 0 && letter(static_cast<uint8_t>(buf[start - 1]))) --start;
    const int length = end - start;
    if (end_of_text) *end_of_text = end >= n;
    if (fragment_end) *fragment_end = end;
    if (length == 0 || length > max + 1) return 0;
    const int copy = length < WP_FRAGMENT_MAX ? length : WP_FRAGMENT_MAX;
    const int kept = copy < max ? copy : max;
    memset(wpState.WpTypedCaps, 0, sizeof wpState.WpTypedCaps);
    for (int i = 0; i < kept; ++i) {
        const uint8_t c = static_cast<uint8_t>(buf[start + i]);
        const int lower = frame::tolower(c);
        wpState.WpTypedCaps[i] = lower != c;
        out[i] = static_cast<char>(lower);
    }
    out[kept] = 0;
    return kept;
}

int WpStemIsNew(const char* typed, int ordinal) {
    if (!GermanOrFrench()) return 1;
    WpSearchState saved;
    WpSaveSearch(&saved);
    const int s = StemPlace(typed);
    char text[WP_MAX_WORD + 1], other[WP_MAX_WORD + 1];
    int result = 1;
    if (!WpGetWordTextOnly(ordinal, text)) result = 0;
    if (result) CutAtStem(text, s);
    for (int i = 0; result && i < wpState.WpRecentCount; ++i) {
        if (wpState.WpRecent[i].ordinal == ordinal) result = 0;
        else if (WpGetWordTextOnly(wpState.WpRecent[i].ordinal, other)) {
            CutAtStem(other, s);
            if (strcmp(other, text) == 0) result = 0;
        }
    }
    for (int i = 0; result && i < wpState.WpByUseCount; ++i) {
        if (wpState.WpByUse[i].ordinal == ordinal) result = 0;
        else if (WpGetWordTextOnly(wpState.WpByUse[i].ordinal, other)) {
            CutAtStem(other, s);
            if (strcmp(other, text) == 0) result = 0;
        }
    }
    WpRestoreSearch(saved);
    return result;
}

int WpPredictOwn(const char* fragment) {
    const int P = MAX_WP_WORDS - wpState.WpFormCount;
    const int R = frame::status.FirstWords < P ? static_cast<int>(frame::status.FirstWords) : P;
    wpState.WpRecentCount = wpState.WpByUseCount = 0;
    const int L = static_cast<int>(strlen(fragment));
    if (L < 1 || P <= 0) return 0;
    char frag[WP_MAX_WORD + 2];
    CopyWpText(frag, fragment, sizeof frag);
    int stem_place = GermanOrFrench() ? StemPlace(frag) : 0;
    int ordinal = WpFirstMatch(frag);
    char stem_word[WP_MAX_WORD + 2];
    auto stem_search = [&](int from) {
        CopyWpText(stem_word, frag, sizeof stem_word);
        uint32_t info = 0;
        return WpFindStemmedWord(stem_word, &info, from < 2 ? 2 : from);
    };
    if (ordinal == 0) {
        if (!GermanOrFrench()) return 0;
        ordinal = stem_search(stem_place ? stem_place : 2);
        if (ordinal == 0) return 0;
    }
    // The fragment the candidates must begin with (a stem search may have changed it).
    char must[WP_MAX_WORD + 2];
    CopyWpText(must, frag, sizeof must);
    // Whether the search state stands on the candidate's record: the walk then steps to the
    // next record in place instead of finding each ordinal from the block's start.
    bool on_record = false;
    for (int guard = 0; ordinal > 0 && guard < WP_MAX_WORDS; ++guard) {
        uint32_t header = 0;
        char text[WP_MAX_WORD + 1];
        if (!(on_record ? WpSearchWordText(&header, text) : WpGetWordText(ordinal, &header, text))) break;
        on_record = false;
        // Still within the fragment's words?
        bool within = strncmp(text, must, static_cast<size_t>(L)) == 0;
        if (!within && GermanOrFrench()) {
            char a[WP_MAX_WORD + 2], b[WP_MAX_WORD + 2];
            CopyWpText(a, text, sizeof a);
            CopyWpText(b, must, sizeof b);
            StripTildes(a, static_cast<int>(strlen(a)));
            StripTildes(b, static_cast<int>(strlen(b)));
            within = strncmp(a, b, strlen(b)) == 0;
        }
        if (!within) {
            if (!GermanOrFrench()) break;
            stem_place = stem_place == 0 ? 2 : stem_place + 1;
            if (stem_place > L) break;
            ordinal = stem_search(stem_place);
            continue;
        }
        WpCandidate c{ordinal, 0, static_cast<int16_t>(WpHdrUseCount(header))};
        bool to_use = true;
        if (R > 0 && WpHdrInRecency(header)) {
            c.rank = static_cast<int16_t>(RecencyRank(ordinal, text));
            if (!(wpState.WpRecentCount == R && wpState.WpRecent[R - 1].rank >= c.rank) && WpStemIsNew(must, ordinal)) {
                int i = 0;
                while (i < wpState.WpRecentCount && wpState.WpRecent[i].rank >= c.rank) ++i;
                WpCandidate out{};
                InsertCandidate(wpState.WpRecent, &wpState.WpRecentCount, R, i, c, &out);
                to_use = false;
                if (out.ordinal) {
                    c = out;
                    c.rank = 0;
                    to_use = true;
                }
            }
        }
        if (to_use) {
            // The most used words keep all places until the recent ones have earned theirs
            // (SharePlaces below).
            const int U = P;
            if (!(wpState.WpByUseCount >= U && wpState.WpByUse[U - 1].count >= c.count) && WpStemIsNew(must, c.ordinal)) {
                int i = 0;
                while (i < wpState.WpByUseCount && wpState.WpByUse[i].count >= c.count) ++i;
                WpCandidate out{};
                InsertCandidate(wpState.WpByUse, &wpState.WpByUseCount, U, i, c, &out);
            }
        }
        // The next candidate in dictionary order: the walk stays within the third-letter group
        // for fragments of 3 letters or more, within the second-letter group for 2.
        const WpSearchState at = wp_search;
        const int next = ordinal + 1;
        if (WpNextWordRecord(ordinal) < 0) break;
        const bool same_g1 = wp_search.g1_at == at.g1_at, same_g2 = same_g1 && wp_search.g2_at == at.g2_at,
                   same_g3 = same_g2 && wp_search.g3_at == at.g3_at;
        if ((L >= 3 && !same_g3) || (L == 2 && !same_g2) || (L == 1 && !same_g1)) {
            if (L >= 3 && GermanOrFrench()) {
                stem_place = stem_place == 0 ? 2 : stem_place + 1;
                if (stem_place > L) break;
                ordinal = stem_search(stem_place);
                continue;
            }
            break;
        }
        ordinal = next;
        on_record = true;
    }
    SharePlaces(P, must);
    return wpState.WpRecentCount + wpState.WpByUseCount;
}

int WpEnglishForms(const char* text, uint32_t header, char forms[][WP_TEXT_SIZE], int max) {
    const int rule = static_cast<int>(header & 0xFFF);
    const int mode = static_cast<int>((header >> 12) & 7);
    if (rule < 1 || rule > kWpEnRuleCount) return 0;
    char base[WP_MAX_WORD + 1], repl[8] = "";
    CopyWpText(base, text, sizeof base);
    if (char* brace = strchr(base, WP_END_LETTER)) {
        CopyWpText(repl, brace + 1, sizeof repl);
        *brace = 0;
    }
    int count = 0;
    for (const std::string& form :
         WpApplyEnglishRule(base, repl, mode, kWpEnRules[rule - 1], kWpEnSuffixes)) {
        if (count >= max || form.size() >= WP_TEXT_SIZE) continue;
        bool seen = SameText(form.c_str(), base);
        for (int i = 0; i < count && !seen; ++i) seen = SameText(forms[i], form.c_str());
        if (!seen) CopyWpText(forms[count++], form.c_str(), WP_TEXT_SIZE);
    }
    return count;
}

int WpWordForms(int ordinal) {
    wpState.WpFormCount = 0;
    if (frame::Globals.NoSequicon) return 0;
    uint32_t header = 0;
    char text[WP_MAX_WORD + 1];
    if (!WpGetWordText(ordinal, &header, text)) return 0;
    return WpFormsOf(text, header);
}

int WpFormsOf(const char* text, uint32_t header) {
    wpState.WpFormCount = 0;
    char word[MORPH_RESULT_MAX];
    switch (WpLanguage()) {
        case 0: {
            char forms[MAX_WP_WORDS][WP_TEXT_SIZE];
            const int n = WpEnglishForms(text, header, forms, MAX_WP_WORDS);
            char base[WP_MAX_WORD + 1];
            CopyWpText(base, text, sizeof base);
            if (char* brace = strchr(base, WP_END_LETTER)) *brace = 0;
            for (int i = 0; i < n; ++i) AddForm(base, forms[i], header);
            break;
        }
        case 1:
        case 2: {
            // The inflection rules give the forms; their entry points leave a result in word.
            const int cls = static_cast<int>((header >> 25) & 0xF);
            auto verb = [&](int tense, int person, int vclass) {
                CopyWpText(word, text, sizeof word);
                if (LangMorphVerb(word, tense, person, vclass)) AddForm(text, word, header);
            };
            // A French adjective of class 7 takes the adjective code of its entry.
            const int acode = WpLanguage() == 2 ? static_cast<int>((header >> 5) & 0xF) : 0;
            auto adjective = [&](int code, int degree, int aclass) {
                CopyWpText(word, text, sizeof word);
                if (LangMorphAdjective(word, code, degree, aclass, acode)) AddForm(text, word, header);
            };
            auto noun = [&](int form) {
                CopyWpText(word, text, sizeof word);
                if (LangMorphNoun(word, form)) AddForm(text, word, header);
            };
            if (WpLanguage() == 1) {
                if (cls == 1 || cls == 2 || cls == 12 || cls == 13) {
                    if (cls >= 12) for (int d = 1; d <= 3; ++d) adjective(1, d, cls);
                    for (int f = 1; f <= 3; ++f) noun(f);
                }
                if (cls == 2 || cls == 3) for (int d = 1; d <= 3; ++d) adjective(1, d, 7);
                if (cls == 4 || cls == 5 || cls == 10) {
                    const int tenses[][2] = {{1, 1}, {1, 3}, {1, 5}, {1, 2}, {1, 4}, {5, 7}, {2, 1},
                                             {2, 3}, {2, 5}, {2, 2}, {2, 4}, {6, 7}, {7, 7}};
                    for (const auto& t : tenses) verb(t[0], t[1], cls == 10 ? 5 : cls);
                    if (cls == 10)
                        for (const auto& t : tenses) verb(t[0], t[1], 4);
                    // Bit 5 asks for the subjunctive forms (sein, haben, werden, the modal verbs).
                    if (header & (1u << 5)) {
                        int count = wpState.WpFormCount;
                        GerSubjunctiveForms(text, header, &count);
                        wpState.WpFormCount = count;
                    }
                }
                if (cls >= 6 && cls <= 8) for (int d = 1; d <= 3; ++d) adjective(1, d, cls);
            } else {
                if (cls == 1) noun(1);
                if (cls == 4 || cls == 5)
                    for (int tense = 1; tense <= 8; ++tense)
                        for (int person = 1; person <= 6; ++person) verb(tense, person, cls);
                if (cls == 6 || cls == 7)
                    for (int code = 1; code <= 5; ++code) adjective(code, 1, cls);
            }
            break;
        }
        default:
            break;
    }
    return wpState.WpFormCount;
}

int WordQRequest(const char* fragment) {
    const int engine = frame::WpEngineMode();
    if (engine == 1 || engine == 2) WordQServerRequest();
    if (engine == 1) return 1;
    bool letters = fragment[0] != 0;
    for (const char* p = fragment; *p; ++p)
        if (WpLetterPlace(WpLanguage(), static_cast<uint8_t>(*p)) < 0) letters = false;
    if (!letters || !wpState.bTextAdded) {
        if (engine == 0) WpClearList(0);
        return 0;
    }
    if (wpState.bWordEnded && !wpState.bWpMenuOpen && !ui::MenuActive()) {
        const int n = WpFindWord(fragment);
        if (n > 0) WpUseWord(n);
        if (engine == 0) {
            WpClearList(0);
            return 0;
        }
        if (wpState.PredWordIndex > 0) return 1;
        wpState.WpFormCount = wpState.WpRecentCount = wpState.WpByUseCount = 0;
        return 1;
    }
    return WpPredictOwn(fragment) > 0 ? 1 : 0;
}

int WpFillList(const char* fragment) {
    const int engine = frame::WpEngineMode();
    const int L = static_cast<int>(strlen(fragment));
    if (engine != 1 && wpState.WpRecentCount + wpState.WpByUseCount == 1 && wpState.WpFormCount == 0 && L > 0 && fragment[L - 1] != '~') {
        const int only = wpState.WpRecentCount ? wpState.WpRecent[0].ordinal : wpState.WpByUse[0].ordinal;
        char text[WP_MAX_WORD + 1];
        if (WpGetWordTextOnly(only, text)) {
            if (char* brace = strchr(text, WP_END_LETTER)) *brace = 0;
            if (strcmp(text, fragment) == 0) {
                // The whole word was typed: it counts as taken and used, and its forms follow.
                // Words typed into the prediction menu's own entries teach the dictionary
                // nothing.
                wpState.PredWordIndex = only;
                if (!wpState.bWpMenuOpen) WpUseWord(only);
                wpState.WpFirstShown = -1;
                if (WpWordForms(only) > 0) wpState.WpRecentCount = wpState.WpByUseCount = 0;
            }
        }
    }
    int total = wpState.WpFormCount + wpState.WpByUseCount + wpState.WpRecentCount;
    if (!FRAME_CHECK(total <= MAX_WP_WORDS && "list_size <= MAX_WP_WORDS")) {
        // Keep what fits, forms first, then recent words, then the most used ones.
        if (wpState.WpFormCount > MAX_WP_WORDS) wpState.WpFormCount = MAX_WP_WORDS;
        if (wpState.WpRecentCount > MAX_WP_WORDS - wpState.WpFormCount) wpState.WpRecentCount = MAX_WP_WORDS - wpState.WpFormCount;
        wpState.WpByUseCount = MAX_WP_WORDS - wpState.WpFormCount - wpState.WpRecentCount < wpState.WpByUseCount
                           ? MAX_WP_WORDS - wpState.WpFormCount - wpState.WpRecentCount
                           : wpState.WpByUseCount;
    }
    // Touch input hit-tests the entries on its own thread.
    std::lock_guard<std::mutex> guard(WpEntriesLock());
    memset(wpState.PredEntries, 0, sizeof wpState.PredEntries);
    int n = 0;
    if (engine != 1) {
        for (int i = 0; i < wpState.WpFormCount; ++i, ++n) {
            PredictionEntry& e = wpState.PredEntries[n];
            CopyWpText(e.text, wpState.WpForms[i].text, sizeof e.text);
            if (GermanOrFrench()) {
                StripTildes(e.text, static_cast<int>(strlen(e.text)));
                e.header = wpState.WpForms[i].header;
            }
            e.ordinal = 0xFFFFFFFFu;
        }
        auto own = [&](const WpCandidate& c) {
            PredictionEntry& e = wpState.PredEntries[n];
            uint32_t header = 0;
            char text[WP_MAX_WORD + 1];
            if (!WpGetWordText(c.ordinal, &header, text)) text[0] = 0;
            e.ordinal = static_cast<uint32_t>(c.ordinal);
            e.header = header;
            if (GermanOrFrench()) {
                // A word that goes on past the fragment with a stem mark offers its stem.
                int ti = 0, fi = 0;
                const int tl = static_cast<int>(strlen(text));
                while (ti < tl && fi < L) {
                    if (text[ti] == '~') ++ti;
                    else if (fragment[fi] == '~') ++fi;
                    else if (text[ti] == fragment[fi]) ++ti, ++fi;
                    else break;
                }
                const char* mark = strchr(text + ti, '~');
                const bool stem_word = tl > 0 && text[tl - 1] == '~';
                if (ti < tl && mark) {
                    text[mark - text + 1] = 0;
                    e.ordinal = 0xFFFFFFFFu;
                }
                StripTildes(text, static_cast<int>(strlen(text)));
                if (stem_word || e.ordinal == 0xFFFFFFFFu) {
                    char shown[WP_MAX_WORD + 2];
                    snprintf(shown, sizeof shown, "%s~", text);
                    char typed[WP_MAX_WORD + 2];
                    CopyWpText(typed, fragment, sizeof typed);
                    StripTildes(typed, static_cast<int>(strlen(typed)));
                    if (strcmp(text, typed) != 0) CopyWpText(text, shown, sizeof text);
                }
            } else if (char* brace = strchr(text, WP_END_LETTER)) {
                *brace = 0;
            }
            // Two words that read the same in the strip (the noun Bau and the stem bau~ of
            // bauen once "bau" is typed) show once: the better placed one stays.
            for (int k = 0; k < n; ++k)
                if (SameText(wpState.PredEntries[k].text, text)) {
                    e = PredictionEntry{};
                    return;
                }
            CopyWpText(e.text, text, sizeof e.text);
            ++n;
        };
        if (wpState.WpFormCount == 0) {
            // The recent and the most used words by their scores, the recent word first of two
            // that score the same.
            int r = 0, u = 0;
            while (r < wpState.WpRecentCount || u < wpState.WpByUseCount) {
                if (r < wpState.WpRecentCount &&
                    (u == wpState.WpByUseCount || RecentScore(wpState.WpRecent[r], fragment) >= wpState.WpByUse[u].count))
                    own(wpState.WpRecent[r++]);
                else
                    own(wpState.WpByUse[u++]);
            }
        }
    }
    if (engine == 1 || engine == 2) {
        for (int i = 0; i < wpState.WordQCount && n < TOTAL_WP_WORDS; ++i) {
            bool present = false;
            for (int k = 0; k < n && !present; ++k) present = SameText(wpState.PredEntries[k].text, wpState.WordQWords[i]);
            if (present) continue;
            PredictionEntry& e = wpState.PredEntries[n++];
            e.kind = 1;
            e.ordinal = 0xFFFFFFFFu;
            CopyWpText(e.text, wpState.WordQWords[i], sizeof e.text);
        }
    }
    return n;
}

void WpClearList(int forget) {
    if (forget) {
        wpState.PredWordIndex = 0;
        wpState.WpFirstShown = -1;
    }
    if (wpDisplay.bPredListDrawn) {
        if (frame::status.CrntPage != 3) WpShowArea();
        wpDisplay.bPredListDrawn = 0;
    }
    if (wpState.WpFirstShown < 0) {
        std::lock_guard<std::mutex> guard(WpEntriesLock());
        memset(wpState.PredEntries, 0, sizeof wpState.PredEntries);
    }
}

void WpEnable() {
    frame::IntSettingSet(frame::status.WpActive, 1);
    if (frame::status.SerialDel[0] == 0) frame::StringSettingSet(frame::status.SerialDel, "\x1B" "BACKSPACE.");
    WpClearList(1);
}

void WpDisable() {
    frame::IntSettingSet(frame::status.WpActive, 0);
    WpClearList(1);
}

void UpdatePredictionList() {
    if (!wpDisplay.bStripShown) return;
    const int engine = frame::WpEngineMode();
    if (!frame::status.WpActive || (frame::IconSequenceMode() && !frame::status.SequiconPred) ||
        frame::status.CrntPage == 3 || ui::MenuActive()) {
        WpSetVisible(0);
        return;
    }
    if (!wpState.bTextAdded && wpState.WpFirstShown < 0 && engine == 0) return;
    WpClearList(0);
    if (wpState.WpFirstShown >= 0) {
        WpDrawList();
        return;
    }
    char fragment[WP_FRAGMENT_MAX + 2];
    wpState.WpFragmentLength = WpGetFragment(fragment, WP_FRAGMENT_MAX, nullptr, nullptr, 0, 0);
    if (wpState.PredWordIndex > 0) {
        if (WpWordForms(wpState.PredWordIndex) == 0) wpState.PredWordIndex = -1;
        wpState.WpRecentCount = wpState.WpByUseCount = 0;
    } else {
        // Forms belong to a taken word; once it is forgotten the fragment's candidates return.
        wpState.WpFormCount = 0;
    }
    if (!(wpState.WpFormCount > 0 && engine == 0)) {
        if (!frame::IconSequenceMode() || frame::status.SequiconPred) {
            if (wpState.WpFragmentLength == 0 && engine != 2) {
                wpState.WpFormCount = wpState.WpRecentCount = wpState.WpByUseCount = wpState.WordQCount = 0;
                memset(wpState.WpTypedCaps, 0, sizeof wpState.WpTypedCaps);
            } else {
                if (GermanOrFrench() && wpState.WpFragmentLength <= WP_FRAGMENT_MAX) {
                    if (wpState.WpPendingStem) {
                        strcat(fragment, "~");
                        wpState.WpPendingStem = 0;
                    }
                    if (fragment[0] && fragment[strlen(fragment) - 1] == '~') wpState.PredWordIndex = 0;
                    if (WpFirstMatch(fragment) == 0) {
                        uint32_t info = 0;
                        WpFindStemmedWord(fragment, &info, 2);
                    }
                }
                WordQRequest(fragment);
            }
        }
        if (wpState.bWordEnded && engine == 0) return;
    }
    WpFillList(fragment);
    WpDrawList();
}

void RefreshPrediction() {
    if (ui::MenuActive()) return;
    UpdatePredictionList();
    wpState.bTextAdded = 0;
    wpState.bWordEnded = 0;
    wpState.bPredReplace = 1;
}

void StartWordQServer() { WordQServerStart(1); }

// Until the language table exists every language the settings allow counts as available.
bool LanguageAvailable(int language) {
    plat::trace_stub("LanguageAvailable");
    return language >= 0 && language <= 4;
}

}  // namespace language
