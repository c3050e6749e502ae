// The letter rules: the rule compiler, storing letters, the interpreter and the stages that
// finish a word (suffix voicing, syllables, stress, allophones), on small rule tables made for
// each case and on the built-in table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lts_rule_compiler.h"
#include "tts/lts_letters.h"
#include "tts/tasks.h"

namespace {

using tts::LtsRuleWork;

// A rule table compiled from source text, in the engine's form.
struct Fixture {
    ltsc::Table table;
    std::vector<tts::LtsRule> rules;
    std::vector<tts::LtsRuleIndex> index;
    tts::LtsRuleTable view{};

    explicit Fixture(const std::string& source) {
        std::string error;
        EXPECT_TRUE(ltsc::Compile(source, &table, &error)) << error;
        for (const auto& r : table.rules) rules.push_back({r.left, r.output, r.lctx, r.rctx});
        for (int k = 0; k < ltsc::kCodes; ++k) index.push_back({table.first[k], table.count[k]});
        view = {table.pool.data(), static_cast<uint32_t>(table.pool.size()), rules.data(),
                static_cast<uint32_t>(rules.size()), index.data()};
    }
};

std::string Read(LtsRuleWork& w, const std::string& word) {
    std::vector<uint16_t> chars(word.begin(), word.end());
    for (auto& c : chars) c &= 0xFF;
    std::vector<uint8_t> codes;
    tts::LtsConvertWord(w, chars.data(), static_cast<int>(chars.size()), &codes);
    return tts::LtsCodesText(codes);
}

std::string ReadWith(const Fixture& f, const std::string& word, int pool = tts::kLtsNodeMax) {
    auto w = std::make_unique<LtsRuleWork>();
    w->table = &f.view;
    w->pool_size = pool;
    return Read(*w, word);
}

// One phoneme a letter, and z and d that begin their own morph (a rewrite to the boundary
// letter, whose rule marks a weak boundary on the phoneme to its right).
const char kSimple[] =
    "a - - - - ae\n"
    "e - - - - ix\n"
    "i - - - - ih\n"
    "o - - - - aa\n"
    "u - - - - ax\n"
    "d - - - | d\n"
    "z - - - | z\n"
    "k - - - - k\n"
    "l - - - - l\n"
    "m - - - - m\n"
    "n - - - - n\n"
    "p - - - - p\n"
    "r - - - - r\n"
    "s - - - - s\n"
    "t - - - - t\n"
    "| - - - - ^\n";

TEST(LtsCompiler, RefusesMalformedRulesWithTheirLine) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"a - - -\n", "1: a rule needs"},
        {"# c\nab - - - - ae\n", "2: bad key"},
        {"a x1 - - - ae\n", "1: bad letter '1' in left letters"},
        {"a - (b/c - - ae\n", "1: expected ')'"},
        {"a - - {1,2b} - ae\n", "1: expected ':'"},
        {"a - - {1,2:} - ae\n", "1: empty repeated pattern"},
        {"a - - [zz=1] - ae\n", "1: bad feature mask"},
        {"a - - ? - ae\n", "1: unknown pattern item"},
        {"a - - - - xx\n", "1: unknown phoneme 'xx'"},
        {"a - - - - ae/zz\n", "1: unknown alternative phoneme"},
        {"a - - - 7 ae\n", "1: bad letter '7' in rewrite"},
    };
    for (const auto& c : cases) {
        ltsc::Table t;
        std::string error;
        EXPECT_FALSE(ltsc::Compile(c.source, &t, &error)) << c.source;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " gave " << error;
    }
}

