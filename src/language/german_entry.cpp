// German word entry (Add A Word in German): the word type menu classifies the new word, a
// dialog of its class confirms what the rules will make of it (a noun's plural and genitive
// endings, a verb's or an adjective's generated forms), and the word goes into the prediction
// dictionary with its class and fields; an irregular verb brings its forms along. Logic
// thread only.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "device/tones.h"
#include "german.h"
#include "langdisp.h"
#include "morph.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "wordpred.h"
#include "wpdbase.h"

namespace language {

// ---------------------------------------------------------------- pure helpers

int GerEntryClass(int choice, bool existing, int existing_class) {
    if (choice < 0) return -1;
    if (!existing) return choice;
    switch (choice) {
        case GER_CHOICE_NOUN:
            // The noun use of a verb form or an adjective; an unclassified word becomes a noun.
            switch (existing_class) {
                case 0: return 1;
                case 3: return 2;
                case 6: return 12;
                case 7: return 13;
                default: return -1;
            }
        case GER_CHOICE_IRREGULAR_VERB: return existing_class == 4 ? 10 : existing_class == 0 ? 5 : -1;
        case GER_CHOICE_VERB_FORM: return existing_class == 1 ? 2 : existing_class == 0 ? 3 : -1;
        case GER_CHOICE_OTHER: return -1;   // the word is there already without forms
        default: return existing_class == 0 ? choice : -1;
    }
}

void GerEntryMessage(const char* prompt, const char* word, std::string* first, std::string* second) {
    const std::string p = prompt ? prompt : "", w = word ? word : "";
    const size_t max = ui::MAX_MENU_MSG;
    second->clear();
    if (p.size() + 3 + w.size() < max) {
        *first = p + " - " + w;
        return;
    }
    *first = p + " -";
    if (first->size() > max) *first = first->substr(0, max - 4) + "...";
    // The two texts share the line's buffer with the line break and its end between them.
    const size_t room = max > first->size() + 3 ? max - first->size() - 3 : 0;
    if (w.size() <= room)
        *second = w;
    else if (room > 3)
        *second = w.substr(0, room - 3) + "...";
}

int GerEndingOfKey(int key, bool genitive) {
    // Plural: column 0 rows 0 to 3, column 3 rows 0 to 3, column 6 rows 0 to 2 give 0 to 10;
    // genitive: column 0 rows 0 to 3 and column 3 rows 0 to 2 give 0 to 6.
    const int row = (key >> 4) & 15, column = key & 15;
    if (column == 0 && row < 4) return row;
    if (column == 3 && row < (genitive ? 3 : 4)) return 4 + row;
    if (column == 6 && row < 3 && !genitive) return 8 + row;
    return -1;
}

uint32_t GerNounInfo(uint32_t info, const char* noun, bool has_plural, int plural_index, int genitive_index,
                     int gender) {
    info &= ~(0x7FFu << 5);                       // umlaut, plural and genitive fields
    info &= ~(0x7u << 29);                        // gender
    const int plural = has_plural ? std::clamp(plural_index, 0, 11) : GER_NO_PLURAL;
    info |= static_cast<uint32_t>(plural) << 9;
    // A noun without a plural has no umlaut in it either.
    if (has_plural) GerSetUmlautPosition(&info, noun);
    info |= static_cast<uint32_t>(std::clamp(genitive_index, 0, 7)) << 13;
    info |= static_cast<uint32_t>(std::clamp(gender, 0, 7)) << 29;
    return info;
}

std::string GerFormsQuestion(const char* format, const std::string& word, const std::vector<std::string>& forms) {
    char head[ui::MAX_MSGBOX_LEN + 1];
    snprintf(head, sizeof head, format ? format : "%s", word.c_str());
    std::string text = head;
    for (const std::string& form : forms) {
        const size_t at = word.empty() ? std::string::npos : form.find(word);
        const std::string part = at == std::string::npos ? form : "-" + form.substr(at + word.size());
        if (text.size() + 1 + part.size() >= static_cast<size_t>(ui::MAX_MSGBOX_LEN)) break;
        text += ' ';
        text += part;
    }
    return text;
}

namespace {

using ui::KeyAt;
using ui::MenuItem;
using ui::SM_MENU_KEY;

// The ending keys are wide text keys (three columns each); the ending shows in the key face.
constexpr int kGerEndingKeyType = 11;
constexpr int kGerMenuNounPlural = 1068, kGerMenuNounSingular = 1069, kGerMenuGenitiveEnding = 1070,
              kGerMenuPluralEnding = 1071, kGerMenuAdjectiveType = 1072, kGerMenuWordType = 1073;

// The word being entered and the choices of its menus.
struct GerEntryState {
    std::string word;           // lower case, without stem marks
    int choice = -1;            // the word type menu's class, -1 while none was chosen
    // The noun dialog.
    bool has_plural = true;
    int plural_index = 0, genitive_index = 0, gender = 1;
    uint32_t noun_info = 0;     // the information word the dialog starts from and accepts
    bool noun_accepted = false;
    // The ending menu running: its ending, -1 until one is chosen.
    int ending = -1;
};
GerEntryState ger_entry;

// Texts whose arguments only the German column matches (the French screens fill the same ids
// with other arguments): always the German text.
const char* GerColumnText(int prompt) { return ui::MasterPrompts[prompt][ui::LA_GERMAN]; }

std::string GerFormatWord(int prompt, const std::string& word) {
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::PromptText(prompt), word.c_str());
    return text;
}

void GerBoxWithWord(int prompt, const std::string& word) {
    device::Rasp();
    ui::message_box(ui::MB_OK, GerFormatWord(prompt, word).c_str());
}

// Sets the message line of the running menu: the prompt and the word.
void GerMenuMessage(int prompt) {
    std::string first, second;
    GerEntryMessage(ui::PromptText(prompt), ger_entry.word.c_str(), &first, &second);
    ui::MenuSetMessageText(first.c_str(), second.empty() ? nullptr : second.c_str());
}

// Cancel of every menu of the entry: nothing chosen there.
void GerCancel(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) ui::MenuEnd();
}

