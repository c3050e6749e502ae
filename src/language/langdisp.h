// The language dispatch: the one place where the Language setting picks the German or the
// French word rules. For English and both Spanish variants every entry point reports "no
// result". The inflection entry points take a word in the caller's buffer, which must hold
// MORPH_RESULT_MAX bytes: a result is copied over the word. Each entry point leaves a `morph` line in the trace.
#pragma once
#include <cstdint>

namespace ui {
struct MenuItem;
}

namespace language {

// The longest inflected word and its terminator.
constexpr int MORPH_RESULT_MAX = 128;

// 1 when a result was produced (and copied over word), else 0.
int LangMorphNoun(char* word, int form);
int LangMorphVerb(char* word, int tense, int person, int verb_class);
int LangMorphAdjective(char* word, int code, int degree, int adj_class, int adj_code);
// The common road of the three with a word of size bytes (the editor's word when word is
// null): no result when it does not fit.
int LangMorphNounIn(char* word, int size, int form);
int LangMorphVerbIn(char* word, int size, int tense, int person, int verb_class);
int LangMorphAdjectiveIn(char* word, int size, int code, int degree, int adj_class, int adj_code);

// Puts a text out as a typed word: into the current editor at the caret, to the computer
// (Output on, DelayedOutput off, link up, message window or notebook) and to speech.
void LangOutputWord(const char* text);
// The tense menu, then the person menu unless the tense has none: 1 with both codes set, 0
// when a menu was cancelled or the language has no menus.
int LangConjugationMenu(int* tense, int* person);
// German: the infinitive of the irregular verb whose form is the word's longest listed
// ending, with the rest of the word in front ("none" when no form matches); out holds size
// bytes. 1 when an infinitive was found.
int LangIrregularInfinitive(char* out, int size, const char* word);
// German: 1 when the word is the present or past participle of its irregular infinitive.
int LangIsParticiple(const char* word);

// The item number chosen in a language menu, -1 while none was chosen.
extern int MenuChoice;
// Option functions of the language menus: on select, MenuPickNumbered numbers the key places of
// a two-column menu 1 to 4 down column 0 and 5 to 8 down column 3 into MenuChoice and ends the
// menu; MenuEnd only ends it (Cancel).
void MenuPickNumbered(int action, int key, const ui::MenuItem* item);
void MenuEnd(int action, int key, const ui::MenuItem* item);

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
