// The French word rules' tables and forms, shared by the rules (french.cpp), their menus and word
// entry (french_menu.cpp) and the tests. All texts are Latin-1, lower case; "_" stands for the
// non-breaking space inside a word.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace language {

// French word classes (the dictionary information word's class field).
constexpr int FR_INVARIABLE = 0, FR_NOUN = 1, FR_VERB_FORM = 3, FR_REGULAR_VERB = 4, FR_IRREGULAR_VERB = 5,
              FR_REGULAR_ADJECTIVE = 6, FR_CODED_ADJECTIVE = 7;
// The longest word the rules take (the dispatch's word buffers), and the non-breaking space
// that "_" stands for.
constexpr size_t FR_WORD_MAX = 127;
constexpr char FR_NBSP = static_cast<char>(0xA0);
// The adjective code that has its forms all alike (the word itself).
constexpr int FR_ADJ_INVARIABLE = 15;

// The dictionary information word's French fields.
inline int FrClass(uint32_t info) { return static_cast<int>((info >> 25) & 0xF); }
inline int FrPluralMode(uint32_t info) { return static_cast<int>((info >> 29) & 0x7); }
inline int FrAdjCode(uint32_t info) { return static_cast<int>((info >> 5) & 0xF); }
inline uint32_t FrSetClass(uint32_t info, int cls) { return (info & ~(0xFu << 25)) | (static_cast<uint32_t>(cls & 0xF) << 25); }
inline uint32_t FrSetPluralMode(uint32_t info, int mode) {
    return (info & ~(0x7u << 29)) | (static_cast<uint32_t>(mode & 0x7) << 29);
}
inline uint32_t FrSetAdjCode(uint32_t info, int code) { return (info & ~(0xFu << 5)) | (static_cast<uint32_t>(code & 0xF) << 5); }

// ---- Tables (french_tables.cpp), converted to Latin-1 on first use ----

struct FrNounException {
    std::string word, ending;
};
struct FrAdjException {
    std::string word;
    int code;
};
struct FrSpecialStem {
    std::string word, stem;
};
// Columns: 0 infinitive or its ending, 1 present participle, 2 past participle, 3 present stem,
// 4 future stem, 5 subjunctive stem, 6 to 11 the present forms of the first, second and third
// person singular and plural.
struct FrIrregularVerb {
    std::string col[12];
};
// One rewrite command of the verb rules: the step it belongs to, its branch within the step,
// when the branch applies, and the command.
enum class FrWhen { Always, IfInfinitive, UnlessInfinitive, ExactInfinitive, TableVerb, Otherwise, Prefixed };
struct FrRewrite {
    int step;
    char branch;
    FrWhen when;
    std::string pattern;   // the infinitive pattern of IfInfinitive, UnlessInfinitive, ExactInfinitive
    std::string command;
};
struct FrTables {
    std::vector<FrNounException> noun_exceptions;
    std::vector<std::string> noun_rules;
    std::vector<std::string> adj_code_text;   // indexed 0 to 15
    std::vector<FrAdjException> adj_exceptions;
    std::vector<FrSpecialStem> special_stems;
    std::vector<std::string> coded_adj_rules, regular_adj_rules;
    std::vector<FrIrregularVerb> verbs;
    std::vector<FrRewrite> verb_rules;
    // The singular present endings: e-set, s-set, is-set, subjunctive set.
    std::string e_set[3], s_set[3], is_set[3], subj_set[3];
};
const FrTables& FrenchTables();

// ---- Forms without the dictionary (french.cpp); "" when there is none ----

// The plural in a plural mode: 0 the whole word, 1 the part before the first "-" or "_",
// 2 every part (at most 4), 3 invariable.
std::string FrenchPluralForm(const std::string& word, int mode);
// An adjective form (1 masculine singular, 2 feminine singular, 3 masculine plural,
// 4 feminine plural, 5 masculine special) of an adjective of class 6 or 7 with its code.
std::string FrenchAdjectiveForm(const std::string& word, int form, int adj_class, int adj_code);
// A verb form (tense 1 to 8, person 1 to 7) of a lower-case infinitive, with the reflexive
// pronoun when the infinitive has one ("s'" or "se_"); "_" stays "_".
// A regular verb (class 4) takes its group's rules, any other class the irregular table's row
// when the word ends with one of its infinitives.
std::string FrenchVerbForm(const std::string& word, int tense, int person, int verb_class = FR_IRREGULAR_VERB);
// The code the adjective exceptions give the word, -1 when it is not listed.
int FrenchAdjectiveCode(const std::string& word);
// The row of the irregular verb table whose infinitive ending the word has, -1 when none.
int FrenchIrregularRow(const std::string& word);
// The plural a compound noun's plural mode gives, or the word itself (word entry's question).
std::string FrenchPluralOf(const std::string& word, int mode);

}  // namespace language
