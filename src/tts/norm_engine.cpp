// The text rule engine: the driver that walks a line word by word through a section of the
// compiled rules, and the matcher of rule bodies (items that consume input, structural
// nodes that rewrite what their children matched).
#include "norm_engine.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel.h"
#include "tasks.h"

namespace tts {

// ------------------------------------------------------------------ character classes

namespace {

// Class bits for the 256 character codes, built at compile time. Later assignments override
// earlier ones, so their order matters. Code 0 keeps 0 and belongs to no class.
struct ClassTable {
    uint16_t v[256] = {};
    constexpr ClassTable() {
        for (int c = 1; c < 0x20; ++c) v[c] = 0x0010;
        for (int c = 0x7F; c <= 0x9F; ++c) v[c] = 0x0010;
        // The bit 0x0020 is what is_white tests. Code 0x82, the placeholder that carries
        // attributes of removed text, has it too and so counts as white space.
        for (int c : {0x07, 0x08, 0x0A, 0x0C, 0x0D, 0x0F, 0x20, 0x82}) v[c] = 0x0030;
        v[uint8_t('\t')] = 0x0810;
        v[0x0B] = 0x0830;
        v[0x11] = 0x0410;
        for (int c = '0'; c <= '9'; ++c) v[c] = 0x1091;
        // Gives the letters the consonant value, and the next line overrides the vowels: E is
        // 0x121A first and 0x311A in the end. Adding 32 reaches the small letter.
        for (int c = 'B'; c <= 'Z'; ++c) v[c] = 0x121A, v[c + 32] = 0x121C;
        for (int c : {'A', 'E', 'I', 'O', 'U'}) v[c] = 0x311A, v[c + 32] = 0x311C;
        // Covers both cases of the accented range in one sweep, including codes that are no
        // vowels; the assignments after it put those right.
        for (int c = 0xC0; c <= 0xDD; ++c) v[c] = 0x311A, v[c + 32] = 0x311C;   // accented vowels
        for (int c : {0xC7, 0xD0, 0xD1}) v[c] = 0x121A;
        for (int c : {0xDF, 0xE7, 0xF0, 0xF1}) v[c] = 0x121C;
        v[0xD7] = 0x0090;   // multiplication and division signs are no letters
        v[0xF7] = 0x0090;
        v[uint8_t('Y')] = 0x131A;
        v[0xDD] = 0x131A;
        v[uint8_t('y')] = 0x131C;
        v[0xFD] = 0x131C;
        v[0xFF] = 0x131C;
        for (int c : {'!', ',', '.', ':', ';', '?'}) v[c] = 0x08D0;
        for (int c : {'-', '/'}) v[c] = 0x04D0;
        for (int c : {0x27, 0xA1, 0xBF}) v[c] = 0x00D0;
        for (int c : {'#', '&', '@', '_', '`', '~'}) v[c] = 0x40D0;
        for (int c : {'$', '%', '*', '+', '=', '^'}) v[c] = 0x44D0;
        for (int c : {'"', '[', '\\', ']', '{', '|', '}'}) v[c] = 0x80D0;
        for (int c : {'(', ')', '<', '>'}) v[c] = 0x84D0;
        for (int c : {0xB2, 0xB3, 0xB9, 0xBC, 0xBD, 0xBE}) v[c] = 0x0490;
        v[0xDE] = 0x0012;
        v[0xFE] = 0x0014;
        // Fills the codes that got no value above, so it has to stay last.
        for (int c = 0xA0; c <= 0xBF; ++c)
            if (!v[c]) v[c] = 0x0090;
    }
};
constexpr ClassTable kClasses;

// Masks of the class items 0..15.
constexpr uint16_t kItemMasks[16] = {0x0140, 0,      0x1000, 0x0008, 0x0010, 0x0800, 0x0200, 0x0004,
                                     0x0080, 0x0400, 0x4000, 0x0040, 0x0002, 0x0100, 0x2000, 0x0020};

}  // namespace

uint16_t RuleCharClass(uint8_t c) { return kClasses.v[c]; }
// A type outside 0 to 15 gives mask 0, which no character meets.
uint16_t RuleItemMask(int type) { return type >= 0 && type < 16 ? kItemMasks[type] : 0; }
// Maps small letters to capitals in Latin-1, leaving the division sign 0xF7 and 0xFF as they are.
// Literals, word lists and the start analysis share it, so they agree on what is the same letter.
uint8_t RuleFold(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 32);
    return c;
}

void NormEnv::print(const char* fmt, ...) const {
    // Longer messages are cut at 599 characters.
    char buf[600];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // The finished text goes through "%s", so a percent sign in it is not taken as a format. The
    // handle's trace comes before the file; with neither, nothing is printed.
    if (h) TtsTrace(h, "%s", buf);
    else if (trace) std::fputs(buf, trace);
}

namespace {

bool is_white(uint8_t c) { return (RuleCharClass(c) & 0x0020) != 0; }

// A permitted repeat count, or number, from min to max with both ends included.
struct Range {
    int min = 0, max = -1;   // max -1: none
};

// Reads the repeat ranges at p (count byte first); returns the offset after them.
int read_ranges(const uint8_t* b, int p, int end, Range* out, int* count, bool* negated) {
    // The low six bits of the count byte give the number of ranges, and flags in it select the
    // wide form and negation. The result is -1 if the data runs past end.
    if (p >= end) return -1;
    const uint8_t cb = b[p++];
    const int nr = cb & 63;
    const bool wide = cb & CLS_WIDE;
    if (negated) *negated = cb & CLS_NEGATED;
    int k = 0;
    for (int i = 0; i < nr; ++i) {
        Range r;
        if (wide) {
            if (p + 1 >= end) return -1;
            const int w = b[p] | b[p + 1] << 8;
            p += 2;
            // Wide form of the encoding below: 16 bits with the low byte first, 14 of them for the
            // number.
            r.min = w & 0x3FFF;
            if (w >= 0x8000) r.max = -1;
            else if (w & 0x4000) {
                if (p + 1 >= end) return -1;
                const int m = b[p] | b[p + 1] << 8;
                p += 2;
                r.max = m >= 0x8000 ? -1 : m & 0x3FFF;
            } else r.max = r.min;
        } else {
            if (p >= end) return -1;
            const int v = b[p++];
            // The low six bits are the minimum. Bit 128 leaves the range open, bit 64 says a
            // maximum follows, and neither means an exact count: 0x83 is 3 or more, 0x43 0x05 is 3
            // to 5, 0x03 is exactly 3.
            r.min = v & 63;
            if (v >= 128) r.max = -1;
            else if (v & 64) {
                if (p >= end) return -1;
                const int m = b[p++];
                r.max = m >= 128 ? -1 : m & 63;
            } else r.max = r.min;
        }
        // Callers have room for eight ranges. Further ones are parsed but not kept, so the offset
        // returned still lies behind them.
        if (k < 8) out[k++] = r;
    }
    *count = k;
    return p;
}

// One fitting range is enough; with no ranges at all, no length is allowed.
bool allowed(const Range* r, int nr, int len) {
    for (int i = 0; i < nr; ++i)
        if (len >= r[i].min && (r[i].max < 0 || len <= r[i].max)) return true;
    return false;
}

// Zero has one digit, 250 has three.
int digits_of(int v) {
    int d = 1;
    while (v >= 10) v /= 10, ++d;
    return d;
}

// S_OPTIONAL is a success in which an optional part was absent. S_EXHAUSTED says the input ended
// before the item could be decided, S_FAIL that the text does not fit.
constexpr int S_FAIL = 0, S_MATCH = 1, S_OPTIONAL = 2, S_EXHAUSTED = 3, S_ERROR = 4;

// One match of a rule body at a position of the line.
struct Matcher {
    const NormCall& call;
    NormText& in;
    NormText& out;
    // Set by emit and left set, so the failure can be told from a damaged rule after the recursion
    // has unwound. par_process_input then takes back the whole word.
    bool overflow = false;
    // Nesting of sub-rules, which match_elem limits to 16.
    int depth = 0;
    // The rule whose body the error printer shows.
    const uint8_t* rule_body = nullptr;
    int rule_len = 0;

