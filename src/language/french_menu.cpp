// The French screens around the word rules: the tense and person menus that choose a verb form,
// the review screens that show a verb's or an adjective's forms for confirmation, and word
// entry, which classifies a word the user adds to the prediction dictionary (Add A Word).
// Logic thread only.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "french.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "morph.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/review.h"
#include "ui/texts.h"
#include "wpdbase.h"

namespace language {

namespace {

using ui::KeyAt;
using ui::MenuItem;
using ui::SM_MENU_KEY;

// Runs menus that report through one shared record: an item's handler writes its choice there and
// ends the menu, and the code that started the menu reads it afterwards. Each result field is
// therefore set to its cancelled value before the run, so a menu ended in another way counts as no
// choice. Word entry runs the word type menu, whose items open further menus on top of it to
// confirm spellings, and stores the word once a class has been taken. The information word changes
// in the record first and reaches the dictionary last.
constexpr uint32_t kReviewTitleColour = 0xFF3300;
constexpr int kMenuTense = 1061, kMenuPerson = 1060, kMenuConfirm = 1099, kMenuWordType = 1066, kMenuNounType = 1097;

// The word being classified and what the screens show of it.
struct WordEntryState {
    std::string word;            // lower case, "_" for the non-breaking space
    uint32_t info = 0;           // the information word being built
    // The class the review screen draws with. It is a proposal until the user confirms it and
    // SetClass copies it into the information word.
    int shown_class = FR_REGULAR_VERB;
    // The adjective code that goes with the shown class; the verb review does not use it.
    int shown_code = 0;
    // Starts false here, but word entry and the noun dialog set it to true before they run a menu.
    bool cancelled = false;
    // Decides whether the noun dialog offers the plural item.
    bool compound = false;
    // 0 to 3, with the meanings that FrenchPluralForm gives them.
    int plural_mode = 0;
    bool confirmed = false;      // the confirm-forms menu ended with OK
    int choice = -1;             // the item number chosen in a tense or person menu
};
// Menu handlers receive just an action, a key and an item, so what they work on has to live
// outside them. Nested menus use the same record.
WordEntryState entry;

std::string Format(int prompt, const char* a, const char* b = "") {
    // Longer text is cut to the message box limit. The prompt may hold at most two string fields;
    // a prompt with one ignores the second argument.
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::TXT[prompt], a, b);
    return text;
}

// The word as the screens show it: "_" as the non-breaking space, "~" stem marks left out.
std::string Shown(const std::string& word) {
    // For display only: the stored word keeps its "_" and "~", which the rules and the dictionary
    // calls work with.
    std::string out;
    for (char c : word)
        if (c != '~') out += c == '_' ? FR_NBSP : c;
    return out;
}

// ---------------------------------------------------------------- tense and person menus

// Numbers the items of a two-column menu 1 to 4 down column 0 and 5 to 8 down column 3.
void PickNumbered(int action, int key, const MenuItem*) {
    // Handlers are also called for drawing and other actions, so a choice is taken on this action
    // alone.
    if (action != ui::MENU_INCREASE) return;
    const int row = key >> 4, column = key & 15;
    // The key holds the row in its high four bits and the column in its low four. Row 1, column 0
    // gives 1 + 0 + 0 + 1 = 2, and row 3, column 3 gives 3 + 3 + 1 + 1 = 8. The sum fits columns 0
    // and 3 only.
    entry.choice = row + column + column / 3 + 1;
    ui::MenuEnd();
}

// A person item: the code of the person its label names.
void PickPerson(int action, int, const MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    // Persons are found by label because the two person menus place them differently: "we" is at
    // row 0, column 3 in one and at row 2, column 0 in the other.
    static const int kPersonOfLabel[][2] = {
        {ui::PROMPT_PERSON_I, 1},      {ui::PROMPT_PERSON_WE, 2},       {ui::PROMPT_PERSON_YOU_SG, 3},
        {ui::PROMPT_PERSON_YOU_PL, 4}, {ui::PROMPT_PERSON_HE_SHE_IT, 5}, {ui::PROMPT_PERSON_THEY, 6},
    };
    for (const auto& p : kPersonOfLabel)
        if (p[0] == item->text) entry.choice = p[1];
    ui::MenuEnd();
}

void CancelMenu(int action, int, const MenuItem*) {
    // Leaves the choice at the -1 that was set before the menu ran.
    if (action == ui::MENU_INCREASE) ui::MenuEnd();
}

// The tense items in code order: present, imperfect, future, conditional down column 0,
// present subjunctive, present participle, past participle, imperative down column 3.
const MenuItem kTenseItems[] = {
    ui::KeyItem(PickNumbered, ui::PROMPT_PRESENT, KeyAt(0, 0)),
    ui::KeyItem(PickNumbered, ui::PROMPT_IMPERFECT, KeyAt(1, 0)),
    ui::KeyItem(PickNumbered, ui::PROMPT_FUTURE, KeyAt(2, 0)),
    ui::KeyItem(PickNumbered, ui::PROMPT_CONDITIONAL, KeyAt(3, 0)),
    ui::KeyItem(PickNumbered, ui::PROMPT_PRESENT_SUBJUNCTIVE, KeyAt(0, 3)),
    ui::KeyItem(PickNumbered, ui::PROMPT_PRESENT_PARTICIPLE, KeyAt(1, 3)),
    ui::KeyItem(PickNumbered, ui::PROMPT_PAST_PARTICIPLE, KeyAt(2, 3)),
    ui::KeyItem(PickNumbered, ui::PROMPT_IMPERATIVE, KeyAt(3, 3)),
    ui::KeyItem(CancelMenu, ui::PROMPT_CANCEL, KeyAt(4, 7)),
};
const ui::MenuTab kTenseMenu = {kMenuTense, kTenseItems};

// Laid out for reading, singular on the left and plural on the right. The positions do not follow
// the person codes, so PickNumbered would give wrong numbers here.
const MenuItem kPersonItems[] = {
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_I, KeyAt(0, 0)),
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_YOU_SG, KeyAt(1, 0)),
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_HE_SHE_IT, KeyAt(2, 0)),
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_WE, KeyAt(0, 3)),
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_YOU_PL, KeyAt(1, 3)),
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_THEY, KeyAt(2, 3)),
    ui::KeyItem(CancelMenu, ui::PROMPT_CANCEL, KeyAt(4, 7)),
};
const ui::MenuTab kPersonMenu = {kMenuPerson, kPersonItems};