// ---------------------------------------------------------------- ending menus

void GerEndingKey(int action, int key, const MenuItem*) {
    const bool genitive = ui::CurrentMenuNumber() == kGerMenuGenitiveEnding;
    const int index = GerEndingOfKey(key, genitive);
    if (action == ui::MENU_DRAW) {
        if (index == 0) GerMenuMessage(genitive ? ui::PROMPT_GENITIVE_ENDING_FOR : ui::PROMPT_PLURAL_ENDING_FOR);
        if (index > 0) ui::MenuKeyText(key, kGerEndingKeyType, GerEnding(index), 0, ui::WHITE, 0);
        return;
    }
    if (action != ui::MENU_INCREASE || index < 0) return;
    ger_entry.ending = index;
    ui::MenuEnd();
}

#define GER_ENDING(row, col, text) \
    MenuItem { GerEndingKey, -1, 1, KeyAt(row, col), kGerEndingKeyType, text }
const MenuItem kGerPluralEndingItems[] = {
    GER_ENDING(0, 0, ui::PROMPT_NONE_ANGLE), GER_ENDING(1, 0, ui::PROMPT_STAR), GER_ENDING(2, 0, ui::PROMPT_STAR),
    GER_ENDING(3, 0, ui::PROMPT_STAR),       GER_ENDING(0, 3, ui::PROMPT_STAR), GER_ENDING(1, 3, ui::PROMPT_STAR),
    GER_ENDING(2, 3, ui::PROMPT_STAR),       GER_ENDING(3, 3, ui::PROMPT_STAR), GER_ENDING(0, 6, ui::PROMPT_STAR),
    GER_ENDING(1, 6, ui::PROMPT_STAR),       GER_ENDING(2, 6, ui::PROMPT_STAR), ui::KeyItem(GerCancel, ui::PROMPT_CANCEL, KeyAt(4, 7)),
};
const ui::MenuTab kGerPluralEndingMenu = {kGerMenuPluralEnding, kGerPluralEndingItems};

const MenuItem kGerGenitiveEndingItems[] = {
    GER_ENDING(0, 0, ui::PROMPT_NONE_ANGLE), GER_ENDING(1, 0, ui::PROMPT_STAR), GER_ENDING(2, 0, ui::PROMPT_STAR),
    GER_ENDING(3, 0, ui::PROMPT_STAR),       GER_ENDING(0, 3, ui::PROMPT_STAR), GER_ENDING(1, 3, ui::PROMPT_STAR),
    GER_ENDING(2, 3, ui::PROMPT_STAR),       ui::KeyItem(GerCancel, ui::PROMPT_CANCEL, KeyAt(4, 7)),
};
const ui::MenuTab kGerGenitiveEndingMenu = {kGerMenuGenitiveEnding, kGerGenitiveEndingItems};