    Matcher(const NormCall& c, NormText& i, NormText& o) : call(c), in(i), out(o) {}

    // Prints the rule up to its first zero byte, with unprintable bytes as dots, and a caret under
    // the place. Without an environment it is silent.
    void error(const char* msg, const uint8_t* body, int at) {
        const NormEnv* e = call.env;
        if (!e) return;
        e->print("%s\n", msg);
        e->print("error in rule at position %d\n", at);
        char text[300];
        int n = 0;
        for (int i = 0; body && body[i] && n < 255; ++i) text[n++] = (body[i] >= 32 && body[i] < 127) ? static_cast<char>(body[i]) : '.';
        text[n] = 0;
        e->print("rule, %s\n", text);
        char mark[300];
        int m = 0;
        // The six blanks match the width of "rule, " in the line above, so position 4 puts the
        // caret after ten blanks.
        for (int i = 0; i < 6; ++i) mark[m++] = ' ';
        for (int i = 0; i < n && i < at && m < 290; ++i) mark[m++] = ' ';
        mark[m++] = '^';
        mark[m] = 0;
        e->print("%s\n", mark);
    }

    bool emit(uint8_t ch, const NormAttr& a) {
        if (out.push(ch, a)) return true;
        overflow = true;
        return false;
    }

    // The offset just after the element at o of a body ending at end; -1 when damaged.
    static int elem_end(const uint8_t* b, int o, int end) {
        // Used by both the matcher and StartAnalysis, so the two walk a body by the same steps.
        if (o >= end) return -1;
        const uint8_t t = b[o];
        const int type = t & 31;
        if (type < 16) {
            int p = o + 1;
            if (!(t & NF_6)) ++p;   // the lookahead byte
            Range r[8];
            int nr = 0;
            p = read_ranges(b, p, end, r, &nr, nullptr);
            return p;
        }
        switch (type) {
        // A literal is its type, a length and the characters: at offset 10 with length 3 it ends
        // at 15.
        case N_LITERAL: return o + 1 < end && o + 2 + b[o + 1] <= end ? o + 2 + b[o + 1] : -1;
        case N_CHAR:
        case N_REGISTER: return o + 2 <= end ? o + 2 : -1;
        case N_SET: {
            if (o + 1 >= end) return -1;
            Range r[8];
            int nr = 0;
            return read_ranges(b, o + 2 + b[o + 1], end, r, &nr, nullptr);
        }
        case N_SUBRULE: return o + 3 <= end ? o + 3 : -1;
        case N_REPLACE:
        case N_INSERT:
        // Structural nodes store the offset of their last byte, counted from the start of the
        // body. One more is the next element.
        case N_SETNUM: return o + 2 < end && b[o + 2] + 1 <= end ? b[o + 2] + 1 : -1;
        case N_STORE:
        case N_WORDLIST: return o + 2 < end && b[o + 2] + 1 <= end ? b[o + 2] + 1 : -1;
        default: return o + 1 < end && b[o + 1] + 1 <= end ? b[o + 1] + 1 : -1;
        }
    }

    // Nodes differ in the header bytes before their children: two as a rule, three with a register
    // or a text end, five for a word list with its list number and two continuation offsets.
    static int children_start(const uint8_t* b, int o) {
        switch (b[o] & 31) {
        case N_STORE:
        case N_REPLACE:
        case N_INSERT:
        case N_SETNUM: return o + 3;
        case N_WORDLIST: return o + 5;
        default: return o + 2;
        }
    }
    // The offset of the last byte of the children, inclusive. For nodes with a text, the text
    // begins right after it.
    static int children_last(const uint8_t* b, int o) {
        const int type = b[o] & 31;
        return (type == N_STORE || type == N_WORDLIST) ? b[o + 2] : b[o + 1];
    }

    // Does the element at o match at position p? (No output kept.)
    bool test_at(const uint8_t* b, int o, int end, int p) {
        // Goes down through nested nodes to the first plain item, since that is what must fit at
        // p. Nothing left to test counts as fitting.
        while (o < end && (b[o] & 31) >= N_GROUP && (b[o] & 31) != N_SUBRULE) {
            const int cs = children_start(b, o), last = children_last(b, o);
            if (cs > last) return true;
            o = cs;
            end = last + 1;
        }
        if (o >= end || !b[o]) return true;
        // The trial writes to the real output, so its length and the overflow flag are put back
        // afterwards. The position is a copy and needs no repair.
        const int keep = out.n;
        const bool ovf = overflow;
        int q = p, next = 0;
        const int s = match_elem(b, o, end, q, next);
        out.n = keep;
        overflow = ovf;
        return s == S_MATCH || s == S_OPTIONAL;
    }

    // Copies matched input with its attributes. The caller has checked that len characters are
    // there.
    int copy_input(int p, int len) {
        for (int i = 0; i < len; ++i)
            if (!emit(in.c[p + i], in.a[p + i])) return S_ERROR;
        return S_MATCH;
    }

    // Matches the elements in [o, end) from position p.
    int match_seq(const uint8_t* b, int o, int end, int& p) {
        // On failure the position and the output stay where the failed element left them; whoever
        // tries an alternative has to restore both. One absent optional part turns the result of
        // the whole sequence into S_OPTIONAL.
        int state = S_MATCH;
        while (o < end && b[o]) {
            int next = 0;
            const int s = match_elem(b, o, end, p, next);
            if (s == S_OPTIONAL) state = S_OPTIONAL;
            else if (s != S_MATCH) return s;
            // A word list node sets next from offsets in the rule itself. Insisting on forward
            // steps within the sequence keeps a damaged body from looping.
            if (next <= o || next > end) {
                error("par_match_rule;end of state slash not found", b, o);
                return S_ERROR;
            }
            o = next;
        }
        return state;
    }

    // The text of a text node: items from o to last inclusive.
    bool node_text(const uint8_t* b, int o, int last, bool numbered, int mark, std::string& text) {
        int p = o;
        while (p <= last) {
            const int type = b[p] & 31;
            if (type == N_LITERAL) {
                if (p + 1 > last) return false;
                const int len = b[p + 1];
                if (p + 1 + len > last) return false;
                text.append(reinterpret_cast<const char*>(b + p + 2), len);
                p += 2 + len;
            } else if (type == N_CHAR) {
                if (p + 1 > last) return false;
                if (numbered) {
                    // The byte holds the list in its upper six bits and the source of the number
                    // in the lower two: 13 means list 3, source 1.
                    const int sel = b[p + 1];
                    const int list = sel >> 2;
                    int number = 0;
                    std::string digits;
                    // The digits come from what the node's children wrote, not from the input, so
                    // rewrites inside the node count.
                    for (int i = mark; i < out.n; ++i)
                        if (out.c[i] >= '0' && out.c[i] <= '9') digits += static_cast<char>(out.c[i]);
                    switch (sel & 3) {
                    // Nine digits are the limit, so the value fits an int. Without digits the
                    // number is -1, which the check below refuses.
                    case NUM_MATCHED: number = digits.empty() ? -1 : std::atoi(digits.substr(0, 9).c_str()); break;
                    case NUM_FIRST_DIGIT: number = digits.empty() ? -1 : digits.front() - '0'; break;
                    case NUM_LAST_DIGIT: number = digits.empty() ? -1 : digits.back() - '0'; break;
                    default: number = call.progress ? call.progress->saved_number : 0; break;
                    }
                    const NormRuleSet& rs = *call.rules;
                    // List and number must both exist. match_elem turns a refusal here into an
                    // ordinary mismatch, so the next rule gets its chance.
                    if (list < 0 || static_cast<uint32_t>(list) >= rs.text_count || number < 0 ||
                        static_cast<uint32_t>(number) >= rs.texts[list].count)
                        return false;
                    text += rs.texts[list].texts[number];
                } else {
                    text += static_cast<char>(b[p + 1]);
                }
                p += 2;
            } else if (type == N_REGISTER) {
                if (p + 1 > last) return false;
                const int r = b[p + 1];
                if (r >= kNormRegisters || !call.registers) return false;
                text.append(reinterpret_cast<const char*>(call.registers[r].c), call.registers[r].n);
                p += 2;
            } else {
                error("par_match_rule;a text holds an item that is no text", b, p);
                return false;
            }
        }
        return true;
    }