// The imperative has three persons: second singular, first plural and second plural.
const MenuItem kImperativePersonItems[] = {
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_YOU_SG, KeyAt(1, 0)),
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_WE, KeyAt(2, 0)),
    ui::KeyItem(PickPerson, ui::PROMPT_PERSON_YOU_PL, KeyAt(1, 3)),
    ui::KeyItem(CancelMenu, ui::PROMPT_CANCEL, KeyAt(4, 7)),
};
const ui::MenuTab kImperativePersonMenu = {kMenuPerson, kImperativePersonItems};

int TenseMenu() {
    // Clears an earlier choice, so that -1 afterwards means the menu was left without one;
    // otherwise the result is a tense from 1 to 8.
    entry.choice = -1;
    ui::MenuRun(&kTenseMenu, ui::MenuCount(kTenseItems), ui::PROMPT_CHOOSE_A_TENSE, 0, 1, 0);
    return entry.choice;
}

int PersonMenu(int tense) {
    // The result is a person from 1 to 6, or -1 when the menu was cancelled.
    entry.choice = -1;
    if (tense == 8)
        ui::MenuRun(&kImperativePersonMenu, ui::MenuCount(kImperativePersonItems), ui::PROMPT_CHOOSE_A_PERSON, 0, 1, 0);
    else
        ui::MenuRun(&kPersonMenu, ui::MenuCount(kPersonItems), ui::PROMPT_CHOOSE_A_PERSON, 0, 1, 0);
    return entry.choice;
}

// ---------------------------------------------------------------- review screens

void ReviewTitle(int class_prompt) {
    // Clears the whole screen, so the title has to be drawn before the forms.
    ui::ReviewScreenClear();
    const std::string title = Format(ui::PROMPT_ARE_THESE_CORRECT_FORMS_FOR_S_S_Q, ui::TXT[class_prompt], Shown(entry.word).c_str());
    ui::ReviewPutText(0, 0, title.c_str(), kReviewTitleColour);
}

