// The LTS task: cuts the element stream of CMD->LTS into words and clauses, decides for each
// word how it is spoken (a fixed clause-initial form, a function word, a dictionary entry, an
// abbreviation, a spelled word, a number, a compound, or the letter-to-sound rules) and writes
// phoneme codes, boundary symbols, form-class records and the controls it forwards into
// LTS->PH.
#include "lts.h"

#include <cctype>
#include <cstring>
#include <new>

#include "dict.h"

namespace tts {

namespace {

// Character types (low 4 bits) and flags of the LTS character table.
constexpr uint16_t T_IGNORE = 0, T_BACKSPACE = 1, T_WHITE = 2, T_CLAUSE = 3, T_WORD = 4;
constexpr uint16_t F_DIGIT = 0x10, F_UPPER = 0x20, F_LEAD = 0x40, F_TRAIL = 0x80, F_COMMA = 0x100;

uint16_t char_type(uint16_t c) {
    if (c > 255) return T_WORD;
    if (c <= 7 || (c >= 14 && c <= 31) || (c >= 127 && c <= 159) || c == 164) return T_IGNORE;
    if (c == 8) return T_BACKSPACE;
    if ((c >= 9 && c <= 13) || c == 32 || c == 160) return T_WHITE;
    if (std::strchr("!,.:;?", c)) return T_CLAUSE;
    return T_WORD;
}

uint16_t char_flags(uint16_t c) {
    uint16_t f = char_type(c);
    if (c > 255) return f;
    if (c >= '0' && c <= '9') f |= F_DIGIT;
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215)) f |= F_UPPER;
    if (std::strchr("([{\"'`", c) || c == 161 || c == 191 || c == 171) f |= F_LEAD;
    if (std::strchr(")]}\"'!,:;?", c) || c == 187) f |= F_TRAIL;
    if (std::strchr("([{", c)) f |= F_COMMA;
    return f;
}

bool is_letter(uint16_t c) { return c < 256 && (std::isalpha(c) || (c >= 192 && c != 215 && c != 247)); }
bool is_digit(uint16_t c) { return c >= '0' && c <= '9'; }
bool is_fraction(uint16_t c) { return c == 188 || c == 189 || c == 190; }

LtsState* state_of(TtsHandle* h) { return static_cast<LtsState*>(h->lts_state.load()); }

void write_word(TtsHandle* h, uint16_t w) { LtsPipeWrite(h->kernel, &w, 1); }

// Reads one element from CMD->LTS into e; false when it was used up here (the LTS control,
// or anything dropped while the instance halts).
bool read_raw(TtsHandle* h, LtsState*, LtsElement& e) {
    TtsKernel* k = h->kernel;
    uint16_t w = 0;
    PipeRead(k->cmd_to_lts, &w, 1);
    e.n = 1;
    e.w[0] = w;
    int args = 0;
    if (IsControl(w)) args = ControlArgs(w);
    else if (IsPhonemeWord(w)) args = PhonemeValues(w) > 2 ? 2 : PhonemeValues(w);
    if (args) PipeRead(k->cmd_to_lts, e.w + 1, static_cast<uint32_t>(args));
    e.n += args;
    if (TtsSwitch(k, 0x4000, 0x1)) {
        TtsTrace(h, "\nLTS input:%c(%x)", w < 256 ? w : ' ', w);
        for (int i = 1; i < e.n; ++i) TtsTrace(h, "\nLTS input:*%c[%x]", ' ', e.w[i]);
    }
    if (k->halting() && !(w == CTL_SYNC || w == kForceChar)) return false;
    if ((w & 0x1FFF) == CTL_RESET) {
        LtsPipeWrite(k, e.w, static_cast<uint32_t>(e.n));
        return false;
    }
    if ((w & 0x1FFF) == CTL_LTS_SYNC) {
        const uint16_t sub = e.w[1];
        switch (sub) {
        case 0: k->mode_word |= e.w[2]; break;
        case 1: k->mode_word &= ~static_cast<uint32_t>(e.w[2]); break;
        case 2: k->mode_word = e.w[2]; break;
        case 3: k->pronounce |= 1; break;
        case 4: k->pronounce |= 2; break;
        case 5: k->pronounce |= 4; break;
        default: break;
        }
        return false;
    }
    return true;
}

// The element at position i of the window, read when needed.
LtsElement& peek_element(TtsHandle* h, LtsState* st, size_t i = 0) {
    while (st->ahead.size() <= i) {
        LtsElement e;
        while (!read_raw(h, st, e)) {
        }
        st->ahead.push_back(e);
    }
    return st->ahead[i];
}