    // Replaces out[mark..] by text; attributes of the replaced characters go to the blanks
    // of the new text, the rest onto 0x82 placeholders before it.
    // Puts text before the output from mark on, or between every two of its characters.
    // (The helpers with texts of 500 on the stack stay out of the recursive matcher's frame.)
    __attribute__((noinline)) int insert_output(int mark, const std::string& text, bool before) {
        // The output from mark on is set aside, cut off and written again around the new text. For
        // "abc" and "-" the result is "-abc" with before set and "a-b-c" without.
        NormText tmp;
        for (int i = mark; i < out.n; ++i) tmp.push(out.c[i], out.a[i]);
        out.n = mark;
        if (before)
            for (char c : text)
                if (!emit(static_cast<uint8_t>(c), NormAttr{})) return S_ERROR;
        for (int i = 0; i < tmp.n; ++i) {
            if (!before && i > 0)
                for (char c : text)
                    if (!emit(static_cast<uint8_t>(c), NormAttr{})) return S_ERROR;
            if (!emit(tmp.c[i], tmp.a[i])) return S_ERROR;
        }
        return S_MATCH;
    }

    // The row of word list `list` for the output from mark on (placeholders left out).
    __attribute__((noinline)) const char* lookup_output(int list, int mark) const {
        char key[kNormLineMax + 1];
        int kn = 0;
        // Placeholders only carry attributes; left in, they would keep the word from being found.
        for (int i = mark; i < out.n; ++i)
            if (out.c[i] != 0x82) key[kn++] = static_cast<char>(out.c[i]);
        key[kn] = 0;
        return lookup(list, key);
    }

    // Puts text in place of the output from mark on without losing attributes, and keeps their
    // order. They go onto the blanks of the text from left to right.
    __attribute__((noinline)) int replace_output(int mark, const std::string& text) {
        NormAttr kept[kNormLineMax];
        int nk = 0;
        for (int i = mark; i < out.n; ++i)
            if (!out.a[i].empty()) kept[nk++] = out.a[i];
        int blanks = 0;
        for (char c : text)
            if (is_white(static_cast<uint8_t>(c))) ++blanks;
        out.n = mark;
        int k = 0;
        // Attributes beyond the number of blanks get placeholders in front. With two attributes
        // and the text "a b", the first goes on a placeholder and the second on the blank.
        for (; nk - k > blanks; ++k)
            if (!emit(0x82, kept[k])) return S_ERROR;
        for (char c : text) {
            NormAttr a{};
            if (k < nk && is_white(static_cast<uint8_t>(c))) a = kept[k++];
            if (!emit(static_cast<uint8_t>(c), a)) return S_ERROR;
        }
        return S_MATCH;
    }

    // Matches a run of characters of one class, or a number in a range. The item has no
    // backtracking: the length chosen here is final for the rest of the sequence.
    int match_class(const uint8_t* b, int o, int end, int& p, int& next) {
        const uint8_t t = b[o];
        const int type = t & 15;
        Range r[8];
        int nr = 0;
        bool neg = false;
        const bool lookahead = !(t & NF_6);
        // The lookahead byte is the offset in the body of the item that has to fit after the run.
        const int la = lookahead ? b[o + 1] : -1;
        next = read_ranges(b, o + (lookahead ? 2 : 1), end, r, &nr, &neg);
        if (next < 0) {
            error("par_match_rule;end of state slash not found", b, o);
            return S_ERROR;
        }
        // Takes the whole run of digits or fails, without splitting it.
        if (t & NF_5) {   // number range
            int d = 0;
            while (p + d < in.n && in.c[p + d] >= '0' && in.c[p + d] <= '9') ++d;
            if (!d) return p >= in.n ? S_EXHAUSTED : S_FAIL;
            for (int i = 0; i < nr; ++i) {
                // The number of digits is held to what the bounds have, which limits leading
                // zeros. For 5 to 120 one to three digits pass, so 007 is read as 7; for 10 to 99
                // it is refused. An open range stops at nine digits.
                const int lo = digits_of(r[i].min), hi = r[i].max < 0 ? 9 : digits_of(r[i].max);
                if (d < lo || d > hi) continue;
                long v = 0;
                for (int k = 0; k < d; ++k) v = v * 10 + (in.c[p + k] - '0');
                if (v < r[i].min || (r[i].max >= 0 && v > r[i].max)) continue;
                const int s = copy_input(p, d);
                p += d;
                return s;
            }
            return S_FAIL;
        }
        const uint16_t mask = RuleItemMask(type);
        int run = 0;
        // The longest run of members, or of non-members when negated. A zero byte ends it in both
        // cases.
        while (p + run < in.n && in.c[p + run]) {
            const bool member = (RuleCharClass(in.c[p + run]) & mask) != 0;
            if (member == neg) break;
            ++run;
        }
        int take = -1;
        if (lookahead && la > o && la < end + 1) {
            // With lookahead the shortest permitted run wins after which the next item fits. The
            // test goes up to the end of the body, because that item may lie outside the sequence
            // being matched.
            for (int len = 0; len <= run && take < 0; ++len)
                if (allowed(r, nr, len) && test_at(b, la, end_of_body(b), p + len)) take = len;
        } else {
            // Without lookahead the longest permitted run wins: a run of 5 with the range 2 to 4
            // takes 4.
            for (int len = run; len >= 0 && take < 0; --len)
                if (allowed(r, nr, len)) take = len;
        }
        // If the run reached the end of the line, more input might have changed the outcome, hence
        // the different state.
        if (take < 0) return p + run >= in.n ? S_EXHAUSTED : S_FAIL;
        const int s = copy_input(p, take);
        p += take;
        return s;
    }

    // The bound of a body: its 255 bytes, or the end of the pool when that comes first (the
    // body's terminating 0 ends matching before).
    int end_of_body(const uint8_t* b) const {
        const NormRuleSet& rs = *call.rules;
        // A body outside the pool gets the bound 0, so match_seq reads none of it.
        if (b < rs.pool || b >= rs.pool + rs.pool_size) return 0;
        const size_t left = static_cast<size_t>(rs.pool + rs.pool_size - b);
        return static_cast<int>(left < 256 ? left : 256);
    }

