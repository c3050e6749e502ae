// The language dispatch: the one place where the Language setting picks the German or the
// French word rules. For English and both Spanish variants every entry point reports "no
// result". The inflection entry points take a word in the caller's buffer, which must hold
// MORPH_RESULT_MAX bytes: a result is copied over the word. Placeholders for German and
// French until their rules exist: each leaves a "stub" line in the trace and gives no result.
#pragma once
#include <cstdint>

namespace language {

// The longest inflected word and its terminator.
constexpr int MORPH_RESULT_MAX = 128;

// 1 when a result was produced (and copied over word), else 0.
int LangMorphNoun(char* word, int form);
int LangMorphVerb(char* word, int tense, int person, int verb_class);
int LangMorphAdjective(char* word, int code, int degree, int adj_class, int adj_code);

// Look-ups of stem-marked words ("~" ends a stem) in the prediction dictionary; each gives the
// word's ordinal, 0 when none. WpFindStemmedWord finds the word through its longest stem of at
// least shortest letters, copies the dictionary's text over word (which must hold
// MORPH_RESULT_MAX bytes) and its header into info; words shorter than 3 or longer than 30
// letters are refused. WpFindExactWord finds the entry whose text is the word itself;
// WpLookupWord looks the word up directly, then as WpFindExactWord, and copies the
// dictionary's text over it.
int WpFindStemmedWord(char* word, uint32_t* info, int shortest);
int WpFindExactWord(const char* word);
int WpLookupWord(char* word);

}  // namespace language
