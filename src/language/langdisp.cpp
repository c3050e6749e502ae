// The language dispatch of the word rules: noun, verb and adjective inflection, word output,
// the conjugation menus and the option functions of the language menus. Outside German and
// French every operation gives no result.
#include "langdisp.h"
#include "morph.h"

#include <cstdio>
#include <cstring>

#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/serial.h"
#include "german.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/review.h"
#include "wordpred.h"
#include "wpdbase.h"

namespace language {

namespace {

constexpr int LANG_GERMAN = 1, LANG_FRENCH = 2;

}  // namespace

// Either null or a heap buffer of MORPHED_WORD_SIZE bytes owned here. MorphSetResult fills it, and
// MorphRoad frees it at the start and again before its last return, so a result does not outlive
// the call that made it.
char* MorphedWord = nullptr;

// The former result is dropped first, so a null, empty or too long text leaves MorphedWord null,
// which MorphRoad takes as no result. For the same reason text must not point into MorphedWord
// itself: it would be freed before it is read.
bool MorphSetResult(const char* text) {
    delete[] MorphedWord;
    MorphedWord = nullptr;
    if (!text || !text[0] || strnlen(text, MORPHED_WORD_SIZE) >= static_cast<size_t>(MORPHED_WORD_SIZE)) return false;
    // The empty parentheses zero the buffer. The copy below leaves out the terminator and relies
    // on this.
    MorphedWord = new char[MORPHED_WORD_SIZE]();
    memcpy(MorphedWord, text, strlen(text));
    return true;
}

namespace {

// The order matters: MorphRoad uses the value as an index into its trace names.
enum class Kind { Noun, Verb, Adjective };

// Sends the computer's delete command n times; false (and the link marked down) when a send
// fails.
void SendDeletes(int n) {
    const char* del = frame::status.SerialDel;
    const int length = static_cast<int>(strlen(del));
    if (length == 0) return;
    for (int i = 0; i < n; ++i) {
        char copy[64];
        snprintf(copy, sizeof copy, "%s", del);
        if (device::SendToHost(copy, length, 0) <= 0) {
            // This also stops LangOutputWord, which MorphRoad calls next, from sending the new
            // word behind an old one that was not fully deleted.
            device::bOutputEnabled.store(0);
            return;
        }
    }
}

// The common road of the three entry points: prepares the word (or the editor's word before
// the caret when word is null), calls the language's routine, and puts the result over the
// word (when it fits size bytes) or out at the caret.
int MorphRoad(Kind kind, char* word, int size, const int* args, const char* trace_args) {
    // The language routines hand their result over in MorphedWord, not by a return value, so a
    // leftover from before would pass for the result of this call.
    delete[] MorphedWord;
    MorphedWord = nullptr;
    const int language = frame::status.Language;
    if (language == 0) return 0;
    char scratch[64] = {};
    char* w = word;
    int typed = 0;
    if (word) {
        if (size <= 0) return 0;
        if (kind == Kind::Noun) {
            // A noun is cut at its first space and lowered in the caller's own buffer. That change
            // stays even when no form is found.
            for (char* p = word; *p; ++p) {
                if (*p == ' ') {
                    *p = 0;
                    break;
                }
                *p = static_cast<char>(frame::tolower(static_cast<uint8_t>(*p)));
            }
        } else {
            // Only trailing spaces go, so spaces inside a verb or adjective text survive; at least
            // one character is kept.
            size_t n = strnlen(word, static_cast<size_t>(size));
            while (n > 1 && word[n - 1] == ' ') word[--n] = 0;
        }
    } else {
        int end_of_text = 0, fragment_end = 0;
        const int max = kind == Kind::Adjective ? 63 : 32;
        typed = WpGetFragment(scratch, max, &end_of_text, &fragment_end, 1, 1);
        if (typed <= 0) return 0;
        w = scratch;
        // One delete more than the count WpGetFragment returned: a count of 5 sends the delete
        // command 6 times.
        typed += 1;
    }
    if (strnlen(w, MORPH_RESULT_MAX) >= static_cast<size_t>(MORPH_RESULT_MAX)) return 0;
    const std::string before = w;  // the word as it was, for the trace
    // Each routine takes its own choice of args. For adjectives German uses code, degree and
    // class, while French leaves out the degree and takes code, class and adjective code. Any
    // other language calls nothing and ends in the "none" trace.
    if (language == LANG_GERMAN) {
        if (kind == Kind::Noun) GermanNounForm(w, args[0]);
        if (kind == Kind::Verb) GermanConjugate(w, args[0], args[1], args[2]);
        if (kind == Kind::Adjective) GermanAdjective(w, args[0], args[1], args[2]);
    } else if (language == LANG_FRENCH) {
        if (kind == Kind::Noun) FrenchNounPlural(w);
        if (kind == Kind::Verb) FrenchConjugate(w, args[0], args[1], args[2]);
        if (kind == Kind::Adjective) FrenchAdjective(w, args[0], args[2], args[3]);
    }
    int done = 0;
    if (MorphedWord) {
        if (frame::status.CapsLock) ui::UpperCaseText(MorphedWord);
        const size_t n = strnlen(MorphedWord, MORPHED_WORD_SIZE);
        if (word) {
            // A result that does not fit the caller's word is no result: the word stays.
            if (n < static_cast<size_t>(size) && n < static_cast<size_t>(MORPH_RESULT_MAX)) {
                // The test above leaves room for the terminator copied here: with a size of 10 a
                // result of 9 characters fits and one of 10 does not.
                memcpy(word, MorphedWord, n + 1);
                done = 1;
            }
        } else if (n + 2 <= static_cast<size_t>(MORPHED_WORD_SIZE)) {
            // The deletes must go out before LangOutputWord sends the new word, or they would
            // erase the new word instead of the old one.
            if (frame::status.Output && !frame::status.DelayedOutput && device::bOutputEnabled.load()) SendDeletes(typed);
            ui::EditorReplaceWord(ui::edState.crntedit, 0);
            std::string out = std::string(MorphedWord, n) + " ";
            LangOutputWord(out.c_str());
            done = 1;
        }
    }
    const char* names[] = {"noun", "verb", "adj"};
    if (done && word)
        plat::trace("morph", "%s \"%s\" %s \"%s\"", names[static_cast<int>(kind)], plat::trace_quoted(before, {.latin1 = true}).c_str(), trace_args,
                    plat::trace_quoted(word, {.latin1 = true}).c_str());
    else if (done)
        plat::trace("morph", "%s \"%s\" %s \"%s\"", names[static_cast<int>(kind)], plat::trace_quoted(before, {.latin1 = true}).c_str(), trace_args,
                    plat::trace_quoted(MorphedWord, {.latin1 = true}).c_str());
    else
        plat::trace("morph", "%s \"%s\" %s none", names[static_cast<int>(kind)], plat::trace_quoted(before, {.latin1 = true}).c_str(), trace_args);
    // Freed only now because the trace above still reads it.
    delete[] MorphedWord;
    MorphedWord = nullptr;
    return done;
}

}  // namespace

// A null word means the word before the editor's caret. Otherwise size is the whole buffer with
// its terminator. The result is 1 only when a form was written back or put out.
int LangMorphNounIn(char* word, int size, int form) {
    const int args[4] = {form, 0, 0, 0};
    char t[32];
    snprintf(t, sizeof t, "%d", form);
    return MorphRoad(Kind::Noun, word, size, args, t);
}

int LangMorphVerbIn(char* word, int size, int tense, int person, int verb_class) {
    const int args[4] = {tense, person, verb_class, 0};
    char t[48];
    snprintf(t, sizeof t, "%d %d %d", tense, person, verb_class);
    return MorphRoad(Kind::Verb, word, size, args, t);
}

int LangMorphAdjectiveIn(char* word, int size, int code, int degree, int adj_class, int adj_code) {
    const int args[4] = {code, degree, adj_class, adj_code};
    char t[64];
    snprintf(t, sizeof t, "%d %d %d %d", code, degree, adj_class, adj_code);
    return MorphRoad(Kind::Adjective, word, size, args, t);
}

// The three short forms promise a buffer of MORPH_RESULT_MAX bytes; a caller with a smaller one
// must use the "In" form and pass its size.
int LangMorphNoun(char* word, int form) { return LangMorphNounIn(word, MORPH_RESULT_MAX, form); }
int LangMorphVerb(char* word, int tense, int person, int verb_class) {
    return LangMorphVerbIn(word, MORPH_RESULT_MAX, tense, person, verb_class);
}
int LangMorphAdjective(char* word, int code, int degree, int adj_class, int adj_code) {
    return LangMorphAdjectiveIn(word, MORPH_RESULT_MAX, code, degree, adj_class, adj_code);
}

// Editor, computer and speech are served independently: without a current editor nothing is sent
// to the computer, but the word is still spoken.
void LangOutputWord(const char* text) {
    ui::Editor* ed = ui::edState.crntedit;
    if (ed) ui::EditorAddText(ed, text);
    if (frame::status.Output && !frame::status.DelayedOutput && device::bOutputEnabled.load() && ed &&
        (ed == ui::edState.workspace || ed == ui::edState.notebook)) {
        std::string copy = text;
        device::SendToHost(copy.data(), static_cast<int>(copy.size()), 0);
    }
    if (frame::status.SpeechOn) speech::SpeakString(text);
}

int LangConjugationMenu(int* tense, int* person) {
    const int language = frame::status.Language;
    if (language != LANG_GERMAN && language != LANG_FRENCH) return 0;
    // The language's menu may replace the current table, so the caller's table and item count are
    // kept and put back whatever the outcome.
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    const int got = language == LANG_GERMAN ? GermanConjugationMenu(tense, person) : FrenchConjugationMenu(tense, person);
    ui::MenuSetCurrent(table, count);
    return got == 1 ? 1 : 0;
}

// Looks for the longest listed form that ends the word and swaps it for the entry's first text,
// keeping what stands before it. With an entry of "gehen" and "ging", "aufging" keeps its first 3
// letters and gives "aufgehen". On every failure with a positive size, out holds "none".
int LangIrregularInfinitive(char* out, int size, const char* word) {
    if (size <= 0) return 0;
    snprintf(out, static_cast<size_t>(size), "none");
    if (frame::status.Language != LANG_GERMAN || !word) return 0;
    const std::string w = word;
    const GerEntry* best = nullptr;
    size_t best_length = 0;
    for (const GerEntry& e : ger_lists.irregular_verbs)
        for (size_t f = 1; f < e.size(); ++f) {
            const std::string& form = e[f];
            // The strict comparison lets the first of equally long forms win and keeps an empty
            // form from matching.
            if (form.size() > best_length && w.size() >= form.size() &&
                w.compare(w.size() - form.size(), form.size(), form) == 0) {
                best = &e;
                best_length = form.size();
            }
        }
    if (!best) return 0;
    const std::string infinitive = w.substr(0, w.size() - best_length) + (*best)[0];
    if (infinitive.size() >= static_cast<size_t>(size)) return 0;
    snprintf(out, static_cast<size_t>(size), "%s", infinitive.c_str());
    return 1;
}

// Checks by a round trip: the infinitive is conjugated again in tenses 6 and 7, and one of the
// results must equal the word exactly.
int LangIsParticiple(const char* word) {
    char infinitive[MORPH_RESULT_MAX];
    if (LangIrregularInfinitive(infinitive, sizeof infinitive, word)) {
        for (int tense = 6; tense <= 7; ++tense) {
            char form[MORPH_RESULT_MAX];
            // A fresh copy for each tense, as LangMorphVerb writes its result over the infinitive.
            snprintf(form, sizeof form, "%s", infinitive);
            if (LangMorphVerb(form, tense, 7, 5) && strcmp(form, word) == 0) return 1;
        }
    }
    memset(gerState.GerParticiple, 0, sizeof gerState.GerParticiple);
    return 0;
}

int MenuChoice = -1;

void MenuPickNumbered(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int row = (key >> 4) & 0xF, column = key & 0xF;
    // Numbers run down four rows, then on to the next item three columns to the right: key 0x00
    // gives 1, 0x30 gives 4, 0x03 gives 3 + 1 + 1 = 5 and 0x33 gives 8. Items must start at
    // columns 0, 3, 6 and so on, since key 0x01 would give 2, the same as 0x10.
    MenuChoice = row + column + column / 3 + 1;
    ui::MenuEnd();
}

// Closes the menu without touching MenuChoice, so a value set beforehand still shows that nothing
// was picked.
void MenuEnd(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) ui::MenuEnd();
}

