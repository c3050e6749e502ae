// The word-prediction menus: the main menu opened by WORD-PREDICT-MENU, its set-up and WordQ
// sub-menus, and the dictionary operations they offer (add, delete and promote a word, load
// the default dictionary, review the dictionary). Logic thread only.
#include "wp_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/serial.h"
#include "frame/tones.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/colour.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/textentry.h"
#include "morph.h"
#include "wordpred.h"
#include "wp_displ.h"

namespace language {

namespace {

using frame::status;
using ui::KeyAt;
using ui::MenuItem;
using ui::SM_MENU_KEY;

constexpr int kEntryMax = 32;   // a word typed for an operation

// Review state: the paging method (0 step, 1 auto).
int review_method = 0;

int WpMenuLanguage() {
    const int l = status.Language;
    return l >= 0 && l < WP_LANGUAGES ? l : 0;
}

int Step(int action) { return action == ui::MENU_INCREASE ? 1 : action == ui::MENU_DECREASE ? -1 : 0; }

void ShowOnOff(int key, int on) { ui::MenuShowValue(key, ui::TXT[on ? ui::PROMPT_ON : ui::PROMPT_OFF]); }

// A one-bit setting stepped by the two cells: the left cell gives 0, the right 1.
void SwitchOption(frame::IntSetting& setting, int action, int key) {
    if (action != ui::MENU_DRAW) {
        frame::IntSettingSet(setting, action == ui::MENU_INCREASE ? 1 : 0);
    }
    ShowOnOff(key, setting);
}

// A formatted text of one prompt with one %s, shown in an OK box.
void BoxWithWord(int prompt, const char* word) {
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::TXT[prompt], word);
    ui::message_box(ui::MB_OK, text);
}

}  // namespace

// ---- word entry

int WpCheckEntryText(char* text, int allow_brace) {
    if (char* space = strchr(text, ' ')) *space = 0;
    const int language = WpMenuLanguage();
    for (char* p = text; *p; ++p) {
        *p = static_cast<char>(frame::tolower(static_cast<uint8_t>(*p)));
        const uint8_t c = static_cast<uint8_t>(*p);
        // Letters of the language's alphabet, which holds the apostrophe and the hyphen
        // ("don't", "well-known"), and '{' where an English replacement ending may follow.
        if (c == WP_END_LETTER ? !allow_brace : WpLetterPlace(language, c) < 0) return 0;
    }
    return 1;
}

namespace {

// Asks for a word under the prompt; 1 with the checked text, 0 when the user cancelled.
// A refused text gives the error buzz and, when refusal is given, that box; then the entry
// again.
int EnterWord(int prompt, char* text, int allow_brace, int refusal) {
    for (;;) {
        text[0] = 0;
        int length = 0;
        // The text entry keeps the running menu's state and puts it back.
        const int ok = vocab::EditTextBuffer(kEntryMax, text, &length, ui::TXT[prompt], 0, nullptr, 0);
        if (!ok) return 0;
        text[std::clamp(length, 0, kEntryMax)] = 0;
        if (WpCheckEntryText(text, allow_brace)) return 1;
        frame::Rasp();
        if (refusal) ui::PromptBox(ui::MB_OK, refusal);
        if (!refusal) return 0;
    }
}

void AfterOperation() {
    WpClearList(1);
    ui::MenuDrawAll(1);
    ui::MenuDrawMessage();
}

}  // namespace

int WpAddWordChecked(const char* word, uint32_t header) {
    const int result = WpAddWord(word, header);
    if (result > 0) {
        WpUseWord(result);
        plat::trace("wp", "add \"%s\" %d", word, result);
        return result;
    }
    plat::trace("wp", "add \"%s\" refused %d", word, result);
    frame::Rasp();
    switch (result) {
    case WP_ADD_PRESENT: BoxWithWord(ui::PROMPT_S_ALREADY_IN_DICTIONARY, word); break;
    case WP_ADD_TOO_SHORT: ui::PromptBox(ui::MB_OK, ui::PROMPT_WORDS_3_OR_MORE); break;
    case WP_ADD_TOO_LONG: BoxWithWord(ui::PROMPT_WORD_TOO_LONG_S, word); break;
    case WP_ADD_NOT_LETTER: BoxWithWord(ui::PROMPT_WORD_NOT_LETTERS_S, word); break;
    default: BoxWithWord(ui::PROMPT_DICTIONARY_NO_ROOM_S, word); break;
    }
    return result;
}