    // Matches a repeated choice. The block is a row of alternatives, each with its length byte in
    // front, and the repeat ranges follow it.
    int match_set(const uint8_t* b, int o, int end, int& p, int& next) {
        const int block = o + 2, block_end = o + 2 + b[o + 1];
        Range r[8];
        int nr = 0;
        next = read_ranges(b, block_end, end, r, &nr, nullptr);
        if (next < 0 || block_end > end) {
            error("par_match_rule;end of state slash not found", b, o);
            return S_ERROR;
        }
        int maxrep = 0;
        // The highest count any range permits, with 1000 standing for an open one. It bounds the
        // loop; whether the count reached is permitted is tested at the end.
        for (int i = 0; i < nr; ++i) maxrep = r[i].max < 0 ? 1000 : (r[i].max > maxrep ? r[i].max : maxrep);
        int reps = 0;
        while (reps < maxrep) {
            bool any = false;
            for (int a = block; a < block_end;) {
                const int alen = b[a];
                const int as = a + 1, ae = a + 1 + alen;
                if (ae > block_end) {
                    error("par_match_set; no charcter type found", b, a);
                    return S_ERROR;
                }
                if (as < ae && (b[as] & 31) > 31) {
                    error("par_match_set; no charcter type found", b, as);
                    return S_ERROR;
                }
                const int keep = out.n;
                int q = p;
                const int s = match_seq(b, as, ae, q);
                if (s == S_ERROR) return s;
                // The first alternative that fits wins the round. One that consumed nothing is
                // passed over, or the loop would count rounds without moving.
                if ((s == S_MATCH || s == S_OPTIONAL) && q > p) {
                    p = q;
                    any = true;
                    break;
                }
                // Removes what the failed alternative wrote; q was a copy of the position.
                out.n = keep;
                a = ae;
            }
            if (!any) break;
            ++reps;
        }
        // Repeats are taken as often as possible and not given back: if four were made and just 2
        // to 3 or 5 are permitted, the set fails.
        return allowed(r, nr, reps) ? S_MATCH : S_FAIL;
    }

    // Matches one element and sets next to where the sequence goes on. Class items work out next
    // themselves, the others start from elem_end.
    int match_elem(const uint8_t* b, int o, int end, int& p, int& next) {
        const uint8_t t = b[o];
        const int type = t & 31;
        if (type < 16) return match_class(b, o, end, p, next);
        next = elem_end(b, o, end);
        if (next < 0) {
            error("par_match_rule;end of state slash not found", b, o);
            return S_ERROR;
        }
        switch (type) {
        case N_LITERAL: {
            const int len = b[o + 1];
            // Decided by length alone, so a literal longer than the rest of the line counts as
            // exhausted even if its first letter differs.
            if (p + len > in.n) return S_EXHAUSTED;
            for (int i = 0; i < len; ++i) {
                const uint8_t x = in.c[p + i], y = b[o + 2 + i];
                if (t & NF_5 ? RuleFold(x) != RuleFold(y) : x != y) return S_FAIL;
            }
            const int s = copy_input(p, len);
            p += len;
            return s;
        }
        case N_CHAR:
            if (p >= in.n) return S_EXHAUSTED;
            if (in.c[p] != b[o + 1]) return S_FAIL;
            if (!emit(in.c[p], in.a[p])) return S_ERROR;
            ++p;
            return S_MATCH;
        case N_REGISTER: {
            const int r = b[o + 1];
            if (r >= kNormRegisters || !call.registers) return S_FAIL;
            const NormRegister& reg = call.registers[r];
            // An empty register passes this and the loop below, and matches without consuming.
            if (p + reg.n > in.n) return S_EXHAUSTED;
            for (int i = 0; i < reg.n; ++i)
                if (in.c[p + i] != reg.c[i]) return S_FAIL;
            const int s = copy_input(p, reg.n);
            p += reg.n;
            return s;
        }
        case N_SET: return match_set(b, o, end, p, next);
        case N_SUBRULE: {
            // The rule number is stored low byte first. The depth limit stops rules that refer to
            // themselves.
            const uint32_t rule = b[o + 1] | b[o + 2] << 8;
            const NormRuleSet& rs = *call.rules;
            if (rule >= rs.count || depth >= 16) {
                error("par_match_rule;no such sub-rule", b, o);
                return S_ERROR;
            }
            const uint8_t* rb = nullptr;
            if (!rule_body_of(rs, rule, rb)) return S_ERROR;
            ++depth;
            // The sub-rule works on the same position and output, so its rewrites land in the
            // caller's. Its language, mode and flag conditions are not looked at.
            const int s = match_seq(rb, 0, end_of_body(rb), p);
            --depth;
            return s;
        }
        default: break;
        }
        // Structural nodes.
        const int cs = children_start(b, o);
        // The children run first and write to the output; the node then works on what stands there
        // from mark on. That is why nested rewrites take effect from the inside out.
        const int last = children_last(b, o);
        const int text_last = (type == N_REPLACE || type == N_INSERT || type == N_SETNUM) ? b[o + 2] : last;
        // A node may be empty, with its children starting one past their last offset, but nothing
        // may lie beyond the sequence.
        if (cs > last + 1 || last >= end || text_last >= end) {
            error("par_match_rule;end of state slash not found", b, o);
            return S_ERROR;
        }
        const int mark = out.n;
        const int start = p;
        int s = match_seq(b, cs, last + 1, p);
        // A missing part is undone and reported as S_OPTIONAL. An error without overflow is
        // treated as missing too; overflow is passed up, since the word has to be taken back.
        if (type == N_OPTIONAL) {
            if (s == S_MATCH || s == S_OPTIONAL) return S_MATCH;
            if (s == S_ERROR && overflow) return s;
            out.n = mark;
            p = start;
            return S_OPTIONAL;
        }
        if (s != S_MATCH && s != S_OPTIONAL) return s;
        switch (type) {
        case N_DELETE: {
            // Deleted characters with attributes leave a placeholder each. The write index does
            // not pass the read index, so this works in place.
            int w = mark;
            for (int i = mark; i < out.n; ++i)
                if (!out.a[i].empty()) {
                    out.c[w] = 0x82;
                    out.a[w++] = out.a[i];
                }
            out.n = w;
            break;
        }
        // Keeps the output of the children for later N_REGISTER items, and leaves the output as it
        // is.
        case N_STORE: {
            const int r = b[o + 1];
            const int len = out.n - mark;
            if (len >= kNormRegisterMax + 1 || r >= kNormRegisters || !call.registers) {
                error("par_match_rule;register text too long", b, o);
                return S_ERROR;
            }
            call.registers[r].n = len;
            std::memcpy(call.registers[r].c, out.c + mark, static_cast<size_t>(len));
            break;
        }
        case N_REPLACE:
        case N_INSERT:
        case N_SETNUM: {
            std::string text;
            // For a numbered text a refusal means there is no entry for this number, which is a
            // mismatch. For a plain text it means the rule is damaged.
            if (!node_text(b, last + 1, text_last, (t & NF_7) != 0, mark, text)) return (t & NF_7) ? S_FAIL : S_ERROR;
            // The number lives in the caller's progress record, which par_process_input does not
            // clear, so a later rule or call can use it.
            if (type == N_SETNUM) {
                if (call.progress) call.progress->saved_number = std::atoi(text.c_str());
            } else if (type == N_REPLACE) {
                if (replace_output(mark, text) != S_MATCH) return S_ERROR;
            } else if (t & NF_6) {   // after
                for (char c : text)
                    if (!emit(static_cast<uint8_t>(c), NormAttr{})) return S_ERROR;
            } else if (insert_output(mark, text, (t & NF_5) != 0) != S_MATCH) {   // before, or between
                return S_ERROR;
            }
            break;
        }
        case N_WORDLIST: {
            const int list = b[o + 1];
            // Offsets in the body where matching goes on after a miss or a hit. They replace the
            // next that elem_end gave, so one node can branch.
            const int miss = b[o + 3], hit = b[o + 4];
            const char* repl = lookup_output(list, mark);
            if (!repl) {
                if (t & NF_6) return S_FAIL;
                next = miss;
                break;
            }
            // Register 9 gets the replacement of the last hit, also when NF_7 leaves the output
            // untouched. One too long for a register leaves the old content.
            if (call.registers) {
                const size_t len = std::strlen(repl);
                if (len <= kNormRegisterMax) {
                    call.registers[9].n = static_cast<int>(len);
                    std::memcpy(call.registers[9].c, repl, len);
                }
            }
            if (!(t & NF_7) && replace_output(mark, repl) != S_MATCH) return S_ERROR;
            next = hit;
            break;
        }
        // Passes output of two or more letters that holds a character with bit 0x0200 and one with
        // 0x0100. The vowels carry 0x0100 and y carries both bits: "me" and "my" pass, "pst" and
        // "io" fail. A placeholder in the output is no letter and fails the test.
        case N_YTEST: {
            const int len = out.n - mark;
            bool letters = len >= 2, cons = false, y = false;
            for (int i = mark; i < out.n; ++i) {
                const uint16_t c = RuleCharClass(out.c[i]);
                if (!(c & 0x0008)) letters = false;
                if (c & 0x0200) cons = true;
                if (c & 0x0100) y = true;
            }
            if (!(letters && cons && y)) return S_FAIL;
            break;
        }
        default: break;   // group, compound (no compound table), nothing
        }
        return s;
    }

