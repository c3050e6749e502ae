// The German word rules' shared parts: the five word lists of the storage card, the noun
// forms, the verb and adjective work, and the German word entry. The entry points that the
// language dispatch calls are declared in morph.h; this header holds what the German files
// share with each other, with word prediction and with the tools.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace language {

inline bool GerEndsWith(const std::string& s, const char* end) {
    const size_t n = strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// ---- The word lists (german_lists.cpp) ----

// The longest list line read, and the number of entries each list keeps.
constexpr int GER_LINE_MAX = 99;
constexpr int GER_SHORT_LIST_MAX = 99;
constexpr int GER_LONG_LIST_MAX = 999;
constexpr int GER_VERB_FIELDS = 9;
constexpr int GER_ADJ_FIELDS = 4;

// An irregular verb (infinitive and 8 forms) or adjective (4 fields) entry.
using GerEntry = std::vector<std::string>;

struct GerLists {
    std::vector<std::string> modal, insep_prefix, sep_prefix;
    std::vector<GerEntry> irregular_verbs, irregular_adj;
    // What the last load reported (one line per refused line or missing file), for the
    // inflect tool and the tests.
    std::vector<std::string> messages;
};
extern GerLists ger_lists;

// Loads one list of the files' formats from a device path (the loaders of GerLoadLists):
// one entry a line, or lines of `fields` comma-separated fields. A line of more than
// GER_LINE_MAX characters is skipped with a message box naming its first field; a line with
// too few fields ends the loading (the entries before it stay) with the same box.
std::vector<std::string> GerLoadShortList(const std::string& path, int max_entries);
std::vector<GerEntry> GerLoadFieldList(const std::string& path, int fields, int max_entries);
// The device paths of the five lists.
extern const char* const kGerModalVerbsFile;
extern const char* const kGerInsepPrefixFile;
extern const char* const kGerSepPrefixFile;
extern const char* const kGerIrregularVerbsFile;
extern const char* const kGerIrregularAdjFile;

// 1 when the word is a listed modal verb (case-insensitive).
int GerIsModalVerb(const char* word);
int GerIrregularVerbCount();
// Splits the longest listed prefix off verb (an inseparable one shorter than the verb, or a
// longer separable one): appends it to prefix, sets kind (1 inseparable, 2 separable) and
// returns 1; 0 when none splits off.
int GerSplitPrefix(std::string* verb, std::string* prefix, int* kind);
// The irregular verb entry whose infinitive is the word, null when none.
const GerEntry* GerFindIrregularVerb(const std::string& infinitive);
const GerEntry* GerFindIrregularAdj(const std::string& adjective);

// ---- Nouns (german_noun.cpp) ----

// The endings of plural and genitive indexes (0 none ... 11 "ien"; 12 and above none).
const char* GerEnding(int index);
// The noun fields of an information word: bits 5 to 8, 9 to 12 and 13 to 15 of bytes 0 and 1.
inline int GerUmlautPos(uint32_t info) { return static_cast<int>((info >> 5) & 0xF); }
inline int GerPluralIndex(uint32_t info) { return static_cast<int>((info >> 9) & 0xF); }
inline int GerGenitiveIndex(uint32_t info) { return static_cast<int>((info >> 13) & 0x7); }
inline int GerClass(uint32_t info) { return static_cast<int>((info >> 25) & 0xF); }
inline uint32_t GerSetClass(uint32_t info, int cls) {
    return (info & ~(0xFu << 25)) | (static_cast<uint32_t>(cls & 0xF) << 25);
}
constexpr int GER_NO_PLURAL = 15;
// Plural, dative plural and genitive of a noun (Latin-1, lower or upper case as given); an
// empty text when there is no form.
std::string GerNounPlural(const std::string& word, int umlaut_pos, int plural_index);
std::string GerNounDative(const std::string& word, int umlaut_pos, int plural_index);
std::string GerNounGenitive(const std::string& word, int genitive_index);
// Sets bits 5 to 8 of info from the noun (cleared unless the umlaut choice is Yes).
void GerSetUmlautPosition(uint32_t* info, const char* noun);

// ---- Verbs and adjectives (german_verb.cpp, german_adj.cpp) ----

constexpr int GER_PARTICIPLE_SIZE = 42;

// The German word tools' state.
struct GermanState {
    // The umlaut choice of the noun dialog (1 Yes), which the umlaut position follows.
    int GerUmlautChoice = 0;
    // The last participle made (at most 41 characters; zero-filled when it did not fit), read by
    // word prediction's participle check.
    char GerParticiple[GER_PARTICIPLE_SIZE] = {};
};
extern GermanState gerState;

// The conjugated form (Latin-1, "" for none) of a lower-case word, without the dispatch.
std::string GerConjugate(const std::string& word, int tense, int person, int verb_class);
std::string GerAdjectiveForm(const std::string& word, int ending, int degree, int adj_class);
// The verb rules' orthographic adjustments of a "+"-marked form, and the adjective rules'.
// schwa_stem: the verb ends in -eln or -ern, whose stem drops its e before an e ending.
std::string GerAdjustVerb(std::string form, bool schwa_stem = true);
std::string GerAdjustAdjective(std::string form);
// Adds the subjunctive forms of a verb (text with or without stem marks, its header) to word
// prediction's form list; count in and out. Returns 1.
int GerSubjunctiveForms(const char* word, uint32_t header, int* count);

// ---- Word entry (german_entry.cpp) ----

// The word classes the word type menu chooses (an adjective choice is its adjective class).
constexpr int GER_CHOICE_OTHER = 0, GER_CHOICE_NOUN = 1, GER_CHOICE_VERB_FORM = 3, GER_CHOICE_REGULAR_VERB = 4,
              GER_CHOICE_IRREGULAR_VERB = 5;
// The class a word takes from a word type choice: a new word takes the choice; a word already
// in the dictionary (existing_class) may only gain a use (a verb form or an adjective used as
// a noun, a regular verb with irregular forms) or be classified when it has no class yet.
// -1 when the choice is refused.
int GerEntryClass(int choice, bool existing, int existing_class);
// The message line of the entry's menus, from the prompt text and the word: one text
// "PROMPT - WORD", or, when that would be 256 characters or longer, "PROMPT -" and the word
// (each cut to 252 characters and "..." past 256).
void GerEntryMessage(const char* prompt, const char* word, std::string* first, std::string* second);
// The ending index of a key place of the plural (genitive) ending menu, -1 for none.
int GerEndingOfKey(int key, bool genitive);
// A noun's information word from the noun dialog: plural index (GER_NO_PLURAL without a
// plural), umlaut position (GerUmlautChoice), genitive index and gender; the class and the
// other bytes stay.
uint32_t GerNounInfo(uint32_t info, const char* noun, bool has_plural, int plural_index, int genitive_index, int gender);
inline int GerGender(uint32_t info) { return static_cast<int>((info >> 29) & 0x7); }
// The question that shows a word's generated forms: the format filled with the word, then for
// each form a blank and "-" with what follows the word in it, or the whole form; a form that
// would make the text 256 characters or longer is left out with all after it.
std::string GerFormsQuestion(const char* format, const std::string& word, const std::vector<std::string>& forms);

}  // namespace language