// Runs an ending menu: the chosen ending index, -1 when it was cancelled. Cancel closes only
// the ending menu; the noun dialog keeps its choices.
int GerEndingMenu(bool genitive) {
    ger_entry.ending = -1;
    if (genitive)
        ui::MenuRunLoop(&kGerGenitiveEndingMenu, ui::MenuCount(kGerGenitiveEndingItems), nullptr, 0, 1, 0);
    else
        ui::MenuRunLoop(&kGerPluralEndingMenu, ui::MenuCount(kGerPluralEndingItems), nullptr, 0, 1, 0);
    plat::trace("german", "%s ending %d", genitive ? "genitive" : "plural", ger_entry.ending);
    return ger_entry.ending;
}

// ---------------------------------------------------------------- noun dialog

void GerNounPluralOption(int action, int key, const MenuItem*);
void GerNounUmlautOption(int action, int key, const MenuItem*);
void GerNounPluralEnding(int action, int key, const MenuItem*);
void GerNounGender(int action, int key, const MenuItem*);
void GerNounGenitiveEnding(int action, int key, const MenuItem*);
void GerNounOk(int action, int key, const MenuItem*);

const MenuItem kGerNounPluralItems[] = {
    ui::ValueItem(GerNounPluralOption, ui::PROMPT_PLURAL_FORM_AVAILABLE, KeyAt(0, 0)),
    ui::ValueItem(GerNounUmlautOption, ui::PROMPT_UMLAUT_IN_PLURAL, KeyAt(1, 0)),
    ui::KeyItem(GerNounPluralEnding, ui::PROMPT_CHOOSE_PLURAL_ENDING, KeyAt(2, 0)),
    ui::ValueItem(GerNounGender, ui::PROMPT_INVARIABLE_NOUN, KeyAt(0, 3)),
    ui::KeyItem(GerNounGenitiveEnding, ui::PROMPT_CHOOSE_GENITIVE_ENDING, KeyAt(1, 3)),
    ui::KeyItem(GerCancel, ui::PROMPT_CANCEL, KeyAt(4, 7)),
    ui::KeyItem(GerNounOk, ui::PROMPT_OK, KeyAt(4, 8)),
};
const ui::MenuTab kGerNounPluralMenu = {kGerMenuNounPlural, kGerNounPluralItems};

const MenuItem kGerNounSingularItems[] = {
    ui::ValueItem(GerNounPluralOption, ui::PROMPT_PLURAL_FORM_AVAILABLE, KeyAt(0, 0)),
    ui::ValueItem(GerNounGender, ui::PROMPT_INVARIABLE_NOUN, KeyAt(0, 3)),
    ui::KeyItem(GerNounGenitiveEnding, ui::PROMPT_CHOOSE_GENITIVE_ENDING, KeyAt(1, 3)),
    ui::KeyItem(GerCancel, ui::PROMPT_CANCEL, KeyAt(4, 7)),
    ui::KeyItem(GerNounOk, ui::PROMPT_OK, KeyAt(4, 8)),
};
const ui::MenuTab kGerNounSingularMenu = {kGerMenuNounSingular, kGerNounSingularItems};

void GerShowNounMenu() {
    if (ger_entry.has_plural)
        ui::MenuSetCurrent(&kGerNounPluralMenu, ui::MenuCount(kGerNounPluralItems));
    else
        ui::MenuSetCurrent(&kGerNounSingularMenu, ui::MenuCount(kGerNounSingularItems));
    ui::MenuAuditTraceRun(ui::MenuCurrentTable());   // the other table, in place of the one before
    ui::MenuDrawAll(1);
}

void GerNounPluralOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        GerMenuMessage(ui::PROMPT_NOUN_DETAILS);
        ui::MenuShowValue(key, ui::PromptText(ger_entry.has_plural ? ui::PROMPT_YES : ui::PROMPT_NO));
        return;
    }
    ger_entry.has_plural = action == ui::MENU_INCREASE;
    ger_entry.plural_index = 0;   // a chosen ending is forgotten either way
    GerShowNounMenu();
}

void GerNounUmlautOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        GerMenuMessage(ui::PROMPT_NOUN_DETAILS);
    } else {
        gerState.GerUmlautChoice = action == ui::MENU_INCREASE ? 1 : 0;
    }
    ui::MenuShowValue(key, ui::PromptText(gerState.GerUmlautChoice == 1 ? ui::PROMPT_YES : ui::PROMPT_NO));
}

void GerNounPluralEnding(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int ending = GerEndingMenu(false);
    if (ending >= 0) ger_entry.plural_index = ending;
}

void GerNounGender(int action, int key, const MenuItem*) {
    if (action == ui::MENU_INCREASE) ger_entry.gender = ger_entry.gender % 3 + 1;
    if (action == ui::MENU_DECREASE) ger_entry.gender = (ger_entry.gender + 1) % 3 + 1;
    char text[4];
    snprintf(text, sizeof text, "%d", ger_entry.gender);
    ui::MenuShowValue(key, text);
}

void GerNounGenitiveEnding(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int ending = GerEndingMenu(true);
    if (ending >= 0) ger_entry.genitive_index = ending;
}

// Capitalised as the noun forms are shown; "-" for no form.
std::string GerNounShown(std::string form) {
    if (form.empty()) return "-";
    form[0] = static_cast<char>(frame::toupper(static_cast<uint8_t>(form[0])));
    return form;
}

void GerNounOk(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const uint32_t info = GerNounInfo(ger_entry.noun_info, ger_entry.word.c_str(), ger_entry.has_plural,
                                      ger_entry.plural_index, ger_entry.genitive_index, ger_entry.gender);
    const std::string& w = ger_entry.word;
    const std::string plural = GerNounShown(GerNounPlural(w, GerUmlautPos(info), GerPluralIndex(info)));
    const std::string dative = GerNounShown(GerNounDative(w, GerUmlautPos(info), GerPluralIndex(info)));
    const std::string genitive = GerNounShown(GerNounGenitive(w, GerGenitiveIndex(info)));
    char question[ui::MAX_MSGBOX_LEN + 1];
    snprintf(question, sizeof question, GerColumnText(ui::PROMPT_IS_PLURAL_OF_S_SPELLED_S_Q), plural.c_str(),
             dative.c_str(), genitive.c_str());
    if (ui::message_box(ui::MB_YESNO, question) != ui::MB_ANSWER_YES) return;
    ger_entry.noun_info = info;
    ger_entry.noun_accepted = true;
    ui::MenuEnd();
}

// The noun dialog on the information word: true with the noun's fields in *info.
bool GerNounDialog(uint32_t* info) {
    ger_entry.has_plural = true;
    ger_entry.plural_index = 0;
    ger_entry.genitive_index = 0;
    ger_entry.gender = std::clamp(GerGender(*info), 1, 3);
    ger_entry.noun_info = *info;
    ger_entry.noun_accepted = false;
    gerState.GerUmlautChoice = 0;
    ui::MenuRunLoop(&kGerNounPluralMenu, ui::MenuCount(kGerNounPluralItems), nullptr, 0, 1, 0);
    plat::trace("german", "noun \"%s\" %s", plat::trace_quoted(ger_entry.word, {.latin1 = true}).c_str(), ger_entry.noun_accepted ? "ok" : "cancel");
    if (ger_entry.noun_accepted) *info = ger_entry.noun_info;
    return ger_entry.noun_accepted;
}

// ---------------------------------------------------------------- verb and adjective forms

// The forms the rules generate for the word in a class (stem marks left out), the form list
// cleared afterwards.
std::vector<std::string> GerGeneratedForms(const std::string& word, uint32_t info) {
    // The list gets no typed capitals: the fragment of the text before the menu is not this word.
    const int32_t fragment = wpState.WpFragmentLength;
    wpState.WpFragmentLength = 0;
    const int n = WpFormsOf(word.c_str(), info);
    wpState.WpFragmentLength = fragment;
    std::vector<std::string> forms;
    for (int i = 0; i < n; ++i) {
        std::string form;
        for (const char* p = wpState.WpForms[i].text; *p; ++p)
            if (*p != '~') form += static_cast<char>(frame::tolower(static_cast<uint8_t>(*p)));
        forms.push_back(form);
    }
    wpState.WpFormCount = 0;
    return forms;
}