TEST(LtsCompiler, StoresTheLayoutAndListsItBack) {
    const std::string source =
        "c graphi - # | . ' g r ae . ~ f ix k\n"
        "c i - # | . < ih/ix k\n"
        "e - ${1,126:C} # - iy\n"
        "Q - - (ette/eur/et/or) - k\n"
        "' n ${1,1:C}V - | n\n"
        "| - - - - ^\n";
    Fixture f(source);
    const auto& t = f.table;
    ASSERT_EQ(t.count[3], 2u);
    // graphi: left letters nearest first; the output in stored order (right to left, each
    // mark after the phoneme it applies to).
    const tts::LtsRule& graphic = f.rules[t.first[3]];
    const std::vector<uint8_t> left(t.pool.begin() + graphic.left, t.pool.begin() + graphic.left + 7);
    EXPECT_EQ(left, (std::vector<uint8_t>{9, 8, 16, 1, 18, 7, 0}));
    const std::vector<uint8_t> out(t.pool.begin() + graphic.output, t.pool.begin() + graphic.output + 13);
    EXPECT_EQ(out, (std::vector<uint8_t>{30, 0, 49, 18, 37, 122, 115, 5, 26, 50, 124, 115, 0}));
    const tts::LtsRule& ic = f.rules[t.first[3] + 1];
    const std::vector<uint8_t> ic_out(t.pool.begin() + ic.output, t.pool.begin() + ic.output + 7);
    EXPECT_EQ(ic_out, (std::vector<uint8_t>{30, 0, 49, 128 | 2, 18, 125, 115}));
    // The left context is stored in moving order: the consonants, then the edge.
    const tts::LtsRule& e = f.rules[t.first[5]];
    const std::vector<uint8_t> lctx(t.pool.begin() + e.lctx, t.pool.begin() + e.lctx + 10);
    EXPECT_EQ(lctx, (std::vector<uint8_t>{10, 31, 1, 126, 5, 33, 4, 0, 4, 0}));
    EXPECT_EQ(t.pool[e.lctx + 10], 34);
    EXPECT_EQ(ltsc::List(t),
              "c graphi - # | . ' g r ae . ~ f ix k\n"
              "c i - # | . < ih/ix k\n"
              "e - ${1,126:C} # - iy\n"
              "Q - - (ette/eur/et/or) - k\n"
              "' n ${1,1:C}V - | n\n"
              "| - - - - ^\n");
}

TEST(LtsLetters, StoringCodesAndFeatures) {
    auto w = std::make_unique<LtsRuleWork>();
    auto store = [&](const std::string& s) {
        std::vector<uint16_t> chars(s.begin(), s.end());
        for (auto& c : chars) c &= 0xFF;
        tts::LtsStoreWord(*w, chars.data(), static_cast<int>(chars.size()));
        std::vector<int> codes;
        for (int i = 0; i <= w->count; ++i) codes.push_back(w->letters[i].code);
        return codes;
    };
    // gu and qu before a vowel become one code; the vowel stands in the u's place.
    EXPECT_EQ(store("guard"), (std::vector<int>{27, 1, 18, 4, 0}));
    EXPECT_EQ(store("queue"), (std::vector<int>{28, 5, 21, 5, 0}));
    EXPECT_EQ(store("gum"), (std::vector<int>{7, 21, 13, 0}));
    // Capitals and accented letters as their base letters; other characters skipped.
    EXPECT_EQ(store("\xC9"
                    "Co-Le'"),
              (std::vector<int>{5, 3, 15, 12, 5, 29, 0}));
    EXPECT_EQ(store("y\xB2"), (std::vector<int>{25, 0}));
    EXPECT_EQ(w->letters[0].features, 0x0005) << "a first y is a consonant";
    store("ashby");
    EXPECT_EQ(w->letters[0].features, 0x8003);
    EXPECT_EQ(w->letters[2].features, 0x8005 | 0x0040) << "h after s";
    EXPECT_EQ(w->letters[4].features, 0x8003) << "a later y is a vowel";
    store("odd");
    EXPECT_EQ(w->letters[2].features, 0x8415 | 0x0200) << "a doubled consonant";
    // A word longer than the array keeps its first 127 letters.
    EXPECT_EQ(store(std::string(200, 'b')).size(), 128u);
}