void DrawConjugationReview() {
    ReviewTitle(entry.shown_class == FR_IRREGULAR_VERB ? ui::PROMPT_IRREGULAR_VERB_INFINITIVE
                                                       : ui::PROMPT_REGULAR_VERB_INFINITIVE);
    // The stem marks are taken out but "_" stays, because FrenchVerbForm knows a reflexive verb by
    // its leading "se_".
    std::string word;
    for (char c : entry.word)
        if (c != '~') word += c;
    static const int kHeadings[8] = {ui::PROMPT_PRESENT,  ui::PROMPT_IMPERFECT,          ui::PROMPT_FUTURE,
                                     ui::PROMPT_CONDITIONAL, ui::PROMPT_PRESENT_SUBJUNCTIVE, ui::PROMPT_PRESENT_PARTICIPLE,
                                     ui::PROMPT_PAST_PARTICIPLE, ui::PROMPT_IMPERATIVE};
    static const char* const kSingular[3] = {"(je)", "(tu)", "(il)"};
    static const char* const kPlural[3] = {"(nous)", "(vous)", "(ils) "};
    for (int tense = 1; tense <= 8; ++tense) {
        // Tenses 1 to 4 fill the left half and 5 to 8 the right, five rows apart. Tense 6 goes to
        // column 49, row 4 + 1 * 5 = 9.
        const int column = tense <= 4 ? 0 : 49, row = 4 + ((tense - 1) % 4) * 5;
        ui::ReviewPutText(row, column, ui::TXT[kHeadings[tense - 1]]);
        std::string singular[3], plural[3];
        size_t longest = 0;
        // Persons alternate singular and plural, so 2k + 1 gives 1, 3, 5 and 2k + 2 gives 2, 4, 6.
        // The forms are built before drawing because the longest singular sets the place of the
        // plural column. A participle repeats the same text for all six, and an imperative person
        // that does not exist shows the infinitive.
        for (int k = 0; k < 3; ++k) {
            singular[k] = Shown(FrenchVerbForm(word, tense, 2 * k + 1, entry.shown_class));
            plural[k] = Shown(FrenchVerbForm(word, tense, 2 * k + 2, entry.shown_class));
            longest = std::max(longest, singular[k].size());
        }
        // The singular forms start 5 columns in, which leaves 5 more as a gap. With a longest form
        // of 8 letters in the left half, the plural labels stand at column 18 and their forms at
        // 25.
        const int plural_column = column + static_cast<int>(longest) + 10;
        for (int k = 0; k < 3; ++k) {
            ui::ReviewPutText(row + 1 + k, column, kSingular[k]);
            ui::ReviewPutText(row + 1 + k, column + 5, singular[k].c_str());
            ui::ReviewPutText(row + 1 + k, plural_column, kPlural[k]);
            ui::ReviewPutText(row + 1 + k, plural_column + 7, plural[k].c_str());
        }
    }
    const int below = 4 + 3 * 5 + 3 + 2;   // two rows below the last block
    ui::ReviewPutText(below, 10, ui::TXT[ui::PROMPT_CHECK_FORMS_SHOWN_ABOVE], kReviewTitleColour);
    ui::ReviewPutText(below + 1, 10, ui::TXT[ui::PROMPT_PLURAL_FORM_AVAILABLE], kReviewTitleColour);
    ui::ReviewPutText(below + 2, 10, ui::TXT[ui::PROMPT_CHOOSE_PLURAL_ENDING], kReviewTitleColour);
}

void DrawAdjectiveReview() {
    ReviewTitle(entry.shown_class == FR_CODED_ADJECTIVE ? ui::PROMPT_IRREGULAR_ADJECTIVE : ui::PROMPT_REGULAR_ADJECTIVE);
    static const int kLabels[5] = {ui::PROMPT_MASC_SING, ui::PROMPT_FEM_SING, ui::PROMPT_MASC_PLUR, ui::PROMPT_FEM_PLUR,
                                   ui::PROMPT_MASC_SPCL};
    std::string word;
    for (char c : entry.word)
        if (c != '~') word += c;
    // Form 5 is empty unless the code is 13; its label is drawn all the same, with nothing beside
    // it.
    for (int form = 1; form <= 5; ++form) {
        ui::ReviewPutText(3 + form, 0, ui::TXT[kLabels[form - 1]]);
        const std::string f = Shown(FrenchAdjectiveForm(word, form, entry.shown_class, entry.shown_code));
        if (!f.empty()) ui::ReviewPutText(3 + form, 10, f.c_str());
    }
}

// ---------------------------------------------------------------- confirm forms