LtsElement next_element(TtsHandle* h, LtsState* st) {
    peek_element(h, st);
    LtsElement e = st->ahead.front();
    st->ahead.pop_front();
    return e;
}

bool is_char_element(const LtsElement& e) { return !IsControl(e.w[0]) && !IsPhonemeWord(e.w[0]); }

// Forwards a control or phonemic-input element to LTS->PH.
void forward(TtsHandle* h, const LtsElement& e) { LtsPipeWrite(h->kernel, e.w, static_cast<uint32_t>(e.n)); }

// Gathers the next word: white space before it is skipped (controls there go on at once);
// the element that ends it is kept as the separator.
void gather_word(TtsHandle* h, LtsState* st) {
    st->len = 0;
    for (;;) {
        LtsElement& e = peek_element(h, st);
        if (!is_char_element(e)) {
            forward(h, next_element(h, st));
            continue;
        }
        const uint16_t c = e.w[0];
        if (c != kForceChar && char_type(c) == T_WHITE) {
            if (c == '\r' || c == '\n') break;   // a line end may end an abbreviation's clause
            next_element(h, st);
            continue;
        }
        break;
    }
    for (;;) {
        LtsElement& e = peek_element(h, st);
        if (!is_char_element(e)) {
            st->separator = LtsElement{};   // a control ends the word; it goes on in order
            return;
        }
        const uint16_t c = e.w[0];
        const uint16_t t = c == kForceChar ? T_WHITE : char_type(c);
        if (t == T_WHITE) {
            st->separator = next_element(h, st);
            return;
        }
        next_element(h, st);
        if (t == T_IGNORE) continue;
        if (t == T_BACKSPACE) {
            if (st->len > 0) --st->len;
            continue;
        }
        if (st->len < kLtsWordMax) st->word[st->len++] = LtsChar{c, 0, 0, 0};
    }
}

// The word after the current one, read ahead without taking it.
struct NextWord {
    LtsChar chars[kLtsWordMax];
    int len = 0;
    size_t elements = 0;   // the window elements up to its end (white space before it included)
};

// False when no word follows: a control, the force character or a line end comes first.
bool look_ahead_word(TtsHandle* h, LtsState* st, NextWord* w) {
    w->len = 0;
    size_t i = 0;
    for (;; ++i) {
        const LtsElement& e = peek_element(h, st, i);
        const uint16_t c = e.w[0];
        if (!is_char_element(e) || c == kForceChar || c == '\r' || c == '\n') return false;
        const uint16_t t = char_type(c);
        if (t != T_WHITE && t != T_IGNORE) break;
    }
    for (;; ++i) {
        const LtsElement& e = peek_element(h, st, i);
        const uint16_t c = e.w[0];
        if (!is_char_element(e) || c == kForceChar) break;
        const uint16_t t = char_type(c);
        if (t == T_WHITE) break;
        if (t == T_IGNORE || t == T_BACKSPACE) continue;
        if (w->len < kLtsWordMax) w->chars[w->len++] = LtsChar{c, 0, 0, 0};
    }
    w->elements = i;
    return w->len > 0;
}

// Takes the word read ahead: what ended it becomes the current word's separator.
void take_next_word(TtsHandle* h, LtsState* st, const NextWord& w) {
    for (size_t i = 0; i < w.elements; ++i) next_element(h, st);
    const LtsElement& e = peek_element(h, st);
    if (is_char_element(e) && (e.w[0] == kForceChar || char_type(e.w[0]) == T_WHITE)) st->separator = next_element(h, st);
    else st->separator = LtsElement{};
}

bool word_is(const LtsState* st, int first, int end, const char* text) {
    const int n = static_cast<int>(std::strlen(text));
    if (end - first != n) return false;
    for (int i = 0; i < n; ++i)
        if (std::tolower(st->word[first + i].ch) != text[i]) return false;
    return true;
}

void clause_reset(LtsState* st) {
    st->clause_kind = 0;
    st->last_code = SYM_WORD;
    st->fc_index = 0;
    st->fc_last = -1;
}

void log_forms(TtsHandle* h, LtsState* st) {
    if ((h->kernel->log_flags & 8) || TtsSwitch(h->kernel, 0x4000, 0x100))
        LogFormClasses(h, st->form_class, st->fc_index + 1);
}

// The forms log takes each clause once, when it ends with words in it (the breath breaks
// and line ends after a clause end no further clause).
void end_clause(TtsHandle* h, LtsState* st) {
    if (st->clause_kind != 0) log_forms(h, st);
    st->clause_kind = 0;
}

