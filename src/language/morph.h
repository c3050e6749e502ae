// What the language dispatch shares with the German and the French word rules: the result of
// the inflection running now, and the routines of each language that the dispatch calls.
// Every routine takes its word as the dispatch prepared it (nouns lower-cased and cut at their
// first blank, other words without trailing blanks) and gives its result through
// MorphSetResult, or none.
#pragma once
#include <cstdint>

namespace language {

// The result buffer's size: French verb forms may run to 255 bytes; the dispatch gives no
// result when one does not fit the caller's MORPH_RESULT_MAX bytes.
constexpr int MORPHED_WORD_SIZE = 256;

// The result of the inflection running now: MORPHED_WORD_SIZE zero-filled bytes while set,
// null between operations (the dispatch frees it before it returns).
extern char* MorphedWord;
// Sets the result to the text (an empty text, or one of MORPHED_WORD_SIZE bytes or more, gives
// none). False when there is no result afterwards.
bool MorphSetResult(const char* text);

// ---- German (the German word rules) ----
void GermanNounForm(const char* word, int form);
void GermanConjugate(const char* word, int tense, int person, int verb_class);
void GermanAdjective(const char* word, int code, int degree, int adj_class);
// The tense menu, then the person menu unless the tense has no persons: 1 with both codes set,
// 0 when either menu was cancelled.
int GermanConjugationMenu(int* tense, int* person);
// Classifies and stores a word the user adds (Add A Word). replace: an entry of the word is
// replaced; info: the word's existing information word, or null. 1 when stored.
int GermanWordEntry(const char* word, int replace, const uint32_t* info);
// Loading and freeing the German word lists (word prediction's start and stop in German).
void GerLoadLists();
void GerFreeLists();

// ---- French (the French word rules) ----
void FrenchNounPlural(const char* word);
void FrenchConjugate(const char* word, int tense, int person, int verb_class);
void FrenchAdjective(const char* word, int code, int adj_class, int adj_code);
int FrenchConjugationMenu(int* tense, int* person);
int FrenchWordEntry(const char* word, const uint32_t* info);

}  // namespace language