bool GerConfirmForms(const std::string& word, uint32_t info) {
    const std::string question =
        GerFormsQuestion(GerColumnText(ui::PROMPT_ARE_THESE_CORRECT_FORMS_FOR_S_S_Q), word, GerGeneratedForms(word, info));
    const bool yes = ui::message_box(ui::MB_YESNO, question.c_str()) == ui::MB_ANSWER_YES;
    plat::trace("german", "confirm \"%s\" class %d %s", plat::trace_quoted(word, {.latin1 = true}).c_str(), GerClass(info), yes ? "ok" : "cancel");
    return yes;
}

// True when the word ends with the infinitive of a listed irregular verb.
bool GerEndsWithIrregularInfinitive(const std::string& word) {
    for (const GerEntry& e : ger_lists.irregular_verbs)
        if (!e.empty() && !e[0].empty() && GerEndsWith(word, e[0].c_str())) return true;
    return false;
}

// True when the word ends with one of the forms of a listed irregular verb.
bool GerEndsWithIrregularForm(const std::string& word) {
    char infinitive[MORPH_RESULT_MAX];
    return LangIrregularInfinitive(infinitive, sizeof infinitive, word.c_str()) == 1;
}

// ---------------------------------------------------------------- word type menus

void GerAdjectiveTypeOption(int action, int, const MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    ger_entry.choice = item->text == ui::PROMPT_REGULAR_ADJECTIVE     ? 6
                       : item->text == ui::PROMPT_IRREGULAR_ADJECTIVE ? 8
                                                                      : 7;
    ui::MenuEnd();
}

void GerAdjectiveWithoutComparison(int action, int key, const MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        GerMenuMessage(ui::PROMPT_ADJECTIVE_TYPE);
        return;
    }
    GerAdjectiveTypeOption(action, key, item);
}

const MenuItem kGerAdjectiveTypeItems[] = {
    ui::KeyItem(GerAdjectiveTypeOption, ui::PROMPT_REGULAR_ADJECTIVE, KeyAt(0, 0)),
    ui::KeyItem(GerAdjectiveTypeOption, ui::PROMPT_IRREGULAR_ADJECTIVE, KeyAt(1, 0)),
    ui::KeyItem(GerAdjectiveWithoutComparison, ui::PROMPT_ADJECTIVE_WITHOUT_COMPARISON, KeyAt(2, 0)),
    ui::KeyItem(GerCancel, ui::PROMPT_CANCEL, KeyAt(4, 7)),
};
const ui::MenuTab kGerAdjectiveTypeMenu = {kGerMenuAdjectiveType, kGerAdjectiveTypeItems};

// A class item of the word type menu: its class.
void GerWordTypeOption(int action, int, const MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    switch (item->text) {
        case ui::PROMPT_REGULAR_VERB_INFINITIVE: ger_entry.choice = GER_CHOICE_REGULAR_VERB; break;
        case ui::PROMPT_IRREGULAR_VERB_INFINITIVE: ger_entry.choice = GER_CHOICE_IRREGULAR_VERB; break;
        // A verb form without further forms is a class of its own (3): stored as 0 it would be
        // a word without any class, and the rules would not find its infinitive.
        case ui::PROMPT_CONJUGATED_VERB_FORM: ger_entry.choice = GER_CHOICE_VERB_FORM; break;
        case ui::PROMPT_NOUN: ger_entry.choice = GER_CHOICE_NOUN; break;
        default: ger_entry.choice = GER_CHOICE_OTHER; break;
    }
    ui::MenuEnd();
}

void GerWordTypeOther(int action, int key, const MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        GerMenuMessage(ui::PROMPT_DO_YOU_WANT_TO_REPLACE_IT_Q);
        return;
    }
    GerWordTypeOption(action, key, item);
}

void GerWordTypeAdjective(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ger_entry.choice = -1;
    ui::MenuRunLoop(&kGerAdjectiveTypeMenu, ui::MenuCount(kGerAdjectiveTypeItems), nullptr, 0, 1, 0);
    ui::MenuEnd();   // the word type menu ends too, with the adjective class or nothing
}