// Speaks the element that ended the word.
void speak_separator(TtsHandle* h, LtsState* st) {
    const LtsElement sep = st->separator;
    st->separator = LtsElement{};
    if (sep.n == 0) return;
    const uint16_t c = sep.w[0];
    const bool spell = (h->kernel->mode_word & 16) != 0;
    if ((c == '\r' || c == '\n') && st->abbrev_with_period) {
        LtsWriteCode(h, SYM_PERIOD);
        end_clause(h, st);
    } else if (c == '\t') {
        LtsWriteCode(h, SYM_COMMA);
        st->fc_index = 0;
    } else if (c == kForceChar) {
        write_word(h, CTL_BREATH_BREAK);
        write_word(h, ' ');
        end_clause(h, st);
    } else if (char_type(c) == T_WHITE) {
        LtsWriteCode(h, spell ? SYM_COMMA : SYM_WORD);
    }
    st->abbrev_with_period = false;
}

// A trail symbol that ends the clause.
void write_trail(TtsHandle* h, LtsState* st) {
    uint16_t t = st->trail;
    if (t == SYM_WORD) return;
    if (t == SYM_QUESTION && st->clause_kind == 1) t = SYM_PERIOD;
    LtsWriteCode(h, t);
    if (t == SYM_COMMA) st->fc_index = 0;
    if (t == SYM_PERIOD || t == SYM_QUESTION || t == SYM_EXCLAIM) end_clause(h, st);
}

void spell(TtsHandle* h, LtsState* st, int first, int end) { LtsSpellWord(h, st->word, first, end); }

bool clause_start(TtsHandle* h, LtsState* st) {
    if (st->clause_kind == 0) {
        st->fc_index = 1;
        st->fc_last = -1;
        st->form_class[0] = st->form_class[1] = 0;
        st->clause_kind = 2;
        int first = 0;
        while (first < st->len && (char_flags(st->word[first].ch) & F_LEAD)) ++first;
        static const char* const kQuestion[] = {"what", "when", "where", "why", "who", "how", "which", "whose", "whom"};
        int end = first;
        while (end < st->len && is_letter(st->word[end].ch)) ++end;
        for (const char* q : kQuestion)
            if (word_is(st, first, end, q)) st->clause_kind = 1;
        struct Fixed {
            const char* word;
            uint8_t codes[5];
            uint32_t form;
        };
        static const Fixed kFixed[] = {
            {"are", {103, 6, 26, 0}, 0x820020},  {"had", {28, 103, 4, 48, 0}, 0x820100},
            {"is", {103, 2, 42, 0}, 0x820020},   {"was", {24, 103, 17, 42, 0}, 0x820020},
            {"were", {24, 103, 15, 0}, 0x820020}, {"will", {24, 103, 2, 30, 0}, 0x820408},
        };
        if (first == 0 && end == st->len) {
            for (const Fixed& f : kFixed)
                if (word_is(st, 0, st->len, f.word)) {
                    st->form_class[st->fc_index] = f.form;
                    LtsWriteCodes(h, f.codes);
                    return true;
                }
        }
    } else {
        if (st->fc_index < 256) ++st->fc_index;
        st->form_class[st->fc_index] = 0;
    }
    return false;
}

