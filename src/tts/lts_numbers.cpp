// The readers of tokens that are not plain words: cardinal and ordinal numbers, long digit
// strings, decimals and exponents, fractions, dates, clock times, digit groups inside mixed
// words, signs, math symbols, spelling, and the decision whether a word in capitals is spelled.
#include <array>
#include <cstring>

#include "lts.h"

namespace tts {

namespace {

// ---- the fixed words, in two-letter names: ' primary and ` secondary stress before a vowel,
// # word boundary, * morpheme boundary, , the comma mark, ) mark 113.
const char* const kCardinal[10] = {"z 'iy r ow", "w 'ah n",     "t 'uw",  "th r 'iy", "f 'or",
                                   "f 'ay v",    "s 'ih k s",   "s 'eh v ax n", "'ey t", "n 'ay n"};
// For a leading digit whose following word carries the stress. Zero keeps its mark, but the
// callers rule it out before indexing.
const char* const kUnstressed[10] = {"z 'iy r ow", "w ah n", "t uw", "th r iy", "f or",
                                     "f ay v",     "s ih k s", "s eh v ax n", "ey t", "n ay n"};
const char* const kOrdinal[10] = {"z 'iy r ow th", "f 'rr s t",     "s 'eh k ax n d", "th 'rr d", "f 'or th",
                                  "f 'ih f th",    "s 'ih k s th",  "s 'eh v ax n th", "'ey th",  "n 'ay n th"};
const char* const kTeen[10] = {"t 'eh n",          "ax l 'eh v ax n",   "t w 'eh l v",     "th 'rr * t 'iy n",
                               "f 'or * t 'iy n",  "f 'ih f * t 'iy n", "s 'ih k s * t 'iy n", "s 'eh v ax n * t 'iy n",
                               "'ey * t 'iy n",    "n 'ay n * t 'iy n"};
// Entries 0 and 1 stay empty: read_two and read_group send tens digit 1 to kTeen and index this
// table from 2 up.
const char* const kTens[10] = {"", "", "t w 'eh n t iy", "th 'rr t iy", "f 'or t iy",
                               "f 'ih f t iy", "s 'ih k s t iy", "s 'eh v ax n t iy", "'ey t iy", "n 'ay n t iy"};
// Indexed by the three-digit group within LtsReadNumber's 18 padded digits, highest first; group
// 5, the units, has no scale word.
const char* const kScale[6] = {"k w ao d r 'ih l yx ax n", "t r 'ih l yx ax n", "b 'ih l yx ax n",
                               "m 'ih l yx ax n", "th 'aw z ax n d", ""};
const char* const kMonths[12] = {"jh 'ae n yu eh r iy", "f 'eh b r uw eh r iy", "m 'aa r ch", "'ey p r el", "m 'ey",
                                 "jh 'uw n", "jh ix l 'ay", "'ao g ax s t", "s eh p t 'eh m b rr",
                                 "aa k t 'ow b rr", "n ow v 'eh m b rr", "d ix s 'eh m b rr"};
// Compared without folding, so the month has to arrive in lower case to be recognised. The order
// matches kMonths, as one index serves both.
const char* const kMonthAbbrevs[12] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
const char kHundred[] = "hx 'ah n d r ax d";
const char kAnd[] = "# ) eh n d #";
const char kPoint[] = "p 'oy n t";
const char kOh[] = "'ow";
const char kHalf[] = "hx 'ae f";
const char kHalves[] = "hx 'ae v z";
const char kPercent[] = "# p rr s 'eh n t";
const char kThe[] = "dh 'ax";
const char kOf[] = "'ax v";
const char kMinus[] = "m 'ay n ax s";
const char kPlus[] = "p l 'ah s";
const char kExponent[] = "# t `ay m z # t 'eh n # t uh # dh ax # p 'aw rr #";

// Math symbols in the one-letter alphabet.
struct MathSymbol {
    char ch;
    const char* text;
};
const MathSymbol kMath[10] = {{'+', "pl'^s"},         {'-', "m'An|s"},        {'*', "m'^lt|plAd*bA"},
                              {'/', "d|v'Ad|d*bA"},   {'^', "tU*Dx*p'WR*xv"}, {'<', "l'Es*DEn"},
                              {'>', "gr'etR*DEn"},    {'=', "'ikwLz"},        {'%', "pRs'Ent"},
                              {'.', "p'Ont"}};

// The one-letter alphabet for the math table.
int asky_code(char c) {
    // The two arrays run in step, and the codes are the indexes of name_code's list: e is 3, named
    // ey there, and p is 45 in both.
    static const char kLetters[] = "eaiEAIOouW^YRc@U|xptkfTsSCwyhlLNbdgvDzZJmnGrqQ&FBKPMj";
    static const uint8_t kCodes[] = {3,  6,  1,  4,  7,  2,  12, 11, 14, 8,  9,  16, 15, 10, 5,  13, 18, 17,
                                     45, 47, 49, 37, 39, 41, 43, 54, 24, 25, 28, 27, 34, 36, 46, 48, 50, 38,
                                     40, 42, 44, 55, 31, 32, 33, 26, 53, 52, 51, 56, 19, 20, 21, 22, 23};
    static_assert(sizeof kLetters - 1 == sizeof kCodes, "one code a letter");
    // strchr would find the terminator for a zero character and index one past kCodes, so zero is
    // tested first.
    if (const char* p = c ? std::strchr(kLetters, c) : nullptr) return kCodes[p - kLetters];
    switch (c) {
    case ',': return 115;
    case ' ': case '\t': return 111;
    case '\'': return 103;
    case '`': return 102;
    case '"': return 104;
    case '#': return 110;
    case '(': return 112;
    case ')': return 113;
    case '*': return 109;
    case '~': return 100;
    case '-': return 108;
    default: return -1;
    }
}

// A name's code is its index in the list, so the order is fixed. The length is compared too,
// because t is also the start of th.
int name_code(const char* s, size_t n) {
    static const char* const kNames[] = {
        "",   "iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw", "rr", "yu", "ax", "ix",
        "ir", "er", "ar", "or", "ur", "w",  "yx", "r",  "l",  "hx", "rx", "lx", "m",  "n",  "nx", "el", "dz", "en", "f",
        "v",  "th", "dh", "s",  "z",  "sh", "zh", "p",  "b",  "t",  "d",  "k",  "g",  "dx", "tx", "q",  "ch", "jh", "df"};
    for (int i = 1; i < 57; ++i)
        if (std::strlen(kNames[i]) == n && std::strncmp(kNames[i], s, n) == 0) return i;
    return -1;
}

// Writes a fixed word given in two-letter names.
void say(TtsHandle* h, const char* text) {
    // A stress mark is written alone, and the vowel glued to it becomes the next token: 'ey t
    // gives SYM_PRIMARY, 3, 47. A name not in the list writes nothing.
    for (const char* p = text; *p;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        if (*p == '\'' || *p == '`') {
            LtsWriteCode(h, *p == '\'' ? SYM_PRIMARY : SYM_SECONDARY);
            ++p;
            continue;
        }
        const char* e = p;
        while (*e && *e != ' ') ++e;
        const size_t n = static_cast<size_t>(e - p);
        if (n == 1 && *p == '#') LtsWriteCode(h, SYM_WORD);
        else if (n == 1 && *p == '*') LtsWriteCode(h, 109);
        else if (n == 1 && *p == ',') LtsWriteCode(h, SYM_COMMA);
        else if (n == 1 && *p == ')') LtsWriteCode(h, SYM_PHRASE_END);
        else if (const int c = name_code(p, n); c > 0) LtsWriteCode(h, c);
        p = e;
    }
}

void boundary(TtsHandle* h) { LtsWriteCode(h, SYM_WORD); }

bool digit(uint16_t c) { return c >= '0' && c <= '9'; }
// Superscript two, three and one read as their digits.
uint16_t digit_of(uint16_t c) {
    if (c == 0xB2) return '2';
    if (c == 0xB3) return '3';
    if (c == 0xB9) return '1';
    return c;
}
// For places where superscripts count as digits; the date, time and fraction readers test with
// digit, which doesn't accept them.
bool any_digit(uint16_t c) { return digit(digit_of(c)); }
bool fraction_char(uint16_t c) { return c == 0xBC || c == 0xBD || c == 0xBE; }
int dv(uint16_t c) { return digit_of(c) - '0'; }
uint16_t lower(uint16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c; }

// The letter name of a character (say mode letter's spellings), a digit by its cardinal.
void spell_char(TtsHandle* h, uint16_t c) {
    TtsKernel* k = h->kernel;
    // With bit 4 of the mode set, math symbols are read by kMath first; other characters go on to
    // the steps below.
    if ((k->mode_word & 4) && LtsMathSymbol(h, c)) return;
    if (any_digit(c)) {
        say(h, kCardinal[dv(c)]);
        return;
    }
    if (c > 255) return;
    uint8_t b = LtsFold(static_cast<uint8_t>(c));
    // LtsFold leaves these three codes as they are, so they can still be told apart here.
    if (b == 0xBC || b == 0xBD || b == 0xBE) {
        // A fraction character: its numerator, and the denominator as an ordinal.
        say(h, kCardinal[b == 0xBE ? 3 : 1]);
        boundary(h);
        if (b == 0xBD) say(h, kHalf);
        else say(h, b == 0xBE ? "f 'or th s" : "f 'or th");
        return;
    }
    if (b == 'a') {
        LtsWriteCode(h, SYM_PRIMARY);
        LtsWriteCode(h, 3);
        return;
    }
    const char* name = CharSpelling(static_cast<uint8_t>(c));
    // The character's own spelling has precedence; the folded letter's serves when that is empty.
    if (!*name && b != c) name = CharSpelling(b);
    for (const char* p = name; *p; ++p) {
        const int code = *p == ' ' ? SYM_WORD : SymbolFromLetter(*p);
        if (code >= 0) LtsWriteCode(h, code);
    }
}

void spell_digits(TtsHandle* h, const LtsChar* w, int first, int end) {
    for (int i = first; i < end; ++i) {
        if (i > first) boundary(h);
        say(h, kCardinal[dv(w[i].ch)]);
    }
}

void read_two(TtsHandle* h, const LtsChar* w, int i) {
    // Both characters must be digits, as they index the tables. "05" gives zero five, "17"
    // seventeen, "40" forty alone and "42" forty two.
    const int d1 = dv(w[i].ch), d2 = dv(w[i + 1].ch);
    if (d1 == 0) {
        spell_digits(h, w, i, i + 2);
    } else if (d1 == 1) {
        say(h, kTeen[d2]);
    } else {
        say(h, kTens[d1]);
        if (d2) {
            boundary(h);
            say(h, kCardinal[d2]);
        }
    }
}

void read_three(TtsHandle* h, const LtsChar* w, int i) {
    // Reads one digit plus two: "342" gives three forty two and "305" three zero five. "300" takes
    // the word hundred, and a leading zero has all three digits read singly.
    if (dv(w[i].ch) == 0) {
        spell_digits(h, w, i, i + 3);
        return;
    }
    say(h, kUnstressed[dv(w[i].ch)]);
    boundary(h);
    if (dv(w[i + 1].ch) || dv(w[i + 2].ch)) read_two(h, w, i + 1);
    else say(h, kHundred);
}

void read_four(TtsHandle* h, const LtsChar* w, int i) {
    // The order of the tests decides: "0123" goes digit by digit, "1900" becomes nineteen hundred,
    // "2000" two thousand, and the rest splits into pairs, so "1984" gives nineteen eighty four.
    const int d1 = dv(w[i].ch), d2 = dv(w[i + 1].ch), d3 = dv(w[i + 2].ch), d4 = dv(w[i + 3].ch);
    if (d1 == 0) {
        spell_digits(h, w, i, i + 4);
    } else if (d3 == 0 && d4 == 0 && d2 != 0) {
        read_two(h, w, i);
        boundary(h);
        say(h, kHundred);
    } else if (d2 == 0 && d3 == 0 && d4 == 0) {
        say(h, kUnstressed[d1]);
        boundary(h);
        say(h, "th 'aw z ax n d");
    } else {
        read_two(h, w, i);
        boundary(h);
        read_two(h, w, i + 2);
    }
}

// One group of three digits of a cardinal.
void read_group(TtsHandle* h, const int d[3], bool ordinal) {
    // The ordinal ending goes on the last word spoken: 300 gives three hundred + th, 17 seventeen
    // + th, 40 forty + ix th, while 342 ends in kOrdinal[2], three hundred and forty second.
    const int hd = d[0], t = d[1], u = d[2];
    if (hd) {
        say(h, kUnstressed[hd]);
        boundary(h);
        say(h, kHundred);
        if (t == 0 && u == 0) {
            if (ordinal) say(h, "th");
            return;
        }
        say(h, kAnd);
    }
    if (t == 1) {
        say(h, kTeen[u]);
        if (ordinal) say(h, "th");
        return;
    }
    if (t >= 2) {
        say(h, kTens[t]);
        if (u == 0) {
            if (ordinal) say(h, "ix th");
            return;
        }
        boundary(h);
    }
    // A units digit of 0 gets here just for 000, which reads as zero.
    say(h, ordinal ? kOrdinal[u] : kCardinal[u]);
}

struct Run {
    const LtsChar* w;
    int first, end;
    // Gives 0 past the end, which matches no digit or separator, so read_time can look ahead
    // without testing bounds.
    int at(int i) const { return i >= first && i < end ? w[i].ch : 0; }
};

bool is_month(const LtsChar* w, int i, int end, int* month) {
    if (end - i < 3) return false;
    for (int m = 0; m < 12; ++m) {
        if (w[i].ch == kMonthAbbrevs[m][0] && w[i + 1].ch == kMonthAbbrevs[m][1] && w[i + 2].ch == kMonthAbbrevs[m][2]) {
            *month = m;
            return true;
        }
    }
    return false;
}

// Date: one or two digits, "-", a month abbreviation, then the end, or "-" and two or four digits.
bool read_date(TtsHandle* h, const LtsChar* w, int first, int end) {
    // The scan may take three digits so that a run longer than two is seen and refused. Nothing is
    // spoken until the whole token has passed, so a false return leaves it free for another
    // reader.
    int i = first;
    while (i < end && i - first < 3 && digit(w[i].ch)) ++i;
    const int day_end = i;
    if (day_end - first < 1 || day_end - first > 2 || i >= end || w[i].ch != '-') return false;
    int month = 0;
    if (!is_month(w, i + 1, end, &month)) return false;
    i += 4;
    int year = i, year_len = 0;
    if (i < end) {
        // Three letters must be the whole month: "5-january" stops here at the u.
        if (w[i].ch != '-') return false;
        year = i + 1;
        int j = year;
        while (j < end && digit(w[j].ch)) ++j;
        year_len = j - year;
        if (j != end || (year_len != 2 && year_len != 4)) return false;
    }
    // Drops a leading zero: "05" makes dd {0, 0, 5}, read as fifth, while "15" makes it {0, 1, 5}.
    int dfirst = first;
    if (day_end - first == 2 && w[first].ch == '0') ++dfirst;
    const int dd[3] = {0, day_end - dfirst == 2 ? dv(w[dfirst].ch) : 0, dv(w[day_end - 1].ch)};
    // Bit 8 puts the day first: "5-jan" becomes the fifth of January, otherwise January fifth.
    if (h->kernel->mode_word & 8) {
        say(h, kThe);
        boundary(h);
        read_group(h, dd, true);
        boundary(h);
        say(h, kOf);
        boundary(h);
        say(h, kMonths[month]);
    } else {
        say(h, kMonths[month]);
        boundary(h);
        read_group(h, dd, true);
    }
    if (year_len) {
        LtsWriteCode(h, SYM_COMMA);
        if (year_len == 2) {
            read_two(h, w, year);
        } else if (dv(w[year].ch) && !dv(w[year + 1].ch) && !dv(w[year + 2].ch) && dv(w[year + 3].ch)) {
            // A year such as 2005, with two zeros in the middle, gets twenty oh five here;
            // read_four would say twenty zero five.
            read_two(h, w, year);
            boundary(h);
            say(h, kOh);
            boundary(h);
            say(h, kCardinal[dv(w[year + 3].ch)]);
        } else {
            read_four(h, w, year);
        }
    }
    return true;
}

// Fraction: a numerator of one or two digits, "/", a denominator of one to three digits (three
// only as 100), then the end or "%".
bool read_fraction(TtsHandle* h, const LtsChar* w, int first, int end) {
    // As in read_date, all checks precede the first word written. A zero in front of either number
    // refuses the token, as in "0/5" or "1/05".
    int i = first;
    while (i < end && digit(w[i].ch)) ++i;
    const int num_len = i - first;
    if (num_len < 1 || num_len > 2 || w[first].ch == '0' || i >= end || w[i].ch != '/') return false;
    const int den = ++i;
    while (i < end && digit(w[i].ch)) ++i;
    const int den_len = i - den;
    if (den_len < 1 || den_len > 3 || w[den].ch == '0') return false;
    if (den_len == 3 && !(w[den].ch == '1' && w[den + 1].ch == '0' && w[den + 2].ch == '0')) return false;
    const bool percent = i < end && w[i].ch == '%' && i + 1 == end;
    if (i != end && !percent) return false;
    const bool one = num_len == 1 && w[first].ch == '1';
    int nd[3] = {0, num_len == 2 ? dv(w[first].ch) : 0, dv(w[first + num_len - 1].ch)};
    read_group(h, nd, false);
    boundary(h);
    if (den_len == 1 && w[den].ch == '2') {
        say(h, one ? kHalf : kHalves);
    } else {
        int dd[3] = {0, 0, 0};
        // Aligns the denominator to the right: "16" fills {0, 1, 6}.
        for (int k = 0; k < den_len; ++k) dd[3 - den_len + k] = dv(w[den + k].ch);
        read_group(h, dd, true);
        if (!one) {
            const int last = dd[2];
            const bool teen = den_len >= 2 && dd[1] == 1;
            // The plural ending follows the last sound: 42 (z) after second and third, else 41
            // (s). "2/3" and "2/23" take z; "2/13" is a teen ending in th and takes s.
            LtsWriteCode(h, (last == 2 || last == 3) && !teen ? 42 : 41);
        }
    }
    if (percent) say(h, kPercent);
    return true;
}

// Time: one or two digits, ":", two digits, perhaps ":" and two more, then the end, a
// character other than the decimal point, or the decimal point and a digit.
bool read_time(TtsHandle* h, const LtsChar* w, int first, int end) {
    const char point = LtsStateOf(h)->decimal_point;
    const Run r{w, first, end};
    int i = first;
    while (i < end && i - first < 3 && digit(w[i].ch)) ++i;
    const int hour_len = i - first;
    // In "12:3" the second lookup falls past the end and gives 0, so the token is refused.
    if (hour_len < 1 || hour_len > 2 || r.at(i) != ':' || !digit(r.at(i + 1)) || !digit(r.at(i + 2))) return false;
    const int minutes = i + 1;
    i += 3;
    int seconds = -1;
    if (r.at(i) == ':' && digit(r.at(i + 1)) && digit(r.at(i + 2))) {
        seconds = i + 1;
        i += 3;
    }
    // Refuses a third digit after the last pair, as in "12:345"; the next test refuses a point
    // without a digit, as in "12:34.".
    if (i < end && digit(w[i].ch)) return false;
    if (i < end && w[i].ch == point && !digit(r.at(i + 1))) return false;
    if (hour_len == 2) read_two(h, w, first);
    else say(h, kCardinal[dv(w[first].ch)]);
    LtsWriteCode(h, SYM_PHRASE_END);
    // Minutes of 00 are left out, so "10:00" is ten and the mark; seconds are read even when they
    // are 00.
    if (!(w[minutes].ch == '0' && w[minutes + 1].ch == '0')) read_two(h, w, minutes);
    if (seconds >= 0) {
        LtsWriteCode(h, SYM_PHRASE_END);
        read_two(h, w, seconds);
    }
    if (i < end && w[i].ch == point) {
        boundary(h);
        say(h, kPoint);
        for (++i; i < end && digit(w[i].ch); ++i) {
            boundary(h);
            say(h, kCardinal[dv(w[i].ch)]);
        }
    }
    // What is left, such as the pm of "10:30pm", is spelled character by character.
    for (; i < end; ++i) {
        boundary(h);
        spell_char(h, w[i].ch);
    }
    return true;
}

}  // namespace

uint8_t LtsLetterPair(int a, int b) {
    struct Row {
        uint8_t a, b, bits;
    };
    static const Row kRows[] = {
#include "lts_letter_pairs.inc"
    };
    // Built once, at the first call. Bits are joined with |=, so a pair listed in two rows keeps
    // the bits of both.
    static const auto table = [] {
        std::array<std::array<uint8_t, 26>, 26> t{};
        for (const Row& r : kRows) t[r.a][r.b] |= r.bits;
        return t;
    }();
    return a >= 0 && a < 26 && b >= 0 && b < 26 ? table[static_cast<size_t>(a)][static_cast<size_t>(b)] : 0;
}

// Capitals: spelled (0) when two to four letters A to Z are all vowels, or begin or end with
// a pair that no English word begins or ends with.
int LtsIsPronounceable(TtsHandle*, const LtsChar* w, int first, int end) {
    // A character outside A to Z answers 1 at once, so the steps below can index by letter.
    for (int i = first; i < end; ++i)
        if (w[i].ch < 'A' || w[i].ch > 'Z') return 1;
    const int n = end - first;
    if (n < 2) return 1;
    bool vowels = true;
    for (int i = first; i < end; ++i) vowels = vowels && std::strchr("AEIOUY", w[i].ch) != nullptr;
    if (vowels) return 0;
    // The vowel test above holds at any length, while the pair tests stop at four letters.
    if (n > 4) return 1;
    const int a = w[first].ch - 'A', b = w[first + 1].ch - 'A';
    // The end pair is looked up from the back, as the table stores it: for "ABCD" that is (D, C).
    const int y = w[end - 1].ch - 'A', x = w[end - 2].ch - 'A';
    if ((LtsLetterPair(a, b) & 2) || (LtsLetterPair(y, x) & 1)) return 0;
    return 1;
}

// Returns 0 with nothing written when ch isn't in the table, so that spell_char can go on to its
// other readings.
int LtsMathSymbol(TtsHandle* h, uint16_t ch) {
    for (const MathSymbol& m : kMath) {
        if (m.ch != ch) continue;
        for (const char* p = m.text; *p; ++p)
            if (const int c = asky_code(*p); c >= 0) LtsWriteCode(h, c);
        return 1;
    }
    return 0;
}

void LtsSpellWord(TtsHandle* h, const LtsChar* w, int first, int end) {
    for (int i = first; i < end; ++i) {
        if (i > first) boundary(h);
        spell_char(h, w[i].ch);
    }
}

// A spoken sign is followed by a boundary, so the number can start right after it; sign 0 writes
// nothing at all.
void LtsSpeakSign(TtsHandle* h, uint16_t sign) {
    if (sign == '-') {
        say(h, kMinus);
    } else if (sign == '+') {
        say(h, kPlus);
    } else if (sign) {
        LtsChar c;
        c.ch = sign;
        if (!LtsDictLookup(h, &c, 0, 1, 4)) say(h, "'ey");
    } else {
        return;
    }
    boundary(h);
}

// Reads whole part, fraction character, decimal part and exponent in that order, each step
// continuing at i. Returns 0 when the token is the single digit 1 and nothing else: "1" gives 0,
// while "1.5", "11" and an empty range give 1.
int LtsReadNumber(TtsHandle* h, const LtsChar* w, int first, int end, int ordinal) {
    if (first >= end) return 1;
    const LtsState* st = LtsStateOf(h);
    if (fraction_char(w[first].ch)) {
        LtsSpellWord(h, w, first, end);
        return 1;
    }
    // The digits, without group separators.
    int digits[kLtsWordMax + 1];
    // sep_after[n] marks a separator after the first n digits: "1,234" sets sep_after[1].
    int sep_after[kLtsWordMax + 1] = {};
    int count = 0;
    bool separator = false;
    int i = first;
    for (; i < end; ++i) {
        const uint16_t c = w[i].ch;
        if (c == st->group_separator && count > 0 && i + 1 < end && any_digit(w[i + 1].ch)) {
            separator = true;
            sep_after[count] = 1;
            continue;
        }
        if (!any_digit(c)) break;
        digits[count++] = dv(c);
    }
    bool said = count > 0;
    const bool one_alone = count == 1 && digits[0] == 1 && i == end;
    // Nineteen digits exceed the 18 that the scale words cover, so they are read singly, with a
    // comma where the text had a separator.
    if (count >= 19 && separator) {
        for (int k = 0; k < count; ++k) {
            if (k && sep_after[k]) LtsWriteCode(h, SYM_COMMA);
            else if (k) boundary(h);
            say(h, kCardinal[digits[k]]);
        }
    } else if (count >= 19 || (count >= 2 && digits[0] == 0)) {
        // Digits are read singly in threes, and the last run keeps the remaining three to five.
        // With 7 digits there is (7 - 3) / 3 = 1 group of three, so "0123456" is read as 012,
        // 3456.
        int k = 0;
        if (count >= 6) {
            for (int g = 0; g < (count - 3) / 3; ++g) {
                for (int j = 0; j < 3; ++j, ++k) {
                    if (j) boundary(h);
                    say(h, kCardinal[digits[k]]);
                }
                LtsWriteCode(h, SYM_COMMA);
            }
        }
        for (int j = 0; k < count; ++k, ++j) {
            if (j) boundary(h);
            say(h, kCardinal[digits[k]]);
        }
    } else if (count > 0) {
        // Aligned to the right in six groups of three: "1234567" leaves 001 in group 3 (million),
        // 234 in group 4 (thousand) and 567 in group 5.
        int pad[18] = {};
        for (int k = 0; k < count; ++k) pad[18 - count + k] = digits[k];
        bool any = false;
        for (int g = 0; g < 6; ++g) {
            const int* grp = pad + 3 * g;
            if (!(grp[0] || grp[1] || grp[2])) continue;
            if (g == 5) {
                // The units group takes the ordinal form itself; when it is zero, the ending goes
                // on the last scale word below, as in one thousand + th.
                read_group(h, grp, ordinal != 0);
                any = true;
                break;
            }
            read_group(h, grp, false);
            boundary(h);
            say(h, kScale[g]);
            any = true;
            int nonzero = 0, first_nonzero = -1;
            for (int k = 3 * (g + 1); k < 18; ++k)
                if (pad[k]) {
                    ++nonzero;
                    if (first_nonzero < 0) first_nonzero = k;
                }
            if (!nonzero) {
                if (ordinal) say(h, "th");
                break;
            }
            // The next group's reading joins: its leading digit alone, another group, or "and".
            const int next_group = 3 * (g + 1);
            // 1500 has the 5 alone at the head of the next group and takes the mark; 1234 has
            // further digits and takes a comma; 1023 and 1000500 have a zero at the head of the
            // next group and take "and".
            if (first_nonzero == next_group && nonzero == 1) LtsWriteCode(h, SYM_PHRASE_END);
            else if (first_nonzero == next_group) LtsWriteCode(h, SYM_COMMA);
            else say(h, kAnd);
        }
        // This is the single digit 0, since longer runs with a leading zero were read above.
        if (!any) say(h, ordinal ? kOrdinal[0] : kCardinal[0]);
    }
    // After the digits.
    if (i < end && fraction_char(w[i].ch)) {
        if (said) say(h, kAnd);
        spell_char(h, w[i].ch);
        ++i;
    }
    // The decimal part; a version number ("2.0.1") has further points, each read with the
    // digits after it.
    while (i < end && w[i].ch == st->decimal_point) {
        // Without digits before it, as in ".5", the point starts the reading and needs no
        // boundary.
        if (said) boundary(h);
        say(h, kPoint);
        for (++i; i < end && any_digit(w[i].ch); ++i) {
            boundary(h);
            say(h, kCardinal[dv(w[i].ch)]);
        }
        said = true;
    }
    if (i < end && lower(w[i].ch) == 'e') {
        ++i;
        say(h, kExponent);
        // LtsSpeakSign adds the boundary before the exponent's digits, which the recursive call
        // reads as a cardinal: "1.5e-3" ends in minus three.
        if (i < end && (w[i].ch == '-' || w[i].ch == '+')) LtsSpeakSign(h, w[i++].ch);
        if (i < end) LtsReadNumber(h, w, i, end, 0);
    }
    return !one_alone;
}

void LtsReadYear(TtsHandle* h, const LtsChar* w, int first) { read_four(h, w, first); }

// Cuts the word into digit runs, runs of other characters, and single dashes and slashes. Each
// pass moves i on to j, at least one character further, so the loop ends. "ab12" gives a, b,
// twelve.
void LtsReadMixedWord(TtsHandle* h, const LtsChar* w, int first, int end) {
    for (int i = first; i < end;) {
        const uint16_t c = w[i].ch;
        int j = i + 1;
        if (c == '-' || c == '/') {
            spell_char(h, c);
            if (j < end) boundary(h);
        } else if (any_digit(c)) {
            while (j < end && any_digit(w[j].ch)) ++j;
            const int n = j - i;
            if (n == 2) read_two(h, w, i);
            else if (n == 3) read_three(h, w, i);
            else if (n == 4) read_four(h, w, i);
            else LtsSpellWord(h, w, i, j);
            if (j < end) boundary(h);
        } else {
            while (j < end && w[j].ch != '-' && w[j].ch != '/' && !any_digit(w[j].ch)) ++j;
            const int n = j - i;
            // A run of three or more is tried as a word first; shorter ones and those the lookup
            // turns down are spelled.
            if (n >= 3 && LtsDictLookup(h, w, i, j, 0)) {
                boundary(h);
            } else {
                LtsSpellWord(h, w, i, j);
                bool other = false;
                int amp = 0;
                for (int k = i; k < j; ++k) {
                    const uint16_t ch = lower(w[k].ch);
                    if (ch == '&') ++amp;
                    else if (!(ch >= 'a' && ch <= 'z')) other = true;
                }
                // A spelled run gets a comma after it when it is long or holds something besides
                // letters and &: "abcd" does, while "abc" and "ab&c" get a plain boundary, as does
                // any single character.
                const bool comma = n >= 2 && (other || (n >= 4 && !(n == 4 && amp == 1)));
                if (comma) LtsWriteCode(h, SYM_COMMA);
                else boundary(h);
            }
        }
        i = j;
    }
}

// The three readers write nothing before they return false, so after a 0 the same range can be
// tried with another pattern.
int LtsDigitPattern(TtsHandle* h, int pattern, const LtsChar* w, int first, int end) {
    switch (pattern) {
    case 0: return read_date(h, w, first, end);
    case 1: return read_time(h, w, first, end);
    case 2: return read_fraction(h, w, first, end);
    default: return 0;
    }
}

}  // namespace tts
