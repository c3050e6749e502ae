// Syllable splitting (for the syllable log and syllable speaking) and the phonetic logs:
// phonemes with durations and pitches, index marks, voice events.
#include <cstdio>
#include <cstring>
#include <string>

#include "ph_engine.h"

namespace tts {

namespace {

// Word endings taken as one final syllable, tried in this order.
const char* const kEndings[] = {
    "sElvz", "kwIst", "flEks", "sfir", "stAn", "gr@f", "ples", "plen", "skop", "baks", "ston", "wRT", "lxnd",
    "l@nd",  "k@st",  "fI|S",  "h@nd", "yard", "kcpf", "mxnt", "mEnt", "sElf", "st@t", "SI|p", "sAt", "vIl",
    "b@k",   "bot",   "lAf",   "lAk",  "pAp",  "wck",  "wcS",  "wUd",  "wRk",  "kek",  "bcl",  "bEl", "del",
    "hIl",   "hol",   "hUd",   "l|s",  "m@n",  "mxn",  "mor",  "nEk",  "n|s",  "Sap",  "Z|n",  "S|n", "tel",
    "tin",   "tAm",   "wRd",   "wer",  "wIl",  "wAz",  "b@g",  "k@p",  "kar",  "k@t",  "dxm",  "flA", "mxn",
    "m@n",   "mEn",   "n^t",   "pad",  "ek",   "bO",   "de",   "fL",   "|J",   "sc",   "we"};
// Onsets, longest first.
const char* const kOnsets[] = {"spl", "spr", "str", "skw", "skl", "skr", " Sm", " SL", "pl", "pr", "bl", "br",
                               "fl",  "fr",  "tw",  "tr",  "dw",  "dr",  "Tw",  "Tr",  "kw", "kl", "kr", "gw",
                               "gl",  "gr",  "sw",  "sl",  "sp",  "st",  "sk",  "sm",  "sn", "Sw", "Sl", "Sr",
                               " Y",  "y",   "f",   "t",   "d",   "T",   "k",   "g",   "s",  "S",  "p",  "w",
                               "l",   "r",   "h",   "D",   "z",   "Z",   "C",   "J",   "n",  "m",  "v",  "b"};
// Apart from the fixed endings, PhSyllabify builds a syllable around one of these letters or
// around YU, which it tests by code.
const char kVowelLetters[] = "a@AeEiIoOuU^WRc|xLN";

// A result of 0 marks a symbol without a letter: other codes than phonemes, and the phonemes
// listed below. Matching steps over such symbols, the splitter carries them along with the piece
// to their right, and the syllable log leaves them out.
char letter(int code) {
    if (!PhIsPhoneme(code)) return 0;
    switch (code) {
    case SIL:
    case IR:
    case ER:
    case AR:
    case OR:
    case UR:
    case RX:
    case LX:
    case DZ:
    case DF: return 0;
    default: return kPhInventory[code].asky;
    }
}
// The test for 0 has to come first: strchr also finds the string's terminating zero, so a symbol
// without a letter would otherwise pass as a vowel.
bool vowel_letter(char c) { return c && std::strchr(kVowelLetters, c) != nullptr; }

// The start of a match of `pat` ending at position end (exclusive), stepping over symbols
// without a letter; -1 when it does not match.
int match_back(const uint16_t* w, int end, const char* pat) {
    // The pattern is compared from its last letter back. The result is the index of the symbol
    // that matched its first letter, so letterless symbols inside or after the match belong to it,
    // while those in front do not and are left to move_letterless.
    int pos = end;
    for (int j = static_cast<int>(std::strlen(pat)); j-- > 0;) {
        while (pos > 0 && !letter(w[pos - 1])) --pos;
        if (pos == 0 || letter(w[pos - 1]) != pat[j]) return -1;
        --pos;
    }
    return pos;
}

}  // namespace

// Splits one word (symbols in word order) into syllables; the output, in word order, has
// the syllable mark 108 between syllables. Returns the output count.
int PhSyllabify(const uint16_t* w, int n, uint16_t* out, int cap) {
    // The word is built last symbol first and turned round at the end. With n limited to 256 and
    // no two marks in a row, it needs at most 512 entries.
    uint16_t rev[1024];
    int m = 0;
    if (n > 256) n = 256;
    int rem = n;
    auto put = [&](uint16_t c) {
        if (m < 1024) rev[m++] = c;
    };
    // Moving a piece also shortens the word: rem is the count of symbols still to be split, and
    // every later match ends there.
    auto move = [&](int from) {   // symbols [from, rem) to the output, last first
        for (int i = rem; i-- > from;) put(w[i]);
        rem = from;
    };
    // Letterless symbols just before the moved piece go with it, so that a syllable mark never
    // separates them from the letter they precede.
    auto move_letterless = [&] {
        int from = rem;
        while (from > 0 && !letter(w[from - 1])) --from;
        move(from);
    };
    // No mark is written before the first symbol or straight after another mark.
    auto mark = [&] {
        if (m > 0 && rev[m - 1] != 108) put(108);
    };
    // After a hit the list is tried again from its start, so stacked endings come off one by one.
    // With the letters k@tm@n, "m@n" matches at 3 and is split off; "k@t" then matches at 0, which
    // is no split, and the vowel loop finishes the word as k@t-m@n.
    for (bool again = true; again && rem > 0;) {
        again = false;
        for (const char* e : kEndings) {
            const int at = match_back(w, rem, e);
            if (at > 0) {   // an ending that is the whole word is no split
                move(at);
                move_letterless();
                mark();
                again = true;
                break;
            }
        }
    }
    // Each pass takes one syllable from the right: the last nucleus with all that follows it, then
    // the longest onset before it. Consonants that do not fit the onset close the syllable to the
    // left: Ekstr@ takes "str" with the @ and gives Ek-str@.
    while (rem > 0) {
        int nuc = -1;
        for (int i = rem; i-- > 0;) {
            if (vowel_letter(letter(w[i]))) {
                nuc = i;
                break;
            }
            // YU serves as a nucleus if a lettered symbol stands somewhere before it. At the start
            // of a word it ends the search without one.
            if (w[i] == YU) {
                bool before = false;
                for (int j = 0; j < i; ++j) before = before || letter(w[j]);
                if (before) nuc = i;
                break;
            }
        }
        // What remains without a nucleus is moved out unsplit after the loop.
        if (nuc < 0) break;
        move(nuc);
        move_letterless();
        // An R straight after a vowel stays with that vowel and the syllable to its right gets no
        // onset: k, @, R, | becomes k@r-|.
        const bool r_after_vowel = rem >= 2 && w[rem - 1] == R && vowel_letter(letter(w[rem - 2]));
        if (!r_after_vowel) {
            for (const char* o : kOnsets) {
                const int at = match_back(w, rem, o);
                if (at >= 0) {
                    move(at);
                    break;
                }
            }
            move_letterless();
        }
        if (rem > 0) mark();
    }
    move(0);
    int k = 0;
    // Reading rev backwards restores word order. When cap is too small, the end of the word is
    // lost, not its beginning.
    for (int i = m; i-- > 0 && k < cap;) out[k++] = rev[i];
    return k;
}

// ------------------------------------------------------------------ logs

namespace {

void log_text(TtsHandle* h, const std::string& s, bool to_log) {
    TtsDebugLogWrite(h, s.c_str());
    if (to_log) TtsTextLogWrite(h, s.data(), s.size());
}

// Bit 2 of phoneme_flags chooses one-character names, with a blank for a symbol that has none;
// otherwise exactly two characters are taken, so the columns keep their width.
std::string name_of(TtsHandle* h, int code) {
    const bool one = h->kernel->phoneme_flags & 2;
    if (one) {
        const char c = SymbolName1(code);
        return std::string(1, c ? c : ' ');
    }
    const char* n = SymbolName2(code);
    return std::string(n, 2);
}

}  // namespace

// The debug log gets the phoneme in each case; the text log gets it, and the line break, only when
// bit 32 or bit 2 of log_flags is set.
void PhLogPhone(TtsHandle* h, int code, int ms, int hz, bool line_break) {
    TtsKernel* k = h->kernel;
    const bool to_log = (k->log_flags & 32) || (k->log_flags & 2);
    std::string s = name_of(h, code);
    if (ms || hz) {
        char buf[32];
        // Silence prints as <0,0> even when it has a duration.
        std::snprintf(buf, sizeof buf, "<%d,%d>", code == SIL ? 0 : ms, code == SIL ? 0 : hz);
        s += buf;
    }
    log_text(h, s, to_log);
    if (line_break && to_log) TtsTextLogWrite(h, "\n", 1);
}

// Entry 0 of the clause is skipped, here and in PhLogSyllables.
void PhLogPhonemes(TtsHandle* h, const PhClause& clause) {
    TtsKernel* k = h->kernel;
    int count = 0;
    for (int i = 1; i < clause.count; ++i) {
        {
            // The lock covers the walk through the mark list and is released before the phoneme
            // itself is logged.
            std::lock_guard lk(k->mark_lock);
            for (TtsIndexMark* m = k->marks; m; m = m->next)
                if (m->phoneme_index == i) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "[:i %u]", m->value1);
                    log_text(h, buf, true);
                    count += 6;   // a mark takes about six phonemes' room on the line
                }
        }
        PhLogPhone(h, clause.code[i], clause.duration[i], clause.pitch[i], false);
        ++count;
        // The line is broken after a phoneme, never between a mark and its phoneme: 60 phonemes
        // and two marks make 72.
        if (count >= 72) {
            log_text(h, "\n", true);
            count = 0;
        }
    }
    log_text(h, "\n", true);
}