    const char* lookup(int list, const char* key) const {
        const NormRuleSet& rs = *call.rules;
        // Lists are numbered from 1 up to and including list_count.
        if (list < 1 || static_cast<uint32_t>(list) > rs.list_count) return nullptr;
        const NormWordList& wl = rs.lists[list];
        // Compares by folded characters. The rows must be sorted in this same order, or the binary
        // search misses keys.
        auto cmp = [](const char* a, const char* b) {
            for (;; ++a, ++b) {
                const int x = RuleFold(static_cast<uint8_t>(*a)), y = RuleFold(static_cast<uint8_t>(*b));
                if (x != y || !x) return x - y;
            }
        };
        uint32_t lo = 0, hi = wl.count;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            const int c = cmp(wl.rows[mid].key, key);
            if (c == 0) {
                // The first row with this key (neighbours share it).
                uint32_t m = mid;
                while (m > 0 && cmp(wl.rows[m - 1].key, key) == 0) --m;
                return wl.rows[m].replacement;
            }
            if (c < 0) lo = mid + 1;
            else hi = mid;
        }
        return nullptr;
    }

    // Finds the body without decoding the whole head. The fixed part has 12 bytes, and each
    // optional field whose flag is set adds two: with two fields the body starts at 16. It has to
    // agree with read_rule.
    bool rule_body_of(const NormRuleSet& rs, uint32_t rule, const uint8_t*& body) {
        const uint32_t off = rs.offsets[rule];
        if (off + 12 > rs.pool_size) return false;
        const uint8_t* r = rs.pool + off;
        const uint16_t flags = r[0] | r[1] << 8;
        int fields = 0;
        for (uint16_t bit : {RULE_F_NEXT, RULE_F_RETURN_TO, RULE_F_CALL, RULE_F_INSIDE, RULE_F_JUMP})
            if (flags & bit) ++fields;
        if (off + 12 + 2 * fields >= rs.pool_size) return false;
        body = r + 12 + 2 * fields;
        return true;
    }
};

// The decoded head of a rule. The five optional targets are -1 when the rule does not have them.
struct RuleHead {
    uint16_t flags = 0, number = 0;
    uint32_t lang = 0, mode = 0;
    int next = -1, ret = -1, call = -1, inside = -1, jump = -1;
    const uint8_t* body = nullptr;
};

// Decodes the packed head byte by byte, low byte first, so alignment does not matter. False means
// a rule number or data out of bounds, and the caller may not use the partly filled head then.
bool read_rule(const NormRuleSet& rs, uint32_t i, RuleHead& h) {
    if (i >= rs.count) return false;
    const uint32_t off = rs.offsets[i];
    if (off + 12 > rs.pool_size) return false;
    const uint8_t* r = rs.pool + off;
    h.flags = static_cast<uint16_t>(r[0] | r[1] << 8);
    h.number = static_cast<uint16_t>(r[2] | r[3] << 8);
    h.lang = r[4] | r[5] << 8 | r[6] << 16 | static_cast<uint32_t>(r[7]) << 24;
    h.mode = r[8] | r[9] << 8 | r[10] << 16 | static_cast<uint32_t>(r[11]) << 24;
    int p = 12;
    // The order of this list is the storage order. A field whose flag is clear takes no space, so
    // those after it move up.
    int* fields[5] = {&h.next, &h.ret, &h.call, &h.inside, &h.jump};
    const uint16_t bits[5] = {RULE_F_NEXT, RULE_F_RETURN_TO, RULE_F_CALL, RULE_F_INSIDE, RULE_F_JUMP};
    for (int k = 0; k < 5; ++k)
        if (h.flags & bits[k]) {
            if (off + p + 2 > rs.pool_size) return false;
            *fields[k] = r[p] | r[p + 1] << 8;
            p += 2;
        }
    // At least one byte has to be left for the body.
    if (off + p >= rs.pool_size) return false;
    h.body = r + p;
    return true;
}

// ------------------------------------------------------------------ the index