// Reads a number word: ordinal, plural ending, percent, cent and degree signs, years.
int read_number(TtsHandle* h, LtsState* st, int first, int end) {
    int digits_end = first;
    while (digits_end < end && (is_digit(st->word[digits_end].ch) || st->word[digits_end].ch == st->group_separator ||
                                st->word[digits_end].ch == st->decimal_point || is_fraction(st->word[digits_end].ch)))
        ++digits_end;
    while (digits_end > first && !is_digit(st->word[digits_end - 1].ch) && !is_fraction(st->word[digits_end - 1].ch))
        --digits_end;
    const int rest = digits_end;
    auto rest_is = [&](const char* s) { return word_is(st, rest, end, s); };
    // An exponent: "6.02e23", "1.5E-9".
    if (rest > first && rest < end && (st->word[rest].ch == 'e' || st->word[rest].ch == 'E')) {
        int i = rest + 1;
        if (i < end && (st->word[i].ch == '-' || st->word[i].ch == '+')) ++i;
        bool digits = i < end;
        for (; i < end; ++i) digits = digits && is_digit(st->word[i].ch);
        if (digits) {
            st->plural = LtsReadNumber(h, st->word, first, end, 0);
            st->title_countdown = 3;
            return 3;
        }
    }
    // A four-digit year is read in pairs.
    if (end == first + 4 && rest == end && st->word[first].ch != '0' &&
        !(st->word[first + 1].ch == '0' && st->word[first + 2].ch == '0')) {
        bool all = true;
        for (int i = first; i < end; ++i) all = all && is_digit(st->word[i].ch);
        if (all) {
            st->form_class[st->fc_index] |= 1;
            LtsReadYear(h, st->word, first);
            st->title_countdown = 3;
            return 3;
        }
    }
    // Ordinal: "st" after a final 1, "nd" after 2, "rd" after 3, "th" otherwise, "th" for 11..19.
    if (rest < end && rest > first && is_digit(st->word[rest - 1].ch)) {
        const int last = st->word[rest - 1].ch - '0';
        const bool teen = rest - 1 > first && st->word[rest - 2].ch == '1';
        const char* want = teen ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
        if (rest_is(want)) {
            st->plural = LtsReadNumber(h, st->word, first, rest, 1);
            st->title_countdown = 3;
            return 3;
        }
    }
    if (rest == end || rest_is("s") || rest_is("'s") || rest_is("%") || (end == rest + 1 && (st->word[rest].ch == 162 || st->word[rest].ch == 176))) {
        st->plural = LtsReadNumber(h, st->word, first, rest, 0);
        if (rest_is("s") || rest_is("'s")) {
            const int last = st->last_code;
            if (last == 41 || last == 42 || last == 43 || last == 44 || last == 54 || last == 55) {
                LtsWriteCode(h, 18);
                LtsWriteCode(h, 42);
            } else {
                const bool voiceless = last == 45 || last == 47 || last == 49 || last == 37 || last == 39;
                LtsWriteCode(h, voiceless ? 41 : 42);
            }
        } else if (rest_is("%")) {
            static const uint8_t kPercent[] = {111, 45, 15, 41, 103, 4, 32, 47, 0};
            LtsWriteCodes(h, kPercent);
        } else if (end == rest + 1 && st->word[rest].ch == 162) {
            static const uint8_t kCent[] = {41, 103, 4, 32, 47, 0};
            LtsWriteCodes(h, kCent);
            if (st->plural) LtsWriteCode(h, 41);
        } else if (end == rest + 1 && st->word[rest].ch == 176) {
            static const uint8_t kDegree[] = {48, 18, 50, 26, 103, 1, 0};
            LtsWriteCodes(h, kDegree);
            if (st->plural) LtsWriteCode(h, 42);
        }
        st->title_countdown = 3;
        return 3;
    }
    return 0;
}

bool chars_are(const LtsChar* w, int n, const char* text) {
    if (static_cast<int>(std::strlen(text)) != n) return false;
    for (int i = 0; i < n; ++i)
        if (w[i].ch > 255 || std::tolower(w[i].ch) != text[i]) return false;
    return true;
}

bool is_sign(uint16_t c) { return c == '-' || c == '+' || c == 167 || c == 177 || c == 182; }

// "st" and "dr": a title before a name (saint, doctor) or a street name after it (street,
// drive), by the word that follows.
int read_st_dr(TtsHandle* h, LtsState* st, int first, bool white_follows, bool dropped_period) {
    static const uint8_t kSaint[] = {41, 3, 32, 47, 0}, kStreet[] = {41, 47, 26, SYM_SECONDARY, 1, 47, 0};
    static const uint8_t kDoctor[] = {48, 6, 49, 47, 15, 0}, kDrive[] = {48, 26, SYM_PRIMARY, 7, 38, 0};
    const bool saint = st->word[first].ch == 's';
    bool title = false;
    NextWord next;
    if (white_follows && look_ahead_word(h, st, &next)) {
        int n = next.len;
        while (n > 0 && next.chars[n - 1].ch == '.') --n;
        const uint16_t c0 = next.chars[0].ch;
        const uint16_t c1 = n > 1 ? next.chars[1].ch : 0;
        const bool other_title = n == 2 && ((c0 == 'D' && c1 == 'r') || (c0 == 'S' && c1 == 't'));
        if (char_flags(c0) & F_UPPER) title = !other_title;
        else title = st->fc_index == 1 && c0 < 256 && std::islower(c0);
    }
    // The period of "Dr." before a name belongs to the abbreviation; it ends no clause.
    if (title && dropped_period && st->trail == SYM_PERIOD) st->trail = SYM_WORD;
    LtsWriteCodes(h, title ? (saint ? kSaint : kDoctor) : (saint ? kStreet : kDrive));
    return 3;
}