// Cancel: its drawing draws the review of the shown class.
void ConfirmCancel(int action, int, const MenuItem*) {
    // The review is drawn from this item's draw action, so it comes back whenever the menu draws
    // the item again.
    if (action == ui::MENU_DRAW) {
        if (entry.shown_class == FR_REGULAR_VERB || entry.shown_class == FR_IRREGULAR_VERB) DrawConjugationReview();
        else DrawAdjectiveReview();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    entry.confirmed = false;
    ui::MenuEnd();
}

void ConfirmOk(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    entry.confirmed = true;
    ui::MenuEnd();
}

const MenuItem kConfirmItems[] = {
    ui::KeyItem(ConfirmCancel, ui::PROMPT_CANCEL, KeyAt(4, 7)),
    ui::KeyItem(ConfirmOk, ui::PROMPT_OK, KeyAt(4, 8)),
};
const ui::MenuTab kConfirmMenu = {kMenuConfirm, kConfirmItems};

// Shows the forms of the word in the shown class and code; true when the user chose OK.
bool ConfirmForms() {
    // Leaving the menu in a way other than OK counts as a refusal.
    entry.confirmed = false;
    // Kept in a local so that the text stays alive for as long as the menu runs.
    const std::string message = Format(ui::PROMPT_FORMS_OF_S_OK_OR_CANCEL, Shown(entry.word).c_str());
    ui::MenuRunLoop(&kConfirmMenu, ui::MenuCount(kConfirmItems), message.c_str(), 0, 1, 0);
    plat::trace("french", "confirm \"%s\" class %d code %d %s", plat::trace_quoted(entry.word, {.latin1 = true}).c_str(), entry.shown_class, entry.shown_code,
                entry.confirmed ? "ok" : "cancel");
    return entry.confirmed;
}

// After a refused regular or irregular adjective: the codes its ending suggests, each offered
// in turn; true when one was taken (the shown code is then that code).
bool GuessAdjective() {
    // A zero ends a shorter list of codes. The rows are tried from the top.
    static const struct {
        const char* ending;
        int codes[3];
    } kGuesses[] = {
        {"eur", {5, 6, 2}}, {"al", {2, 0, 0}}, {"an", {2, 0, 0}}, {"x", {12, 0, 0}}, {"s", {1, 0, 0}}, {"t", {3, 0, 0}},
    };
    for (const auto& g : kGuesses) {
        const size_t n = strlen(g.ending);
        // The first ending that fits decides, and later rows are not tried. "danseur" is offered
        // codes 5, 6 and 2, with one review screen for each until one is accepted.
        if (entry.word.size() < n || entry.word.compare(entry.word.size() - n, n, g.ending) != 0) continue;
        // This stays changed even after a refusal; AdjectiveOption sets the class again when it is
        // next chosen.
        entry.shown_class = FR_CODED_ADJECTIVE;
        for (int code : g.codes) {
            if (code == 0) break;
            entry.shown_code = code;
            if (ConfirmForms()) return true;
        }
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- noun type dialog

const char* PluralModeText(int mode) {
    // In the order of the plural modes, so the mode is the index; the mask keeps it within the
    // four entries.
    static const int kModes[4] = {ui::PROMPT_END_OF_NOUN, ui::PROMPT_FIRST_WORD, ui::PROMPT_ALL_WORDS,
                                  ui::PROMPT_INVARIABLE_NOUN};
    return ui::TXT[kModes[mode & 3]];
}

// Declared ahead because the item table names these handlers, while NounKindOption needs the menu
// built from that table.
void NounPluralOption(int action, int key, const MenuItem*);
void NounKindOption(int action, int key, const MenuItem*);
void NounOk(int action, int, const MenuItem*);
void NounCancel(int action, int, const MenuItem*);

// The plural item has to stay last, since it is hidden by passing a count that is one smaller.
const MenuItem kNounTypeItems[] = {
    ui::ValueItem(NounKindOption, ui::PROMPT_NOUN_TYPE, KeyAt(0, 0)),
    ui::KeyItem(NounOk, ui::PROMPT_OK, KeyAt(4, 7)),
    ui::KeyItem(NounCancel, ui::PROMPT_CANCEL, KeyAt(4, 8)),
    ui::ValueItem(NounPluralOption, ui::PROMPT_PLURAL, KeyAt(1, 0)),   // shown for a compound only
};
const ui::MenuTab kNounTypeMenu = {kMenuNounType, kNounTypeItems};

// Four items for a compound, three for a single word.
int NounItemCount() { return ui::MenuCount(kNounTypeItems) - (entry.compound ? 0 : 1); }

void NounKindOption(int action, int key, const MenuItem*) {
    // Increase and decrease do the same here, as there are just two values to switch between.
    if (action != ui::MENU_DRAW) {
        entry.compound = !entry.compound;
        // A single word has no plural item to change the mode with, so an earlier choice must not
        // remain.
        if (!entry.compound) entry.plural_mode = 0;
        // The number of items has changed with the switch, so the menu gets its new count before
        // it is redrawn.
        ui::MenuSetCurrent(&kNounTypeMenu, NounItemCount());
        ui::MenuDrawAll(1);
        return;
    }
    ui::MenuShowValue(key, ui::TXT[entry.compound ? ui::PROMPT_COMPOUND : ui::PROMPT_ONE_WORD]);
}

void NounPluralOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_INCREASE) entry.plural_mode = (entry.plural_mode + 1) & 3;
    // Adding 3 steps back by one without going negative: 2 becomes 5 & 3 = 1, and 0 becomes 3.
    if (action == ui::MENU_DECREASE) entry.plural_mode = (entry.plural_mode + 3) & 3;
    ui::MenuShowValue(key, PluralModeText(entry.plural_mode));
}

void NounOk(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::string word;
    for (char c : entry.word)
        if (c != '~') word += c;
    // Asks with the spelling the chosen mode really gives, so the user judges the result and not
    // the name of the mode.
    const std::string plural = Shown(FrenchPluralOf(word, entry.plural_mode));
    const std::string question = Format(ui::PROMPT_IS_PLURAL_OF_S_SPELLED_S_Q, Shown(word).c_str(), plural.c_str());
    if (ui::message_box(ui::MB_YESNO, question.c_str()) == ui::MB_ANSWER_YES) {
        // The information word is changed only after a yes. The fields other than class and plural
        // mode are kept.
        entry.info = FrSetPluralMode(FrSetClass(entry.info, FR_NOUN), entry.plural_mode);
        entry.cancelled = false;
        ui::MenuEnd();
    } else {
        // After a no the dialog stays open with the mode back at 0, so that another one can be
        // tried.
        entry.plural_mode = 0;
        ui::MenuDrawAll(1);
    }
}

void NounCancel(int action, int, const MenuItem*) {
    // The dialog's message line is set while this item is drawn.
    if (action == ui::MENU_DRAW) {
        const std::string message = std::string(ui::TXT[ui::PROMPT_NOUN_DETAILS]) + ": " + Shown(entry.word);
        ui::MenuSetMessageText(message.c_str());
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    entry.cancelled = true;
    entry.plural_mode = 0;
    entry.compound = false;
    ui::MenuEnd();
}

// True when a noun type was chosen (class 1 and the plural mode are then in the information);
// a menu ended otherwise counts as cancelled.
bool NounTypeDialog() {
    entry.cancelled = true;
    // A first guess from the spelling: "chef-lieu" opens as a compound. The user can switch it.
    entry.compound = entry.word.find_first_of("-_") != std::string::npos;
    entry.plural_mode = 0;
    ui::MenuRunLoop(&kNounTypeMenu, NounItemCount(), Shown(entry.word).c_str(), 0, 1, 0);
    const bool taken = !entry.cancelled;
    entry.cancelled = true;   // back in the word type menu: nothing chosen yet
    return taken;
}

// ---------------------------------------------------------------- word type menu

// A class chosen in the word type menu.
void SetClass(int cls, int code) {
    // The plural mode is cleared because it belongs to nouns, and the code is written even when it
    // is 0, so nothing remains from an earlier class. Starting from 0, class 7 with code 13 gives
    // 0x0E0001A0.
    entry.info = FrSetAdjCode(FrSetPluralMode(FrSetClass(entry.info, cls), 0), code);
    entry.cancelled = false;
}

void RegularVerbOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    entry.shown_class = FR_REGULAR_VERB;
    // A refusal leaves the word type menu open for another class.
    if (ConfirmForms()) {
        SetClass(FR_REGULAR_VERB, 0);
        ui::MenuEnd();
    }
}

void IrregularVerbOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::string word;
    for (char c : entry.word)
        if (c != '~') word += c;
    // The pronoun is cut off so that the lookup sees the bare infinitive, as FrenchVerbForm does.
    const size_t cut = word.compare(0, 2, "s'") == 0 ? 2 : word.compare(0, 3, "se_") == 0 ? 3 : 0;
    // Without a row an irregular verb has no table forms to show, so it is turned away before the
    // review.
    if (FrenchIrregularRow(word.substr(cut)) < 0) {
        device::Rasp();
        ui::message_box(ui::MB_OK, Format(ui::PROMPT_S_DOES_NOT_END_WITH_IRREGULAR_VERB, Shown(word).c_str()).c_str());
        return;
    }
    entry.shown_class = FR_IRREGULAR_VERB;
    if (ConfirmForms()) {
        SetClass(FR_IRREGULAR_VERB, 0);
        ui::MenuEnd();
    }
}

