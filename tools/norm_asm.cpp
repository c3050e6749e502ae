// The rule assembler and its listing (see norm_asm.h for the source form).
#include "norm_asm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace normasm {

namespace {

// The index of a name is the type number stored in the low five bits of a class item, so the order
// is part of the compiled format: "vowel" is 14. BodyParser::element writes the index and
// Lister::element turns it back into the name, so moving an entry would change the meaning of
// tables already built.
const char* const kClassNames[16] = {"c0", "none", "alnum", "letter", "any", "cpunct", "cons", "lower",
                                     "c8", "c9", "sym", "c11", "upper", "yclass", "vowel", "white"};
const char* const kNodeNames[12] = {"grp", "del", "opt", "store", "sub", "repl", "ins", "compound",
                                    "nothing", "list", "setnum", "ytest"};
// The index goes into the low two bits of a numbered text's operand byte, which leaves room for
// exactly four sources. The parser and the lister share this order.
const char* const kSources[4] = {"matched", "first", "last", "saved"};

// The five flags from F_NEXT down to F_JUMP each announce one 16-bit rule number after the 12-byte
// rule header. The numbers lie in descending order of these bits, and the reader must walk them in
// that same order to find the body. F_DSET and F_DCLEAR add no bytes. The three bits above F_NEXT
// hold the kind of rule.
constexpr uint16_t F_NEXT = 0x1000, F_RET = 0x0800, F_CALL = 0x0400, F_INSIDE = 0x0200, F_JUMP = 0x0100,
                   F_DSET = 0x0080, F_DCLEAR = 0x0040;

// Thrown by the parser, the lister and the line loops. The public functions catch it and turn it
// into a false return with the message as error text; the line loops first catch it themselves to
// put the line number in front.
struct Fail {
    std::string msg;
};

// The default of exactly once stands for an item written without "*". The lister drops a range
// text of "1" for the same reason, so both spellings compile to the same bytes.
struct Range {
    int min = 1, max = 1;   // max -1: none
};

// ------------------------------------------------------------------ body parser and emitter

struct BodyParser {
    // Held by reference, so the line must outlive the parser. Assemble reads the rule's header
    // words straight from the same line and moves p itself, then lets seq() go on from there.
    const std::string& s;
    size_t p = 0;
    // Bytes of one rule's body. Node ends and lookahead positions are stored as one-byte indexes
    // counted from the start of this vector, not from the pool, so a body can be copied anywhere
    // in the pool but can't grow past 255 bytes.
    std::vector<uint8_t> out;
    int rule_count = 0;
    explicit BodyParser(const std::string& src) : s(src) {}

