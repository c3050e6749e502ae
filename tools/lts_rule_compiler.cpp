// The letter-rule compiler: parses the readable rules into the table's byte pool with
// a first rule and count per letter, lists a compiled table back in the source's syntax and
// writes it out as C++.
#include "lts_rule_compiler.h"

#include <cstdio>
#include <map>
#include <sstream>

namespace ltsc {

namespace {

const char* const kPhones[57] = {
    "",   "iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw", "rr", "yu", "ax", "ix",
    "ir", "er", "ar", "or", "ur", "w",  "yx", "r",  "l",  "hx", "rx", "lx", "m",  "n",  "nx", "el", "dz", "en", "f",
    "v",  "th", "dh", "s",  "z",  "sh", "zh", "p",  "b",  "t",  "d",  "k",  "g",  "dx", "tx", "q",  "ch", "jh", "df"};

// Output marks: token -> byte.
const std::map<std::string, uint8_t> kMarks = {{"|", 108}, {"+", 109}, {"++", 110}, {".", 115}, {"^", 116},
                                               {"=", 121}, {"~", 122}, {",", 123}, {"'", 124}, {"<", 125},
                                               {"<<", 126}};

int letter_code(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c == 'G') return 27;
    if (c == 'Q') return 28;
    if (c == '\'') return 29;
    if (c == '|') return 30;
    return -1;
}

char letter_char(int code) {
    if (code >= 1 && code <= 26) return static_cast<char>('a' + code - 1);
    if (code == 27) return 'G';
    if (code == 28) return 'Q';
    if (code == 29) return '\'';
    if (code == 30) return '|';
    return '?';
}

struct Fail {
    std::string msg;
};

// One pattern item list in reading order, parsed to a tree of items (bytes without the
// length prefix), already reversed for a left context.
class PatternParser {
public:
    PatternParser(const std::string& s, bool leftward) : s_(s), leftward_(leftward) {}
    std::vector<uint8_t> Parse() {
        std::vector<uint8_t> out = Seq();
        if (pos_ != s_.size()) throw Fail{"unexpected '" + std::string(1, s_[pos_]) + "' in pattern " + s_};
        return out;
    }

private:
    // A sequence of items until ')', '/', '}' or the end; each item's bytes kept apart so a
    // left context can be put in moving order.
    std::vector<uint8_t> Seq() {
        std::vector<std::vector<uint8_t>> items;
        while (pos_ < s_.size() && s_[pos_] != ')' && s_[pos_] != '/' && s_[pos_] != '}') items.push_back(Item());
        if (leftward_) std::vector<std::vector<uint8_t>>(items.rbegin(), items.rend()).swap(items);
        std::vector<uint8_t> out;
        for (auto& i : items) out.insert(out.end(), i.begin(), i.end());
        return out;
    }
    static std::vector<uint8_t> Prefixed(const std::vector<uint8_t>& body) {
        if (body.size() > 255) throw Fail{"pattern too long"};
        std::vector<uint8_t> out{static_cast<uint8_t>(body.size())};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    static std::vector<uint8_t> Mask(uint16_t mask, uint16_t value) {
        return {33, static_cast<uint8_t>(mask & 0xFF), static_cast<uint8_t>(mask >> 8), static_cast<uint8_t>(value & 0xFF),
                static_cast<uint8_t>(value >> 8)};
    }
    unsigned Number() {
        size_t start = pos_;
        unsigned v = 0;
        while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) v = v * 10 + static_cast<unsigned>(s_[pos_++] - '0');
        if (pos_ == start || v > 255) throw Fail{"bad count in pattern " + s_};
        return v;
    }
    unsigned Hex() {
        size_t start = pos_;
        unsigned v = 0;
        while (pos_ < s_.size() && isxdigit(static_cast<unsigned char>(s_[pos_]))) {
            const char c = static_cast<char>(tolower(s_[pos_++]));
            v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (pos_ == start || v > 0xFFFF) throw Fail{"bad feature mask in pattern " + s_};
        return v;
    }
    void Expect(char c) {
        if (pos_ >= s_.size() || s_[pos_] != c) throw Fail{std::string("expected '") + c + "' in pattern " + s_};
        ++pos_;
    }
    std::vector<uint8_t> Item() {
        const char c = s_[pos_++];
        if (c == '#') return {30};
        if (c == '$') return {34};
        if (c == '|') return Mask(0xFFFF, 0);
        if (c == 'V') return Mask(0x0002, 0x0002);
        if (c == 'C') return Mask(0x0004, 0x0004);
        if (c == 'L') return Mask(0x0001, 0x0001);
        if (letter_code(c) > 0) return {static_cast<uint8_t>(letter_code(c))};
        if (c == '[') {
            const unsigned m = Hex();
            Expect('=');
            const unsigned v = Hex();
            Expect(']');
            return Mask(static_cast<uint16_t>(m), static_cast<uint16_t>(v));
        }
        if (c == '(') {
            std::vector<uint8_t> body;
            for (;;) {
                auto alt = Prefixed(Seq());
                body.insert(body.end(), alt.begin(), alt.end());
                if (pos_ < s_.size() && s_[pos_] == '/') {
                    ++pos_;
                    continue;
                }
                Expect(')');
                break;
            }
            if (body.size() > 255) throw Fail{"alternatives too long"};
            std::vector<uint8_t> out{32, static_cast<uint8_t>(body.size())};
            out.insert(out.end(), body.begin(), body.end());
            return out;
        }
        if (c == '{') {
            const unsigned min = Number();
            Expect(',');
            const unsigned extra = Number();
            Expect(':');
            auto sub = Prefixed(Seq());
            Expect('}');
            if (sub.size() == 1) throw Fail{"empty repeated pattern in " + s_};
            std::vector<uint8_t> out{31, static_cast<uint8_t>(min), static_cast<uint8_t>(extra)};
            out.insert(out.end(), sub.begin(), sub.end());
            return out;
        }
        throw Fail{"unknown pattern item '" + std::string(1, c) + "' in " + s_};
    }

    const std::string& s_;
    bool leftward_;
    size_t pos_ = 0;
};

class Pool {
public:
    explicit Pool(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
    uint16_t Add(const std::vector<uint8_t>& b) {
        auto it = seen_.find(b);
        if (it != seen_.end()) return it->second;
        if (bytes_->size() + b.size() > 0xFFFF) throw Fail{"the rule byte pool is full (65535 bytes)"};
        const auto off = static_cast<uint16_t>(bytes_->size());
        bytes_->insert(bytes_->end(), b.begin(), b.end());
        seen_[b] = off;
        return off;
    }

private:
    std::vector<uint8_t>* bytes_;
    std::map<std::vector<uint8_t>, uint16_t> seen_;
};

std::vector<uint8_t> letters(const std::string& s, const char* what) {
    std::vector<uint8_t> out;
    if (s == "-") return out;
    for (char c : s) {
        const int code = letter_code(c);
        if (code < 0) throw Fail{std::string("bad letter '") + c + "' in " + what};
        out.push_back(static_cast<uint8_t>(code));
    }
    return out;
}

// Output tokens in reading order -> bytes in stored order (the list is built right to left,
// a mark applying to the node added just before it).
std::vector<uint8_t> output_bytes(const std::vector<std::string>& toks) {
    std::vector<std::vector<uint8_t>> items;
    for (const auto& t : toks) {
        auto m = kMarks.find(t);
        if (m != kMarks.end()) {
            items.push_back({m->second});
            continue;
        }
        const auto slash = t.find('/');
        const int code = PhonemeCode(t.substr(0, slash));
        if (code <= 0) throw Fail{"unknown phoneme '" + t + "'"};
        if (slash == std::string::npos) {
            items.push_back({static_cast<uint8_t>(code)});
        } else {
            const int alt = PhonemeCode(t.substr(slash + 1));
            if (alt <= 0) throw Fail{"unknown alternative phoneme '" + t + "'"};
            items.push_back({static_cast<uint8_t>(code | 128), static_cast<uint8_t>(alt)});
        }
    }
    std::vector<uint8_t> out;
    for (auto it = items.rbegin(); it != items.rend(); ++it) out.insert(out.end(), it->begin(), it->end());
    return out;
}

std::string pattern_text(const uint8_t* p, size_t n, bool leftward);

// Decodes one item at p (n bytes left); returns its length.
size_t item_text(const uint8_t* p, size_t n, bool leftward, std::string* out) {
    const uint8_t c = p[0];
    if (c >= 1 && c <= 29) {
        *out += letter_char(c);
        return 1;
    }
    if (c == 30) {
        *out += '#';
        return 1;
    }
    if (c == 34) {
        *out += '$';
        return 1;
    }
    if (c == 33 && n >= 5) {
        const unsigned m = p[1] | p[2] << 8, v = p[3] | p[4] << 8;
        if (m == 0xFFFF && v == 0) *out += '|';
        else if (m == 2 && v == 2) *out += 'V';
        else if (m == 4 && v == 4) *out += 'C';
        else if (m == 1 && v == 1) *out += 'L';
        else {
            char buf[32];
            snprintf(buf, sizeof buf, "[%x=%x]", m, v);
            *out += buf;
        }
        return 5;
    }
    if (c == 31 && n >= 4) {
        *out += "{" + std::to_string(p[1]) + "," + std::to_string(p[2]) + ":" + pattern_text(p + 4, p[3], leftward) + "}";
        return 4 + p[3];
    }
    if (c == 32 && n >= 2) {
        *out += "(";
        size_t i = 0;
        while (i < p[1]) {
            if (i) *out += "/";
            *out += pattern_text(p + 2 + i + 1, p[2 + i], leftward);
            i += 1 + p[2 + i];
        }
        *out += ")";
        return 2 + p[1];
    }
    *out += "?";
    return 1;
}

std::string pattern_text(const uint8_t* p, size_t n, bool leftward) {
    std::vector<std::string> items;
    size_t i = 0;
    while (i < n) {
        std::string t;
        i += item_text(p + i, n - i, leftward, &t);
        items.push_back(t);
    }
    std::string out;
    if (leftward)
        for (auto it = items.rbegin(); it != items.rend(); ++it) out += *it;
    else
        for (auto& t : items) out += t;
    return out;
}

}  // namespace

int PhonemeCode(const std::string& name) {
    for (int i = 1; i < 57; ++i)
        if (name == kPhones[i]) return i;
    return -1;
}

bool Compile(const std::string& source, Table* table, std::string* error) {
    *table = Table{};
    Pool pool(&table->pool);
    std::vector<std::vector<Rule>> by_key(kCodes);
    std::istringstream in(source);
    std::string line;
    int number = 0;
    size_t total = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            std::istringstream ls(line);
            std::vector<std::string> f;
            for (std::string t; ls >> t;) f.push_back(t);
            if (f.empty() || f[0][0] == '#') continue;
            if (f.size() < 6) throw Fail{"a rule needs a key, left letters, two contexts, a rewrite and an output"};
            if (f[0].size() != 1 || letter_code(f[0][0]) < 0) throw Fail{"bad key '" + f[0] + "'"};
            const int key = letter_code(f[0][0]);
            Rule r;
            auto left = letters(f[1], "left letters");
            if (!left.empty()) {
                std::vector<uint8_t> nearest_first(left.rbegin(), left.rend());
                nearest_first.push_back(0);
                r.left = pool.Add(nearest_first);
            }
            for (int side = 0; side < 2; ++side) {
                const std::string& p = f[2 + side];
                if (p == "-") continue;
                PatternParser parser(p, side == 0);
                auto body = parser.Parse();
                if (body.empty() || body.size() > 255) throw Fail{"bad pattern length in " + p};
                body.insert(body.begin(), static_cast<uint8_t>(body.size()));
                (side == 0 ? r.lctx : r.rctx) = pool.Add(body);
            }
            auto out = letters(f[4], "rewrite");
            out.push_back(0);
            std::vector<std::string> toks(f.begin() + 5, f.end());
            if (toks.size() == 1 && toks[0] == "-") toks.clear();
            auto bytes = output_bytes(toks);
            if (out.size() == 1 && bytes.empty()) {
                r.output = 0;
            } else {
                out.insert(out.end(), bytes.begin(), bytes.end());
                out.push_back(0);
                r.output = pool.Add(out);
            }
            by_key[static_cast<size_t>(key)].push_back(r);
            if (++total > 0xFFFF) throw Fail{"more than 65535 rules"};
        }
    } catch (const Fail& e) {
        *error = std::to_string(number) + ": " + e.msg;
        return false;
    }
    for (int k = 0; k < kCodes; ++k) {
        table->first[k] = static_cast<uint32_t>(table->rules.size());
        table->count[k] = static_cast<uint32_t>(by_key[static_cast<size_t>(k)].size());
        table->rules.insert(table->rules.end(), by_key[static_cast<size_t>(k)].begin(), by_key[static_cast<size_t>(k)].end());
    }
    return true;
}