// A conjugated verb form: the tense and person it has are asked; the word is stored as a
// conjugated form (class 3), which is never inflected. Cancel in either menu keeps the word
// type menu open.
void VerbFormOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    entry.shown_class = FR_VERB_FORM;
    int tense = 0, person = 0;
    if (FrenchConjugationMenu(&tense, &person)) {
        // The chosen tense and person are not stored; the class is all that goes into the
        // information word.
        SetClass(FR_VERB_FORM, 0);
        ui::MenuEnd();
    }
}

void NounOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const uint32_t before = entry.info;
    // The code must be 0 in a noun: FrenchAdjective reads a noun with code 15 as an invariable
    // adjective too.
    entry.info = FrSetAdjCode(entry.info, 0);
    if (NounTypeDialog()) {
        // NounTypeDialog leaves the flag set to true even when it succeeds, so it is cleared here
        // before the menu ends.
        entry.cancelled = false;
        ui::MenuEnd();
    } else {
        // Puts back the code field that was cleared above.
        entry.info = before;
        ui::MenuDrawAll(1);
    }
}

void AdjectiveOption(int action, int, const MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    // Two menu items share this handler and are told apart by their label.
    const bool regular = item && item->text == ui::PROMPT_REGULAR_ADJECTIVE;
    entry.shown_class = regular ? FR_REGULAR_ADJECTIVE : FR_CODED_ADJECTIVE;
    // An irregular adjective is first offered with its forms all alike, and the codes suggested by
    // its ending follow if that is refused.
    entry.shown_code = regular ? 0 : FR_ADJ_INVARIABLE;
    if (ConfirmForms() || GuessAdjective()) {
        // Class and code are read from the record because GuessAdjective may have changed them.
        // For "banal" chosen as regular, refused and then accepted with code 2, class 7 with code
        // 2 is stored.
        SetClass(entry.shown_class, entry.shown_class == FR_CODED_ADJECTIVE ? entry.shown_code : 0);
        ui::MenuEnd();
    }
}

void InvariableOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // There are no forms to confirm, so the class is taken at once.
    SetClass(FR_INVARIABLE, 0);
    ui::MenuEnd();
}

void WordTypeCancel(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    entry.cancelled = true;
    ui::MenuEnd();
}

const MenuItem kWordTypeItems[] = {
    ui::KeyItem(RegularVerbOption, ui::PROMPT_REGULAR_VERB_INFINITIVE, KeyAt(0, 0)),
    ui::KeyItem(IrregularVerbOption, ui::PROMPT_IRREGULAR_VERB_INFINITIVE, KeyAt(1, 0)),
    ui::KeyItem(VerbFormOption, ui::PROMPT_CONJUGATED_VERB_FORM, KeyAt(2, 0)),
    ui::KeyItem(NounOption, ui::PROMPT_NOUN, KeyAt(0, 3)),
    ui::KeyItem(AdjectiveOption, ui::PROMPT_REGULAR_ADJECTIVE, KeyAt(1, 3)),
    ui::KeyItem(AdjectiveOption, ui::PROMPT_IRREGULAR_ADJECTIVE, KeyAt(2, 3)),
    ui::KeyItem(InvariableOption, ui::PROMPT_INVARIABLE_WORD, KeyAt(0, 6)),
    ui::KeyItem(WordTypeCancel, ui::PROMPT_CANCEL, KeyAt(4, 7)),
};
const ui::MenuTab kWordTypeMenu = {kMenuWordType, kWordTypeItems};