    // The column counts in the line after collapse(), so leading blanks, repeated blanks and tabs
    // in the source shift it against what an editor shows.
    [[noreturn]] void fail(const std::string& m) { throw Fail{m + " at column " + std::to_string(p + 1)}; }
    void skip() {
        while (p < s.size() && s[p] == ' ') ++p;
    }
    bool at(char c) {
        skip();
        return p < s.size() && s[p] == c;
    }
    // Compares at the cursor without moving it and without looking at what follows the word. A
    // caller that needs a word boundary has to test it or include the bracket, as "num(" does.
    bool starts(const char* w) { return s.compare(p, std::strlen(w), w) == 0; }
    int number() {
        if (p >= s.size() || !isdigit(static_cast<unsigned char>(s[p]))) fail("a number expected");
        long v = 0;
        while (p < s.size() && isdigit(static_cast<unsigned char>(s[p]))) {
            v = v * 10 + (s[p++] - '0');
            // Tested after each digit, so v can't get past 1000009 before the parse stops, and a
            // long run of digits doesn't overflow.
            if (v > 100000) fail("number too large");
        }
        return static_cast<int>(v);
    }
    int rule_ref() {
        if (p >= s.size() || s[p] != 'R') fail("a rule R<n> expected");
        ++p;
        return number();
    }
    std::string quoted(char q) {
        if (p >= s.size() || s[p] != q) fail(std::string("'") + q + "' expected");
        ++p;
        std::string t;
        while (p < s.size() && s[p] != q) {
            char c = s[p++];
            if (c == '\\') {
                if (p >= s.size()) fail("bad escape");
                const char e = s[p++];
                if (e == 'x') {
                    if (p + 2 > s.size()) fail("bad \\x escape");
                    c = static_cast<char>(std::strtol(s.substr(p, 2).c_str(), nullptr, 16));
                    p += 2;
                } else {
                    c = e;
                }
            }
            t += c;
        }
        if (p >= s.size()) fail("unclosed quote");
        ++p;
        return t;
    }
    // Reads a comma list such as "1,3-4,6-", which gives 1..1, 3..4 and 6 without a maximum (-1).
    // No blanks are skipped between the parts, so a blank ends the list.
    std::vector<Range> ranges() {
        std::vector<Range> v;
        for (;;) {
            Range r;
            r.min = number();
            r.max = r.min;
            if (p < s.size() && s[p] == '-') {
                ++p;
                r.max = (p < s.size() && isdigit(static_cast<unsigned char>(s[p]))) ? number() : -1;
                if (r.max >= 0 && r.max < r.min) fail("range maximum below its minimum");
            }
            v.push_back(r);
            if (p < s.size() && s[p] == ',') {
                ++p;
                continue;
            }
            break;
        }
        // The count shares its byte with the wide and negated bits and has six bits left.
        if (v.size() > 63) fail("too many ranges");
        return v;
    }
    void emit_ranges(const std::vector<Range>& v, uint8_t flags) {
        // One value above 63 switches the whole list to two-byte words, since the wide bit applies
        // to the list and not to a single range. "1,100" becomes 0x42, then 01 00 and 64 00 in
        // hex.
        bool wide = false;
        for (const Range& r : v)
            if (r.min > 63 || r.max > 63) wide = true;
        // Wide words keep 14 bits for the value, because the top two mark an open range (0x8000)
        // or a pair (0x4000).
        for (const Range& r : v)
            if (r.min > 0x3FFF || r.max > 0x3FFF) fail("range value too large");
        out.push_back(static_cast<uint8_t>(v.size() | (wide ? 0x40 : 0) | flags));
        for (const Range& r : v) {
            if (wide) {
                auto w16 = [&](int w) {
                    out.push_back(static_cast<uint8_t>(w));
                    out.push_back(static_cast<uint8_t>(w >> 8));
                };
                if (r.max < 0) w16(0x8000 | r.min);
                else if (r.max == r.min) w16(r.min);
                else w16(0x4000 | r.min), w16(r.max);
            } else {
                // Narrow form: bit 128 marks an open range, bit 64 says a maximum byte follows,
                // and neither means an exact count. So "3-" is 131, "2-5" is 66 then 5, and "4" is
                // 4.
                if (r.max < 0) out.push_back(static_cast<uint8_t>(128 | r.min));
                else if (r.max == r.min) out.push_back(static_cast<uint8_t>(r.min));
                else out.push_back(static_cast<uint8_t>(64 | r.min)), out.push_back(static_cast<uint8_t>(r.max));
            }
        }
    }
    void emit_text_bytes(uint8_t type, const std::string& t) {
        if (t.size() > 255) fail("text too long");
        out.push_back(type);
        out.push_back(static_cast<uint8_t>(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
    size_t here() const { return out.size(); }
    // Stores the index of the last byte written so far, inclusive, so a reader goes on at that
    // value plus one. For a node with nothing in it the index points at the byte just before the
    // content.
    void patch_last(size_t at) {
        if (out.size() - 1 > 255) fail("rule body longer than 255 bytes");
        out[at] = static_cast<uint8_t>(out.size() - 1);
    }

    // Elements until one of the stop characters (or the end); returns their count.
    void seq(const char* stops) {
        // Position of the lookahead byte left open by the previous element, or -1. It can be
        // filled once the next element's start is known: in "?any 'x'" the class takes bytes 0 to
        // 3, the character item starts at 4, and byte 1 becomes 4.
        int pending_lookahead = -1;
        for (;;) {
            skip();
            // The stop character stays unread, so the caller can tell which one ended the sequence
            // and must consume it. The arrow ends a sequence as well, since it separates a node's
            // children from its text.
            if (p >= s.size() || std::strchr(stops, s[p]) || starts("->")) break;
            const size_t start = here();
            if (pending_lookahead >= 0) {
                if (start > 255) fail("rule body longer than 255 bytes");
                out[static_cast<size_t>(pending_lookahead)] = static_cast<uint8_t>(start);
                pending_lookahead = -1;
            }
            pending_lookahead = element();
        }
        // The element after a lazy class must stand in the same sequence. One that comes behind a
        // closing bracket or in the next alternative of a set doesn't count, because each of those
        // is parsed by its own seq() call.
        if (pending_lookahead >= 0) fail("'?' needs an element after it");
    }

    // One text of a text node; true when it is a numbered text.
    bool text() {
        // Runs up to the closing bracket, which it leaves for the caller. No items at all is
        // accepted and gives an empty text, where the text's last index equals that of the
        // children.
        bool numbered = false;
        int items = 0;
        for (;;) {
            skip();
            if (p >= s.size() || s[p] == ')') break;
            ++items;
            if (s[p] == '"') emit_text_bytes(16, quoted('"'));
            else if (s[p] == '\'') {
                const std::string c = quoted('\'');
                if (c.size() != 1) fail("one character expected");
                out.push_back(17);
                out.push_back(static_cast<uint8_t>(c[0]));
            } else if (starts("reg")) {
                p += 3;
                const int r = number();
                if (r > 9) fail("no such register");
                out.push_back(18);
                out.push_back(static_cast<uint8_t>(r));
            } else if (s[p] == '$') {
                ++p;
                const int list = number();
                if (p >= s.size() || s[p] != '.') fail("'.' expected");
                ++p;
                int src = -1;
                for (int k = 0; k < 4; ++k)
                    if (starts(kSources[k])) {
                        src = k;
                        p += std::strlen(kSources[k]);
                    }
                if (src < 0 || list > 63) fail("bad numbered text");
                // A numbered text reuses type 17, the literal character, and is told apart by bit
                // 0x80 in the node's type byte. The operand packs the list number above the source
                // index: "$5.last" gives 5 << 2 | 2, which is 22. That leaves six bits for the
                // list, hence the limit of 63.
                out.push_back(17);
                out.push_back(static_cast<uint8_t>(list << 2 | src));
                numbered = true;
            } else {
                fail("a text expected");
            }
        }
        // The marking bit covers the node's whole text, so a literal character next to a numbered
        // text would be read as a numbered one too.
        if (numbered && items != 1) fail("a numbered text stands alone");
        return numbered;
    }

    void expect(char c) {
        skip();
        if (p >= s.size() || s[p] != c) fail(std::string("'") + c + "' expected");
        ++p;
    }

    // Parses and emits one element; returns the position of its lookahead byte or -1.
    int element() {
        // Kept as an index, because out grows while children are parsed and a pointer would go
        // stale. The caller has skipped blanks and made sure that s[p] exists.
        const size_t start = here();
        if (s[p] == '"') {
            emit_text_bytes(16, quoted('"'));
            return -1;
        }
        if (s[p] == 'i' && p + 1 < s.size() && s[p + 1] == '"') {
            ++p;
            emit_text_bytes(16 | 0x20, quoted('"'));
            return -1;
        }
        if (s[p] == '\'') {
            const std::string c = quoted('\'');
            if (c.size() != 1) fail("one character expected");
            out.push_back(17);
            out.push_back(static_cast<uint8_t>(c[0]));
            return -1;
        }
        if (starts("reg")) {
            p += 3;
            const int r = number();
            if (r > 9) fail("no such register");
            out.push_back(18);
            out.push_back(static_cast<uint8_t>(r));
            return -1;
        }
        if (starts("num(")) {
            p += 4;
            // Carries type 4, the same as the class "any", and is set apart by bit 0x20.
            // "num(1-31)" becomes 0x64, 1, 65, 31.
            out.push_back(4 | 0x20 | 0x40);
            emit_ranges(ranges(), 0);
            expect(')');
            return -1;
        }
        if (starts("set{")) {
            p += 4;
            out.push_back(19);
            // A set stores lengths where nodes store end positions: one for the whole block and
            // one in front of each alternative. "set{'a' | 'b'}" gives 19, 6, then 2, 17, 'a',
            // then 2, 17, 'b', and the range bytes 1, 1. Positions written by elements inside an
            // alternative still count from the start of the body.
            const size_t len_at = here();
            out.push_back(0);
            for (;;) {
                const size_t alen_at = here();
                out.push_back(0);
                seq("|}");
                const size_t alen = here() - alen_at - 1;
                // An alternative without elements is refused here, so "set{}" and a stray "|" both
                // end in this error.
                if (alen == 0) fail("empty alternative");
                if (alen > 255) fail("alternative too long");
                out[alen_at] = static_cast<uint8_t>(alen);
                skip();
                if (p < s.size() && s[p] == '|') {
                    ++p;
                    continue;
                }
                break;
            }
            expect('}');
            const size_t block = here() - len_at - 1;
            if (block > 255) fail("set too long");
            out[len_at] = static_cast<uint8_t>(block);
            std::vector<Range> r{Range{}};
            if (p < s.size() && s[p] == '*') {
                ++p;
                r = ranges();
            }
            emit_ranges(r, 0);
            return -1;
        }
        // Class items.
        {
            // A second cursor reads the "?" and "!" prefixes, which must come in that order. If no
            // class name follows, p hasn't moved and the node names below are tried from the same
            // place.
            size_t q = p;
            bool lazy = false, neg = false;
            if (q < s.size() && s[q] == '?') lazy = true, ++q;
            if (q < s.size() && s[q] == '!') neg = true, ++q;
            for (int k = 15; k >= 0; --k) {
                const size_t n = std::strlen(kClassNames[k]);
                if (s.compare(q, n, kClassNames[k]) != 0) continue;
                // The name must end at a blank, a "*" or a closing or separating sign. Without
                // this a longer word that merely begins with a class name would be cut in two.
                const char after = q + n < s.size() ? s[q + n] : ' ';
                if (after != ' ' && after != '*' && after != ')' && after != '|' && after != '}') continue;
                p = q + n;
                // Bit 0x40 is set for an ordinary class and clear for a lazy one, which has the
                // extra lookahead byte before its ranges. "!vowel*2" becomes 0x4E, 0x81, 2, with
                // the negation in the count byte.
                out.push_back(static_cast<uint8_t>(k | (lazy ? 0 : 0x40)));
                int la = -1;
                if (lazy) {
                    // Returned to seq(), which writes the start of the following element here; the
                    // 0 is a placeholder until then.
                    la = static_cast<int>(here());
                    out.push_back(0);
                }
                std::vector<Range> r{Range{}};
                if (p < s.size() && s[p] == '*') {
                    ++p;
                    r = ranges();
                }
                emit_ranges(r, neg ? 0x80 : 0);
                return la;
            }
        }
        // Nodes.
        if (starts("sub(")) {
            p += 4;
            const int r = rule_ref();
            expect(')');
            out.push_back(24);
            // The rule number goes low byte first: "sub(R300)" becomes 24, 44, 1.
            out.push_back(static_cast<uint8_t>(r));
            out.push_back(static_cast<uint8_t>(r >> 8));
            return -1;
        }
        struct Named {
            const char* name;
            uint8_t type;
            uint8_t flags;
            bool has_text;
        };
        // The three insertions share type 26 and differ in the flags 0x40, 0x20 or none. A name
        // counts when "(" follows directly, so the order of the entries doesn't matter. Entries
        // with has_text need "->" and a text after the children.
        static const Named kPlain[] = {{"grp", 20, 0, false},      {"del", 21, 0, false},
                                       {"opt", 22, 0, false},      {"compound", 27, 0, false},
                                       {"nothing", 28, 0, false},  {"ytest", 31, 0, false},
                                       {"repl", 25, 0, true},      {"after", 26, 0x40, true},
                                       {"before", 26, 0x20, true}, {"between", 26, 0, true},
                                       {"setnum", 30, 0, true}};
        for (const Named& nd : kPlain) {
            const size_t n = std::strlen(nd.name);
            if (s.compare(p, n, nd.name) != 0 || p + n >= s.size() || s[p + n] != '(') continue;
            p += n + 1;
            out.push_back(static_cast<uint8_t>(nd.type | nd.flags));
            // Node layout is type, index of the last child byte, for text nodes the index of the
            // last text byte, then children and text. "repl('a' -> \"b\")" gives 25, 4, 7, then
            // 17, 'a' at 3 and 4, and 16, 1, 'b' at 5 to 7.
            const size_t last_at = here();
            out.push_back(0);
            size_t text_at = 0;
            if (nd.has_text) {
                text_at = here();
                out.push_back(0);
            }
            seq(")");
            out[last_at] = static_cast<uint8_t>(here() - 1);
            if (here() - 1 > 255) fail("rule body longer than 255 bytes");
            if (nd.has_text) {
                skip();
                if (!starts("->")) fail("'->' and a text expected");
                p += 2;
                // What kind of text follows is known after it has been parsed, so the bit is added
                // to the type byte already written.
                if (text()) out[start] |= 0x80;
                patch_last(text_at);
            }
            expect(')');
            return -1;
        }
        if (starts("store")) {
            p += 5;
            const int r = number();
            if (r > 9) fail("no such register");
            expect('(');
            out.push_back(23);
            out.push_back(static_cast<uint8_t>(r));
            const size_t last_at = here();
            out.push_back(0);
            seq(")");
            patch_last(last_at);
            expect(')');
            return -1;
        }
        if (starts("list")) {
            p += 4;
            const int l = number();
            if (l < 1 || l > 255) fail("no such list");
            uint8_t flags = 0;
            // The optional sign stands between the number and the bracket, as in "list3!(" or
            // "list3=(". It becomes bit 0x40 or 0x80 of the type byte.
            if (p < s.size() && s[p] == '!') flags = 0x40, ++p;
            else if (p < s.size() && s[p] == '=') flags = 0x80, ++p;
            expect('(');
            out.push_back(static_cast<uint8_t>(29 | flags));
            out.push_back(static_cast<uint8_t>(l));
            // Three position bytes follow the list number: the last child byte and two
            // continuation positions, both set to the byte after the node. "list2(any)" takes
            // bytes 0 to 7, so the three are 7, 8, 8.
            const size_t last_at = here();
            out.push_back(0);
            out.push_back(0);
            out.push_back(0);
            seq(")");
            patch_last(last_at);
            // One stricter than the test in patch_last, because the continuations hold the
            // position after the last byte and that must fit in a byte as well.
            if (here() > 255) fail("rule body longer than 255 bytes");
            out[last_at + 1] = out[last_at + 2] = static_cast<uint8_t>(here());
            expect(')');
            return -1;
        }
        fail("unknown element");
    }
};

// ------------------------------------------------------------------ listing

struct Lister {
    // Start of one rule's body; the one-byte positions inside nodes are indexes from here.
    const uint8_t* b;
    // Exclusive limit for reading. Disassemble passes the bytes available to the body, not its
    // real length, which it learns by walking the elements to the closing 0.
    int end;
    std::string& o;
    [[noreturn]] static void fail(const std::string& m) { throw Fail{m}; }

    // The reverse of BodyParser::quoted. Bytes outside printable ASCII are written as \x with two
    // digits, exactly what the parser takes, so the text reads back to the same bytes.
    static std::string esc(const uint8_t* t, int n, char q) {
        std::string s(1, q);
        for (int i = 0; i < n; ++i) {
            const uint8_t c = t[i];
            if (c == q || c == '\\') s += '\\', s += static_cast<char>(c);
            else if (c >= 32 && c < 127) s += static_cast<char>(c);
            else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                s += buf;
            }
        }
        return s + q;
    }

    // The counterpart of emit_ranges: appends the source spelling to r and returns the position
    // behind the last range. neg is null where the source has no negated form, as for num() and
    // sets.
    int ranges(int p, std::string& r, bool* neg) {
        if (p >= end) fail("ranges run past the body");
        const uint8_t cb = b[p++];
        if (neg) *neg = cb & 0x80;
        const bool wide = cb & 0x40;
        for (int i = 0; i < (cb & 63); ++i) {
            int mn, mx;
            if (wide) {
                if (p + 1 >= end) fail("ranges run past the body");
                const int w = b[p] | b[p + 1] << 8;
                p += 2;
                mn = w & 0x3FFF;
                if (w >= 0x8000) mx = -1;
                else if (w & 0x4000) {
                    if (p + 1 >= end) fail("ranges run past the body");
                    const int m = b[p] | b[p + 1] << 8;
                    p += 2;
                    // An open maximum in the second word is listed like an ordinary open range.
                    // emit_ranges itself uses a single word for that case.
                    mx = m >= 0x8000 ? -1 : m & 0x3FFF;
                } else mx = mn;
            } else {
                const int v = b[p++];
                mn = v & 63;
                if (v >= 128) mx = -1;
                else if (v & 64) {
                    if (p >= end) fail("ranges run past the body");
                    const int m = b[p++];
                    mx = m >= 128 ? -1 : m & 63;
                } else mx = mn;
            }
            if (i) r += ',';
            r += std::to_string(mn);
            if (mx < 0) r += '-';
            else if (mx != mn) r += '-' + std::to_string(mx);
        }
        return p;
    }

    void text(int p, int last, bool numbered) {
        bool first = true;
        while (p <= last) {
            // last is the inclusive index from the node, so the loop runs while p is not beyond
            // it, and an empty text starts with p already at last + 1.
            o += first ? "" : " ";
            first = false;
            const int t = b[p];
            if (t == 16) {
                if (p + 1 + b[p + 1] > last) fail("text runs past its node");
                o += esc(b + p + 2, b[p + 1], '"');
                p += 2 + b[p + 1];
            } else if (t == 17 && numbered) {
                o += "$" + std::to_string(b[p + 1] >> 2) + "." + kSources[b[p + 1] & 3];
                p += 2;
            } else if (t == 17) {
                o += esc(b + p + 1, 1, '\'');
                p += 2;
            } else if (t == 18) {
                o += "reg" + std::to_string(b[p + 1]);
                p += 2;
            } else {
                fail("a text holds an item that is no text");
            }
        }
        // The items must end exactly at the stored index. Ending elsewhere means the index and the
        // contents disagree.
        if (p != last + 1) fail("text does not close at its offset");
    }

    // Lists elements from p up to stop (exclusive); returns stop.
    int seq(int p, int stop) {
        bool first = true;
        while (p < stop) {
            if (!first) o += ' ';
            first = false;
            p = element(p, stop);
        }
        // Elements are not stopped at the limit while they are read, so one that runs over it
        // shows up here as a position past stop.
        if (p != stop) fail("children do not close at their offset");
        return p;
    }

    int element(int p, int /*stop*/) {
        const uint8_t t = b[p];
        const int type = t & 31;
        if (type < 16) {
            // Must come before the class handling: the type bits alone say "any", and this bit
            // makes it a number item.
            if (t & 0x20) {
                std::string r;
                const int q = ranges(p + 1, r, nullptr);
                o += "num(" + r + ")";
                return q;
            }
            const bool lazy = !(t & 0x40);
            int q = p + 1;
            if (lazy) {
                // The lookahead has to point forwards and inside the readable bytes, as seq() in
                // the parser fills in the start of a later element.
                if (b[q] <= p || b[q] >= end) fail("lookahead outside the body");
                ++q;
            }
            std::string r;
            bool neg = false;
            q = ranges(q, r, &neg);
            o += std::string(lazy ? "?" : "") + (neg ? "!" : "") + kClassNames[type];
            if (r != "1") o += "*" + r;
            return q;
        }
        switch (type) {
        case 16:
            o += std::string(t & 0x20 ? "i" : "") + esc(b + p + 2, b[p + 1], '"');
            return p + 2 + b[p + 1];
        case 17: o += esc(b + p + 1, 1, '\''); return p + 2;
        case 18: o += "reg" + std::to_string(b[p + 1]); return p + 2;
        case 19: {
            const int block = p + 2, block_end = p + 2 + b[p + 1];
            if (block_end > end) fail("set runs past the body");
            o += "set{";
            for (int a = block; a < block_end;) {
                if (a > block) o += " | ";
                // The length byte doesn't count itself, so the next alternative starts at a + 1
                // plus that length.
                const int ae = a + 1 + b[a];
                if (ae > block_end) fail("alternative runs past its set");
                seq(a + 1, ae);
                a = ae;
            }
            o += "}";
            std::string r;
            const int q = ranges(block_end, r, nullptr);
            if (r != "1") o += "*" + r;
            return q;
        }
        case 24: o += "sub(R" + std::to_string(b[p + 1] | b[p + 2] << 8) + ")"; return p + 3;
        case 23: {
            o += "store" + std::to_string(b[p + 1]) + "(";
            const int last = b[p + 2];
            if (last >= end) fail("node offset past the body");
            seq(p + 3, last + 1);
            o += ")";
            return last + 1;
        }
        case 29: {
            o += "list" + std::to_string(b[p + 1]) + (t & 0x40 ? "!" : t & 0x80 ? "=" : "") + "(";
            const int last = b[p + 2];
            if (last >= end) fail("node offset past the body");
            // The source syntax has no way to write other continuation positions, so a table with
            // different ones is refused instead of being listed as something it isn't.
            if (b[p + 3] != last + 1 || b[p + 4] != last + 1) fail("word-list continuations are not the node's end");
            seq(p + 5, last + 1);
            o += ")";
            return last + 1;
        }
        case 25:
        case 26:
        case 30: {
            const char* name = type == 25 ? "repl" : type == 30 ? "setnum" : (t & 0x40) ? "after" : (t & 0x20) ? "before" : "between";
            o += std::string(name) + "(";
            const int last = b[p + 1], text_last = b[p + 2];
            // The text lies behind the children, so its last index can't be below theirs. Equal
            // indexes mean an empty text.
            if (text_last >= end || last > text_last) fail("node offset past the body");
            seq(p + 3, last + 1);
            // Without children nothing precedes the arrow, and a leading blank would make the
            // listing differ from the collapsed spelling.
            o += p + 3 <= last ? " -> " : "-> ";
            text(last + 1, text_last, (t & 0x80) != 0);
            o += ")";
            return text_last + 1;
        }
        case 20: case 21: case 22: case 27: case 28: case 31: {
            const char* name = type == 20 ? "grp" : type == 21 ? "del" : type == 22 ? "opt" : type == 27 ? "compound" : type == 28 ? "nothing" : "ytest";
            o += std::string(name) + "(";
            const int last = b[p + 1];
            if (last >= end) fail("node offset past the body");
            seq(p + 2, last + 1);
            o += ")";
            return last + 1;
        }
        default: fail("unknown node type");
        }
    }
};

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", v);
    return buf;
}

// A "#" starts a comment outside quotes and at the line's start or after a blank or tab, so "a#b"
// is left whole. Inside quotes the character after a backslash is passed over, which keeps \" from
// ending the quote.
std::string strip_comment(const std::string& line) {
    bool quote = false;
    char q = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quote) {
            if (c == '\\') ++i;
            else if (c == q) quote = false;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = true;
            q = c;
        } else if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Brings a line to one spelling: runs of blanks become one, and those at both ends go. Blanks
// inside quotes are kept, but a tab turns into a blank there too, so a text that needs a tab
// writes \x09.
std::string collapse(const std::string& line) {
    std::string o;
    bool quote = false;
    char q = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i] == '\t' ? ' ' : line[i];
        if (quote) {
            o += c;
            // The escaped character is copied along with its backslash, so an escaped quote isn't
            // taken for the closing one.
            if (c == '\\' && i + 1 < line.size()) o += line[++i];
            else if (c == q) quote = false;
            continue;
        }
        if (c == '"' || c == '\'') quote = true, q = c;
        if (c == ' ' && (o.empty() || o.back() == ' ')) continue;
        o += c;
    }
    while (!o.empty() && o.back() == ' ') o.pop_back();
    return o;
}

}  // namespace

