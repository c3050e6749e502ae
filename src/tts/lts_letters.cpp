// The letter rules: folding and coding a word's letters, the rule interpreter that reads
// the letters from the right and builds the phoneme list, and the node pool.
#include "lts_letters.h"

namespace tts {

namespace {

// Turns a word's letters into a phoneme list with rules that read from the last letter to the
// first. LtsConvertWord sets the order: empty the node pool, store the letters as codes with
// feature bits, apply the rules, finish, output. A fitting rule consumes letters at the cursor,
// may leave other letters there to be read again, and puts its phones at the front of the list,
// which so ends up in spoken order. All steps share one LtsRuleWork.
const uint16_t kLetterFeatures[31] = {
    0,                                                          // end
    0x8003, 0x0015, 0x0805, 0x0415, 0x8003, 0x0005, 0x0095,     // a b c d e f g
    0x0005, 0x800B, 0x0455, 0x0085, 0x1435, 0x0115, 0x0515,     // h i j k l m n
    0x8003, 0x0005, 0x0005, 0x4035, 0x0045, 0x0405, 0x800B,     // o p q r s t u
    0x0015, 0x0415, 0x2045, 0x0001, 0x0455,                     // v w x y z
    0x0095, 0x0005, 0, 0};                                      // gu qu ' boundary

// A rewrite can move the cursor back to the right, so the loop in LtsApplyRules needs this limit
// of 4 * 128 = 512 steps to be sure of ending.
constexpr int kMaxSteps = 4 * (kLtsLetterMax + 1);   // rule applications a word may take

bool vowel_letter(int16_t c) { return c == 1 || c == 5 || c == 9 || c == 15 || c == 21 || c == 25; }

// Sets the features of the letter at i from its code and its predecessor.
void set_features(LtsRuleWork& w, int i) {
    // The predecessor's features must be final already, so letters are stored from left to right.
    // A y at position 0 becomes 0x0005, the value of h; further on it becomes 0x8003, the value of
    // a, e and o.
    LtsLetter& l = w.letters[i];
    uint16_t f = LtsLetterFeatures(l.code);
    if (l.code == 25) f |= i > 0 ? 0x8002 : 0x0004;
    if (i > 0) {
        const LtsLetter& p = w.letters[i - 1];
        if ((l.code == 8 && (p.code == 19 || p.code == 3)) || ((l.code == 7 || l.code == 10) && p.code == 4)) f |= 0x0040;
        if ((f & 0x0004) && l.code == p.code) f |= 0x0200;
        // The bit spreads to the right, so a test on one letter tells whether a vowel stands at or
        // before it.
        if (p.features & 0x8000) f |= 0x8000;
    }
    l.features = f;
    l.spare = 0;
}

// Matches the byte-coded context patterns against the letters. A position names the last letter
// taken, and items look at the next one in the given direction. Optional parts and alternatives
// are tried on a copied position, so a failed trial leaves no trace.
class Matcher {
public:
    Matcher(const LtsRuleWork& w, const LtsRuleTable& t, int end) : w_(w), t_(t), end_(end) {}

    // The pattern at pool offset off, from letter position pos moving dir.
    bool Pattern(uint16_t off, int dir, int pos) const {
        if (off == 0) return true;
        if (off >= t_.pool_size) return false;
        const uint32_t n = t_.pool[off];
        if (off + 1u + n > t_.pool_size) return false;
        return Seq(t_.pool + off + 1, n, dir, &pos);
    }

private:
    bool InWord(int i) const { return i >= 0 && i < end_; }

    bool Seq(const uint8_t* p, uint32_t n, int dir, int* pos) const {
        uint32_t i = 0;
        while (i < n) {
            const uint8_t c = p[i];
            const int next = *pos + dir;
            if (c >= 1 && c <= 29) {
                if (!InWord(next) || w_.letters[next].code != c) return false;
                *pos = next;
                i += 1;
            } else if (c == 30) {
                // Consumes a stored boundary code when one is next; otherwise it fits at the
                // word's edge and takes no letter.
                if (InWord(next) && w_.letters[next].code == kLtsBoundary) *pos = next;
                else if (!(dir > 0 ? *pos >= end_ - 1 : *pos <= 0)) return false;
                i += 1;
            } else if (c == 31) {
                if (i + 4 > n || i + 4u + p[i + 3] > n) return false;
                const unsigned min = p[i + 1], extra = p[i + 2];
                const uint8_t* sub = p + i + 4;
                const uint32_t len = p[i + 3];
                for (unsigned k = 0; k < min; ++k)
                    if (!Seq(sub, len, dir, pos)) return false;
                // Takes as many optional repeats as fit and doesn't give them back if a later item
                // fails, so the sub-pattern shouldn't cover letters that the next item needs.
                for (unsigned k = 0; k < extra; ++k) {
                    int tmp = *pos;
                    if (!Seq(sub, len, dir, &tmp)) break;
                    *pos = tmp;
                }
                i += 4 + len;
            } else if (c == 32) {
                if (i + 2 > n || i + 2u + p[i + 1] > n) return false;
                const uint32_t len = p[i + 1];
                const uint8_t* alts = p + i + 2;
                bool fit = false;
                // The first alternative that fits is kept; a later failure doesn't come back to
                // try the others, so their order matters.
                for (uint32_t j = 0; j < len && !fit; j += 1u + alts[j]) {
                    if (j + 1u + alts[j] > len) return false;
                    int tmp = *pos;
                    if (Seq(alts + j + 1, alts[j], dir, &tmp)) {
                        *pos = tmp;
                        fit = true;
                    }
                }
                if (!fit) return false;
                i += 2 + len;
            } else if (c == 33) {
                if (i + 5 > n) return false;
                // Both are stored low byte first. A value of 0 asks for the masked bits to be
                // clear.
                const uint16_t mask = static_cast<uint16_t>(p[i + 1] | p[i + 2] << 8);
                const uint16_t value = static_cast<uint16_t>(p[i + 3] | p[i + 4] << 8);
                if (!InWord(next) || (w_.letters[next].features & mask) != value) return false;
                *pos = next;
                i += 5;
            } else if (c == 34) {
                if (!(dir > 0 ? *pos == end_ - 1 : *pos == 0)) return false;
                i += 1;
            } else {
                return false;
            }
        }
        return true;
    }