// The class name of an information word for the replace question.
std::string ClassName(uint32_t info) {
    // The names end with a space because the question text is joined straight onto them.
    switch (FrClass(info)) {
        case FR_INVARIABLE: return std::string(ui::TXT[ui::PROMPT_INVARIABLE_WORD]) + " ";
        case FR_NOUN: return std::string(ui::TXT[ui::PROMPT_NOUN]) + " ";
        case FR_VERB_FORM: return std::string(ui::TXT[ui::PROMPT_CONJUGATED_VERB_FORM]) + " ";
        case FR_REGULAR_VERB: return std::string(ui::TXT[ui::PROMPT_REGULAR_VERB_INFINITIVE]) + " ";
        case FR_IRREGULAR_VERB: return std::string(ui::TXT[ui::PROMPT_IRREGULAR_VERB_INFINITIVE]) + " ";
        case FR_REGULAR_ADJECTIVE:
            return std::string(ui::TXT[ui::PROMPT_ADJECTIVE]) + " " + ui::TXT[ui::PROMPT_UMLAUT_IN_PLURAL] + " ";
        case FR_CODED_ADJECTIVE:
            return std::string(ui::TXT[ui::PROMPT_ADJECTIVE]) + " " + ui::TXT[ui::PROMPT_PLURAL_ENDING_FOR] + " ";
        default: return " ";
    }
}

// Adds a word with its information; a replaced entry is deleted first and put back when the
// new one is refused. The refusal's message and the error buzz; the ordinal or the refusal.
int AddEntry(const std::string& word, uint32_t info, bool replace) {
    uint32_t old_info = 0;
    char old_text[WP_MAX_WORD + 1];
    const int old = replace ? WpFindWord(word.c_str()) : 0;
    // The old text and information are read before the deletion, since they are needed to restore
    // the entry. The flag is true only if the entry was found, read and deleted.
    const bool had_old = old > 0 && WpGetWordText(old, &old_info, old_text) && WpDeleteWord(word.c_str());
    const int result = WpAddWord(word.c_str(), info);
    plat::trace("french", "add \"%s\" class %d %d", plat::trace_quoted(word, {.latin1 = true}).c_str(), FrClass(info), result);
    if (result > 0) {
        WpUseWord(result);
        return result;
    }
    // Restored before the message appears, so a refused replacement does not cost the user the old
    // word.
    if (had_old) WpAddWord(old_text, old_info);
    device::Rasp();
    // A refused word is reported here, so callers need not show a message of their own.
    switch (result) {
        case WP_ADD_NOT_LETTER: ui::PromptBox(ui::MB_OK, ui::PROMPT_WORD_MUST_BEGIN_WITH_LETTER); break;
        case WP_ADD_TOO_SHORT: ui::PromptBox(ui::MB_OK, ui::PROMPT_WORD_AT_LEAST_3_CHARACTERS); break;
        case WP_ADD_NO_ROOM: ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_WORD); break;
        case WP_ADD_PRESENT:
            ui::message_box(ui::MB_OK, Format(ui::PROMPT_S_IS_ALREADY_IN_DICTIONARY, Shown(word).c_str()).c_str());
            break;
        default: ui::PromptBox(ui::MB_OK, ui::PROMPT_WORD_COULD_NOT_BE_ADDED); break;
    }
    return result;
}

void AuditTense() { TenseMenu(); }
void AuditPerson() { PersonMenu(1); }
void AuditImperativePerson() { PersonMenu(8); }
void AuditConfirmVerb() {
    // The audit runners fill in the record as word entry would, because the review draws from it.
    entry.word = "parler";
    entry.shown_class = FR_REGULAR_VERB;
    ConfirmForms();
}
void AuditConfirmAdjective() {
    entry.word = "beau";
    entry.shown_class = FR_CODED_ADJECTIVE;
    // Code 13 has five forms, so it fills every row of the adjective review.
    entry.shown_code = 13;
    ConfirmForms();
}
void AuditNounType() {
    // The hyphen makes the dialog open as a compound, with its plural item showing.
    entry.word = "chef-lieu";
    NounTypeDialog();
}
// Without an information word the replace question is skipped and the word type menu opens
// directly.
void AuditWordType() { FrenchWordEntry("parler", nullptr); }

}  // namespace