std::string List(const Table& t) {
    std::string out;
    auto at = [&](uint16_t off) { return t.pool.data() + off; };
    for (int k = 0; k < kCodes; ++k) {
        for (uint32_t i = 0; i < t.count[k]; ++i) {
            const Rule& r = t.rules[t.first[k] + i];
            std::string line(1, letter_char(k));
            line += ' ';
            if (!r.left) {
                line += '-';
            } else {
                std::string l;
                for (const uint8_t* p = at(r.left); *p; ++p) l.insert(l.begin(), letter_char(*p));
                line += l;
            }
            line += ' ';
            line += r.lctx ? pattern_text(at(r.lctx) + 1, at(r.lctx)[0], true) : "-";
            line += ' ';
            line += r.rctx ? pattern_text(at(r.rctx) + 1, at(r.rctx)[0], false) : "-";
            line += ' ';
            std::string rewrite, phones;
            if (r.output) {
                const uint8_t* p = at(r.output);
                for (; *p; ++p) rewrite += letter_char(*p);
                std::vector<std::string> items;
                for (++p; *p; ++p) {
                    std::string tok;
                    for (auto& m : kMarks)
                        if (m.second == *p) tok = m.first;
                    if (tok.empty() && *p >= 128) {
                        tok = std::string(kPhones[*p & 127]) + "/" + kPhones[p[1] < 57 ? p[1] : 0];
                        ++p;
                    } else if (tok.empty()) {
                        tok = *p < 57 ? kPhones[*p] : "?";
                    }
                    items.push_back(tok);
                }
                for (auto it = items.rbegin(); it != items.rend(); ++it) phones += (phones.empty() ? "" : " ") + *it;
            }
            line += rewrite.empty() ? "-" : rewrite;
            line += ' ';
            line += phones.empty() ? "-" : phones;
            out += line + "\n";
        }
    }
    return out;
}