const MenuItem kGerWordTypeItems[] = {
    ui::KeyItem(GerWordTypeOption, ui::PROMPT_REGULAR_VERB_INFINITIVE, KeyAt(0, 0)),
    ui::KeyItem(GerWordTypeOption, ui::PROMPT_IRREGULAR_VERB_INFINITIVE, KeyAt(1, 0)),
    ui::KeyItem(GerWordTypeOption, ui::PROMPT_CONJUGATED_VERB_FORM, KeyAt(2, 0)),
    ui::KeyItem(GerWordTypeOption, ui::PROMPT_NOUN, KeyAt(0, 3)),
    ui::KeyItem(GerWordTypeAdjective, ui::PROMPT_ADJECTIVE, KeyAt(1, 3)),
    ui::KeyItem(GerWordTypeOther, ui::PROMPT_INVARIABLE_WORD, KeyAt(2, 3)),
    ui::KeyItem(GerCancel, ui::PROMPT_CANCEL, KeyAt(4, 7)),
};
const ui::MenuTab kGerWordTypeMenu = {kGerMenuWordType, kGerWordTypeItems};

int GerWordTypeMenu() {
    ger_entry.choice = -1;
    ui::MenuRunLoop(&kGerWordTypeMenu, ui::MenuCount(kGerWordTypeItems), nullptr, 0, 1, 0);
    plat::trace("german", "word type \"%s\" %d", plat::trace_quoted(ger_entry.word, {.latin1 = true}).c_str(), ger_entry.choice);
    return ger_entry.choice;
}

// ---------------------------------------------------------------- adding

// Adds a word; with replace, an entry of it is deleted first and put back when the new one
// is refused. A refusal shows its message with the error buzz. The ordinal or the refusal.
int GerAddEntryWord(const std::string& word, uint32_t info, bool replace) {
    char old_text[MORPH_RESULT_MAX];
    snprintf(old_text, sizeof old_text, "%s", word.c_str());
    uint32_t old_info = 0;
    char old_copy[WP_MAX_WORD + 1] = {};
    const int old = replace ? WpLookupWord(old_text) : 0;
    const bool had_old =
        old > 0 && WpGetWordText(old, &old_info, old_copy) && WpDeleteWord(old_copy);
    const int result = WpAddWord(word.c_str(), info);
    plat::trace("german", "add \"%s\" class %d %d", plat::trace_quoted(word, {.latin1 = true}).c_str(), GerClass(info), result);
    if (result > 0) {
        WpUseWord(result);
        return result;
    }
    if (had_old) WpAddWord(old_copy, old_info);
    device::Rasp();
    switch (result) {
        case WP_ADD_NOT_LETTER: ui::PromptBox(ui::MB_OK, ui::PROMPT_WORD_MUST_BEGIN_WITH_LETTER); break;
        case WP_ADD_TOO_SHORT: ui::PromptBox(ui::MB_OK, ui::PROMPT_WORD_AT_LEAST_3_CHARACTERS); break;
        case WP_ADD_NO_ROOM: ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_WORD); break;
        case WP_ADD_PRESENT:
            ui::message_box(ui::MB_OK, GerFormatWord(ui::PROMPT_S_IS_ALREADY_IN_DICTIONARY, word).c_str());
            break;
        default: ui::PromptBox(ui::MB_OK, ui::PROMPT_WORD_COULD_NOT_BE_ADDED); break;
    }
    return result;
}

// The class dialog of a word: true when it accepted the word (info then holds its fields).
bool GerClassDialog(int cls, uint32_t* info) {
    const std::string& w = ger_entry.word;
    switch (cls) {
        case 1:
        case 2:
        case 12:
        case 13: return GerNounDialog(info);
        case 3:
            if (!GerEndsWithIrregularForm(w)) {
                GerBoxWithWord(ui::PROMPT_S_DOES_NOT_END_WITH_IRREGULAR_VERB, w);
                return false;
            }
            return GerConfirmForms(w, *info);
        case 4: return GerConfirmForms(w, *info);
        case 5:
            if (!GerEndsWithIrregularInfinitive(w)) {
                GerBoxWithWord(ui::PROMPT_S_DOES_NOT_END_WITH_IRREGULAR_VERB, w);
                return false;
            }
            return GerConfirmForms(w, *info);
        case 6:
        case 7:
        case 8: return GerConfirmForms(w, *info);
        default: return true;
    }
}