// The characters a match can begin with. `unknown`: any character.
struct StartSet {
    // One bit for each of the 256 codes: 'A' is 65 and sits in word 1, bit 1.
    uint64_t bits[4] = {};
    void add(int c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
    void merge(const StartSet& o) {
        for (int i = 0; i < 4; ++i) bits[i] |= o.bits[i];
    }
    bool has(uint8_t c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
};

// What a rule body can begin with. Each analysis returns false where the start cannot be
// known: an element whose text is not fixed (a register, a sub-rule), a class with lookahead
// that may take nothing, or an element with an effect that outlives a failed attempt
// (registers, the saved number, a word-list hit, text written before anything is consumed)
// that could run before the first character is consumed.
struct StartAnalysis {
    // Both seq and elem add to the depth, so each nested node costs two. A body nested deeper is
    // treated as unknown, which costs speed but loses no match.
    static constexpr int kMaxDepth = 24;

    // The elements in [o, end): the union of the starts of the elements up to the first that
    // must consume; `nullable` when all of them may consume nothing.
    static bool seq(const uint8_t* b, int o, int end, StartSet& s, bool& nullable, int depth) {
        nullable = true;
        if (depth > kMaxDepth) return false;
        while (o < end && b[o]) {
            // Each element gets a fresh set, merged once it is known. An optional first part
            // followed by a literal "x" thus gives the starts of the part plus "x".
            StartSet e;
            bool e_null = false;
            int next = 0;
            if (!elem(b, o, end, e, e_null, next, depth + 1)) return false;
            s.merge(e);
            if (!e_null) {
                nullable = false;
                return true;
            }
            if (next <= o || next > end) return false;
            o = next;
        }
        return true;
    }

    // Mirrors match_elem and has to be changed with it. A set that is too large costs time; one
    // that lacks a possible first character would make the index pass over a rule that matches.
    static bool elem(const uint8_t* b, int o, int end, StartSet& s, bool& nullable, int& next, int depth) {
        const uint8_t t = b[o];
        const int type = t & 31;
        if (type < 16) {
            const bool lookahead = !(t & NF_6);
            Range r[8];
            int nr = 0;
            bool neg = false;
            if (lookahead && o + 1 >= end) return false;
            next = read_ranges(b, o + (lookahead ? 2 : 1), end, r, &nr, &neg);
            if (next < 0) return false;
            if (t & NF_5) {   // a number: at least one digit
                for (int c = '0'; c <= '9'; ++c) s.add(c);
                nullable = false;
                return true;
            }
            nullable = allowed(r, nr, 0);
            if (nullable && lookahead) return false;
            bool consumes = false;
            // A class whose ranges permit no character adds nothing to the set.
            for (int i = 0; i < nr; ++i)
                if (r[i].max < 0 || r[i].max >= 1) consumes = true;
            if (consumes) {
                const uint16_t mask = RuleItemMask(type & 15);
                // Starts at 1 because match_class ends a run at a zero byte, also for a negated
                // class.
                for (int c = 1; c < 256; ++c)
                    if (((RuleCharClass(static_cast<uint8_t>(c)) & mask) != 0) != neg) s.add(c);
            }
            return true;
        }
        next = Matcher::elem_end(b, o, end);
        if (next < 0) return false;
        switch (type) {
        case N_LITERAL: {
            const int len = b[o + 1];
            nullable = len == 0;
            if (len) {
                const uint8_t y = b[o + 2];
                // With folding, both cases go into the set: a literal starting with "a" adds "A"
                // and "a".
                if (t & NF_5) {
                    for (int c = 0; c < 256; ++c)
                        if (RuleFold(static_cast<uint8_t>(c)) == RuleFold(y)) s.add(c);
                } else {
                    s.add(y);
                }
            }
            return true;
        }
        case N_CHAR:
            s.add(b[o + 1]);
            nullable = false;
            return true;
        case N_REGISTER:
        case N_SUBRULE: return false;
        case N_SET: {
            const int block = o + 2, block_end = o + 2 + b[o + 1];
            if (block_end > end) return false;
            Range r[8];
            int nr = 0;
            if (read_ranges(b, block_end, end, r, &nr, nullptr) < 0) return false;
            int maxrep = 0;
            for (int i = 0; i < nr; ++i) maxrep = r[i].max < 0 ? 1000 : (r[i].max > maxrep ? r[i].max : maxrep);
            for (int a = block; a < block_end;) {
                const int ae = a + 1 + b[a];
                if (ae > block_end) return false;
                StartSet alt;
                bool alt_null = false;
                // An alternative that cannot be analysed makes the whole set unknown. Whether one
                // may consume nothing does not matter, because match_set passes over such a
                // result.
                if (!seq(b, a + 1, ae, alt, alt_null, depth + 1)) return false;
                if (maxrep > 0) s.merge(alt);
                a = ae;
            }
            nullable = allowed(r, nr, 0);
            return true;
        }
        default: break;
        }
        // Structural nodes: what their children begin with.
        const int cs = Matcher::children_start(b, o);
        const int last = Matcher::children_last(b, o);
        const int text_last = (type == N_REPLACE || type == N_INSERT || type == N_SETNUM) ? b[o + 2] : last;
        if (cs > last + 1 || last >= end || text_last >= end) return false;
        bool child_null = false;
        if (!seq(b, cs, last + 1, s, child_null, depth + 1)) return false;
        switch (type) {
        case N_STORE:
        case N_SETNUM:
        case N_WORDLIST:
        case N_REPLACE:
        case N_INSERT:
            // If the children may take nothing, the node would write or store before a character
            // is consumed, so the start cannot be relied on.
            if (child_null) return false;
            break;
        default: break;
        }
        nullable = child_null || type == N_OPTIONAL;
        return true;
    }

    // A body that begins with a class item with lookahead that may take nothing (such as
    // "any run of non-blanks, then X"): it can only match where the item the lookahead tests
    // can begin at some character of the class's run from the word start, or just after it.
    // Gives the class and that item's start set; false when either is not known.
    static bool lookahead_scan(const uint8_t* b, int end, uint16_t& mask, bool& neg, StartSet& target) {
        const uint8_t t = b[0];
        // The same flags as in match_class: a class item with lookahead that is no number range.
        if ((t & 31) >= 16 || (t & NF_6) || (t & NF_5) || end < 2) return false;
        Range r[8];
        int nr = 0;
        if (read_ranges(b, 2, end, r, &nr, &neg) < 0) return false;
        int o = b[1];
        // The same condition under which match_class uses the lookahead. Otherwise it takes the
        // longest run, and this shortcut would not hold.
        if (!(o > 0 && o < end + 1)) return false;
        // What the lookahead tests: the first item inside the structural nodes at its place.
        int e = end;
        // Goes down as test_at does. Where test_at accepts an empty node without testing, nothing
        // can be ruled out, so the answer here is false.
        while (o < e && (b[o] & 31) >= N_GROUP && (b[o] & 31) != N_SUBRULE) {
            const int cs = Matcher::children_start(b, o), last = Matcher::children_last(b, o);
            if (cs > last || last >= e) return false;
            o = cs;
            e = last + 1;
        }
        if (o >= e || !b[o]) return false;
        bool nullable = false;
        int next = 0;
        // An item that may consume nothing would fit at every place of the run, which makes its
        // start set useless.
        if (!elem(b, o, e, target, nullable, next, 1) || nullable) return false;
        mask = RuleItemMask(t & 15);
        return true;
    }
};

}  // namespace

// What is known about a rule set in advance, so that par_process_input can pass over rules without
// matching them. It does not change which rule hits.
struct NormRuleIndex {
    // Points to the indexed set without owning it; par_process_input uses the index only for this
    // very set, which has to outlive it.
    const NormRuleSet* set = nullptr;
    std::vector<RuleHead> heads;        // per rule
    std::vector<uint8_t> head_ok;       // the head could be read
    std::vector<StartSet> starts;       // per rule: where it may begin
    std::vector<uint8_t> any_start;     // per rule: it may begin anywhere
    // Per rule that begins with a lookahead over a run (above): the run's class and what
    // the lookahead needs somewhere in it.
    struct Scan {
        bool on = false, neg = false;
        uint16_t mask = 0;
        StartSet target;
    };
    std::vector<Scan> scans;

    // The characters fall into classes that every rule's start set treats alike; skip[r *
    // classes + k] is the first rule from r on that is not a pattern rule ruled out for the
    // characters of class k (all the rules before it would be passed over there).
    uint8_t char_class[256] = {};
    uint32_t classes = 0;
    std::vector<uint16_t> skip;

    // With 5 classes, rule 2 and a character of class 3 read entry 2 * 5 + 3 = 13.
    uint32_t skip_from(uint32_t r, uint8_t c) const { return skip[r * classes + char_class[c]]; }