// Applies the same two steps as Assemble and drops empty lines, so the result is the text the
// assembler parses, without its line numbers.
std::string SourceLines(const std::string& source) {
    std::istringstream in(source);
    std::string line, o;
    while (std::getline(in, line)) {
        const std::string t = collapse(strip_comment(line));
        if (!t.empty()) o += t + "\n";
    }
    return o;
}

bool Assemble(const std::string& source, Compiled& c, std::string& error) {
    // Clears what the caller passed in. After a failure c holds whatever had been built up to that
    // point and is no usable rule set.
    c = Compiled{};
    std::istringstream in(source);
    std::string raw;
    int lineno = 0;
    // References may point forwards, so they are collected with their source line and checked once
    // the number of rules is known.
    struct Pending {
        int line;
        uint32_t rule;
        std::vector<std::pair<size_t, int>> refs;   // pool offset of a u16 rule reference, and the rule
    };
    std::vector<Pending> pend;
    std::vector<std::pair<int, int>> sub_refs;   // line, rule named by sub()
    try {
        while (std::getline(in, raw)) {
            ++lineno;
            const std::string line = collapse(strip_comment(raw));
            if (line.empty()) continue;
            try {
                if (line.rfind("section ", 0) == 0) {
                    const int k = std::atoi(line.c_str() + 8);
                    // The number must equal the count of sections seen so far, which rules out
                    // gaps and repeats. A section starts at the next rule to come, so two section
                    // lines in a row leave the first one empty.
                    if (k != c.sections || k > 3) throw Fail{"sections must come in order 0 to 3"};
                    c.section_start[k] = static_cast<uint32_t>(c.offsets.size());
                    ++c.sections;
                    continue;
                }
                BodyParser bp(line);
                const int n = bp.rule_ref();
                // Rule numbers in the source must match the position in offsets, which is what
                // lets a reference use the number directly as an index.
                if (n != static_cast<int>(c.offsets.size()))
                    throw Fail{"rule R" + std::to_string(n) + " out of order: R" + std::to_string(c.offsets.size()) + " expected"};
                if (!c.sections) throw Fail{"a rule before the first section"};
                Pending pr{lineno, static_cast<uint32_t>(n), {}};
                const size_t at = c.pool.size();
                c.offsets.push_back(static_cast<uint32_t>(at));
                uint16_t flags = 0;
                // A pattern rule, stop and return store their own number here; goto and call
                // replace it with their target.
                uint16_t number = static_cast<uint16_t>(n);
                uint32_t lang = 1, mode = 0;
                bool mode_given = false;
                int fields[5] = {-1, -1, -1, -1, -1};
                bp.skip();
                // Reads up to a blank or "=". A ":" doesn't end a word, so a value such as mode=1
                // needs a blank before the colon that opens the body.
                auto word = [&] {
                    std::string w;
                    while (bp.p < line.size() && line[bp.p] != ' ' && line[bp.p] != '=') w += line[bp.p++];
                    return w;
                };
                bool control = false;
                for (;;) {
                    bp.skip();
                    if (bp.p >= line.size()) break;
                    if (line[bp.p] == ':') {
                        ++bp.p;
                        break;
                    }
                    const std::string w = word();
                    if (w == "stop" || w == "return") {
                        // The kind sits in the top three bits: 0x2000 stop, 0x4000 return, 0xA000
                        // goto, 0xC000 call, and 0 for a pattern rule.
                        flags = w == "stop" ? 0x2000 : 0x4000;
                        control = true;
                    } else if (w == "goto" || w == "call") {
                        flags = w == "goto" ? 0xA000 : 0xC000;
                        bp.skip();
                        const int t = bp.rule_ref();
                        number = static_cast<uint16_t>(t);
                        pr.refs.push_back({at + 2, t});
                        control = true;
                    } else {
                        if (bp.p >= line.size() || line[bp.p] != '=') throw Fail{"unknown word '" + w + "'"};
                        ++bp.p;
                        if (w == "lang" || w == "mode") {
                            std::string v = word();
                            uint32_t x = 0;
                            // "any" sets all 32 bits, and Disassemble turns that value back into
                            // the word.
                            if (w == "mode" && v == "any") x = 0xFFFFFFFFu;
                            else {
                                char* e = nullptr;
                                // Base 0 accepts 0x for hex and reads a leading 0 as octal, so 010
                                // is 8. Anything left over after the digits is an error.
                                x = static_cast<uint32_t>(std::strtoul(v.c_str(), &e, 0));
                                if (v.empty() || *e) throw Fail{"bad number '" + v + "'"};
                            }
                            (w == "lang" ? lang : mode) = x;
                            if (w == "mode") mode_given = true;
                        } else if (w == "dict") {
                            const std::string v = word();
                            if (v == "set") flags |= F_DSET;
                            else if (v == "clear") flags |= F_DCLEAR;
                            else if (v == "both") flags |= F_DSET | F_DCLEAR;
                            else throw Fail{"dict= takes set, clear or both"};
                        } else {
                            static const char* const kF[5] = {"next", "ret", "call", "inword", "jump"};
                            // Matches kF entry by entry. The fields may be given in any order in
                            // the source, since they are gathered by index and written later in
                            // this fixed order.
                            static const uint16_t kB[5] = {F_NEXT, F_RET, F_CALL, F_INSIDE, F_JUMP};
                            int k = 0;
                            while (k < 5 && w != kF[k]) ++k;
                            if (k == 5) throw Fail{"unknown field '" + w + "'"};
                            fields[k] = bp.rule_ref();
                            flags |= kB[k];
                        }
                    }
                }
                if (!control && !mode_given) throw Fail{"a pattern rule needs mode="};
                // Trailing blanks are gone after collapse(), so anything left behind the colon is
                // real content.
                if (control && bp.p < line.size()) throw Fail{"a control rule has no body"};
                auto put16 = [&](uint32_t v) {
                    c.pool.push_back(static_cast<uint8_t>(v));
                    c.pool.push_back(static_cast<uint8_t>(v >> 8));
                };
                // The header is 12 bytes, low byte first: flags, number, then lang and mode as two
                // 16-bit halves each. "R3 goto R7" gives 00 A0 07 00, 01 00 00 00 for the default
                // lang, four zero bytes for mode, and the closing 0.
                put16(flags);
                put16(number);
                put16(lang & 0xFFFF);
                put16(lang >> 16);
                put16(mode & 0xFFFF);
                put16(mode >> 16);
                for (int k = 0; k < 5; ++k)
                    if (fields[k] >= 0) {
                        pr.refs.push_back({c.pool.size(), fields[k]});
                        put16(static_cast<uint32_t>(fields[k]));
                    }
                if (!control) {
                    bp.seq("");
                    if (bp.out.empty()) throw Fail{"a pattern rule needs a body"};
                    for (size_t i = 0; i < bp.out.size(); ++i)
                        if (bp.out[i] == 24 && i + 2 < bp.out.size()) {
                            // sub() references are checked once all rules are known
                        }
                    if (bp.out.size() > 255) throw Fail{"rule body longer than 255 bytes"};
                    c.pool.insert(c.pool.end(), bp.out.begin(), bp.out.end());
                }
                // The body's length isn't stored. Readers stop at this 0 where the next element
                // would begin, and control rules get it as well.
                c.pool.push_back(0);
                pend.push_back(pr);
            } catch (const Fail& f) {
                throw Fail{"line " + std::to_string(lineno) + ": " + f.msg};
            }
        }
        if (c.sections < 3) throw Fail{"line " + std::to_string(lineno) + ": sections 0, 1 and 2 are needed"};
        const uint32_t count = static_cast<uint32_t>(c.offsets.size());
        // Section 3 may be missing and then starts at the end, which makes it empty. Entry 4 is
        // filled for every set, so section k covers section_start[k] up to section_start[k + 1].
        for (int k = c.sections; k < 5; ++k) c.section_start[k] = count;
        for (const Pending& pr : pend)
            for (const auto& ref : pr.refs)
                if (ref.second < 0 || static_cast<uint32_t>(ref.second) >= count)
                    throw Fail{"line " + std::to_string(pr.line) + ": rule R" + std::to_string(ref.second) + " does not exist"};
        // The listing of what was compiled must read back to the same bytes.
        std::string listing, err;
        // Walks everything just built, so a position or length that doesn't close makes the
        // assembly fail. Such an error carries no source line.
        if (!Disassemble(c, listing, err)) throw Fail{"the compiled set does not list: " + err};
    } catch (const Fail& f) {
        error = f.msg;
        return false;
    }
    return true;
}