std::string EmitCpp(const Table& t) {
    std::string out =
        "// Generated by gen_lts_rules from data/tts/lts_rules.txt: do not edit.\n"
        "#include \"tts/lts_letters.h\"\n\nnamespace tts {\n\nconst uint8_t kLtsRulePool[] = {";
    for (size_t i = 0; i < t.pool.size(); ++i) {
        if (i % 24 == 0) out += "\n   ";
        out += " " + std::to_string(t.pool[i]) + ",";
    }
    out += "\n};\nconst uint32_t kLtsRulePoolSize = sizeof kLtsRulePool;\n\nconst LtsRule kLtsRules[] = {\n";
    for (const Rule& r : t.rules)
        out += "    {" + std::to_string(r.left) + ", " + std::to_string(r.output) + ", " + std::to_string(r.lctx) + ", " +
               std::to_string(r.rctx) + "},\n";
    if (t.rules.empty()) out += "    {0, 0, 0, 0},\n";
    out += "};\nconst uint32_t kLtsRuleCount = " + std::to_string(t.rules.size()) + ";\n\nconst LtsRuleIndex kLtsRuleIndex[31] = {\n";
    for (int k = 0; k < kCodes; ++k)
        out += "    {" + std::to_string(t.first[k]) + ", " + std::to_string(t.count[k]) + "},\n";
    out += "};\n\n}  // namespace tts\n";
    return out;
}

}  // namespace ltsc