void GerAuditWordType() { GermanWordEntry("Tisch", 0, nullptr); }
void GerAuditAdjectiveType() {
    ui::MenuAuditPress({4});
    GermanWordEntry("klein", 0, nullptr);
}
void GerAuditNounPlural() {
    ger_entry.word = "tisch";
    uint32_t info = GerSetClass(0, 1);
    GerNounDialog(&info);
}
void GerAuditNounSingular() {
    ger_entry.word = "tisch";
    ui::MenuAuditPress({0});   // the plural item's left cell: no plural
    uint32_t info = GerSetClass(0, 1);
    GerNounDialog(&info);
}
void GerAuditPluralEnding() {
    ger_entry.word = "tisch";
    GerEndingMenu(false);
}
void GerAuditGenitiveEnding() {
    ger_entry.word = "tisch";
    GerEndingMenu(true);
}

}  // namespace

TOLVERN_MENU_AUDIT(kGerWordTypeMenu, "", GerAuditWordType);
TOLVERN_MENU_AUDIT(kGerAdjectiveTypeMenu, "", GerAuditAdjectiveType);
TOLVERN_MENU_AUDIT(kGerNounPluralMenu, "", GerAuditNounPlural);
TOLVERN_MENU_AUDIT(kGerNounSingularMenu, "", GerAuditNounSingular);
TOLVERN_MENU_AUDIT(kGerPluralEndingMenu, "", GerAuditPluralEnding);
TOLVERN_MENU_AUDIT(kGerGenitiveEndingMenu, "", GerAuditGenitiveEnding);

int GermanWordEntry(const char* given, int replace, const uint32_t* info) {
    if (!given) return 0;
    // The word as the dictionary holds it: lower case, without stem marks. Its length is
    // checked before any menu, so that the user does not classify a word that cannot be added.
    std::string word;
    const size_t given_length = strlen(given);
    for (size_t i = 0; i < given_length && word.size() <= static_cast<size_t>(WP_MAX_WORD); ++i)
        if (given[i] != '~') word += static_cast<char>(frame::tolower(static_cast<uint8_t>(given[i])));
    if (word.size() < static_cast<size_t>(WP_MIN_WORD)) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_WORD_AT_LEAST_3_CHARACTERS);
        return 0;
    }
    if (word.size() > static_cast<size_t>(WP_MAX_WORD)) {
        GerBoxWithWord(ui::PROMPT_WORD_TOO_LONG_S, word.substr(0, WP_MAX_WORD) + "...");
        return 0;
    }
    ger_entry = GerEntryState();
    ger_entry.word = word;
    const bool existing = replace && info;
    uint32_t start = info ? *info : 0;
    start = WpHdrSetInRecency(start, 1);
    start = WpHdrSetUseCount(start, std::max(10, WpHdrUseCount(start)));

    uint32_t accepted = 0;
    for (;;) {
        const int choice = GerWordTypeMenu();
        if (choice < 0) return 0;
        const int cls = GerEntryClass(choice, existing, GerClass(start));
        if (cls < 0) {
            GerBoxWithWord(ui::PROMPT_S_IS_ALREADY_IN_DICTIONARY, word);
            return 0;
        }
        uint32_t candidate = GerSetClass(start, cls);
        if (GerClassDialog(cls, &candidate)) {
            accepted = candidate;
            break;
        }
    }
    if (GerAddEntryWord(word, accepted, replace != 0) <= 0) return 0;
    if (GerClass(accepted) == 5) {
        // Every generated form of an irregular verb goes in as a verb form (class 3), so that
        // the rules find its infinitive through the list.
        const uint32_t form_info = WpHdrSetUseCount(GerSetClass(0, 3), 10);
        for (const std::string& form : GerGeneratedForms(word, accepted)) {
            if (form.size() < static_cast<size_t>(WP_MIN_WORD) || form.find(' ') != std::string::npos) continue;
            const bool present = WpFindWord(form.c_str()) > 0;
            if (present && !replace) continue;
            if (GerAddEntryWord(form, form_info, present) <= 0) break;
        }
    }
    return 1;
}

}  // namespace language
