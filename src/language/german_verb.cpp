// German verbs: conjugation (MORPH-VERB) over the irregular verb list and the prefix lists,
// the orthographic adjustments of the "+"-marked forms, the subjunctive forms that word
// prediction offers, and the tense and person menus.
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/crt.h"
#include "german.h"
#include "langdisp.h"
#include "morph.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "wordpred.h"
#include "wpdbase.h"

namespace language {

namespace {

bool IsVerbClass(int cls) { return cls == 2 || cls == 3 || cls == 4 || cls == 5 || cls == 10 || cls == 11; }
bool ConsultsList(int cls) { return cls != 4 && cls != 10; }

// The ordinal of a dictionary word (directly, else through its stem), 0 when none.
int DictionaryOrdinal(const std::string& word) {
    if (word.empty() || word.size() >= static_cast<size_t>(MORPH_RESULT_MAX)) return 0;
    char probe[MORPH_RESULT_MAX];
    snprintf(probe, sizeof probe, "%s", word.c_str());
    const int ordinal = WpFindWord(probe);
    return ordinal != 0 ? ordinal : WpFindExactWord(probe);
}

// The verb class of a dictionary word (directly, else through its stem), 0 when none.
int DictionaryClass(const std::string& word) {
    if (word.empty() || word.size() >= static_cast<size_t>(MORPH_RESULT_MAX)) return 0;
    char probe[MORPH_RESULT_MAX];
    snprintf(probe, sizeof probe, "%s", word.c_str());
    int ordinal = WpFindWord(probe);
    if (ordinal == 0) ordinal = WpFindExactWord(probe);
    uint32_t info = 0;
    char text[WP_MAX_WORD + 1];
    if (ordinal <= 0 || !WpGetWordText(ordinal, &info, text)) return 0;
    return GerClass(info);
}

// Whether a prefix may be split off leaving rest: the rest must keep a vowel in front of its
// ending ("beten", "erben" and "ernten" keep their "be" and "er"), and a separable prefix
// splits off only in front of a known verb ("antworten" keeps its "an") unless no dictionary
// is loaded.
bool RestIsVerb(const std::string& rest, int kind) {
    std::string stem = rest;
    if (GerEndsWith(stem, "en")) stem.resize(stem.size() - 2);
    else if (GerEndsWith(stem, "n")) stem.resize(stem.size() - 1);
    bool vowel = false;
    for (char c : stem) vowel = vowel || strchr("aeiouy\xE4\xF6\xFC", c);
    if (!vowel) return false;
    if (kind == 1 || WpWordCount() == 0) return true;
    if (GerFindIrregularVerb(rest) || DictionaryOrdinal(rest) > 0) return true;
    // A separable prefix before an inseparable one: "anerkennen".
    std::string inner = rest, prefix;
    int inner_kind = 0;
    return GerSplitPrefix(&inner, &prefix, &inner_kind) && inner_kind == 1 && RestIsVerb(inner, 1) &&
           (GerFindIrregularVerb(inner) || DictionaryOrdinal(inner) > 0);
}

// One prefix split under the rule above. No separable prefix follows an inseparable one
// ("verabschieden" is ver + abschieden as a whole: verabschiedet).
bool SplitOne(std::string* v, std::string* collected, int* kind) {
    std::string rest = *v, prefix;
    int k = 0;
    if (!GerSplitPrefix(&rest, &prefix, &k) || !RestIsVerb(rest, k)) return false;
    if (*kind == 1 && k == 2) return false;
    *v = rest;
    collected->append(prefix);
    *kind = k;
    return true;
}

// Turns the last of a, o, u in the text into its umlaut.
std::string UmlautLast(std::string s) {
    for (size_t i = s.size(); i-- > 0;) {
        if (s[i] == 'a') { s[i] = '\xE4'; break; }
        if (s[i] == 'o') { s[i] = '\xF6'; break; }
        if (s[i] == 'u') { s[i] = '\xFC'; break; }
    }
    return s;
}

// The first place at or after from where the text at the place matches.
size_t Find(const std::string& s, const char* what, size_t from = 0) { return s.find(what, from); }

bool NotAfterEI(const std::string& s, size_t at) { return at == 0 || (s[at - 1] != 'e' && s[at - 1] != 'i'); }

// The vowel letters, the umlauts among them.
constexpr const char* kVowels = "a\xE4" "eio\xF6u\xFC";

// Replaces the first match of what (not at the start, not after "e" or "i") by with.
void ReplaceInner(std::string* s, const char* what, const char* with, size_t min_length) {
    if (s->size() < min_length) return;
    const size_t at = Find(*s, what, 1);
    if (at == std::string::npos || !NotAfterEI(*s, at)) return;
    s->replace(at, strlen(what), with);
}

// Replaces the end match (not after "e" or "i") by with.
void ReplaceEnd(std::string* s, const char* what, const char* with, size_t min_length) {
    if (s->size() < min_length || !GerEndsWith(*s, what)) return;
    const size_t at = s->size() - strlen(what);
    if (!NotAfterEI(*s, at)) return;
    s->replace(at, strlen(what), with);
}

// Whether the "+" at the place is followed by "st", by "t" or by the end.
bool BeforeTOrEnd(const std::string& s, size_t plus) {
    return plus + 1 >= s.size() || s[plus + 1] == 't' || s.compare(plus + 1, 2, "st") == 0;
}

}  // namespace

std::string GerAdjustVerb(std::string s, bool schwa_stem) {
    // A trailing blank is kept out of the end tests.
    const bool blank = !s.empty() && s.back() == ' ';
    if (blank) s.pop_back();
    if (schwa_stem) {
        ReplaceEnd(&s, "el+e", "le", 5);
        ReplaceInner(&s, "el+e+en", "eln", 8);
        ReplaceInner(&s, "el+en", "eln", 6);
        ReplaceInner(&s, "el+e+", "el", 6);
        ReplaceEnd(&s, "er+e", "re", 5);
        ReplaceInner(&s, "er+e+en", "ern", 8);
        ReplaceInner(&s, "er+en", "ern", 6);
        ReplaceInner(&s, "er+e+", "er", 6);
        // The imperative: ermittle, handle; ändere, wandere.
        if (s.size() >= 5 && GerEndsWith(s, "el+")) s.replace(s.size() - 3, 3, "le");
        else if (s.size() >= 5 && GerEndsWith(s, "er+")) s.replace(s.size() - 3, 3, "ere");
    }
    if (s.size() >= 4 && GerEndsWith(s, "+st") && strchr("sz\xDF", s[s.size() - 4]))
        s.replace(s.size() - 3, 3, "t");
    if (s.size() >= 5 && GerEndsWith(s, "++st") && strchr("sz\xDFt", s[s.size() - 5]))
        s.replace(s.size() - 4, 4, "est");
    const size_t plus = s.find('+');
    if (s.size() >= 4 && plus != std::string::npos && plus >= 2 && BeforeTOrEnd(s, plus) &&
        (s[plus - 1] == 'n' || s[plus - 1] == 'm') && !strchr("a\xE4" "eio\xF6u\xFChrlmn", s[plus - 2]))
        s[plus] = 'e';
    const size_t plus2 = s.find('+');
    if (s.size() >= 5 && plus2 != std::string::npos && plus2 >= 3 && BeforeTOrEnd(s, plus2) &&
        (s[plus2 - 1] == 'n' || s[plus2 - 1] == 'm') && s.compare(plus2 - 3, 2, "ch") == 0)
        s[plus2] = 'e';
    if (s.size() >= 4)
        for (size_t i = 1; i < s.size(); ++i)
            if (s[i] == '+' && BeforeTOrEnd(s, i) && (s[i - 1] == 't' || s[i - 1] == 'd')) s[i] = 'e';
    // A past stem in "ie" (schrie, spie): the plural wir schrien; the subjunctive keeps ie+e
    // (ich schriee, wir schrieen).
    if (GerEndsWith(s, "ie+e+en")) s.replace(s.size() - 7, 7, "ieen");
    else if (GerEndsWith(s, "ie+en")) s.replace(s.size() - 5, 5, "ien");
    for (int round = 0; round < 2; ++round) {
        const size_t at = s.find("e+e", 1);
        if (at != std::string::npos && s[at - 1] != 'i') s.replace(at, 3, "e");
    }
    if (s.size() < 2) return "";
    std::string out;
    for (char c : s)
        if (c != '+') out += c;
    if (blank) out += ' ';
    return out;
}

std::string GerConjugate(const std::string& word, int tense, int person, int verb_class) {
    if (word.empty() || tense < 1 || tense > 7 || person < 1 || person > 7) return "";
    std::string v;
    for (char c : word) v += static_cast<char>(frame::tolower(static_cast<uint8_t>(c)));
    std::string collected;
    int kind = 0;
    const GerEntry* entry = nullptr;
    int cls = verb_class;
    if (cls != 0) {
        const bool consult = cls != 4;
        for (;;) {
            if (consult && (entry = GerFindIrregularVerb(v)) != nullptr) break;
            if (!SplitOne(&v, &collected, &kind)) break;
        }
    } else {
        for (;;) {
            if (cls == 0) {
                const int found = DictionaryClass(v);
                if (IsVerbClass(found)) cls = found;
            }
            if (cls != 0 && ConsultsList(cls) && (entry = GerFindIrregularVerb(v)) != nullptr) break;
            if (!SplitOne(&v, &collected, &kind)) break;
        }
        if (cls == 0) return "";
    }
    const std::string pi = kind == 2 ? "" : collected, ps = kind == 2 ? collected : "";
    if (v.size() < 2) return "";

    // The stems.
    // A verb whose only vowel is the "ie" before its "n" keeps it in the stem (knien: knie).
    const bool ie_stem = GerEndsWith(v, "ien") && v.find_first_of(kVowels) == v.size() - 3;
    const std::string s = GerEndsWith(v, "en") && !ie_stem ? v.substr(0, v.size() - 2) : v.substr(0, v.size() - 1);
    const std::string k1 = s + "+e";
    std::string p, k2, s2 = s, imperative_stem;
    const char* prepared[7] = {};
    if (entry) {
        const GerEntry& e = *entry;
        p = e[1];
        k2 = !e[4].empty() ? e[4] : UmlautLast(e[1]) + "+e";
        if (!e[3].empty()) s2 = GerEndsWith(e[3], "t") && !GerEndsWith(e[3], "tt") ? e[3].substr(0, e[3].size() - 1) : e[3];
        // A stem that ends in t keeps it in the imperative: gilt, ficht, birst.
        imperative_stem = GerEndsWith(s, "t") && GerEndsWith(e[3], "t") ? e[3] : s2;
        const int field_of_person[7] = {0, 5, 7, 6, 8, 3, 7};
        for (int q = 1; q <= 6; ++q)
            if (!e[static_cast<size_t>(field_of_person[q])].empty())
                prepared[q] = e[static_cast<size_t>(field_of_person[q])].c_str();
    } else {
        p = k2 = s + "+te";
    }

    std::string form;
    const bool sein = v == "sein";
    const char* endings[7] = {"", "", "+en", "++st", "+t", "", "+en"};
    // The finite tenses have persons 1 to 6 only.
    if (tense <= 4 && person == 7) return "";
    const int p6 = person > 6 ? 6 : person;
    switch (tense) {
        case 1:
            if (prepared[person]) {
                form = pi + prepared[person];
            } else {
                switch (person) {
                    case 1: form = pi + s + "+e"; break;
                    case 3: form = pi + s2 + "+st"; break;
                    case 4: form = pi + s + "+t"; break;
                    case 5: form = pi + s2 + "+t"; break;
                    default: form = pi + v; break;
                }
            }
            break;
        case 2: form = pi + p + endings[p6]; break;
        case 3: {
            const char* sei[7] = {"", "sei", "seien", "seist", "seiet", "sei", "seien"};
            form = sein ? std::string(sei[p6]) : pi + k1 + endings[p6];
            break;
        }
        case 4: {
            const char* waere[7] = {"", "w\xE4re", "w\xE4ren", "w\xE4rst", "w\xE4rt", "w\xE4re", "w\xE4ren"};
            form = sein ? std::string(waere[p6]) : pi + k2 + endings[p6];
            break;
        }
        case 5:
            if (GerIsModalVerb(v.c_str())) return "";
            if (sein) form = s + "+";
            // Only a present stem changed from e to i stands bare (nimm, gib, lies; werden keeps
            // werde); any other stem takes its e by the adjustments (arbeite, finde, zeichne).
            else if (s2 != s && s2.find('i') != std::string::npos && v != "werden")
                form = pi + (imperative_stem.empty() ? s2 : imperative_stem);
            else form = pi + s + "+";
            break;
        case 6:
            if (GerIsModalVerb(v.c_str())) return "";
            // An infinitive in vowel + "n" (sein, tun) takes "end": seiend, tuend.
            if (!GerEndsWith(v, "en") && v.size() >= 2 && v.back() == 'n' && strchr("aiou\xE4\xF6\xFC", v[v.size() - 2]))
                form = pi + v.substr(0, v.size() - 1) + "end";
            else
                form = pi + v + "d";
            break;
        case 7:
            if (entry) {
                const std::string& f2 = (*entry)[2];
                form = pi.empty() ? f2 : pi + (f2.compare(0, 2, "ge") == 0 ? f2.substr(2) : f2);
            } else if (!pi.empty()) {
                form = pi + s + "+t";
            } else if (s.compare(0, 2, "ge") == 0) {
                form = s + "+t";
            } else if (GerEndsWith(v, "ieren") &&
                       v.find_first_of(kVowels) < v.size() - 5) {
                // A vowel before "ieren" (studieren: studiert; zieren keeps its "ge").
                form = s + "+t";
            } else {
                form = "ge" + s + "+t";
            }
            break;
        default: return "";
    }
    // Only a verb in -eln or -ern has a stem in "el" or "er" that drops its e: ich wandle, but
    // ich schere, ich beschwere.
    const bool schwa_stem = !GerEndsWith(v, "en") && (GerEndsWith(v, "eln") || GerEndsWith(v, "ern"));
    // A stem in "ie" takes no "e" of its own before an ending: ich knie, du kniest, wir knien.
    if (ie_stem)
        for (size_t at = form.find("ie+e"); at != std::string::npos; at = form.find("ie+e", at))
            form.erase(at + 2, 2);
    std::string result = GerAdjustVerb(ps + form, schwa_stem);
    if (result.empty()) result = word;
    if (tense == 6 || tense == 7) {
        // The participle check of word prediction keeps the last participle made.
        memset(gerState.GerParticiple, 0, sizeof gerState.GerParticiple);
        if (result.size() < sizeof gerState.GerParticiple) memcpy(gerState.GerParticiple, result.data(), result.size());
    }
    return result;
}

void GermanConjugate(const char* word, int tense, int person, int verb_class) {
    const std::string form = GerConjugate(word, tense, person, verb_class);
    if (!form.empty()) MorphSetResult(form.c_str());
}

int GerSubjunctiveForms(const char* word, uint32_t header, int* count) {
    if (*count >= MAX_WP_WORDS) return 1;
    char w[MORPH_RESULT_MAX];
    int n = 0;
    for (const char* p = word; *p && n < MORPH_RESULT_MAX - 1; ++p)
        if (*p != '~') w[n++] = *p;
    w[n] = 0;
    const int pairs[][2] = {{4, 1}, {4, 3}, {4, 5}, {4, 2}, {4, 4}, {3, 1}, {3, 3}, {3, 2}, {3, 4}};
    const int fragment = wpState.WpFragmentLength;
    for (const auto& pair : pairs) {
        if (*count >= MAX_WP_WORDS) break;
        char form[MORPH_RESULT_MAX];
        snprintf(form, sizeof form, "%s", w);
        LangMorphVerb(form, pair[0], pair[1], GerClass(header));
        if (strcmp(form, w) == 0) continue;
        if (strlen(form) >= static_cast<size_t>(WP_TEXT_SIZE)) continue;
        bool listed = false;
        for (int i = 0; i < *count && !listed; ++i) listed = strcmp(wpState.WpForms[i].text, form) == 0;
        if (listed) continue;
        if (fragment > 0 && strncmp(form, w, static_cast<size_t>(fragment)) != 0) continue;
        snprintf(wpState.WpForms[*count].text, sizeof wpState.WpForms[*count].text, "%s", form);
        wpState.WpForms[*count].header = 0;
        ++*count;
    }
    return 1;
}

// ---- The tense and person menus ----

namespace {

// The person menu's items name persons 1, 3, 5 down the first column and 2, 4, 6 down the
// second; the pick numbers them 1 to 3 and 5 to 7.
int PersonOfPick(int pick) {
    const int persons[] = {0, 1, 3, 5, 0, 2, 4, 6};
    return pick >= 1 && pick <= 7 ? persons[pick] : -1;
}

const ui::MenuItem kGermanTenseItems[] = {
    {MenuPickNumbered, -1, 1, ui::KeyAt(0, 0), 9, ui::PROMPT_PRESENT},
    {MenuPickNumbered, -1, 1, ui::KeyAt(1, 0), 9, ui::PROMPT_IMPERFECT},
    {MenuPickNumbered, -1, 1, ui::KeyAt(2, 0), 9, ui::PROMPT_PRESENT_SUBJUNCTIVE},
    {MenuPickNumbered, -1, 1, ui::KeyAt(3, 0), 9, ui::PROMPT_FUTURE},
    {MenuPickNumbered, -1, 1, ui::KeyAt(0, 3), 9, ui::PROMPT_IMPERATIVE},
    {MenuPickNumbered, -1, 1, ui::KeyAt(1, 3), 9, ui::PROMPT_PRESENT_PARTICIPLE},
    {MenuPickNumbered, -1, 1, ui::KeyAt(2, 3), 9, ui::PROMPT_PAST_PARTICIPLE},
    {MenuEnd, -1, 1, ui::KeyAt(4, 7), 9, ui::PROMPT_CANCEL},
};
const ui::MenuTab kGermanTenseMenu = {0, kGermanTenseItems};

const ui::MenuItem kGermanPersonItems[] = {
    {MenuPickNumbered, -1, 1, ui::KeyAt(0, 0), 9, ui::PROMPT_PERSON_I},
    {MenuPickNumbered, -1, 1, ui::KeyAt(1, 0), 9, ui::PROMPT_PERSON_YOU_SG},
    {MenuPickNumbered, -1, 1, ui::KeyAt(2, 0), 9, ui::PROMPT_PERSON_HE_SHE_IT},
    {MenuPickNumbered, -1, 1, ui::KeyAt(0, 3), 9, ui::PROMPT_PERSON_WE},
    {MenuPickNumbered, -1, 1, ui::KeyAt(1, 3), 9, ui::PROMPT_PERSON_YOU_PL},
    {MenuPickNumbered, -1, 1, ui::KeyAt(2, 3), 9, ui::PROMPT_PERSON_THEY},
    {MenuEnd, -1, 1, ui::KeyAt(4, 7), 9, ui::PROMPT_CANCEL},
};
const ui::MenuTab kGermanPersonMenu = {0, kGermanPersonItems};

}  // namespace

int GermanConjugationMenu(int* tense, int* person) {
    MenuChoice = -1;
    ui::MenuRun(&kGermanTenseMenu, ui::MenuCount(kGermanTenseItems), ui::PROMPT_CHOOSE_A_TENSE, 1, 1, 0);
    const int t = MenuChoice;
    if (t < 1 || t > 7) return 0;
    int q = 7;
    if (t < 5) {
        MenuChoice = -1;
        ui::MenuRun(&kGermanPersonMenu, ui::MenuCount(kGermanPersonItems), ui::PROMPT_CHOOSE_A_PERSON, 1, 1, 0);
        q = PersonOfPick(MenuChoice);
        if (q < 1) return 0;
    }
    *tense = t;
    *person = q;
    return 1;
}

namespace {

// The screen audit opens the tense menu, and the person menu through the tense Present.
void AuditTenseMenu() {
    int tense = 0, person = 0;
    GermanConjugationMenu(&tense, &person);
}
void AuditPersonMenu() {
    ui::MenuAuditPress({0});
    AuditTenseMenu();
}
TOLVERN_MENU_AUDIT(kGermanTenseMenu, "", AuditTenseMenu);
TOLVERN_MENU_AUDIT(kGermanPersonMenu, "", AuditPersonMenu);

}  // namespace

}  // namespace language