// A word runs up to SYM_WORD or a symbol from SYM_COMMA to 118. Each word is logged as its
// letters, an arrow, and the same letters with hyphens.
void PhLogSyllables(TtsHandle* h, const PhClause& clause) {
    int i = 1;
    while (i < clause.count) {
        uint16_t word[256];
        int n = 0;
        while (i < clause.count && clause.code[i] != SYM_WORD && !(clause.code[i] >= SYM_COMMA && clause.code[i] <= 118)) {
            // Symbols past 256 are dropped, but i still advances to the word's end.
            if (n < 256) word[n++] = clause.code[i];
            ++i;
        }
        ++i;
        // Two boundaries in a row give an empty word, which is not logged.
        if (n == 0) continue;
        uint16_t out[600];
        const int m = PhSyllabify(word, n, out, 600);
        std::string s = "\n[:syll ";
        for (int j = 0; j < n; ++j)
            if (char c = letter(word[j])) s += c;
        s += " --> ";
        for (int j = 0; j < m; ++j) {
            if (out[j] == 108) s += '-';
            else if (char c = letter(out[j])) s += c;
        }
        s += "]";
        log_text(h, s, true);
    }
}

// The values in a are read according to the element; a[1] is used for CTL_NEW_PARAM alone. An
// element without a case leaves buf empty and logs nothing.
void PhLogIntonation(TtsHandle* h, uint16_t element, const uint16_t* a) {
    static const char* const kNames[32] = {"sex", "sm", "as", "ap", "pr", "br", "ri", "nf", "la", "hs", "f4",
                                           "b4",  "f5", "b5", "p4", "p5", "gf", "gh", "gv", "gn", "g1", "g2",
                                           "g3",  "g4", "lo", "ft", "bf", "lx", "qu", "hr", "sr", "gs"};
    if (element == kPhonemePage + SYM_CITATION) {   // the citation mark
        log_text(h, " sp ", true);
        return;
    }
    char buf[64];
    buf[0] = 0;
    // The upper three bits are dropped, so the citation mark has to be recognised before this.
    const uint16_t c = element & 0x1FFF;
    switch (c) {
    // The cast restores the sign: 0xFFF6 prints as -10.
    case CTL_PPAUSE: std::snprintf(buf, sizeof buf, ":pp %d\n", static_cast<int16_t>(a[0])); break;
    case CTL_RATE: std::snprintf(buf, sizeof buf, ":ra %d\n", static_cast<int16_t>(a[0])); break;
    case CTL_CPAUSE: std::snprintf(buf, sizeof buf, ":cp %d\n", static_cast<int16_t>(a[0])); break;
    // A speaker number above 9 prints as the first letter, p.
    case CTL_NEW_SPEAKER: std::snprintf(buf, sizeof buf, ":n%c\n", "pbhfdkurwv"[a[0] < 10 ? a[0] : 0]); break;
    case CTL_NEW_PARAM:
        if (a[0] < 32) std::snprintf(buf, sizeof buf, ":dv %s %d\n", kNames[a[0]], static_cast<int16_t>(a[1]));
        break;
    case CTL_SAVE: std::snprintf(buf, sizeof buf, ":dv save\n"); break;
    default: break;
    }
    if (buf[0]) log_text(h, buf, true);
}

}  // namespace tts
