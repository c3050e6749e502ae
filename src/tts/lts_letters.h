// The letter-to-sound rules: the compiled rule table (generated from data/tts/lts_rules.txt
// by gen_lts_rules), the letter array and phoneme list they work on, the rule interpreter
// (lts_letters.cpp) and the stages that finish a word's phoneme list (lts_phones.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tts {

// One rule: four offsets into the rule byte pool, 0 meaning absent.
struct LtsRule {
    uint16_t left;     // letters just left of the key, nearest first, ended by 0
    uint16_t output;   // rewrite letters ended by 0, then output bytes ended by 0
    uint16_t lctx;     // left context pattern (length byte, items)
    uint16_t rctx;     // right context pattern
};
struct LtsRuleIndex {
    uint32_t first, count;
};
extern const uint8_t kLtsRulePool[];
extern const uint32_t kLtsRulePoolSize;
extern const LtsRule kLtsRules[];
extern const uint32_t kLtsRuleCount;
extern const LtsRuleIndex kLtsRuleIndex[31];

// A rule table: the built-in one, or one compiled by a test.
struct LtsRuleTable {
    const uint8_t* pool;
    uint32_t pool_size;
    const LtsRule* rules;
    uint32_t rule_count;
    const LtsRuleIndex* index;   // 31 entries
};
const LtsRuleTable& LtsBuiltinRules();

// Letter codes.
constexpr int16_t kLtsEnd = 0, kLtsGu = 27, kLtsQu = 28, kLtsApostrophe = 29, kLtsBoundary = 30;

struct LtsLetter {
    int16_t code = 0;
    uint16_t features = 0;
    uint16_t spare = 0;
};

// Phone flags and stress values.
enum : uint32_t {
    kPhSyllable = 1, kPhMorpheme = 2, kPhCompound = 4, kPhWeak = 8, kPhStart = 16, kPhNoStress = 32,
    kPhNucleus = 64, kPhRhythm = 128
};
constexpr uint32_t kPhBoundaries = 15;
enum : uint8_t {
    kStressUnmarked = 121, kStressNone = 122, kStressSecondary = 123, kStressPrimary = 124, kStressBefore = 125,
    kStressTwoBefore = 126
};

struct LtsPhone {
    uint16_t next = 0, prev = 0;
    uint32_t flags = 0;
    uint8_t stress = kStressUnmarked;
    uint8_t code = 0;
    uint8_t alt = 0;
};

constexpr int kLtsLetterMax = 127;
constexpr int kLtsNodeMax = 400;

// The letter array and the phoneme list of one instance, reused for every word. Node 0 is
// the list's head sentinel; free nodes are chained through `next` from `free_head`.
struct LtsRuleWork {
    LtsLetter letters[kLtsLetterMax + 1];
    int count = 0;   // letters stored; letters[count] is the end element
    LtsPhone node[kLtsNodeMax + 1];
    uint16_t free_head = 0;
    int pool_size = kLtsNodeMax;   // nodes handed out (a test makes it smaller)
    const LtsRuleTable* table = nullptr;   // null: the built-in table
    bool lock_closed = false;

    // Puts every node back in the pool (pool_size of them) and empties the list.
    void ResetPool();
    // A free node (flags 0, stress 121), or 0 when the pool is empty.
    uint16_t Alloc(uint8_t code, uint8_t alt);
    void Free(uint16_t n);
    uint16_t First() const { return node[0].next; }
    void InsertBefore(uint16_t at, uint16_t n);   // at 0: at the end
    void Unlink(uint16_t n);
};

// The folding of a Latin-1 byte before coding (upper case and accented letters to their base
// letter, the superscript digits to digits).
uint8_t LtsFold(uint8_t c);
// The letter feature table value of a code 0..30.
uint16_t LtsLetterFeatures(int code);
// Stores a letter at w.count with the feature changes of storing (gu and qu before a vowel
// become one code). False when the array is full (the letter is dropped).
bool LtsStoreLetter(LtsRuleWork& w, int16_t code);
// Stores the codable letters of a word (characters in their low byte).
void LtsStoreWord(LtsRuleWork& w, const uint16_t* chars, int n);
// Runs the rules over the stored letters, building the phoneme list.
void LtsApplyRules(LtsRuleWork& w);
// The stages after the rules: suffix voicing, syllables, merging, stress, allophones.
void LtsFinishPhones(LtsRuleWork& w);
// The phoneme feature table (0x01 consonant, 0x02 vowel, 0x04 syllabic, 0x08 voiced, 0x10
// sibilant or affricate, 0x20 obstruent or nasal, 0x40 t or d).
uint16_t LtsPhoneFeatures(uint8_t code);
// Appends the list as LTS->PH codes (phonemes, 102/103 stress, 108..110 boundaries) and
// empties it back into the pool.
void LtsOutputPhones(LtsRuleWork& w, std::vector<uint8_t>* out);
// The whole path for one word: store, rules, stages, output.
void LtsConvertWord(LtsRuleWork& w, const uint16_t* chars, int n, std::vector<uint8_t>* out);

// The letter-pair table for words in capitals, letters 0..25: bit 2 of [first][second] a
// pair no word begins with, bit 1 of [last][second-to-last] a pair no word ends with.
uint8_t LtsLetterPair(int a, int b);

// The codes as printed names, blank-separated: phonemes by their two-letter names, a stress
// mark glued to the vowel after it (' primary, ` secondary), boundaries as - * #.
std::string LtsCodesText(const std::vector<uint8_t>& codes);

}  // namespace tts