// An amount of money: "$" or the pound sign, an optional sign, and a number with at most a
// decimal part. 0 when the word is no amount, 2 when it is to be spelled, 3 when it was read.
int read_currency(TtsHandle* h, LtsState* st, int first, int end, bool white_follows) {
    static const uint8_t kDollar[] = {48, SYM_PRIMARY, 6, 27, 15, 0}, kPound[] = {45, SYM_PRIMARY, 8, 32, 48, 0};
    static const uint8_t kCent[] = {41, SYM_PRIMARY, 4, 32, 47, 0}, kPence[] = {45, SYM_PRIMARY, 4, 32, 41, 0};
    static const uint8_t kAnd[] = {SYM_WORD, SYM_PHRASE_END, 4, 32, 48, SYM_WORD, 0};
    const LtsChar* w = st->word;
    const uint16_t currency = w[first].ch;
    if (currency != '$' && currency != 163) return 0;
    int i = first + 1;
    if (i < end && is_sign(w[i].ch)) {
        if (st->sign_char) return 2;   // a second sign
        st->sign_char = w[i].ch;
        ++i;
    }
    const int int_first = i;
    while (i < end && (is_digit(w[i].ch) || (i > int_first && w[i].ch == st->group_separator))) ++i;
    const int int_end = i;
    int frac_first = -1, frac_end = -1;
    if (i < end && w[i].ch == st->decimal_point) {
        frac_first = ++i;
        while (i < end && is_digit(w[i].ch)) ++i;
        frac_end = i;
    }
    // A sign alone, an exponent or anything after the number: spelled.
    if (i != end || (int_end == int_first && frac_end <= frac_first)) return 2;
    const bool cents = frac_first >= 0 && frac_end - frac_first == 2;
    if (st->sign_char) LtsSpeakSign(h, st->sign_char);
    const int amount_end = frac_first >= 0 && !cents ? frac_end : int_end;
    st->plural = int_end > int_first || !cents ? LtsReadNumber(h, w, int_first, amount_end, 0) : 1;
    const uint8_t* money = currency == '$' ? kDollar : kPound;
    // "$5 million": the scale word follows the amount, the currency word comes last.
    NextWord next;
    if (white_follows && look_ahead_word(h, st, &next)) {
        int n = next.len;
        uint16_t trail = SYM_WORD;
        while (n > 0 && (char_type(next.chars[n - 1].ch) == T_CLAUSE || (char_flags(next.chars[n - 1].ch) & F_TRAIL))) {
            const uint16_t c = next.chars[n - 1].ch;
            if (trail == SYM_WORD) {
                trail = c == '!' ? SYM_EXCLAIM : c == '?' ? SYM_QUESTION : c == '.' ? SYM_PERIOD
                        : (c == ',' || c == ':' || c == ';') ? SYM_COMMA : SYM_WORD;
            }
            --n;
        }
        for (const char* scale : {"hundred", "thousand", "million", "billion", "trillion", "zillion"}) {
            if (!chars_are(next.chars, n, scale)) continue;
            take_next_word(h, st, next);
            if (!LtsDictLookup(h, next.chars, 0, n, 0)) LtsRulesPart(h, next.chars, 0, n);
            LtsWriteCodes(h, money);
            LtsWriteCode(h, 42);
            st->trail = trail;
            return 3;
        }
    }
    if (int_end > int_first || !cents) {
        LtsWriteCodes(h, money);
        if (st->plural) LtsWriteCode(h, 42);
    }
    if (cents && !(w[frac_first].ch == '0' && w[frac_first + 1].ch == '0')) {
        if (int_end > int_first) LtsWriteCodes(h, kAnd);
        const int cents_plural = LtsReadNumber(h, w, frac_first, frac_end, 0);
        if (currency == '$') {
            LtsWriteCodes(h, kCent);
            if (cents_plural) LtsWriteCode(h, 41);
        } else {
            LtsWriteCodes(h, kPence);
        }
    }
    return 3;
}

