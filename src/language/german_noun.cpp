// German nouns: plural, dative plural, genitive and the use as a noun (MORPH-NOUN), and the
// umlaut position that the noun dialog works out for the plural.
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/crt.h"
#include "german.h"
#include "langdisp.h"
#include "morph.h"
#include "wpdbase.h"

namespace language {

constinit GermanState gerState;

namespace {

// Endings of the plural and genitive indexes; index 0 and 12 and above give none.
constexpr const char* kEndings[] = {"", "n", "en", "ns", "s", "es", "ses", "e", "er", "se", "nen", "ien"};

// The umlaut of a, o, u (either case) in Latin-1; other characters stay.
char Umlaut(char c) {
    switch (c) {
        case 'a': return '\xE4';
        case 'o': return '\xF6';
        case 'u': return '\xFC';
        case 'A': return '\xC4';
        case 'O': return '\xD6';
        case 'U': return '\xDC';
        default: return c;
    }
}

bool IsVowel(char c) { return c && strchr("aeiou\xE4\xF6\xFC", c) != nullptr; }

std::string WithoutMarks(const char* word) {
    std::string s;
    for (const char* p = word; *p; ++p)
        if (*p != '~') s += *p;
    return s;
}

}  // namespace

const char* GerEnding(int index) { return index >= 0 && index < 12 ? kEndings[index] : ""; }

std::string GerNounPlural(const std::string& word, int umlaut_pos, int plural_index) {
    if (plural_index == GER_NO_PLURAL || plural_index < 0 || word.empty()) return "";
    std::string plural = word;
    const int n = static_cast<int>(plural.size());
    if (umlaut_pos > 0 && umlaut_pos <= n) plural[n - umlaut_pos] = Umlaut(plural[n - umlaut_pos]);
    if (plural_index == 2 && n > 2) {
        if (GerEndsWith(plural, "um") || GerEndsWith(plural, "us"))
            plural.resize(n - 2);
        else if (GerEndsWith(plural, "a"))
            plural.resize(n - 1);
    }
    return plural + GerEnding(plural_index);
}

std::string GerNounDative(const std::string& word, int umlaut_pos, int plural_index) {
    std::string plural = GerNounPlural(word, umlaut_pos, plural_index);
    if (plural.empty()) return "";
    if (!GerEndsWith(plural, "n") && !GerEndsWith(plural, "s")) plural += 'n';
    return plural;
}

std::string GerNounGenitive(const std::string& word, int genitive_index) {
    return word.empty() ? "" : word + GerEnding(genitive_index);
}

void GerSetUmlautPosition(uint32_t* info, const char* noun) {
    *info &= ~(0xFu << 5);
    const int n = static_cast<int>(strlen(noun));
    if (gerState.GerUmlautChoice != 1 || n < 2) return;
    int i = n - 1;
    while (i > 0 && IsVowel(noun[i])) --i;
    if (i == 0) return;
    int position = 0;
    for (; i >= 0; --i) {
        const char c = static_cast<char>(frame::tolower(static_cast<uint8_t>(noun[i])));
        if (c == 'a' || c == 'o') {
            position = n - i;
            break;
        }
        if (c == '\xE4' || c == '\xF6' || c == '\xFC') return;  // an umlaut is there already
        if (c == 'u' && i > 0) {
            const char before = noun[i - 1];
            if (!IsVowel(before)) {
                position = n - i;
                break;
            }
            if (strchr("eio\xE4", before)) return;  // eu, iu, ou, äu
            if (before == 'a') {                     // au: the a takes the umlaut
                position = n - (i - 1);
                break;
            }
        }
    }
    // A vowel more than 15 places from the end does not fit the field: no umlaut.
    if (position > 0 && position <= 15) *info |= static_cast<uint32_t>(position) << 5;
}

void GermanNounForm(const char* word, int form) {
    int umlaut = 0, plural = 0, genitive = 0;
    char probe[MORPH_RESULT_MAX];
    snprintf(probe, sizeof probe, "%s", word);
    int ordinal = WpFindWord(probe);
    if (ordinal == 0) ordinal = WpFindExactWord(probe);
    uint32_t info = 0;
    char text[WP_MAX_WORD + 1];
    if (ordinal > 0 && WpGetWordText(ordinal, &info, text)) {
        const int cls = GerClass(info);
        if (cls == 1 || cls == 2 || cls == 12 || cls == 13) {
            umlaut = GerUmlautPos(info);
            plural = GerPluralIndex(info);
            genitive = GerGenitiveIndex(info);
        } else if (cls == 4 || cls == 5) {
            genitive = 4;  // a verb used as a noun: des Laufens, no plural ending
        } else {
            return;
        }
    } else {
        if (form == 1 || form == 3) return;
        genitive = plural = 4;
    }
    const std::string w = WithoutMarks(word);
    std::string result;
    switch (form) {
        case 1: result = GerNounPlural(w, umlaut, plural); break;
        case 2: result = GerNounGenitive(w, genitive); break;
        case 3: result = GerNounDative(w, umlaut, plural); break;
        case 4: result = w; break;
        default: return;
    }
    if (result.empty()) return;
    result[0] = static_cast<char>(frame::toupper(static_cast<uint8_t>(result[0])));
    MorphSetResult(result.c_str());
}

}  // namespace language
