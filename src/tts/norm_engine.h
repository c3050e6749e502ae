// The text rule engine of the normaliser: compiled pattern rules that rewrite a line of text
// (abbreviations, e-mail headers, punctuation, Internet names) before it is spoken, with
// every character carrying a 6-byte attribute record (three 16-bit words).
//
// Compiled rule (little-endian): u16 flags (bits 13..15 kind: 0 pattern, 0x2000 stop,
// 0x4000 return, 0xA000 go to, 0xC000 call; bit 12 next-rule, 11 return-to, 10 call-on-hit,
// 9 inside-word, 8 jump-without-rewrite fields present; bit 7 only where the position's
// dictionary flag is set, bit 6 only where it is clear), u16 rule number (the target of go-to
// and call rules), u32 language mask, u32 mode mask, the present optional u16 fields in that
// order, then the body: nodes up to a 0 byte. Offsets inside a body are one byte, counted
// from the start of the body. tools/norm_asm.h writes and lists this form.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace tts {

struct TtsHandle;

constexpr int kNormLineMax = 500;
constexpr int kNormRegisters = 10;
constexpr int kNormRegisterMax = 29;   // a register holds fewer than 30 characters
constexpr int kNormReturnStack = 10;
constexpr int kNormSections = 3;

// Rule kinds and flags.
constexpr uint16_t RULE_KIND_MASK = 0xE000, RULE_PATTERN = 0, RULE_STOP = 0x2000, RULE_RETURN = 0x4000,
                   RULE_GOTO = 0xA000, RULE_CALL = 0xC000;
constexpr uint16_t RULE_F_NEXT = 0x1000, RULE_F_RETURN_TO = 0x0800, RULE_F_CALL = 0x0400,
                   RULE_F_INSIDE = 0x0200, RULE_F_JUMP = 0x0100, RULE_F_DICT_SET = 0x0080,
                   RULE_F_DICT_CLEAR = 0x0040;
constexpr uint32_t kRuleAnyMode = 0xFFFFFFFFu;

// Node types of a rule body.
enum NormNode : uint8_t {
    N_LITERAL = 16, N_CHAR = 17, N_REGISTER = 18, N_SET = 19,
    N_GROUP = 20, N_DELETE = 21, N_OPTIONAL = 22, N_STORE = 23, N_SUBRULE = 24, N_REPLACE = 25,
    N_INSERT = 26, N_COMPOUND = 27, N_NOTHING = 28, N_WORDLIST = 29, N_SETNUM = 30, N_YTEST = 31
};
// Flags of a node byte (bits 5..7).
constexpr uint8_t NF_5 = 0x20, NF_6 = 0x40, NF_7 = 0x80;
// Class-item count byte.
constexpr uint8_t CLS_WIDE = 0x40, CLS_NEGATED = 0x80;

// Numbered-text selector (the byte of a one-character text item under flag 7): list in bits
// 2..7, the number in bits 0..1.
enum NormNumberSource { NUM_MATCHED = 0, NUM_FIRST_DIGIT = 1, NUM_LAST_DIGIT = 2, NUM_SAVED = 3 };

struct NormListRow {
    const char* key;
    const char* replacement;
};
struct NormWordList {
    const NormListRow* rows;
    uint32_t count;
};
struct NormTextList {
    const char* const* texts;
    uint32_t count;
};

// A compiled rule set with its word lists, numbered texts and the symbol table.
struct NormRuleSet {
    const uint8_t* pool = nullptr;
    uint32_t pool_size = 0;
    const uint32_t* offsets = nullptr;
    uint32_t count = 0;
    uint32_t section_start[kNormSections + 2] = {};   // sections 0..3 and the rule count
    const NormWordList* lists = nullptr;               // lists[1..list_count]
    uint32_t list_count = 0;
    const NormTextList* texts = nullptr;
    uint32_t text_count = 0;
};