// The handlers in order; 1 next word, 2 spell the word, 3 word done.
int process_word(TtsHandle* h, LtsState* st) {
    TtsKernel* k = h->kernel;
    int first = 0, end = st->len;
    st->spell_first = first;
    st->spell_end = end;
    const bool followed_by_white = st->separator.n && char_type(st->separator.w[0]) == T_WHITE;
    // White space that lets a further word follow (not the force character, not a line end).
    const bool white_follows = followed_by_white && st->separator.w[0] != kForceChar &&
                               st->separator.w[0] != '\r' && st->separator.w[0] != '\n';
    // 1. Spell mode.
    if (k->mode_word & 16) {
        spell(h, st, first, end);
        return 1;
    }
    // 2. Function words with fixed codes.
    static const struct {
        const char* word;
        uint8_t codes[6];
    } kFunction[] = {{"for", {120, 112, 37, 15, 0}}, {"and", {120, 112, 4, 32, 48, 0}}, {"to", {120, 112, 47, 13, 0}}};
    for (const auto& f : kFunction)
        if (word_is(st, first, end, f.word)) {
            st->lead = st->trail = SYM_WORD;
            LtsWriteCodes(h, f.codes);
            return 3;
        }
    // 3. A one-character word in math mode.
    if (end - first == 1 && (k->mode_word & 4) && LtsMathSymbol(h, st->word[first].ch)) return 3;
    // A dash standing between words ("wait - ok", "wait -- ok"), or a comma, semicolon or
    // colon standing alone (what the normaliser makes of a spaced dash), is a pause, not a
    // sign to name.
    bool pause = end > first;
    for (int i = first; i < end && pause; ++i) pause = st->word[i].ch < 256 && std::strchr(",;:-", st->word[i].ch);
    if (pause) {
        st->trail = SYM_COMMA;
        return 3;
    }
    // 4. Abbreviations: a word ending in "." is looked up without it.
    if (end - first > 1 && st->word[end - 1].ch == '.') {
        const int r = LtsDictLookup(h, st->word, first, end - 1, 1);
        if (r == 2) {
            st->abbrev_with_period = true;
            return 3;
        }
        if (r == 1) {
            st->trail = SYM_PERIOD;
            return 3;
        }
    } else if (LtsDictLookup(h, st->word, first, end, 0)) {
        return 3;
    }
    // 5. Leading and trailing punctuation.
    while (first < end && (char_flags(st->word[first].ch) & F_LEAD)) {
        if (char_flags(st->word[first].ch) & F_COMMA) st->lead = SYM_COMMA;
        st->punct_flags |= 1;
        ++first;
    }
    while (end > first && (char_flags(st->word[end - 1].ch) & F_TRAIL)) {
        const uint16_t c = st->word[end - 1].ch;
        if (c == '!') st->trail = SYM_EXCLAIM;
        else if (c == ',' || c == ':' || c == ';') st->trail = SYM_COMMA;
        else if (c == '?') st->trail = SYM_QUESTION;
        st->punct_flags |= 2;
        --end;
    }
    // 6. Only punctuation: spelled.
    if (first >= end) {
        spell(h, st, 0, st->len);
        return 3;
    }
    if (st->lead != SYM_WORD) LtsWriteCode(h, st->lead);
    // 7. A final ".".
    bool dropped_period = false;
    if (end - first > 1 && st->word[end - 1].ch == '.') {
        const int r = LtsDictLookup(h, st->word, first, end - 1, 1);
        if (r == 2) return 3;
        st->trail = SYM_PERIOD;
        if (r == 1) return 3;
        --end;
        dropped_period = true;
    }
    // A word spelled from here on is spelled without the punctuation around it, which
    // keeps its meaning as a boundary ("I watched the BBC." ends the clause, unspoken).
    st->spell_first = first;
    st->spell_end = end;
    if ((st->punct_flags || dropped_period) && LtsDictLookup(h, st->word, first, end, 0)) return 3;
    // 8. Words the rules cannot read are spelled.
    if (!LtsIsPronounceable(h, st->word, first, end)) {
        if (TtsSwitch(k, 0x4000, 0x400)) TtsTrace(h, "\nSPELL IT (HIT)");
        return 2;
    }
    // 9. Single characters and letter-period sequences.
    if (end - first == 1) {
        const uint16_t c = st->word[first].ch;
        if (c == 'I' || c == 'i') {
            LtsWriteCode(h, st->punct_flags ? SYM_PRIMARY : SYM_SECONDARY);
            LtsWriteCode(h, 7);
            return 3;
        }
        if ((c == 'a' || c == 'A') && followed_by_white && st->title_countdown <= 1 && !st->punct_flags) {
            st->form_class[st->fc_index] = 4;
            LtsWriteCode(h, SYM_CITATION);
            LtsWriteCode(h, 17);
            return 3;
        }
        if (!is_digit(c) && !is_fraction(c)) {
            spell(h, st, first, end);
            return 3;
        }
    }
    if (end - first >= 3 && is_letter(st->word[first].ch) && st->word[first + 1].ch == '.') {
        bool letters = true;
        for (int i = first; i < end; i += 2)
            letters = letters && is_letter(st->word[i].ch) && (i + 1 >= end || st->word[i + 1].ch == '.');
        if (letters) {
            for (int i = first; i < end; i += 2) {
                if (i > first) LtsWriteCode(h, SYM_WORD);
                spell(h, st, i, i + 1);
            }
            return 3;
        }
    }
    // 10. Lower case from here on.
    for (int i = first; i < end; ++i)
        if (st->word[i].ch < 256 && std::isupper(st->word[i].ch)) st->word[i].ch = static_cast<uint16_t>(std::tolower(st->word[i].ch));
    // 11. "st" and "dr".
    if (word_is(st, first, end, "st") || word_is(st, first, end, "dr"))
        return read_st_dr(h, st, first, white_follows, dropped_period);
    // 12. A leading sign.
    st->decimal_point = (k->mode_word & 8) ? ',' : '.';
    st->group_separator = (k->mode_word & 8) ? '.' : ',';
    const uint16_t c0 = st->word[first].ch;
    if (c0 == '-' || c0 == '+' || c0 == 167 || c0 == 177 || c0 == 182) {
        if (end - first == 1) {
            spell(h, st, first, end);
            return 3;
        }
        const uint16_t c1 = st->word[first + 1].ch;
        if (is_digit(c1) || c1 == st->decimal_point || c1 == '$' || c1 == 163) {
            st->sign_char = c0;
            ++first;
        }
    }
    // 13. Currency.
    if (const int r = read_currency(h, st, first, end, white_follows)) return r;
    // 14. Digit patterns (times, dates, telephone numbers ...).
    if (is_digit(st->word[first].ch)) {
        if (!st->sign_char && (LtsDigitPattern(h, 0, st->word, first, end) || LtsDigitPattern(h, 1, st->word, first, end)))
            return 3;
        if (st->sign_char) LtsSpeakSign(h, st->sign_char);
        if (LtsDigitPattern(h, 2, st->word, first, end)) return 3;
        // 15. Numbers.
        if (const int r = read_number(h, st, first, end)) return r;
    }
    // 16. Letters with digits or "/".
    bool digit_or_slash = false, apostrophe = false, other = false;
    for (int i = first; i < end; ++i) {
        const uint16_t c = st->word[i].ch;
        if (is_digit(c) || c == '/') digit_or_slash = true;
        else if (c == '\'') apostrophe = true;
        else if (!is_letter(c) && c != '-') other = true;
    }
    if (other) {
        spell(h, st, first, end);
        return 3;
    }
    if (digit_or_slash) {
        if (apostrophe) spell(h, st, first, end);
        else LtsReadMixedWord(h, st->word, first, end);
        return 3;
    }
    // 17. Compounds: the parts between "-" are looked up first, then read by the rules.
    bool hit_before = false;
    for (int part = first; part < end;) {
        int part_end = part;
        while (part_end < end && st->word[part_end].ch != '-') ++part_end;
        if (part_end > part) {
            if (part > first) LtsWriteCode(h, hit_before ? SYM_COMPOUND : SYM_COMMA);
            if (LtsDictLookup(h, st->word, part, part_end, 0)) hit_before = true;
            else LtsRulesPart(h, st->word, part, part_end);
        }
        part = part_end + 1;
    }
    return 3;
}