    const LtsRuleWork& w_;
    const LtsRuleTable& t_;
    int end_;
};

// Carries out a rule's output bytes (stored order) on the phoneme list.
void emit(LtsRuleWork& w, const uint8_t* p, const uint8_t* limit) {
    // Phones go in at the front, so a mark applies to the phone written just before it. Once an
    // output has set a stress other than 122, later outputs can't change stress or kPhStart until
    // a boundary byte opens the lock again; the lock closes after the loop, so the output that
    // sets it isn't held back itself.
    bool closes = false;
    for (; p < limit && *p; ++p) {
        const uint8_t b = *p;
        LtsPhone& first = w.node[w.First()];   // the sentinel when the list is empty
        const bool has_first = w.First() != 0;
        if (b >= 108 && b <= 110) {
            if (has_first) first.flags |= 1u << (b - 108);
            w.lock_closed = false;
            closes = false;
        } else if (b == 115) {
            if (has_first && !w.lock_closed) first.flags |= kPhStart;
        } else if (b == 116) {
            if (has_first) first.flags |= kPhWeak;
        } else if (b >= 121 && b <= 126) {
            if (has_first && !w.lock_closed) first.stress = b;
            if (b != kStressNone) closes = true;
        } else {
            uint8_t code = b, alt = 0;
            // The high bit announces an alternative: 131 followed by 7 gives code 3 with alt 7.
            if (b >= 128) {
                code = b & 127;
                if (p + 1 < limit && p[1]) alt = *++p;
            }
            const uint16_t n = w.Alloc(code, alt);
            if (n) w.InsertBefore(w.First(), n);
        }
    }
    if (closes) w.lock_closed = true;
}

}  // namespace

const LtsRuleTable& LtsBuiltinRules() {
    static const LtsRuleTable t{kLtsRulePool, kLtsRulePoolSize, kLtsRules, kLtsRuleCount, kLtsRuleIndex};
    return t;
}

// Must run before each word. Chaining from the top down makes Alloc hand out nodes 1, 2, 3 in
// turn, and the cleared node 0, linked to itself, is the empty list.
void LtsRuleWork::ResetPool() {
    node[0] = LtsPhone{};
    free_head = 0;
    const int n = pool_size < 0 ? 0 : pool_size > kLtsNodeMax ? kLtsNodeMax : pool_size;
    for (int i = n; i >= 1; --i) {
        node[i] = LtsPhone{};
        node[i].next = free_head;
        free_head = static_cast<uint16_t>(i);
    }
}

uint16_t LtsRuleWork::Alloc(uint8_t code, uint8_t alt) {
    const uint16_t n = free_head;
    if (!n) return 0;
    free_head = node[n].next;
    node[n] = LtsPhone{};
    node[n].code = code;
    node[n].alt = alt;
    return n;
}

void LtsRuleWork::Free(uint16_t n) {
    node[n].next = free_head;
    free_head = n;
}

void LtsRuleWork::InsertBefore(uint16_t at, uint16_t n) {
    const uint16_t prev = node[at].prev;
    node[n].prev = prev;
    node[n].next = at;
    node[prev].next = n;
    node[at].prev = n;
}

// The neighbours are joined first, because Free overwrites next; a caller walking the list has to
// fetch the next node beforehand.
void LtsRuleWork::Unlink(uint16_t n) {
    node[node[n].prev].next = node[n].next;
    node[node[n].next].prev = node[n].prev;
    Free(n);
}

uint8_t LtsFold(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
    if (c < 0xAA) return c;
    if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5) || c == 0xAA) return 'a';
    if (c == 0xC7 || c == 0xE7) return 'c';
    if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB)) return 'e';
    if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF)) return 'i';
    if (c == 0xD1 || c == 0xF1) return 'n';
    if ((c >= 0xD2 && c <= 0xD6) || c == 0xD8 || (c >= 0xF2 && c <= 0xF6) || c == 0xF8 || c == 0xBA) return 'o';
    if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC) || c == 0xB5) return 'u';
    if (c == 0xDD || c == 0xFD) return 'y';
    if (c == 0xDF) return 's';
    if (c == 0xC6 || c == 0xD7 || c == 0xE6 || c == 0xF7) return 'e';
    if (c == 0xB2) return '2';
    if (c == 0xB3) return '3';
    if (c == 0xB9) return '1';
    return c;
}