bool Disassemble(const Compiled& c, std::string& listing, std::string& error) {
    listing.clear();
    try {
        // Next section to announce. The loop below may print several lines for one rule when
        // sections before it are empty.
        int section = 0;
        for (uint32_t i = 0; i < c.offsets.size(); ++i) {
            while (section < 4 && c.section_start[section] == i && (section < c.sections)) listing += "section " + std::to_string(section++) + "\n";
            const uint32_t off = c.offsets[i];
            if (off + 12 > c.pool.size()) throw Fail{"rule R" + std::to_string(i) + " lies outside the pool"};
            const uint8_t* r = c.pool.data() + off;
            const uint16_t flags = static_cast<uint16_t>(r[0] | r[1] << 8);
            const uint16_t number = static_cast<uint16_t>(r[2] | r[3] << 8);
            // The top byte is widened before the shift, because shifting a value of 128 or more by
            // 24 places doesn't fit a signed int.
            const uint32_t lang = r[4] | r[5] << 8 | r[6] << 16 | static_cast<uint32_t>(r[7]) << 24;
            const uint32_t mode = r[8] | r[9] << 8 | r[10] << 16 | static_cast<uint32_t>(r[11]) << 24;
            std::string o = "R" + std::to_string(i);
            // Control rules are finished here with their name and target; they have no fields or
            // body to list.
            switch (flags & 0xE000) {
            case 0x2000: listing += o + " stop\n"; continue;
            case 0x4000: listing += o + " return\n"; continue;
            case 0xA000: listing += o + " goto R" + std::to_string(number) + "\n"; continue;
            case 0xC000: listing += o + " call R" + std::to_string(number) + "\n"; continue;
            case 0: break;
            default: throw Fail{"rule R" + std::to_string(i) + " has an unknown kind"};
            }
            if (lang != 1) o += " lang=" + hex(lang);
            o += " mode=" + (mode == 0xFFFFFFFFu ? std::string("any") : hex(mode));
            // The test for both bits has to come first, since either of the single tests would
            // match it too.
            if ((flags & 0xC0) == 0xC0) o += " dict=both";
            else if (flags & 0x80) o += " dict=set";
            else if (flags & 0x40) o += " dict=clear";
            size_t p = off + 12;
            static const char* const kF[5] = {"next", "ret", "call", "inword", "jump"};
            static const uint16_t kB[5] = {F_NEXT, F_RET, F_CALL, F_INSIDE, F_JUMP};
            // Takes the fields in the order Assemble wrote them. Skipping one would leave p in
            // front of the body and its bytes would be read as elements.
            for (int k = 0; k < 5; ++k)
                if (flags & kB[k]) {
                    if (p + 2 > c.pool.size()) throw Fail{"rule R" + std::to_string(i) + " runs past the pool"};
                    o += std::string(" ") + kF[k] + "=R" + std::to_string(c.pool[p] | c.pool[p + 1] << 8);
                    p += 2;
                }
            // The body ends at its terminating 0 byte: the longest prefix that lists.
            const uint8_t* body = c.pool.data() + p;
            // A body has at most 255 bytes, plus the closing 0. The limit also keeps the walk
            // inside the pool for the last rule.
            const int avail = static_cast<int>(std::min<size_t>(256, c.pool.size() - p));
            o += " : ";
            std::string b;
            Lister l{body, avail, b};
            int q = 0;
            bool first = true;
            // A 0 ends the body where an element would start. Zero bytes within an element, such
            // as a length or an empty count, are stepped over by element().
            while (q < avail && body[q]) {
                if (!first) b += ' ';
                first = false;
                q = l.element(q, avail);
            }
            if (q >= avail) throw Fail{"rule R" + std::to_string(i) + " has no end"};
            listing += o + b + "\n";
        }
    } catch (const Fail& f) {
        error = f.msg;
        return false;
    }
    return true;
}

