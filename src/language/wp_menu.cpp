// The word-prediction menus: the main menu opened by WORD-PREDICT-MENU, its set-up and WordQ
// sub-menus, and the dictionary operations they offer (add, delete and promote a word, load
// the default dictionary, review the dictionary). Logic thread only.
#include "wp_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/serial.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "platform/trace.h"
#include "device/io.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "ui/colour.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/review.h"
#include "ui/texts.h"
#include "vocab/icon_pictures.h"
#include "vocab/textentry.h"
#include "abbrev.h"
#include "langdisp.h"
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
        device::Rasp();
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
        plat::trace("wp", "add \"%s\" %d", plat::trace_quoted(word, {.latin1 = true}).c_str(), result);
        return result;
    }
    plat::trace("wp", "add \"%s\" refused %d", plat::trace_quoted(word, {.latin1 = true}).c_str(), result);
    device::Rasp();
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
            device::Rasp();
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
        device::Rasp();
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
    if (WpMenuLanguage() == 1) {
        // German: word entry classifies the word; one already there may gain a use (a verb
        // form or an adjective used as a noun), replacing its entry.
        uint32_t info = 0;
        char text[WP_MAX_WORD + 1];
        const int ordinal = WpFindWord(word);
        const bool present = ordinal > 0 && WpGetWordText(ordinal, &info, text);
        GermanWordEntry(word, present ? 1 : 0, present ? &info : nullptr);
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
            device::Rasp();
        } else {
            char text[ui::MAX_MSGBOX_LEN + 1];
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SURE_DELETE_S_Q], word);
            if (ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES) {
                const int done = WpDeleteWord(word);
                plat::trace("wp", "delete \"%s\" %d", plat::trace_quoted(word, {.latin1 = true}).c_str(), done);
                if (!done) device::Rasp();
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
        plat::trace("wp", "promote \"%s\" %d", plat::trace_quoted(word, {.latin1 = true}).c_str(), done);
        if (!done) device::Rasp();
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
            device::Rasp();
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

const MenuItem kSetupItems[] = {
    ui::ValueItem(RecentWordsOption, ui::PROMPT_DISPLAY_RECENT_WORDS, KeyAt(0, 0)),
    ui::KeyItem(PromoteWordOption, ui::PROMPT_INCREASE_WORD_FREQUENCY, KeyAt(1, 0)),
    ui::KeyItem(AddWordOption, ui::PROMPT_ADD_A_WORD, KeyAt(1, 1)),
    ui::ValueItem(ReviewMethodOption, ui::PROMPT_REVIEW_METHOD, KeyAt(0, 4)),
    ui::KeyItem(ReviewOption, ui::PROMPT_REVIEW_TO_DISPLAY, KeyAt(2, 4)),
    ui::KeyItem(ReviewOption, ui::PROMPT_REVIEW_TO_DISPLAY_SPEAKER, KeyAt(2, 5)),
    ui::KeyItem(ReviewOption, ui::PROMPT_REVIEW_TO_OUTPUT_METHOD, KeyAt(2, 6)),
    ui::KeyItem(DeleteWordOption, ui::PROMPT_DELETE_A_WORD, KeyAt(1, 2)),
    ui::KeyItem(LoadDefaultOption, ui::PROMPT_LOAD_DEFAULT_DICTIONARY, KeyAt(1, 3)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::OkItem(KeyAt(4, 8)),
};
const ui::MenuTab kSetupMenu = {0, kSetupItems};

// The WordQ settings change only while WordQ takes part in the prediction.
void WordQSwitch(frame::IntSetting& setting, int action, int key) {
    if (action != ui::MENU_DRAW && frame::WpEngineMode() == 0) {
        device::Rasp();
        action = ui::MENU_DRAW;
    }
    if (action != ui::MENU_DRAW) frame::IntSettingSet(setting, action == ui::MENU_INCREASE ? 1 : 0);
    ShowOnOff(key, frame::WpEngineMode() != 0 && setting);
}
void UsePreviousOption(int action, int key, const MenuItem*) { WordQSwitch(status.WpUsePrevious, action, key); }
void SuggestSpellOption(int action, int key, const MenuItem*) { WordQSwitch(status.WpSuggestSpell, action, key); }

const MenuItem kWordQItems[] = {
    ui::ValueItem(UsePreviousOption, ui::PROMPT_USE_PREVIOUS_WORD, KeyAt(0, 0)),
    ui::ValueItem(SuggestSpellOption, ui::PROMPT_SUGGEST_SPELLING, KeyAt(1, 0)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::OkItem(KeyAt(4, 8)),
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
    AbbreviationMenu();
    ui::MenuResume();
}

// The last two items are left out in the no-icon-sequence mode.
const MenuItem kMainItems[] = {
    ui::ValueItem(PredictionOption, ui::PROMPT_WORD_PREDICTION, KeyAt(0, 0)),
    ui::ValueItem(SelectionAreaOption, ui::PROMPT_LARGE_SELECTION_AREA, KeyAt(0, 4)),
    ui::ValueItem(LetterCaseOption, ui::PROMPT_LETTER_CASE, KeyAt(1, 0)),
    {HighlightOption, -1, 1, KeyAt(2, 4), SM_MENU_KEY, ui::PROMPT_HIGHLIGHT_COLOR},
    {SerialDelOption, -1, 1, KeyAt(3, 0), SM_MENU_KEY, ui::PROMPT_COMPUTER_COMMAND_FOR_DELETE},
    ui::KeyItem(SetupMenuOption, ui::PROMPT_SET_UP_WORD_PREDICTION, KeyAt(3, 1)),
    ui::KeyItem(WordQMenuOption, ui::PROMPT_SET_UP_WORDQ, KeyAt(3, 2)),
    ui::KeyItem(AbbreviationMenuOption, ui::PROMPT_SET_UP_ABBREVIATION_EXPANSION, KeyAt(3, 3)),
    ui::CancelItem(KeyAt(4, 7)),
    ui::OkItem(KeyAt(4, 8)),
    ui::ValueItem(EngineOption, ui::PROMPT_DICTIONARY, KeyAt(1, 4)),
    ui::ValueItem(SequiconPredOption, ui::PROMPT_PREDICT_IN_SEQUICON, KeyAt(2, 0)),
};
const ui::MenuTab kMainMenu = {0, kMainItems};

int MainCount() { return ui::MenuCount(kMainItems) - (frame::Globals.NoSequicon ? 2 : 0); }

}  // namespace

// ---- the review of the dictionary

namespace {

// One line of a review: the word (without an English replacement ending) and its forms.
struct ReviewLine {
    std::string word, forms;
};

// The review under way: where it goes, how it pages, the start letters, the page shown and
// the pages before it.
struct ReviewState {
    int destination = 0;
    int method = 0;
    std::string letters;
    int page_start = 0;
    int next_start = 0;   // the first word after the page, 0 at the end
    std::vector<int> previous;
    int timer = -1;
} review;

constexpr int kReviewLines = ui::REVIEW_ROWMAX - 1;   // the heading takes the first row
constexpr int kFormsColumn = 21;                       // under "DERIVATIVES"
constexpr int kMoreItem = 1;                           // the item the auto method presses

// Whether the word still begins with the start letters (without regard to case).
bool InReview(const char* word) {
    for (size_t i = 0; i < review.letters.size(); ++i)
        if (frame::tolower(static_cast<uint8_t>(word[i])) != frame::tolower(static_cast<uint8_t>(review.letters[i])))
            return false;
    return true;
}

// The line of a word and its forms; false past the last word of the review.
bool ReviewLineOf(int ordinal, ReviewLine* line) {
    uint32_t header = 0;
    char text[WP_MAX_WORD + 1];
    if (ordinal <= 0 || !WpGetWordText(ordinal, &header, text) || !InReview(text)) return false;
    const int saved_word = wpState.PredWordIndex;
    WpWordForms(ordinal);
    line->forms.clear();
    for (int i = 0; i < wpState.WpFormCount; ++i) {
        std::string form(wpState.WpForms[i].text, strnlen(wpState.WpForms[i].text, WP_TEXT_SIZE - 1));
        std::erase(form, '~');
        line->forms += (i ? ", " : "") + form;
    }
    wpState.WpFormCount = 0;
    wpState.PredWordIndex = saved_word;
    if (char* brace = strchr(text, WP_END_LETTER)) *brace = 0;
    StripTildes(text, static_cast<int>(strlen(text)));
    line->word = text;
    return true;
}

// The lines of the page that starts at the ordinal; the first ordinal after them (0 at the end).
int ReviewPage(int start, std::vector<ReviewLine>* lines) {
    lines->clear();
    int n = start;
    for (ReviewLine line; static_cast<int>(lines->size()) < kReviewLines && ReviewLineOf(n, &line); ++n)
        lines->push_back(line);
    ReviewLine after;
    return ReviewLineOf(n, &after) ? n : 0;
}

void StopReviewTimer() {
    if (review.timer >= 0) frame::TimerStop(review.timer);
}
void StartReviewTimer() {
    if (review.timer >= 0) frame::TimerStart(review.timer, review.destination == 1 ? 150 : 100);
}

// Draws the page that starts at review.page_start (and speaks it for destination 1).
void ShowReviewPage() {
    StopReviewTimer();
    std::vector<ReviewLine> lines;
    review.next_start = ReviewPage(review.page_start, &lines);
    ui::ReviewScreenClear();
    ui::ReviewPutText(0, 0, ui::TXT[ui::PROMPT_ROOT_WORD_DERIVATIVES]);
    std::string spoken;
    for (size_t i = 0; i < lines.size(); ++i) {
        ui::ReviewPutText(static_cast<int>(i) + 1, 0, lines[i].word.c_str());
        if (!lines[i].forms.empty()) ui::ReviewPutText(static_cast<int>(i) + 1, kFormsColumn, lines[i].forms.c_str());
        spoken += lines[i].word + (lines[i].forms.empty() ? ". " : ", " + lines[i].forms + ". ");
    }
    plat::trace("wp", "review page %d lines %zu", review.page_start, lines.size());
    if (review.destination == 1 && !spoken.empty())
        speech::SpeakRangeText(spoken.data(), static_cast<int>(spoken.size()));
    StartReviewTimer();
}

void ReviewPreviousOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ShowReviewPage();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (review.previous.empty()) {
        device::Rasp();
        return;
    }
    if (review.destination == 1) speech::SpeechStop();
    review.page_start = review.previous.back();
    review.previous.pop_back();
    ShowReviewPage();
}

void ReviewMoreOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (review.next_start <= 0) {
        // The last page: the auto method ends there.
        StopReviewTimer();
        device::Rasp();
        return;
    }
    if (review.destination == 1) speech::SpeechStop();
    review.previous.push_back(review.page_start);
    review.page_start = review.next_start;
    ShowReviewPage();
}

void ReviewCancelOption(int action, int key, const MenuItem* item) {
    if (action == ui::MENU_INCREASE && review.destination == 1) speech::SpeechStop();
    ui::MenuCancel(action, key, item);
}

const MenuItem kReviewItems[] = {
    {ReviewPreviousOption, -1, 1, KeyAt(4, 0), SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS},
    {ReviewMoreOption, -1, 1, KeyAt(4, 1), SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},
    {ReviewCancelOption, -1, 1, KeyAt(4, 8), SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kReviewMenu = {0, kReviewItems};

void ReviewTimerTick() { ui::PostKey(kMoreItem); }

// Destination 2: every word of the review and its forms to the connected computer.
void SendReview(int start) {
    ui::ProgressBox panel(ui::TXT[ui::PROMPT_BUSY_SENDING_DATA], 0, ui::ProgressBox::MODE_MESSAGE);
    int sent = 0;
    for (ReviewLine line; ReviewLineOf(start, &line); ++start, ++sent) {
        const std::string text = line.word + (line.forms.empty() ? "" : ", " + line.forms) + "\r\n";
        device::HostPuts(text.c_str());
    }
    plat::trace("wp", "review sent %d words", sent);
}

// The first word of the review: every word for no letters, else the first that begins with
// them (in German and French a stem search as well); 0 when none.
int ReviewStart() {
    if (review.letters.empty()) return WpWordCount() > 0 ? 1 : 0;
    int start = WpFirstMatch(review.letters.c_str());
    if (start == 0 && (WpMenuLanguage() == 1 || WpMenuLanguage() == 2)) {
        char stem[WP_MAX_WORD + 2];
        snprintf(stem, sizeof stem, "%s", review.letters.c_str());
        uint32_t info = 0;
        start = WpFindStemmedWord(stem, &info, 2);
    }
    return start;
}

}  // namespace

void WpReview(int destination, int method) {
    char letters[kEntryMax + 8];
    if (!EnterWord(ui::PROMPT_ENTER_START_LETTERS_ALL_WORDS, letters, 0, ui::PROMPT_ONLY_ALPHABETIC_APOSTROPHES_HYPHENS))
        return;
    review = ReviewState{};
    memset(wpState.WpTypedCaps, 0, sizeof wpState.WpTypedCaps);   // forms in the dictionary's own case
    review.destination = std::clamp(destination, 0, 2);
    review.method = method ? 1 : 0;
    review.letters = letters;
    const int start = ReviewStart();
    plat::trace("wp", "review %d %d \"%s\" from %d", review.destination, review.method, plat::trace_quoted(letters, {.latin1 = true}).c_str(), start);
    if (start <= 0) {
        device::Rasp();
        return;
    }
    if (review.destination == 2) {
        SendReview(start);
        return;
    }
    review.page_start = start;
    if (review.method) {
        review.timer = frame::TimerAlloc();
        if (review.timer >= frame::TIMERS) review.timer = -1;
        if (review.timer >= 0) frame::TimerSet(review.timer, review.destination == 1 ? 150 : 100, ReviewTimerTick);
    }
    ui::MenuRun(&kReviewMenu, ui::MenuCount(kReviewItems), 0, 0, 1, 1);
    if (review.timer >= 0) frame::TimerFree(&review.timer);
    review.timer = -1;
}

// ---- the palette chooser

namespace {

// The 256-colour palette as 16 x 16 cells, the frame around the cell being chosen and a sample
// of the colours with that cell's number.
constexpr int kPaletteLeft = 10, kPaletteTop = 160;
constexpr int kPaletteCellWidth = 27, kPaletteCellHeight = 24;
constexpr int kPalettePitchX = 30, kPalettePitchY = 27;
constexpr int kPaletteSampleLeft = 623, kPaletteSampleTop = 362, kPaletteSampleRight = 705, kPaletteSampleBottom = 389;
constexpr int kPaletteFrame = 2;   // the frame's width, in the gap between cells
constexpr uint32_t kPaletteFlagBits = 0x7F000000;   // bits 24 to 30 of a colour word, kept

struct PaletteChoice {
    int cell[2] = {0, 0};   // the background (or only) colour's cell and the text colour's
    int editing = 0;        // which of the two the arrows move
    int pair = 0;           // a text colour is chosen too
    int title = 0;          // the caller's title prompt, 0 for none
    int confirmed = 0;
};
PaletteChoice palette_choice;

int PaletteCellX(int cell) { return kPaletteLeft + kPalettePitchX * (cell & 15); }
int PaletteCellY(int cell) { return kPaletteTop + kPalettePitchY * (cell >> 4); }

// The palette entry nearest to a colour word (red in the low byte).
int PaletteCellOf(uint32_t colour) {
    const uint32_t c = colour & ui::RGB_MASK;
    return vocab::NearestPaletteIndex((c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

int PaletteMessage() {
    if (palette_choice.title) return palette_choice.title;
    return palette_choice.editing ? ui::PROMPT_SELECT_TEXT_COLOR : ui::PROMPT_SELECT_BACKGROUND_COLOR;
}

// The frame around a cell in black, or in the screen's grey to take it away.
void DrawPaletteFrame(int cell, uint32_t colour) {
    const int left = PaletteCellX(cell) - kPaletteFrame, top = PaletteCellY(cell) - kPaletteFrame;
    const int right = PaletteCellX(cell) + kPaletteCellWidth + kPaletteFrame - 1;
    const int bottom = PaletteCellY(cell) + kPaletteCellHeight + kPaletteFrame - 1;
    ui::FillRectColor(left, top, right, top + kPaletteFrame - 1, colour);
    ui::FillRectColor(left, bottom - kPaletteFrame + 1, right, bottom, colour);
    ui::FillRectColor(left, top, left + kPaletteFrame - 1, bottom, colour);
    ui::FillRectColor(right - kPaletteFrame + 1, top, right, bottom, colour);
}

// The sample: the background colour with the number of the cell being chosen, written in the
// text colour (with one colour, in the colour that reads on it).
void DrawPaletteSample() {
    const PaletteChoice& p = palette_choice;
    const uint32_t back = ui::PaletteColor(p.cell[0]);
    const uint32_t ink = p.pair ? ui::PaletteColor(p.cell[1]) : ui::ContrastTextColor(back);
    ui::MenuTracePanel(kPaletteSampleLeft, kPaletteSampleTop, kPaletteSampleRight, kPaletteSampleBottom,
                       "palette sample");
    ui::FillRectColor(kPaletteSampleLeft, kPaletteSampleTop, kPaletteSampleRight, kPaletteSampleBottom, back);
    char number[8];
    snprintf(number, sizeof number, "%d", p.cell[p.editing]);
    const int width = kPaletteSampleRight - kPaletteSampleLeft + 1, height = kPaletteSampleBottom - kPaletteSampleTop + 1;
    ui::MenuDrawTextAt(kPaletteSampleLeft + (width - 8 * static_cast<int>(strlen(number))) / 2,
                       kPaletteSampleTop + (height - 12) / 2, ink, back, number, 0, 0);
}

void DrawPalette() {
    ui::MenuTracePanel(kPaletteLeft - kPaletteFrame, kPaletteTop - kPaletteFrame,
                       PaletteCellX(15) + kPaletteCellWidth + kPaletteFrame - 1,
                       PaletteCellY(255) + kPaletteCellHeight + kPaletteFrame - 1, "colour palette");
    ui::MenuDrawTextAt(kPaletteLeft, kPaletteTop - kPaletteFrame - 12, ui::BLACK, ui::GRID_COLOR,
                       ui::TXT[ui::PROMPT_COLOR_PALETTE], 0, 0);
    for (int cell = 0; cell < 256; ++cell)
        ui::FillRectColor(PaletteCellX(cell), PaletteCellY(cell), PaletteCellX(cell) + kPaletteCellWidth - 1,
                          PaletteCellY(cell) + kPaletteCellHeight - 1, ui::PaletteColor(cell));
    DrawPaletteFrame(palette_choice.cell[palette_choice.editing], ui::BLACK);
    DrawPaletteSample();
}

// The arrows move the frame one cell; the first of them draws the palette with the menu.
void PaletteArrow(int action, int key, const MenuItem*) {
    static constexpr uint8_t kUp = KeyAt(0, 7), kLeft = KeyAt(1, 6), kDown = KeyAt(1, 7), kRight = KeyAt(1, 8);
    if (action == ui::MENU_DRAW) {
        if (key == kUp) DrawPalette();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    PaletteChoice& p = palette_choice;
    int row = p.cell[p.editing] >> 4, column = p.cell[p.editing] & 15;
    if (key == kUp) --row;
    else if (key == kDown) ++row;
    else if (key == kLeft) --column;
    else if (key == kRight) ++column;
    const int next = row * 16 + column;
    // The text colour never takes the last cell.
    if (row < 0 || row > 15 || column < 0 || column > 15 || (p.editing == 1 && next == 255)) {
        device::Rasp();
        return;
    }
    DrawPaletteFrame(p.cell[p.editing], ui::GRID_COLOR);
    p.cell[p.editing] = next;
    DrawPaletteFrame(next, ui::BLACK);
    DrawPaletteSample();
}

// "Set Colors": the left cell chooses the background colour, the right one the text colour.
void PaletteSetColors(int action, int key, const MenuItem*) {
    PaletteChoice& p = palette_choice;
    if (action == ui::MENU_DECREASE || action == ui::MENU_INCREASE) {
        const int editing = action == ui::MENU_INCREASE ? 1 : 0;
        if (editing != p.editing) {
            DrawPaletteFrame(p.cell[p.editing], ui::GRID_COLOR);
            p.editing = editing;
            DrawPaletteFrame(p.cell[p.editing], ui::BLACK);
            DrawPaletteSample();
            ui::MenuSetMessage(PaletteMessage(), 0);
        }
    }
    ui::MenuShowValue(key, ui::TXT[p.editing ? ui::PROMPT_TEXT_COLOR : ui::PROMPT_BACKGROUND_COLOR]);
}

void PaletteOk(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    palette_choice.confirmed = 1;
    ui::MenuEnd();
}

// Six items for one colour; "Set Colors", last, for a pair.
const MenuItem kPaletteItems[] = {
    {PaletteArrow, -1, 1, KeyAt(0, 7), SM_MENU_KEY, ui::PROMPT_ARROW_UP},
    {PaletteArrow, -1, 1, KeyAt(1, 6), SM_MENU_KEY, ui::PROMPT_ARROWS_BACK},
    {PaletteArrow, -1, 1, KeyAt(1, 7), SM_MENU_KEY, ui::PROMPT_ARROW_DOWN},
    {PaletteArrow, -1, 1, KeyAt(1, 8), SM_MENU_KEY, ui::PROMPT_ARROWS_ON},
    ui::CancelItem(KeyAt(4, 7)),
    {PaletteOk, -1, 1, KeyAt(4, 8), SM_MENU_KEY, ui::PROMPT_OK},
    {PaletteSetColors, ui::PROMPT_SET_COLORS, 2, KeyAt(3, 6), SM_MENU_KEY, ui::PROMPT_SET_BKGRND_COLOR,
     ui::PROMPT_SET_TEXT_COLOR},
};
constexpr int kPaletteOneColourItems = 6;
static_assert(ui::MenuCount(kPaletteItems) == kPaletteOneColourItems + 1);
const ui::MenuTab kPaletteMenu = {0, kPaletteItems};

// The chosen palette colour in the low 24 bits of a colour word; bits 24 to 30 stay.
uint32_t PaletteWord(uint32_t old, int cell) { return (old & kPaletteFlagBits) | (ui::PaletteColor(cell) & ui::RGB_MASK); }

}  // namespace

int HighlightColorMenu(int title, uint32_t* background, uint32_t* text_colour) {
    if (!background) return 0;
    PaletteChoice& p = palette_choice;
    p = PaletteChoice{};
    p.title = title;
    p.pair = text_colour ? 1 : 0;
    p.cell[0] = PaletteCellOf(*background);
    if (p.pair) p.cell[1] = PaletteCellOf(*text_colour);
    ui::MenuRun(&kPaletteMenu, p.pair ? ui::MenuCount(kPaletteItems) : kPaletteOneColourItems, PaletteMessage(), 0, 1,
                0);
    plat::trace("wp", "palette %s %d %d", p.confirmed ? "ok" : "cancel", p.cell[0], p.pair ? p.cell[1] : -1);
    if (!p.confirmed) return 0;
    *background = PaletteWord(*background, p.cell[0]);
    if (p.pair) *text_colour = PaletteWord(*text_colour, p.cell[1]);
    return 1;
}

void WordPredictionMenu() {
    review_method = 0;
    plat::trace("wp", "menu");
    const int active_before = status.WpActive;
    const int32_t was_open = wpState.bWpMenuOpen;
    wpState.bWpMenuOpen = 1;
    ui::MenuRun(&kMainMenu, MainCount(), ui::PROMPT_WORD_PREDICTION_MENU, 1, 1, 0);
    wpState.bWpMenuOpen = was_open;
    // The strip follows a change of WpActive; unchanged, the screen the menu restored stays.
    if (status.WpActive != active_before) WpSetVisible(status.WpActive);
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {
void AuditSetup() { ui::MenuRun(&kSetupMenu, ui::MenuCount(kSetupItems), ui::PROMPT_ZYN_WORD_PREDICTION_MENU, 1, 1, 0); }
void AuditPalette() {
    uint32_t background = ui::PaletteColor(6), text = ui::BLACK;
    HighlightColorMenu(0, &background, &text);
}
TOLVERN_MENU_AUDIT(kPaletteMenu, "", AuditPalette);
void AuditWordQ() { ui::MenuRun(&kWordQMenu, ui::MenuCount(kWordQItems), ui::PROMPT_WORDQ_PREDICTION_MENU, 1, 1, 0); }
TOLVERN_MENU_AUDIT(kMainMenu, "", WordPredictionMenu);
TOLVERN_MENU_AUDIT(kSetupMenu, "", AuditSetup);
TOLVERN_MENU_AUDIT(kWordQMenu, "", AuditWordQ);
void AuditReview() {
    review = ReviewState{};
    review.page_start = 1;
    ui::MenuRun(&kReviewMenu, ui::MenuCount(kReviewItems), 0, 1, 1, 1);
}
TOLVERN_MENU_AUDIT(kReviewMenu, "", AuditReview);
}  // namespace

}  // namespace language