    // May rule r match at pos of the text?
    bool may_begin(uint32_t r, const NormText& in, int pos) const {
        // The position must lie inside the text. True means no more than that the rule has to be
        // tried.
        if (!any_start[r]) return starts[r].has(in.c[pos]);
        const Scan& sc = scans[r];
        if (!sc.on) return true;
        for (int q = pos; q < in.n; ++q) {
            const uint8_t c = in.c[q];
            // The target is tested before the class, because the item may stand right behind the
            // run, on a character that no longer belongs to it.
            if (sc.target.has(c)) return true;
            if (!c || ((RuleCharClass(c) & sc.mask) != 0) == sc.neg) return false;
        }
        return false;   // nothing can begin at the end of the text
    }
    bool dict_flags = false;            // a rule tests the dictionary flags
};

void NormRuleIndexFree::operator()(NormRuleIndex* p) const { delete p; }

NormRuleIndexPtr NormIndexRules(const NormRuleSet& rs) {
    NormRuleIndexPtr ix(new NormRuleIndex);
    ix->set = &rs;
    ix->heads.resize(rs.count);
    ix->head_ok.assign(rs.count, 0);
    ix->starts.resize(rs.count);
    // Starts out as "anywhere", so a rule that is unreadable or no pattern is not ruled out by the
    // index.
    ix->any_start.assign(rs.count, 1);
    ix->scans.resize(rs.count);
    for (uint32_t i = 0; i < rs.count; ++i) {
        RuleHead& h = ix->heads[i];
        // An unreadable head stays marked as such, and par_process_input ends the rules for the
        // word there, as it does without an index.
        if (!read_rule(rs, i, h)) continue;
        ix->head_ok[i] = 1;
        if ((h.flags & RULE_KIND_MASK) == RULE_PATTERN && (h.flags & (RULE_F_DICT_SET | RULE_F_DICT_CLEAR)))
            ix->dict_flags = true;
        if ((h.flags & RULE_KIND_MASK) != RULE_PATTERN) continue;
        // The same bound as Matcher::end_of_body, so analysis and matcher see equally much of the
        // body.
        const size_t left = static_cast<size_t>(rs.pool + rs.pool_size - h.body);
        const int end = static_cast<int>(left < 256 ? left : 256);
        StartSet s;
        bool nullable = false;
        if (StartAnalysis::seq(h.body, 0, end, s, nullable, 0)) {
            ix->starts[i] = s;
            ix->any_start[i] = 0;
        } else {
            NormRuleIndex::Scan& sc = ix->scans[i];
            sc.on = StartAnalysis::lookahead_scan(h.body, end, sc.mask, sc.neg, sc.target);
        }
    }
    // Classes of characters by the rules whose start sets hold them.
    std::vector<std::vector<bool>> columns;
    // A column tells for one character which rules may begin with it. Characters with equal
    // columns share a class, and the table needs one entry per class instead of 256. There are at
    // most 256 columns, so the number fits a byte.
    for (int c = 0; c < 256; ++c) {
        std::vector<bool> col(rs.count);
        // A rule that may begin anywhere is false for every character and so splits no class.
        for (uint32_t i = 0; i < rs.count; ++i) col[i] = !ix->any_start[i] && ix->starts[i].has(static_cast<uint8_t>(c));
        uint32_t k = 0;
        while (k < columns.size() && columns[k] != col) ++k;
        if (k == columns.size()) columns.push_back(col);
        ix->char_class[c] = static_cast<uint8_t>(k);
    }
    ix->classes = static_cast<uint32_t>(columns.size());
    // Entries are 16 bits and have to hold the rule count itself. For larger sets the table stays
    // empty and the rules are tried one by one.
    if (rs.count < 0xFFFF) {
        // One more row than there are rules, filled with the count, serves as the end for the loop
        // below.
        ix->skip.assign((rs.count + 1) * ix->classes, static_cast<uint16_t>(rs.count));
        // Built from the last rule back, so the row after is ready. If rule 4 cannot begin with a
        // class and rule 5 can, both rows hold 5. Control rules point to themselves, because they
        // must be carried out.
        for (uint32_t i = rs.count; i-- > 0;) {
            const bool pattern = ix->head_ok[i] && (ix->heads[i].flags & RULE_KIND_MASK) == RULE_PATTERN && !ix->any_start[i];
            for (uint32_t k = 0; k < ix->classes; ++k)
                ix->skip[i * ix->classes + k] =
                    pattern && !columns[k][i] ? ix->skip[(i + 1) * ix->classes + k] : static_cast<uint16_t>(i);
        }
    }
    return ix;
}

bool NormRuleMayStart(const NormRuleIndex& ix, uint32_t rule, uint8_t c) {
    // An unknown rule is not ruled out. Neither is one known just by its lookahead scan, which
    // needs the text and not a single character.
    if (rule >= ix.starts.size()) return true;
    return ix.any_start[rule] || ix.starts[rule].has(c);
}

bool NormUsesDictFlags(const NormRuleIndex& ix) { return ix.dict_flags; }

const NormRuleIndex& NormBuiltinIndex() {
    // Built at the first call and kept; C++ lets other threads wait while that happens.
    static const NormRuleIndexPtr ix = NormIndexRules(NormBuiltinRules());
    return *ix;
}

namespace {

struct ReturnStack {
    int v[kNormReturnStack] = {};
    int n = 0;
};

void par_set_return_level(ReturnStack& s, int rule, const NormEnv* env) {
    // With a full stack the return target is lost but the caller still goes to its new rule. A
    // later return then comes out one level further up.
    if (s.n >= kNormReturnStack) {
        if (env) env->print("par_set_return_level;too many levels of gorets throwing away %d\n", rule);
        return;
    }
    s.v[s.n++] = rule;
}

// Gives -1 on an empty stack; rule numbers are not negative.
int par_get_return_level(ReturnStack& s) { return s.n ? s.v[--s.n] : -1; }

// Without a handle there is no kernel to ask, so processing runs to its end.
bool halted(const NormCall& c) {
    if (!c.env || !c.env->h) return false;
    TtsHandle* h = c.env->h;
    return h->kernel->reset.load().text_stopped();
}

}  // namespace

void par_process_input(const NormCall& call) {
    NormProgress& prog = *call.progress;
    const NormEnv* env = call.env;
    const NormRuleSet& rs = *call.rules;
    // A section out of range changes the result state alone; offset and length keep what the
    // caller put there.
    if (call.section > 3) {
        if (env) env->print("par_process_input; no such rule section %d\n", call.section);
        prog.result_state = S_ERROR;
        return;
    }
    // The work copy of the line and its dictionary flags (rewrites shift both).
    static thread_local NormText in;
    // Static to the thread because of their size, and refilled at each call. Two calls on one
    // thread must therefore not nest.
    static thread_local uint8_t flags[kNormLineMax + 1];
    in.n = 0;
    for (int i = 0; i < call.line->n; ++i) in.push(call.line->c[i], call.line->a[i]);
    for (int i = 0; i < in.n; ++i) flags[i] = call.dict_flags ? call.dict_flags[i] : 0;
    NormText& out = *call.out;
    out.n = 0;
    Matcher m(call, in, out);
    // An index made for another rule set would pass over the wrong rules, so it is left aside.
    const NormRuleIndex* ix = call.index && call.index->set == call.rules ? call.index : nullptr;
    // Without rule-number traces (one for every rule tried) whole runs of rules are passed over.
    const bool skipping = ix && !ix->skip.empty() && !(env && env->trace_rule_numbers);
    const uint32_t first = rs.section_start[call.section];
    int pos = 0;
    // With a full buffer the last word may be cut off, so words starting in the last third are
    // left for the caller to bring again: of 90 characters, those before 60 are worked on.
    int limit_consumed = call.full_buffer ? (in.n * 2) / 3 : in.n;
    bool stopped_full = false;
    while (pos < in.n) {
        if (call.full_buffer && pos >= limit_consumed) break;
        // Looked at once per word. The output made so far is given up.
        if (halted(call)) {
            CmdResetInput(env->h);
            prog.input_offset = 0;
            prog.output_length = 0;
            out.n = 0;
            return;
        }
        // Marks the state before the blanks, so that after an overflow the blanks and the word are
        // taken back together.
        const int word_mark = out.n;
        const int word_pos = pos;
        // White space goes across as it is.
        while (pos < in.n && is_white(in.c[pos]))
            if (!m.emit(in.c[pos], in.a[pos])) break;
            else ++pos;
        if (m.overflow) {
            out.n = word_mark;
            pos = word_pos;
            stopped_full = true;
            break;
        }
        if (pos >= in.n) break;

        ReturnStack stack;
        // Language and mode are checked until a hit or a failed end of word names the rule to go
        // on with. From then on they stay off for this word, as that rule was picked on purpose.
        bool check_masks = true;
        uint32_t r = first;
        int steps = 0;
        // The limit ends rules that lead in a circle. What is left of the word then goes across
        // unchanged.
        while (r < rs.count && ++steps < 4096) {
            if (skipping) {
                // Pass over the rules that cannot begin here at once, counting them as steps.
                const uint32_t to = ix->skip_from(r, in.c[pos]);
                steps += static_cast<int>(to - r);
                if (to >= rs.count || steps >= 4096) break;
                r = to;
            }
            RuleHead read;
            if (ix ? !ix->head_ok[r] : !read_rule(rs, r, read)) break;
            const RuleHead& head = ix ? ix->heads[r] : read;
            const uint16_t kind = head.flags & RULE_KIND_MASK;
            if (kind == RULE_STOP) {
                stack.n = 0;
                break;
            }
            // With no return target left, the walk goes on with the next rule instead of ending.
            if (kind == RULE_RETURN) {
                const int back = par_get_return_level(stack);
                if (back < 0) {
                    if (env) env->print("par_get_return_level;no place to go to, going to next rule %d\n", r + 1);
                    ++r;
                } else {
                    r = static_cast<uint32_t>(back);
                }
                continue;
            }
            // In control rules the number field is the index of the rule to go to; in patterns it
            // is used for traces alone.
            if (kind == RULE_GOTO) {
                r = head.number;
                continue;
            }
            if (kind == RULE_CALL) {
                par_set_return_level(stack, static_cast<int>(r + 1), env);
                r = head.number;
                continue;
            }
            if (kind != RULE_PATTERN) {
                if (env) env->print("special rule value is out of range\n");
                break;
            }
            if (check_masks) {
                // One common language bit is enough, and likewise one common mode bit unless the
                // rule is for any mode.
                if (!(head.lang & call.language_bit) || (head.mode != kRuleAnyMode && !(head.mode & call.mode_word))) {
                    ++r;
                    continue;
                }
            }
            // A rule with both flags set has no condition on the dictionary.
            const bool need_set = (head.flags & RULE_F_DICT_SET) && !(head.flags & RULE_F_DICT_CLEAR);
            const bool need_clear = (head.flags & RULE_F_DICT_CLEAR) && !(head.flags & RULE_F_DICT_SET);
            if ((need_set && !flags[pos]) || (need_clear && flags[pos])) {
                ++r;
                continue;
            }
            if (env && env->trace_rule_numbers) env->print("rule number is R%d\n", head.number);
            // Catches what the skip table cannot hold: the lookahead scans, and the start sets
            // when the table is not in use.
            if (ix && !ix->may_begin(r, in, pos)) {
                ++r;
                continue;
            }
            const int mark = out.n;
            int end = pos;
            m.depth = 0;
            const int s = m.match_seq(head.body, 0, m.end_of_body(head.body), end);
            if (m.overflow) break;
            // A match that consumed nothing counts as a miss, otherwise a hit would leave the
            // position where it was.
            if ((s != S_MATCH && s != S_OPTIONAL) || end == pos) {
                out.n = mark;
                ++r;
                continue;
            }
            // A match that ends inside a word counts only when its output ends a word.
            const bool at_end = end >= in.n;
            // One punctuation mark followed by a blank or the line's end also closes a word. After
            // "cat", the rest ". " is an end and ".x" is not.
            const bool inside = !at_end && !is_white(in.c[end]) &&
                                !((RuleCharClass(in.c[end]) & 0x0800) && (end + 1 >= in.n || is_white(in.c[end + 1])));
            // A rule can end its output with a blank, or a placeholder, to be accepted inside a
            // word.
            const bool out_white = out.n > 0 && is_white(out.c[out.n - 1]);
            if (inside && !out_white) {
                out.n = mark;
                if (head.inside >= 0) {
                    // The rule for this case runs as a call: on its return the walk goes on at the
                    // return field, or at the next rule without one.
                    par_set_return_level(stack, head.ret >= 0 ? head.ret : static_cast<int>(r + 1), env);
                    r = static_cast<uint32_t>(head.inside);
                    check_masks = false;
                } else if (head.ret >= 0) {
                    r = static_cast<uint32_t>(head.ret);
                } else {
                    ++r;
                }
                continue;
            }
            if (env && env->trace_hits) env->print("Rule hit:R%d\n", head.number);
            // The output stands, and the named rule goes on behind the match, without the blanks
            // in between being copied first.
            if (head.jump >= 0) {
                pos = end;
                r = static_cast<uint32_t>(head.jump);
                check_masks = false;
                if (pos >= in.n) break;
                continue;
            }
            if (head.next >= 0 || head.call >= 0) {
                // The line takes the rule's output in place of what it matched.
                const int made = out.n - mark;
                // The position stays, so the following rules read the rewritten text. With 20
                // characters, 3 matched and 5 made, the line grows to 22.
                const int grown = in.n - (end - pos) + made;
                if (grown <= kNormLineMax) {
                    // The tail is copied out first, because the new text may be longer than the
                    // match and overwrite it.
                    NormText rest;
                    uint8_t rest_flags[kNormLineMax + 1];
                    for (int i = end; i < in.n; ++i) {
                        rest.push(in.c[i], in.a[i]);
                        rest_flags[i - end] = flags[i];
                    }
                    for (int i = 0; i < made; ++i) {
                        in.c[pos + i] = out.c[mark + i];
                        in.a[pos + i] = out.a[mark + i];
                        // The first new character takes over the flag of the word; the others have
                        // none.
                        flags[pos + i] = i == 0 ? flags[pos] : 0;
                    }
                    for (int i = 0; i < rest.n; ++i) {
                        in.c[pos + made + i] = rest.c[i];
                        in.a[pos + made + i] = rest.a[i];
                        flags[pos + made + i] = rest_flags[i];
                    }
                    in.n = grown;
                    if (call.full_buffer) limit_consumed = (in.n * 2) / 3;
                    // The output moved into the line; left here as well, it would appear twice.
                    out.n = mark;
                    check_masks = false;
                    if (head.call >= 0) {
                        // After the called rules the walk goes on at the next field if there is
                        // one, else behind this rule.
                        par_set_return_level(stack, head.next >= 0 ? head.next : static_cast<int>(r + 1), env);
                        r = static_cast<uint32_t>(head.call);
                    } else {
                        r = static_cast<uint32_t>(head.next);
                    }
                    if (pos >= in.n) break;
                    continue;
                }
                // No room for the rewrite in the line: the hit stands as it is.
            }
            // A hit that names no further rule ends the walk for this word.
            pos = end;
            break;
        }
        if (m.overflow) {
            // The word is undone as a whole, so the caller does not get half a rewrite. Rewrites
            // already made in the work copy stay there and reach the caller through rest.
            out.n = word_mark;
            pos = word_pos;
            stopped_full = true;
            break;
        }
        // What is left of the word goes across unchanged.
        while (pos < in.n && !is_white(in.c[pos]))
            if (!m.emit(in.c[pos], in.a[pos])) break;
            else ++pos;
        if (m.overflow) {
            out.n = word_mark;
            pos = word_pos;
            stopped_full = true;
            break;
        }
    }
    // A single word whose rewrite does not fit: it goes across unchanged, so that the line
    // always moves on.
    if (stopped_full && pos == 0) {
        // Blanks and the first word go straight to the output without rules. Here push simply
        // stops when the output is full, without touching the overflow flag.
        out.n = 0;
        while (pos < in.n && is_white(in.c[pos]) && out.push(in.c[pos], in.a[pos])) ++pos;
        while (pos < in.n && !is_white(in.c[pos]) && out.push(in.c[pos], in.a[pos])) ++pos;
    }
    prog.input_offset = pos;
    prog.output_length = out.n;
    // S_EXHAUSTED tells the caller that the output ran full. Stopping at two thirds of a full
    // buffer is reported as S_MATCH.
    prog.result_state = stopped_full ? S_EXHAUSTED : S_MATCH;
    out.c[out.n] = 0;
    // The unconsumed rest (as the rewrites left it) for the caller to carry.
    if (call.rest) {
        call.rest->n = 0;
        // Attributes go along, so marks on text not yet worked on are kept. The rest is empty when
        // the line was used up.
        for (int i = pos; i < in.n; ++i) call.rest->push(in.c[i], in.a[i]);
    }
}

}  // namespace tts