TEST(LtsLetters, RulesTakeLettersFromTheRight) {
    Fixture f(std::string(kSimple) +
              "b - - $ - b\n"           // b only at the word's end
              "h s - - - sh\n"          // s h read together
              "g - - - - -\n");         // g says nothing
    const struct {
        const char* word;
        const char* reading;
    } cases[] = {
        {"tak", "t 'ae k"},
        {"TAK", "t 'ae k"},
        {"ash", "'ae sh"},
        {"bab", "'ae b"},        // the first b fits no rule: nothing, and the word goes on
        {"gag", "'ae"},
        {"123", ""},
        {"'", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadWith(f, c.word), c.reading) << c.word;
}

TEST(LtsLetters, StressFromARuleLocksTheRulesFurtherLeft) {
    // y gives a stressed iy: the rule for b further left then sets neither its syllable start
    // nor its stress, until a boundary byte (from x) opens the lock again. An unstressed
    // value does not close it.
    const std::string rules = std::string(kSimple) + "b - - - - . ' b\nx - - - - + k\n";
    Fixture stressed(rules + "y - - - - . ' iy\n");
    Fixture unstressed(rules + "y - - - - . ~ iy\n");
    EXPECT_EQ(ReadWith(stressed, "batay"), "b ae t ae 'iy");
    EXPECT_EQ(ReadWith(stressed, "baxtay"), "b 'ae * k t ae `iy") << "the second part takes secondary stress";
    EXPECT_EQ(ReadWith(unstressed, "batay"), "b 'ae t ae iy");
}

TEST(LtsLetters, BadTablesAndFullArraysStayInBounds) {
    // A rule that rewrites its letter to two more letters would run past the array and
    // never end; a broken offset points past the pool.
    Fixture grow(std::string(kSimple) + "b - - - bb p\n");
    EXPECT_EQ(ReadWith(grow, "ab").substr(0, 1), "p");
    EXPECT_EQ(ReadWith(grow, std::string(126, 'a') + "b").substr(0, 1), "p");
    Fixture f(kSimple);
    f.rules[f.table.first[1]].output = 0xFFFF;
    f.rules[f.table.first[1]].rctx = 0xFFF0;
    EXPECT_EQ(ReadWith(f, "tak"), "t k");
    // An empty or tiny node pool drops phonemes and insertions silently.
    Fixture s(kSimple);
    EXPECT_EQ(ReadWith(s, "tatas", 0), "");
    EXPECT_EQ(ReadWith(s, "tatas", 2), "'ae s");
    EXPECT_EQ(ReadWith(s, "tasz", 3), "'ae s z") << "no room for t, nor for the ix";
}

TEST(LtsPhones, SuffixVoicingAfterTheStem) {
    Fixture f(kSimple);
    const struct {
        const char* word;
        const char* reading;
    } cases[] = {
        {"patz", "p 'ae t s"},      // z after a voiceless consonant
        {"pasz", "p 'ae s ix z"},   // z after a sibilant
        {"pamz", "p 'ae m z"},
        {"patd", "p 'ae t ix d"},   // d after t
        {"papd", "p 'ae p t"},      // d after another voiceless consonant
        {"pand", "p 'ae n d"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadWith(f, c.word), c.reading) << c.word;
}

TEST(LtsPhones, SyllablesAndStress) {
    Fixture f(std::string(kSimple) + "y - - - - ' ey\nw - - - - < aa\nv - - - - << aa\n");
    const struct {
        const char* word;
        const char* reading;
    } cases[] = {
        // Default stress from the count of syllables.
        {"tata", "t 'ae t ae"},
        {"patatak", "p 'ae t ae t ae k"},   // three: the second only when a consonant ends it
        {"patakta", "p ae t 'ae k t ae"},
        // More than ten syllables: no stress at all.
        {"tatatatatatatatatatata", "t ae t ae t ae t ae t ae t ae t ae t ae t ae t ae t ae"},
        // A rule's value 125 stresses the syllable before, 126 the one two before.
        {"tatwt", "t 'ae t aa t"},
        {"tatatw", "t ae t 'ae t aa"},
        {"tatatv", "t 'ae t ae t aa"},
        // A word starting ax n before a syllable start: the ax is a stressed ah (and the
        // prefix ax n moves the word's stress to the syllable after it).
        {"unta", "'ah n t 'ae"},
        // ix k s before a stressed vowel after an unstressed syllable: ix g z.
        {"ekssy", "ix g z 'ey"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadWith(f, c.word), c.reading) << c.word;
}

TEST(LtsBuiltin, ReadsWordsByTheRules) {
    auto w = std::make_unique<LtsRuleWork>();
    const struct {
        const char* word;
        const char* reading;
    } cases[] = {
        {"graphic", "g r 'ae f ix k"},
        {"GRAPHIC", "g r 'ae f ix k"},
        {"stopped", "s t 'aa p t"},
        {"wanted", "w 'ao n t ix d"},
        {"guard", "g 'aa r d"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(*w, c.word), c.reading) << c.word;
    // Hostile words: every byte, 200 letters, apostrophes only.
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    Read(*w, all);
    Read(*w, std::string(200, 'e'));
    EXPECT_EQ(Read(*w, "''''"), "");
}

// Every byte from 0x80 to 0xFF that code page 1252 or Latin-1 defines has a spoken name when
// spelled: its own, its base letter's, or it is read as a digit or fraction.
TEST(LtsSpelling, EverySignOfTheUpperHalfHasAName) {
    for (int c = 0x80; c <= 0xFF; ++c) {
        if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;   // undefined
        const auto b = static_cast<uint8_t>(c);
        const bool number = c == 0xB2 || c == 0xB3 || c == 0xB9 || (c >= 0xBC && c <= 0xBE);
        EXPECT_TRUE(number || *tts::CharSpelling(b) || *tts::CharSpelling(tts::LtsFold(b))) << std::hex << c;
    }
    EXPECT_STREQ(tts::CharSpelling(0xA3), "p'Wnd");
}

}  // namespace