namespace {

// English: the header of a word with similar endings that the user confirms, 0 for none.
// 1 to go on with the header, 0 when the user cancelled the whole add.
int EnglishFormsHeader(const char* word, uint32_t* header) {
    *header = 0;
    for (;;) {
        char similar[kEntryMax + 8];
        if (!EnterWord(ui::PROMPT_ENTER_WORD_SIMILAR_ENDINGS, similar, 0, 0) || similar[0] == 0) {
            if (!frame::Globals.NoSequicon) BoxWithWord(ui::PROMPT_ADDING_S_NO_DERIVATIVES, word);
            return 1;
        }
        const int ordinal = WpFindWord(similar);
        uint32_t similar_header = 0;
        char similar_text[WP_MAX_WORD + 1];
        if (ordinal <= 0 || !WpGetWordText(ordinal, &similar_header, similar_text)) {
            frame::Rasp();
            continue;
        }
        const uint32_t candidate = similar_header & 0x7FFF;   // form rule and stem-change mode
        char forms[MAX_WP_WORDS][WP_TEXT_SIZE];
        const int n = WpEnglishForms(word, candidate, forms, MAX_WP_WORDS);
        std::string text = ui::TXT[ui::PROMPT_DERIVATIVES_CORRECT_Q];
        text += "\n\n";
        text += word;
        for (int i = 0; i < n; ++i) {
            text += ", ";
            text += forms[i];
        }
        if (text.size() > ui::MAX_MSGBOX_LEN) text.resize(ui::MAX_MSGBOX_LEN);
        if (ui::message_box(ui::MB_YESNO, text.c_str()) == ui::MB_ANSWER_YES) {
            *header = candidate;
            return 1;
        }
    }
}

void AddWordOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char word[kEntryMax + 8];
    for (;;) {
        if (!EnterWord(ui::PROMPT_ENTER_PROPER_SPELLING, word, 1, ui::PROMPT_ONLY_LETTERS_APOSTROPHES_BRACE)) {
            AfterOperation();
            return;
        }
        size_t n = strlen(word);
        while (n > 0 && word[n - 1] == ' ') word[--n] = 0;
        if (n >= WP_MIN_WORD) break;
        frame::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_WORDS_3_OR_MORE);
    }
    if (WpMenuLanguage() == 2) {
        // French: word entry classifies the word (and offers to replace one already there).
        uint32_t info = 0;
        char text[WP_MAX_WORD + 1];
        const int ordinal = WpFindWord(word);
        FrenchWordEntry(word, ordinal > 0 && WpGetWordText(ordinal, &info, text) ? &info : nullptr);
        AfterOperation();
        return;
    }
    if (WpFindWord(word) > 0) {
        BoxWithWord(ui::PROMPT_S_ALREADY_IN_DICTIONARY, word);
        AfterOperation();
        return;
    }
    uint32_t header = 0;
    if (WpMenuLanguage() == 0) {
        EnglishFormsHeader(word, &header);
    }
    WpAddWordChecked(word, header);
    AfterOperation();
}

void DeleteWordOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char word[kEntryMax + 8];
    if (EnterWord(ui::PROMPT_ENTER_PROPER_SPELLING, word, 1, 0) && word[0]) {
        if (memchr(word, WP_END_LETTER, std::min<size_t>(3, strlen(word)))) {
            frame::Rasp();
        } else {
            char text[ui::MAX_MSGBOX_LEN + 1];
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SURE_DELETE_S_Q], word);
            if (ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES) {
                const int done = WpDeleteWord(word);
                plat::trace("wp", "delete \"%s\" %d", word, done);
                if (!done) frame::Rasp();
            }
        }
    }
    AfterOperation();
}

void PromoteWordOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char word[kEntryMax + 8];
    if (EnterWord(ui::PROMPT_ENTER_WORD_MOST_FREQUENT, word, 1, 0) && word[0]) {
        const bool brace = memchr(word, WP_END_LETTER, std::min<size_t>(3, strlen(word))) != nullptr;
        const int done = brace ? 0 : WpPromoteWord(word);
        plat::trace("wp", "promote \"%s\" %d", word, done);
        if (!done) frame::Rasp();
    }
    AfterOperation();
}

void LoadDefaultOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_REPLACE_PREDICTION_DICTIONARY_Q) == ui::MB_ANSWER_YES) {
        LoadDefaultPredictionFiles();
        plat::trace("wp", "default dictionary loaded");
    }
    AfterOperation();
}

void RecentWordsOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) {
        // The recent words come from the own dictionary only.
        if ((action == ui::MENU_INCREASE && frame::WpEngineMode() == 1) ||
            (action == ui::MENU_DECREASE && status.WpEngine == 1)) {
            frame::Rasp();
            return;
        }
        frame::IntSettingSet(status.FirstWords, std::clamp<int>(status.FirstWords + Step(action), 0, 11));
    }
    char text[8];
    snprintf(text, sizeof text, "%d", static_cast<int>(status.FirstWords));
    ui::MenuShowValue(key, text);
}

void ReviewMethodOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) review_method = action == ui::MENU_INCREASE ? 1 : 0;
    ui::MenuShowValue(key, ui::TXT[review_method ? ui::PROMPT_AUTO : ui::PROMPT_STEP]);
}

void ReviewOption(int action, int, const MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    const int destination = item == nullptr                                  ? 0
                            : item->text == ui::PROMPT_REVIEW_TO_DISPLAY_SPEAKER ? 1
                            : item->text == ui::PROMPT_REVIEW_TO_OUTPUT_METHOD   ? 2
                                                                                  : 0;
    WpReview(destination, review_method);
    AfterOperation();
}

#define TWO_CELLS(fn, label, row, col) \
    MenuItem { fn, label, 2, KeyAt(row, col), SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP }
#define ONE_CELL(fn, text, row, col) \
    MenuItem { fn, -1, 1, KeyAt(row, col), SM_MENU_KEY, text }

const MenuItem kSetupItems[] = {
    TWO_CELLS(RecentWordsOption, ui::PROMPT_DISPLAY_RECENT_WORDS, 0, 0),
    ONE_CELL(PromoteWordOption, ui::PROMPT_INCREASE_WORD_FREQUENCY, 1, 0),
    ONE_CELL(AddWordOption, ui::PROMPT_ADD_A_WORD, 1, 1),
    TWO_CELLS(ReviewMethodOption, ui::PROMPT_REVIEW_METHOD, 0, 4),
    ONE_CELL(ReviewOption, ui::PROMPT_REVIEW_TO_DISPLAY, 2, 4),
    ONE_CELL(ReviewOption, ui::PROMPT_REVIEW_TO_DISPLAY_SPEAKER, 2, 5),
    ONE_CELL(ReviewOption, ui::PROMPT_REVIEW_TO_OUTPUT_METHOD, 2, 6),
    ONE_CELL(DeleteWordOption, ui::PROMPT_DELETE_A_WORD, 1, 2),
    ONE_CELL(LoadDefaultOption, ui::PROMPT_LOAD_DEFAULT_DICTIONARY, 1, 3),
    ONE_CELL(ui::MenuCancel, ui::PROMPT_CANCEL, 4, 7),
    ONE_CELL(ui::MenuOk, ui::PROMPT_OK, 4, 8),
};
const ui::MenuTab kSetupMenu = {0, kSetupItems};

// The WordQ settings change only while WordQ takes part in the prediction.
void WordQSwitch(frame::IntSetting& setting, int action, int key) {
    if (action != ui::MENU_DRAW && frame::WpEngineMode() == 0) {
        frame::Rasp();
        action = ui::MENU_DRAW;
    }
    if (action != ui::MENU_DRAW) frame::IntSettingSet(setting, action == ui::MENU_INCREASE ? 1 : 0);
    ShowOnOff(key, frame::WpEngineMode() != 0 && setting);
}
void UsePreviousOption(int action, int key, const MenuItem*) { WordQSwitch(status.WpUsePrevious, action, key); }
void SuggestSpellOption(int action, int key, const MenuItem*) { WordQSwitch(status.WpSuggestSpell, action, key); }