// On success word is overwritten with the entry's text, marks included, so it needs
// MORPH_RESULT_MAX bytes; on 0 it is unchanged. With "mach~" and "mach~en" in the dictionary,
// "machen" is probed as "machen~", "mache~" and "mach~"; the stem of 4 then builds "mach~en",
// whose ordinal is returned.
int WpFindStemmedWord(char* word, uint32_t* info, int shortest) {
    // Each round finds the word's longest stem in the dictionary, then the stem with the rest of
    // the word; a miss starts again from the built text with a longer shortest stem. The stem
    // grows by one letter a round, so the rounds end.
    char given[MORPH_RESULT_MAX];
    snprintf(given, sizeof given, "%s", word);
    for (int round = 0; round < 32; ++round) {
        const int n = static_cast<int>(strlen(given));
        if (n > 30 || n < 3 || n <= shortest) return 0;
        char lower[MORPH_RESULT_MAX];
        for (int i = 0; i <= n; ++i) lower[i] = static_cast<char>(frame::tolower(static_cast<uint8_t>(given[i])));
        // The longest stem of the word that the dictionary holds with its mark.
        int stem = n;
        char probe[MORPH_RESULT_MAX];
        int found = 0;
        for (; stem >= shortest - 1 && stem >= 0; --stem) {
            // A stem already ending in a mark would be probed with two.
            if (stem > 0 && lower[stem - 1] == '~') continue;
            snprintf(probe, sizeof probe, "%.*s~", stem, lower);
            if ((found = WpFindWord(probe)) != 0) break;
        }
        if (!found) return 0;
        // The stem, its mark and the rest of the word (marks the word already holds there
        // are skipped).
        char built[MORPH_RESULT_MAX];
        int b = snprintf(built, sizeof built, "%.*s~", stem, lower);
        for (int i = stem; i < n && b < MORPH_RESULT_MAX - 1; ++i)
            if (lower[i] != '~') built[b++] = lower[i];
        built[b] = 0;
        const int ordinal = WpFindWord(built);
        if (ordinal) {
            uint32_t header = 0;
            char text[WP_MAX_WORD + 1];
            if (!WpGetWordText(ordinal, &header, text)) return 0;
            snprintf(word, MORPH_RESULT_MAX, "%s", text);
            if (info) *info = header;
            return ordinal;
        }
        // The round found the same stem again and built nothing new, so another would repeat it.
        // If "mach~en" is missing, the second round ends here.
        if (strcmp(built, given) == 0) return 0;
        snprintf(given, sizeof given, "%s", built);
        // The search goes down to shortest - 1, so the next round can reach this stem again but
        // none shorter.
        shortest = stem + 1;
    }
    return 0;
}