void print_switch_list(TtsHandle* h) {
    TtsTrace(h, "LTS debug switch description:\n");
    TtsTrace(h, "4001 -- Incoming data string  4002 -- Dictionary HIT/MISS (0) for miss\n");
    TtsTrace(h, "4004 -- Suffix stripping HIT  4008 -- Display MISS word, not speaking\n");
    TtsTrace(h, "4010 -- Dict. search trace    4020 -- Homograph rule HIT\n");
    TtsTrace(h, "4040 -- Form class array dump 4080 -- ACNA name type\n");
    TtsTrace(h, "4100 -- log form class        4200 -- dump data before write_pipe\n");
    TtsTrace(h, "4400 -- Spell it rule HIT     4800 -- drain data before write_pipe\n");
    h->kernel->debug_switches = 0;
}

void lts_word(TtsHandle* h, LtsState* st) {
    TtsKernel* k = h->kernel;
    if (k->debug_switches == 20479) print_switch_list(h);
    gather_word(h, st);
    if (TtsSwitch(k, 0x4000, 0x1) && st->len) {
        uint8_t b[kLtsWordMax];
        for (int i = 0; i < st->len; ++i) b[i] = static_cast<uint8_t>(st->word[i].ch);
        TraceWordToFile(b, st->len, "LTS Input:");
    }
    if (st->title_countdown > 0) --st->title_countdown;
    if (k->pronounce & 2) {
        if (++st->name_words >= 2) {
            k->pronounce &= ~2u;
            st->name_words = 0;
        }
    }
    if (st->len == 0) {
        speak_separator(h, st);
        return;
    }
    st->lead = st->trail = SYM_WORD;
    st->punct_flags = 0;
    st->sign_char = 0;
    st->plural = 0;
    int r = clause_start(h, st) ? 3 : process_word(h, st);
    if (r == 2) {
        // A spelled word ends with the boundary its own punctuation gives; one in the middle
        // of a sentence ("the FBI agent") does not end the clause.
        st->form_class[st->fc_index] = 1024;
        spell(h, st, st->spell_first, st->spell_end);
        r = 3;
    }
    if (r == 3) write_trail(h, st);
    speak_separator(h, st);
}

}  // namespace