const MenuItem kWordQItems[] = {
    TWO_CELLS(UsePreviousOption, ui::PROMPT_USE_PREVIOUS_WORD, 0, 0),
    TWO_CELLS(SuggestSpellOption, ui::PROMPT_SUGGEST_SPELLING, 1, 0),
    ONE_CELL(ui::MenuCancel, ui::PROMPT_CANCEL, 4, 7),
    ONE_CELL(ui::MenuOk, ui::PROMPT_OK, 4, 8),
};
const ui::MenuTab kWordQMenu = {0, kWordQItems};

// ---- the main menu

void PredictionOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_INCREASE) WpEnable();
    if (action == ui::MENU_DECREASE) WpDisable();
    ShowOnOff(key, status.WpActive);
}
void SelectionAreaOption(int action, int key, const MenuItem*) { SwitchOption(status.ExtSelArea, action, key); }
void SequiconPredOption(int action, int key, const MenuItem*) { SwitchOption(status.SequiconPred, action, key); }

void LetterCaseOption(int action, int key, const MenuItem*) {
    if (action != ui::MENU_DRAW) frame::IntSettingSet(status.LowerCase, action == ui::MENU_INCREASE ? 1 : 0);
    ui::MenuShowValue(key, ui::TXT[status.LowerCase ? ui::PROMPT_LOWER_CASE : ui::PROMPT_UPPER_CASE]);
}

void EngineOption(int action, int key, const MenuItem*) {
    static constexpr int kNames[3] = {ui::PROMPT_ZYN, ui::PROMPT_WORDQ, ui::PROMPT_COMBINED};
    if (action != ui::MENU_DRAW)
        frame::IntSettingSet(status.WpEngine, std::clamp<int>(status.WpEngine + Step(action), 0, 2));
    ui::MenuShowValue(key, ui::TXT[kNames[std::clamp<int>(status.WpEngine, 0, 2)]]);
}

// The strip's colours: a sample of 75 x 27 pixels right of the key.
void HighlightOption(int action, int key, const MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        uint32_t background = static_cast<uint32_t>(status.WpBkColor);
        uint32_t text = static_cast<uint32_t>(status.WpTxtColor);
        const int chosen = ui::PickBackgroundColor(4, &background, &text);
        if (chosen) {
            if ((background & ui::RGB_MASK) == (text & ui::RGB_MASK)) {
                // Equal colours would hide the words.
                text = 0;
                background = ui::PaletteColor(6);
            }
            frame::IntSettingSet(status.WpBkColor, static_cast<int32_t>(background & ui::RGB_MASK));
            frame::IntSettingSet(status.WpTxtColor, static_cast<int32_t>(text & ui::RGB_MASK));
        }
        ui::MenuDrawAll(1);
        ui::MenuDrawMessage();
        return;
    }
    if (action != ui::MENU_DRAW) return;
    plat::ScreenRect rect;
    ui::KeyRect(&rect, key, 1, 1, SM_MENU_KEY);
    const int x = rect.right + 8, y = rect.top + 30;
    ui::MenuTracePanel(x, y, x + 74, y + 26, "highlight sample");
    ui::FillRectColor(x, y, x + 74, y + 26, static_cast<uint32_t>(status.WpBkColor) & ui::RGB_MASK);
    ui::DrawBitmapText(x + 1 + (75 - 8 * static_cast<int>(strlen(ui::TXT[ui::PROMPT_HIGHLIGHT]))) / 2, y + 8,
                       static_cast<uint32_t>(status.WpBkColor) & ui::RGB_MASK,
                       static_cast<uint32_t>(status.WpTxtColor) & ui::RGB_MASK, 0, ui::TXT[ui::PROMPT_HIGHLIGHT],
                       plat::SRCCOPY);
}

void SerialDelOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    constexpr int kMax = 19;
    char text[kMax + 1];
    snprintf(text, sizeof text, "%s", static_cast<const char*>(status.SerialDel));
    int length = 0;
    const int ok = vocab::EditTextBuffer(kMax, text, &length, ui::TXT[ui::PROMPT_ENTER_COMPUTER_COMMAND_DELETE], 0,
                                         nullptr, 0);
    if (ok) {
        text[std::clamp(length, 0, kMax)] = 0;
        frame::StringSettingSet(status.SerialDel, text);
    }
    ui::MenuDrawAll(1);
    ui::MenuDrawMessage();
}

void SetupMenuOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuRun(&kSetupMenu, ui::MenuCount(kSetupItems), ui::PROMPT_ZYN_WORD_PREDICTION_MENU, 0, 1, 0);
    ui::MenuResume();
}
void WordQMenuOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuRun(&kWordQMenu, ui::MenuCount(kWordQItems), ui::PROMPT_WORDQ_PREDICTION_MENU, 0, 1, 0);
    ui::MenuResume();
}
void AbbreviationMenuOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The abbreviation set-up menu is not built yet.
    plat::trace_stub("AbbreviationSetupMenu");
    frame::Rasp();
}

// The last two items are left out in the no-icon-sequence mode.
const MenuItem kMainItems[] = {
    TWO_CELLS(PredictionOption, ui::PROMPT_WORD_PREDICTION, 0, 0),
    TWO_CELLS(SelectionAreaOption, ui::PROMPT_LARGE_SELECTION_AREA, 0, 4),
    TWO_CELLS(LetterCaseOption, ui::PROMPT_LETTER_CASE, 1, 0),
    {HighlightOption, -1, 1, KeyAt(2, 4), SM_MENU_KEY, ui::PROMPT_HIGHLIGHT_COLOR},
    {SerialDelOption, -1, 1, KeyAt(3, 0), SM_MENU_KEY, ui::PROMPT_COMPUTER_COMMAND_FOR_DELETE},
    ONE_CELL(SetupMenuOption, ui::PROMPT_SET_UP_WORD_PREDICTION, 3, 1),
    ONE_CELL(WordQMenuOption, ui::PROMPT_SET_UP_WORDQ, 3, 2),
    ONE_CELL(AbbreviationMenuOption, ui::PROMPT_SET_UP_ABBREVIATION_EXPANSION, 3, 3),
    ONE_CELL(ui::MenuCancel, ui::PROMPT_CANCEL, 4, 7),
    ONE_CELL(ui::MenuOk, ui::PROMPT_OK, 4, 8),
    TWO_CELLS(EngineOption, ui::PROMPT_DICTIONARY, 1, 4),
    TWO_CELLS(SequiconPredOption, ui::PROMPT_PREDICT_IN_SEQUICON, 2, 0),
};
#undef TWO_CELLS
#undef ONE_CELL
const ui::MenuTab kMainMenu = {0, kMainItems};

int MainCount() { return ui::MenuCount(kMainItems) - (frame::Globals.NoSequicon ? 2 : 0); }

}  // namespace

void WpReview(int destination, int method) {
    // The review screens are not built yet.
    plat::trace_stub("WpReview", "%d %d", destination, method);
    frame::Rasp();
}

int HighlightColorMenu(int, uint32_t*, uint32_t*) {
    plat::trace_stub("HighlightColorMenu");
    return 0;
}

void WordPredictionMenu() {
    review_method = 0;
    plat::trace("wp", "menu");
    const int active_before = status.WpActive;
    ui::MenuRun(&kMainMenu, MainCount(), ui::PROMPT_WORD_PREDICTION_MENU, 1, 1, 0);
    // The strip follows a change of WpActive; unchanged, the screen the menu restored stays.
    if (status.WpActive != active_before) WpSetVisible(status.WpActive);
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {
void AuditSetup() { ui::MenuRun(&kSetupMenu, ui::MenuCount(kSetupItems), ui::PROMPT_ZYN_WORD_PREDICTION_MENU, 1, 1, 0); }
void AuditWordQ() { ui::MenuRun(&kWordQMenu, ui::MenuCount(kWordQItems), ui::PROMPT_WORDQ_PREDICTION_MENU, 1, 1, 0); }
TOLVERN_MENU_AUDIT(kMainMenu, "", WordPredictionMenu);
TOLVERN_MENU_AUDIT(kSetupMenu, "", AuditSetup);
TOLVERN_MENU_AUDIT(kWordQMenu, "", AuditWordQ);
}  // namespace

}  // namespace language