bool ParseLists(const std::string& source, Lists& out, std::string& error) {
    out = Lists{};
    // Each byte stands for itself until a "symbol" line gives it another code.
    for (int i = 0; i < 256; ++i) out.symbols[i] = static_cast<uint32_t>(i);
    std::istringstream in(source);
    std::string raw;
    int lineno = 0;
    // Tells what the following quoted rows belong to. A "symbol" line leaves it alone, so it may
    // stand between the rows of a list.
    enum { NONE, LIST, TEXT } where = NONE;
    try {
        while (std::getline(in, raw)) {
            ++lineno;
            const std::string line = collapse(strip_comment(raw));
            if (line.empty()) continue;
            try {
                if (line.rfind("list ", 0) == 0) {
                    const int k = std::atoi(line.c_str() + 5);
                    // Lists count from 1, because the generated table keeps entry 0 as a null
                    // list; numbered texts count from 0.
                    if (k != static_cast<int>(out.lists.size()) + 1) throw Fail{"lists must come in order from 1"};
                    out.lists.emplace_back();
                    where = LIST;
                    continue;
                }
                if (line.rfind("texts ", 0) == 0) {
                    const int k = std::atoi(line.c_str() + 6);
                    if (k != static_cast<int>(out.texts.size())) throw Fail{"numbered texts must come in order from 0"};
                    out.texts.emplace_back();
                    where = TEXT;
                    continue;
                }
                if (line.rfind("symbol ", 0) == 0) {
                    unsigned b = 0, code = 0;
                    // Both numbers are hexadecimal, with or without 0x. The first is the byte to
                    // map and the second its code.
                    if (std::sscanf(line.c_str() + 7, "%x %x", &b, &code) != 2 || b > 255) throw Fail{"symbol BYTE CODE expected"};
                    out.symbols[b] = code;
                    continue;
                }
                BodyParser bp(line);
                if (where == LIST) {
                    const std::string k = bp.quoted('"');
                    bp.skip();
                    const std::string v = bp.quoted('"');
                    bp.skip();
                    if (bp.p != line.size()) throw Fail{"two quoted texts expected"};
                    if (k.empty()) throw Fail{"an empty key"};
                    out.lists.back().push_back({k, v});
                } else if (where == TEXT) {
                    const std::string v = bp.quoted('"');
                    bp.skip();
                    if (bp.p != line.size()) throw Fail{"one quoted text expected"};
                    out.texts.back().push_back(v);
                } else {
                    throw Fail{"a row before the first list"};
                }
            } catch (const Fail& f) {
                throw Fail{"line " + std::to_string(lineno) + ": " + f.msg};
            }
        }
    } catch (const Fail& f) {
        error = f.msg;
        return false;
    }
    // Sorted by the engine's case-insensitive order; rows with the same key keep their order.
    auto fold = [](const std::string& s) {
        std::string t = s;
        for (char& ch : t) {
            const unsigned char u = static_cast<unsigned char>(ch);
            // Folds a to z and the accented small letters 0xE0 to 0xFE of Latin-1 to capitals, so
            // 0xE9 becomes 0xC9. 0xF7 is the division sign and has no capital. The result serves
            // the comparison; the stored keys keep their spelling.
            if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) ch = static_cast<char>(u - 32);
        }
        return t;
    };
    for (auto& l : out.lists)
        std::stable_sort(l.begin(), l.end(), [&](const auto& a, const auto& b) {
            const std::string x = fold(a.first), y = fold(b.first);
            return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
                // char may be signed, and then bytes from 0x80 up would sort before the ASCII
                // letters.
                return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
            });
        });
    return true;
}