namespace {

// strcmp of two texts with their "~" marks skipped.
int CompareUnmarked(const char* a, const char* b) {
    for (;; ++a, ++b) {
        while (*a == '~') ++a;
        while (*b == '~') ++b;
        // Bytes are compared unsigned, so accented Latin-1 letters sort after the plain ones.
        if (*a != *b || !*a) return static_cast<int>(static_cast<uint8_t>(*a)) - static_cast<uint8_t>(*b);
    }
}

}  // namespace

// Starts at the entry WpFindStemmedWord gives and walks up the ordinals until an entry equals the
// word or sorts after it. This relies on ordinals following the order of the texts without marks.
int WpFindExactWord(const char* word) {
    char probe[MORPH_RESULT_MAX];
    snprintf(probe, sizeof probe, "%s", word);
    uint32_t info = 0;
    int ordinal = WpFindStemmedWord(probe, &info, 2);
    if (ordinal == 0) return 0;
    for (int guard = 0; guard < WP_MAX_WORDS; ++guard, ++ordinal) {
        char text[WP_MAX_WORD + 1];
        if (!WpGetWordTextOnly(ordinal, text)) return 0;
        // Stem marks do not count: "machen" is the entry "mach~en".
        const int c = CompareUnmarked(text, word);
        if (c == 0) return ordinal;
        if (c > 0) return 0;
    }
    return 0;
}

// The direct lookup comes first; the walk then finds words stored with marks the caller did not
// write. On success word receives the stored spelling with its marks, so it needs MORPH_RESULT_MAX
// bytes.
int WpLookupWord(char* word) {
    int ordinal = WpFindWord(word);
    if (ordinal == 0) ordinal = WpFindExactWord(word);
    if (ordinal == 0) return 0;
    char text[WP_MAX_WORD + 1];
    if (!WpGetWordTextOnly(ordinal, text)) return 0;
    snprintf(word, MORPH_RESULT_MAX, "%s", text);
    return ordinal;
}

}  // namespace language