LtsState* LtsStateOf(TtsHandle* h) { return state_of(h); }
std::recursive_mutex& UserDictLock(TtsHandle* h) { return h->user_dict_lock; }

uint32_t& LtsCurrentFormClass(TtsHandle* h) {
    LtsState* st = state_of(h);
    return st->form_class[st->fc_index < 0 ? 0 : st->fc_index > 256 ? 256 : st->fc_index];
}

void LtsWriteCode(TtsHandle* h, int code) {
    LtsState* st = state_of(h);
    TtsKernel* k = h->kernel;
    if (st->fc_index != st->fc_last && st->fc_index != 0) {
        const uint32_t fc = st->form_class[st->fc_index];
        const uint16_t rec[3] = {24343, static_cast<uint16_t>(fc >> 16), static_cast<uint16_t>(fc & 0xFFFF)};
        if (TtsSwitch(k, 0x4000, 0x40)) TtsTrace(h, "\nFC(%d)(%08x)", st->fc_index, fc);
        LtsPipeWrite(k, rec, 3);
        st->fc_last = st->fc_index;
    }
    write_word(h, static_cast<uint16_t>(kPhonemePage + code));
    st->last_code = code;
}

void LtsWriteCodes(TtsHandle* h, const uint8_t* codes) {
    for (const uint8_t* p = codes; *p; ++p) LtsWriteCode(h, *p);
}

void LtsStateReset(TtsHandle* h) {
    if (LtsState* st = state_of(h)) {
        clause_reset(st);
        st->ahead.clear();
        st->len = 0;
        st->separator = LtsElement{};
        st->title_countdown = 0;
        h->kernel->pronounce = 0;
    }
}

void LtsStateFree(TtsHandle* h) { delete static_cast<LtsState*>(h->lts_state.exchange(nullptr)); }

int LtsThreadMain(TtsHandle* h) {
    auto* st = new (std::nothrow) LtsState;
    if (!st) return 7;
    TtsKernel* k = h->kernel;
    if (!SpinSemaphoreLock(DictionarySemaphore(), 5)) {
        delete st;
        return 1;
    }
    // The main dictionary's name is needed only by the first instance, which loads it.
    std::string main_path, user_path;
    DictionaryPaths(InstanceCount() > 0 ? nullptr : &main_path, user_path);
    TtsLanguageSlot& slot = k->slots[0];
    if (InstanceCount() > 0) {
        slot.main = SharedMainDictionary();
    } else {
        const TtsResult r = DictionaryLoad(h, slot.main, main_path, true, true);
        if (r != TTS_OK) {
            SpinSemaphoreUnlock(DictionarySemaphore());
            delete st;
            return static_cast<int>(r);
        }
        SharedMainDictionary() = slot.main;
    }
    TtsResult r = DictionaryLoad(h, slot.user, user_path, false, true);
    if (r == TTS_ERROR && DictionarySetAside(user_path)) {
        // The user dictionary is the user's own, optional data: a damaged one is kept aside
        // and the instance starts with none, for the client to tell the user.
        slot.user = TtsDictionary{};
        std::lock_guard lk(h->user_dict_lock);
        h->user_dict_set_aside = user_path;
        r = TTS_OK;
    }
    if (r == TTS_OK) DictionarySort(slot.user);
    if (r != TTS_OK) {
        if (InstanceCount() == 0) {
            DictionaryFree(SharedMainDictionary());
            slot.main = TtsDictionary{};
        }
        SpinSemaphoreUnlock(DictionarySemaphore());
        delete st;
        return static_cast<int>(r);
    }
    ++InstanceCount();
    SpinSemaphoreUnlock(DictionarySemaphore());
    clause_reset(st);
    h->lts_state = st;
    h->ready.set();
    TaskSetReady(k, 0, 1);
    try {
        TtsResetSeen seen;
        for (;;) {
            TtsResetCheck(k, TtsTask::Lts, seen);
            lts_word(h, st);
        }
    } catch (const TtsTaskExit& e) {
        return e.code;
    }
}

}  // namespace tts