namespace {
std::string cstr(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') o += '\\', o += static_cast<char>(c);
        else if (c >= 32 && c < 127) o += static_cast<char>(c);
        else {
            char buf[8];
            // Octal escapes end after three digits at most. A hex escape would swallow following
            // characters that happen to be hex digits, changing the text.
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            o += buf;
        }
    }
    return o + "\"";
}
}  // namespace

std::string GenerateCpp(const Compiled& c, const Lists& l) {
    std::ostringstream o;
    o << "// Generated from data/tts/norm_rules.txt and data/tts/norm_lists.txt by gen_norm_rules.\n"
         "#include \"norm_engine.h\"\n\nnamespace tts {\nnamespace {\n\nconst uint8_t kPool[] = {";
    for (size_t i = 0; i < c.pool.size(); ++i) o << (i % 24 ? "" : "\n   ") << ' ' << int(c.pool[i]) << ',';
    o << "\n};\nconst uint32_t kOffsets[] = {";
    for (size_t i = 0; i < c.offsets.size(); ++i) o << (i % 12 ? "" : "\n   ") << ' ' << c.offsets[i] << ',';
    o << "\n};\n";
    for (size_t k = 0; k < l.lists.size(); ++k) {
        o << "const NormListRow kList" << k + 1 << "[] = {\n";
        for (const auto& r : l.lists[k]) o << "    {" << cstr(r.first) << ", " << cstr(r.second) << "},\n";
        // C++ has no arrays of size zero, so an empty list gets a dummy row. The table below still
        // gives its length as 0, so the row isn't counted.
        if (l.lists[k].empty()) o << "    {\"\", \"\"},\n";
        o << "};\n";
    }
    // The null entry in front makes the list number from the source a direct index into the table.
    o << "const NormWordList kLists[] = {\n    {nullptr, 0},\n";
    for (size_t k = 0; k < l.lists.size(); ++k) o << "    {kList" << k + 1 << ", " << l.lists[k].size() << "},\n";
    o << "};\n";
    for (size_t k = 0; k < l.texts.size(); ++k) {
        o << "const char* const kTexts" << k << "[] = {";
        for (const auto& t : l.texts[k]) o << cstr(t) << ", ";
        if (l.texts[k].empty()) o << "\"\"";
        o << "};\n";
    }
    o << "const NormTextList kTexts[] = {";
    for (size_t k = 0; k < l.texts.size(); ++k) o << "{kTexts" << k << ", " << l.texts[k].size() << "}, ";
    // The same guard for a source without numbered texts: the array needs one entry, while
    // text_count stays 0.
    if (l.texts.empty()) o << "{nullptr, 0}";
    o << "};\nconst uint32_t kSymbols[256] = {";
    for (int i = 0; i < 256; ++i) o << (i % 16 ? "" : "\n   ") << ' ' << l.symbols[i] << "u,";
    o << "\n};\n\n}  // namespace\n\nconst NormRuleSet& NormBuiltinRules() {\n"
         "    static const NormRuleSet rules = [] {\n        NormRuleSet r;\n"
         "        r.pool = kPool;\n        r.pool_size = sizeof kPool;\n        r.offsets = kOffsets;\n"
      << "        r.count = " << c.offsets.size() << ";\n";
    // All five starts are written, including the end mark in entry 4, so the generated code needs
    // no case for a missing section.
    for (int k = 0; k < 5; ++k) o << "        r.section_start[" << k << "] = " << c.section_start[k] << ";\n";
    // The generated function builds its rule set in a static local, so it's filled on the first
    // call and later calls return the same object. It points into the constant arrays above and
    // copies nothing from them.
    o << "        r.lists = kLists;\n        r.list_count = " << l.lists.size() << ";\n"
      << "        r.texts = kTexts;\n        r.text_count = " << l.texts.size() << ";\n"
      << "        return r;\n    }();\n    return rules;\n}\n\nconst uint32_t* NormSymbolTable() { return kSymbols; }\n\n}  // namespace tts\n";
    return o.str();
}

}  // namespace normasm