uint16_t LtsLetterFeatures(int code) { return code >= 0 && code <= 30 ? kLetterFeatures[code] : 0; }

bool LtsStoreLetter(LtsRuleWork& w, int16_t code) {
    // In "queen" the e finds q and u stored: q becomes kLtsQu and the e takes the u's place. The
    // u's vowel bit goes with it, so it no longer reaches the letters that follow. Merging before
    // the size check also frees a slot in a full array.
    if (vowel_letter(code) && w.count >= 2 && w.letters[w.count - 1].code == 21 &&
        (w.letters[w.count - 2].code == 7 || w.letters[w.count - 2].code == 17)) {
        w.letters[w.count - 2].code = w.letters[w.count - 2].code == 7 ? kLtsGu : kLtsQu;
        set_features(w, w.count - 2);
        --w.count;
    }
    if (w.count >= kLtsLetterMax) return false;
    w.letters[w.count].code = code;
    set_features(w, w.count);
    ++w.count;
    w.letters[w.count] = LtsLetter{};
    return true;
}

void LtsStoreWord(LtsRuleWork& w, const uint16_t* chars, int n) {
    w.count = 0;
    w.letters[0] = LtsLetter{};
    for (int i = 0; i < n; ++i) {
        // Without this test the cast would cut 0x0141 down to 0x41 and store an a.
        if (chars[i] > 0xFF) continue;
        const uint8_t c = LtsFold(static_cast<uint8_t>(chars[i]));
        if (c >= 'a' && c <= 'z') LtsStoreLetter(w, static_cast<int16_t>(c - 'a' + 1));
        else if (c == '\'') LtsStoreLetter(w, kLtsApostrophe);
    }
}

void LtsApplyRules(LtsRuleWork& w) {
    const LtsRuleTable& t = w.table ? *w.table : LtsBuiltinRules();
    w.lock_closed = false;
    int cursor = w.count;
    for (int steps = 0; cursor > 0 && steps < kMaxSteps; ++steps) {
        const int key = cursor - 1;
        const int code = w.letters[key].code;
        const LtsRule* fit = nullptr;
        int leftmost = key;
        if (code >= 0 && code <= 30) {
            const LtsRuleIndex& ix = t.index[code];
            const Matcher m(w, t, w.count);
            for (uint32_t r = 0; r < ix.count && ix.first + r < t.rule_count; ++r) {
                const LtsRule& rule = t.rules[ix.first + r];
                // A rule that failed may have moved leftmost, so each candidate starts again from
                // the key.
                leftmost = key;
                bool ok = true;
                if (rule.left) {
                    for (uint32_t o = rule.left; ok && o < t.pool_size && t.pool[o]; ++o) {
                        if (leftmost == 0 || w.letters[leftmost - 1].code != t.pool[o]) ok = false;
                        else --leftmost;
                    }
                }
                if (ok && m.Pattern(rule.rctx, +1, key) && m.Pattern(rule.lctx, -1, leftmost)) {
                    fit = &rule;
                    break;
                }
            }
        }
        // A letter without a fitting rule makes no phone but stays as right context for the
        // letters before it.
        if (!fit) {
            cursor = key;
            continue;
        }
        cursor = leftmost;
        if (!fit->output || fit->output >= t.pool_size) continue;
        const uint8_t* p = t.pool + fit->output;
        const uint8_t* limit = t.pool + t.pool_size;
        if (*p) {
            // Cuts off the consumed letters and everything to their right, then stores the rewrite
            // there, so later right contexts see the new letters. The cursor is taken from w.count
            // because storing may merge gu or qu and shorten the array.
            w.count = cursor;
            for (; p < limit && *p; ++p) LtsStoreLetter(w, static_cast<int16_t>(*p));
            w.letters[w.count] = LtsLetter{};
            cursor = w.count;
        }
        if (p < limit) emit(w, p + 1, limit);
    }
}

void LtsConvertWord(LtsRuleWork& w, const uint16_t* chars, int n, std::vector<uint8_t>* out) {
    w.ResetPool();
    LtsStoreWord(w, chars, n);
    LtsApplyRules(w);
    LtsFinishPhones(w);
    LtsOutputPhones(w, out);
}

}  // namespace tts