// A rule set prepared for the driver: each rule's head decoded once, and the characters a
// match of each rule can begin with, worked out from its compiled body (only where the body
// can begin with nothing but a literal, a character, a class or a set of those; any other
// rule may begin anywhere). The driver then skips a rule at a word whose first character it
// cannot begin with; what it produces is the same as when it tries every rule.
struct NormRuleIndex;
struct NormRuleIndexFree {
    void operator()(NormRuleIndex* p) const;
};
using NormRuleIndexPtr = std::unique_ptr<NormRuleIndex, NormRuleIndexFree>;
NormRuleIndexPtr NormIndexRules(const NormRuleSet& rules);
// Can rule `rule` of the indexed set begin a match at character c? (True where unknown.)
bool NormRuleMayStart(const NormRuleIndex& index, uint32_t rule, uint8_t c);
// Does a rule of the set test the dictionary flags? (The caller need not compute them when
// none does: rules reach each other across sections through go-to and call.)
bool NormUsesDictFlags(const NormRuleIndex& index);

// The rule set built into the engine (generated from data/tts at build time) and the
// symbol table of symbol mode (a code per byte value).
const NormRuleSet& NormBuiltinRules();
const uint32_t* NormSymbolTable();
// The index of the built-in rule set (built on first use).
const NormRuleIndex& NormBuiltinIndex();

// The character classes of the rule engine (16-bit per byte value) and the masks of the
// class items 0..15.
uint16_t RuleCharClass(uint8_t c);
uint16_t RuleItemMask(int type);
// Upper-case folding of the engine (Latin-1).
uint8_t RuleFold(uint8_t c);

// Trivial, so that texts of 500 cost nothing to set up: NormAttr{} is the empty record.
struct NormAttr {
    uint16_t w[3];
    bool empty() const { return !w[0] && !w[1] && !w[2]; }
};

// A text with its attributes, bounded at kNormLineMax.
// Only the first n characters are ever read: the arrays are left uninitialised, so that a
// text costs nothing to set up.
struct NormText {
    uint8_t c[kNormLineMax + 1];
    NormAttr a[kNormLineMax + 1];
    int n = 0;
    NormText() = default;
    // A copy takes the n characters in use, not the whole buffers.
    NormText(const NormText& o) : n(o.n) { copy_from(o); }
    NormText& operator=(const NormText& o) {
        if (this != &o) {
            n = o.n;
            copy_from(o);
        }
        return *this;
    }
    bool push(uint8_t ch, const NormAttr& at) {
        if (n >= kNormLineMax) return false;
        c[n] = ch;
        a[n] = at;
        ++n;
        return true;
    }

private:
    void copy_from(const NormText& o) {
        std::memcpy(c, o.c, static_cast<size_t>(n));
        std::memcpy(a, o.a, static_cast<size_t>(n) * sizeof(NormAttr));
    }
};

struct NormRegister {
    int n = 0;
    uint8_t c[kNormRegisterMax + 1] = {};
};

// The progress record, in and out of each call.
struct NormProgress {
    int input_base = 0, input_offset = 0, output_base = 0, output_length = 0;
    int rule_position = 0, result_state = 0, optional_flag = 0;
    int32_t saved_number = 0;
};

// Where the engine's traces go (the instance's console and log), and what it checks.
struct NormEnv {
    TtsHandle* h = nullptr;           // null in tools and tests: no halt checks, traces to `trace`
    FILE* trace = nullptr;
    bool trace_hits = false;          // "Rule hit:R%d"
    bool trace_rule_numbers = false;  // "rule number is R%d"
    void print(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
};

struct NormCall {
    const NormRuleSet* rules = nullptr;
    const NormRuleIndex* index = nullptr;   // of `rules` (null, or of another set: every rule is tried)
    const NormText* line = nullptr;   // the section's input
    NormText* out = nullptr;          // its output
    NormText* rest = nullptr;         // gets the input left unconsumed (may be null)
    const uint8_t* dict_flags = nullptr;   // per input position (may be null: all clear)
    uint32_t language_bit = 1;
    uint32_t mode_word = 0;
    uint32_t section = 0;
    bool full_buffer = false;         // stop once two thirds of the line are consumed
    NormRegister* registers = nullptr;   // kNormRegisters
    NormProgress* progress = nullptr;
    const NormEnv* env = nullptr;
};

// Runs one section over the line; the progress record gets the input consumed
// (input_offset) and the output length. Input that would make the output overflow is left
// unconsumed, so that the caller carries it to its next flush.
void par_process_input(const NormCall& call);

}  // namespace tts