TOLVERN_MENU_AUDIT(kTenseMenu, "", AuditTense);
TOLVERN_MENU_AUDIT(kPersonMenu, "", AuditPerson);
TOLVERN_MENU_AUDIT(kImperativePersonMenu, "", AuditImperativePerson);
// The confirm menu is listed twice because its review differs between verbs and adjectives.
TOLVERN_MENU_AUDIT(kConfirmMenu, "verb", AuditConfirmVerb);
TOLVERN_MENU_AUDIT(kConfirmMenu, "adjective", AuditConfirmAdjective);
TOLVERN_MENU_AUDIT(kNounTypeMenu, "", AuditNounType);
TOLVERN_MENU_AUDIT(kWordTypeMenu, "", AuditWordType);

int FrenchConjugationMenu(int* tense, int* person) {
    const int t = TenseMenu();
    if (t < 1) return 0;
    // Person 7 means that none applies: the two participles, tenses 6 and 7, are not asked for a
    // person.
    int p = 7;
    if (t != 6 && t != 7) {
        p = PersonMenu(t);
        // Leaving the person menu drops the tense as well, and the caller's variables are not
        // touched.
        if (p < 1) return 0;
    }
    if (tense) *tense = t;
    if (person) *person = p;
    plat::trace("french", "conjugation menu %d %d", t, p);
    return 1;
}

int FrenchWordEntry(const char* given, const uint32_t* info) {
    if (!given) return 0;
    std::string word;
    // Input beyond the longest word the rules take is cut off.
    for (const char* p = given; *p && word.size() < FR_WORD_MAX; ++p) {
        const char c = static_cast<char>(frame::tolower(static_cast<uint8_t>(*p)));
        word += c == FR_NBSP ? '_' : c;
    }
    const bool replace = info != nullptr;
    // Information passed in means the word is already in the dictionary, so the user has to agree
    // before anything else is asked.
    if (replace) {
        std::string question = ClassName(*info) + Format(ui::PROMPT_S_IS_ALREADY_IN_DICTIONARY, Shown(word).c_str()) +
                               " " + ui::TXT[ui::PROMPT_DO_YOU_WANT_TO_REPLACE_IT_Q];
        // The joined parts can exceed the message box limit even though Format has already limited
        // its own.
        if (question.size() > static_cast<size_t>(ui::MAX_MSGBOX_LEN)) question.resize(ui::MAX_MSGBOX_LEN);
        if (ui::message_box(ui::MB_YESNO, question.c_str()) != ui::MB_ANSWER_YES) return 0;
    }
    // Clears what an earlier word left behind; the information word starts again from 0.
    entry = WordEntryState();
    entry.word = word;
    entry.cancelled = true;   // until an item chooses a class
    ui::MenuRunLoop(&kWordTypeMenu, ui::MenuCount(kWordTypeItems), Shown(word).c_str(), 0, 1, 0);
    if (entry.cancelled) return 0;
    // A new word starts with a use count of at least 10.
    const uint32_t header = WpHdrSetUseCount(entry.info, std::max(10, WpHdrUseCount(entry.info)));
    if (AddEntry(word, header, replace) <= 0) return 0;
    if (FrClass(header) == FR_IRREGULAR_VERB) {
        // Every form of an irregular verb goes into the dictionary as a conjugated form.
        std::vector<std::string> forms;
        for (int tense = 1; tense <= 8; ++tense)
            for (int person = 1; person <= 6; ++person) {
                // Eight tenses with six persons give up to 48 forms, many of them spelled alike.
                // Duplicates, forms equal to the word itself and forms containing a space mark are
                // left out.
                const std::string form = FrenchVerbForm(word, tense, person, FR_IRREGULAR_VERB);
                if (form != word && form.find('_') == std::string::npos &&
                    std::find(forms.begin(), forms.end(), form) == forms.end())
                    forms.push_back(form);
            }
        for (const std::string& form : forms) {
            const bool present = WpFindWord(form.c_str()) > 0;
            // A form that is already an entry keeps its own class, unless the user agreed to
            // replace the verb; then it is replaced too.
            if (present && !replace) continue;
            // The forms get class 3 and a use count of 10. A refused form shows its message, but
            // the loop goes on and the verb still counts as added.
            AddEntry(form, WpHdrSetUseCount(FrSetClass(0, FR_VERB_FORM), 10), present);
        }
    }
    return 1;
}

}  // namespace language
