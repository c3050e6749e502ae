// The vocabulary menus: REVIEW-VOCAB-MENU (review, expanded search, the ravu zerav and the data
// log), DIC-TIONARY-MENU (the pronunciation dictionary), AUDITORY-PROMPT-MENU and
// DYNAMIC-ACTIVITY-MENU.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/datalog.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "frame/crt.h"
#include "device/io.h"
#include "device/tones.h"
#include "language/sequicon.h"
#include "menu.h"
#include "menu_audit.h"
#include "menu_review.h"
#include "menu_screens.h"
#include "review.h"
#include "platform/trace.h"
#include "status.h"
#include "texts.h"
#include "ui/prompts.h"
#include "vocab/activity.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"
#include "vocab/storemode.h"
#include "vocab/textentry.h"
#include "vocabfiles/ravu.h"

namespace ui {

namespace {

using frame::status;

int Step(int action) { return action == MENU_INCREASE ? 1 : action == MENU_DECREASE ? -1 : 0; }

void ShowOnOff(int key, int on) { MenuShowValue(key, TXT[on ? PROMPT_ON : PROMPT_OFF]); }

// A settings switch: increase sets it, decrease clears it.
void SwitchOption(frame::IntSetting& setting, int action, int key) {
    if (action != MENU_DRAW) IntSettingSet(setting, action == MENU_INCREASE ? 1 : 0);
    ShowOnOff(key, setting);
}

// The settings Cancel: the menu ends and the settings are put back as they were when it opened.
void SettingsCancelOption(int action, int key, const MenuItem* item) {
    if (action != MENU_INCREASE) return;
    MenuCancel(action, key, item);
    frame::status = frame::SettingsWorkCopy;
}

// Asks for a text of at most max_length characters: false when cancelled.
bool AskText(int prompt, int max_length, std::string* text) {
    std::string buffer(static_cast<size_t>(max_length) + 1, '\0');
    const size_t initial = std::min(text->size(), static_cast<size_t>(max_length));
    memcpy(buffer.data(), text->data(), initial);
    int length = 0;
    int ok = 0;
    ok = vocab::EditTextBuffer(max_length, buffer.data(), &length, TXT[prompt], 0, nullptr, 0);
    if (!ok) return false;
    text->assign(buffer.data(), static_cast<size_t>(std::clamp(length, 0, max_length)));
    return true;
}

// ---------------------------------------------------------------- the review items

// Every review starts at the first kind of the scope (a review of All leaves the kind at Pages).
// A dictionary without words has nothing to show, speak or send: the person is told so, where
// an empty review screen would tell nothing.
void RunReviewTo(int destination) {
    if (Review.scope == REVIEW_DICTIONARY && ReviewKeys(REVIEW_DICTIONARY).empty()) {
        PromptBox(MB_OK, PROMPT_DICTIONARY_HOLDS_NO_WORDS);
        return;
    }
    Review.destination = destination;
    Review.kind = Review.scope == REVIEW_SCOPE_ALL ? REVIEW_ACTIVITIES : Review.scope;
    RunReview();
    MenuResume();
    MenuRedraw();
}
void ReviewToDisplayOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) RunReviewTo(REVIEW_TO_DISPLAY);
}
void ReviewToSpeakerOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) RunReviewTo(REVIEW_TO_SPEAKER);
}
void ReviewToOutputOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) RunReviewTo(REVIEW_TO_OUTPUT);
}

// ---------------------------------------------------------------- REVIEW-VOCAB-MENU

constexpr int kScopeNames[4] = {PROMPT_ALL, PROMPT_ACTIVITIES, PROMPT_CORE_SCOPE, PROMPT_PAGES};

void ReviewScopeOption(int action, int key, const MenuItem*) {
    int& scope = Review.scope;
    scope = std::clamp(scope + Step(action), 0, 3);
    Review.kind = scope == REVIEW_SCOPE_ALL ? REVIEW_ACTIVITIES : scope;
    MenuShowValue(key, TXT[kScopeNames[scope]]);
}

void ExpandedSearchOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    std::string word;
    if (AskText(PROMPT_ENTER_WORD_TO_FIND, 32, &word) && !word.empty()) VocabSearchMenu(word.c_str());
    MenuResume();
    MenuRedraw();
}

void RavuAutoUpdateOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) {
        IntSettingSet(status.RZManualUpd, action == MENU_INCREASE ? 0 : 1);
        IntSettingSet(status.RZNeedsBuilt, 1);
    }
    ShowOnOff(key, status.RZManualUpd == 0);
}

void UpdateRavuOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    IntSettingSet(status.RZNeedsBuilt, 0);
    IntSettingSet(status.RZManualUpd, 0);
    vocabfiles::RavuRebuild(nullptr);
    // A pause of 400 ticks of 10 ms before the menu takes keys again.
    device::Delay(4000);
    MenuResume();
    MenuRedraw();
}

void SearchRavuOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    if (vocabfiles::RavuRebuilding.load() != 0) {
        char text[MAX_MENU_MSG + 1];
        snprintf(text, sizeof text, TXT[PROMPT_NOT_AVAILABLE_FOR], vocab::dbFolders.CurrentAreaName);
        message_box(MB_OK, text);
        return;
    }
    vocabfiles::RavuZeravSearch();
    MenuResume();
    MenuRedraw();
}

void RavuAdvancedOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) plat::trace_stub("RavuAdvancedOptionsMenu");
}

void ClearDataLogOption(int action, int key, const MenuItem*);

void DataLoggingOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) {
        if (IsSystemLocked()) {
            ShowSystemLocked();
        } else {
            const int on = action == MENU_INCREASE ? 1 : 0;
            if (on != frame::Globals.DataLogging) {
                frame::GlobalSettingSet(frame::Globals.DataLogging, on, 1);
                apps::DataLogAdd(TXT[on ? PROMPT_RECORD_ON : PROMPT_RECORD_OFF], nullptr);
                RedrawStatusArea();
                // The entry just logged counts in the log's size on Clear Data Log (row 3,
                // column 6 of this menu).
                ClearDataLogOption(MENU_DRAW, KeyAt(3, 6), nullptr);
            }
        }
    }
    ShowOnOff(key, frame::Globals.DataLogging);
}

void EnhancedLoggingOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) frame::GlobalSettingSet(frame::Globals.EnhancedKXM, action == MENU_INCREASE ? 1 : 0, 1);
    ShowOnOff(key, frame::Globals.EnhancedKXM);
}

void SaveDataLogOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    if (IsSystemLocked()) {
        ShowSystemLocked();
        return;
    }
    apps::DataLogExport();
}

void ClearDataLogOption(int action, int key, const MenuItem*) {
    if (action == MENU_INCREASE) {
        if (IsSystemLocked()) {
            ShowSystemLocked();
            return;
        }
        apps::DataLogClear(0);
    }
    char text[96];
    snprintf(text, sizeof text, "%s\n%li %s", TXT[PROMPT_CLEAR_DATA_LOG], static_cast<long>(apps::DataLog.m_iLength),
             TXT[PROMPT_BYTES]);
    MenuKeyText(key, 11, text, 1, 0, 0);
}

#define EXIT_KEYS(cancel)                        \
    KeyItem(cancel, PROMPT_CANCEL, KeyAt(4, 7)), \
        OkItem(KeyAt(4, 8))
#define REVIEW_TO_ITEMS(row, col)                                                                  \
    KeyItem(ReviewToDisplayOption, PROMPT_REVIEW_TO_DISPLAY, KeyAt(row, col), 11),                 \
        KeyItem(ReviewToSpeakerOption, PROMPT_REVIEW_TO_DISPLAY_SPEAKER, KeyAt(row + 1, col), 11), \
        KeyItem(ReviewToOutputOption, PROMPT_REVIEW_TO_OUTPUT_METHOD, KeyAt(row + 2, col), 11)
#define DATA_LOG_ITEMS                                                          \
    ValueItem(DataLoggingOption, PROMPT_DATA_LOGGING, KeyAt(0, 6)),             \
        ValueItem(EnhancedLoggingOption, PROMPT_ENHANCED_LOGGING, KeyAt(1, 6)), \
        KeyItem(SaveDataLogOption, PROMPT_SAVE_DATA_LOG, KeyAt(2, 6), 11), KeyItem(ClearDataLogOption, 0, KeyAt(3, 6), 11)

const MenuItem kReviewVocabItems[] = {
    ValueItem(ReviewScopeOption, PROMPT_REVIEW, KeyAt(0, 0)),
    KeyItem(ExpandedSearchOption, PROMPT_EXPANDED_VOCABULARY_SEARCH, KeyAt(1, 0), 11),
    REVIEW_TO_ITEMS(2, 0),
    ValueItem(RavuAutoUpdateOption, PROMPT_RZ_AUTO_UPDATE, KeyAt(0, 3)),
    KeyItem(UpdateRavuOption, PROMPT_UPDATE_RAVU, KeyAt(1, 3), 11),
    KeyItem(SearchRavuOption, PROMPT_SEARCH_RAVU, KeyAt(2, 3), 11),
    KeyItem(RavuAdvancedOption, PROMPT_RAVU_ADVANCED_SETTINGS, KeyAt(3, 3), 11),
    DATA_LOG_ITEMS,
    EXIT_KEYS(MenuCancel),
};
// Without icon sequences: the search, the review items and the data log.
const MenuItem kReviewPagesItems[] = {
    KeyItem(ExpandedSearchOption, PROMPT_EXPANDED_VOCABULARY_SEARCH, KeyAt(1, 0), 11),
    REVIEW_TO_ITEMS(2, 0),
    DATA_LOG_ITEMS,
    EXIT_KEYS(MenuCancel),
};
const MenuTab kReviewVocabMenu = {0, kReviewVocabItems};
const MenuTab kReviewPagesMenu = {0, kReviewPagesItems};

// ---------------------------------------------------------------- DIC-TIONARY-MENU

bool IsLetter(uint8_t c) { return (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER)) != 0; }

// Asks for a dictionary spelling: trailing blanks dropped, upper case. With letters_only a
// spelling holding anything but letters sounds the buzz, is explained and asked again.
bool AskSpelling(std::string* spelling, bool letters_only) {
    for (;;) {
        std::string text;
        if (!AskText(PROMPT_ENTER_PROPER_SPELLING, 32, &text)) return false;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        std::vector<char> upper(text.begin(), text.end());
        upper.push_back(0);
        UpperCaseText(upper.data());
        text = upper.data();
        if (text.empty()) return false;
        if (!letters_only || std::all_of(text.begin(), text.end(), [](char c) { return IsLetter(static_cast<uint8_t>(c)); })) {
            *spelling = text;
            return true;
        }
        device::Rasp();
        PromptBox(MB_OK, PROMPT_SPELLING_ONLY_LETTERS);
    }
}

const uint8_t* KeyOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void AddWordOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    std::string spelling;
    if (AskSpelling(&spelling, true)) {
        const int n = static_cast<int>(spelling.size());
        vocab::DbRecordInfo old;
        std::string pronunciation;
        if (vocab::DbInspectRecord(vocab::DICT_AREA, KeyOf(spelling), n, &old)) pronunciation = old.message.c_str();
        if (AskText(PROMPT_ENTER_PRONUNCIATION, 250, &pronunciation)) {
            // The new record replaces the old one only when it fits: a full dictionary keeps the
            // word's old pronunciation.
            const int result = vocab::DbReplaceRecord(
                vocab::DICT_AREA, KeyOf(spelling), n,
                {.message = pronunciation.data(), .messageLen = static_cast<int>(pronunciation.size())});
            plat::trace("dictionary", "add \"%s\" result %d", plat::trace_quoted(spelling, {.latin1 = true}).c_str(), result);
            if (result == vocab::DB_FULL) {
                message_box(MB_OK, TXT[PROMPT_NOT_ENOUGH_MEMORY_WORD]);
                device::Rasp();
            }
        }
    }
    MenuResume();
    MenuRedraw();
}

void DeleteWordOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    std::string spelling;
    if (AskSpelling(&spelling, false)) {
        const int result = vocab::DbDeleteRecord(vocab::DICT_AREA, KeyOf(spelling), static_cast<int>(spelling.size()));
        plat::trace("dictionary", "delete \"%s\" result %d", plat::trace_quoted(spelling, {.latin1 = true}).c_str(), result);
        if (result != vocab::DB_OK) device::Rasp();
    }
    MenuResume();
    MenuRedraw();
}

void ReviewMethodOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) Review.method = action == MENU_INCREASE ? 1 : 0;
    MenuShowValue(key, TXT[Review.method ? PROMPT_AUTO : PROMPT_STEP]);
}

void LoadDefaultDictionaryOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    if (PromptBox(MB_YESNO, PROMPT_LOAD_DEFAULT_DICTIONARY_Q) != MB_ANSWER_YES) return;
    vocab::DbClearArea(vocab::DICT_AREA);
    const int result = vocab::LoadDefaultDictionary();
    plat::trace("dictionary", "default loaded %d", result);
}

const MenuItem kDictionaryItems[] = {
    MenuItem{AddWordOption, -1, 1, KeyAt(0, 0), 8, PROMPT_ADD_A_WORD},
    MenuItem{DeleteWordOption, -1, 1, KeyAt(0, 2), 8, PROMPT_DELETE_A_WORD},
    ValueItem(ReviewMethodOption, PROMPT_REVIEW_METHOD, KeyAt(1, 0)),
    REVIEW_TO_ITEMS(2, 0),
    KeyItem(LoadDefaultDictionaryOption, PROMPT_LOAD_DEFAULT_SPEECH_DICTIONARY, KeyAt(0, 4), 11),
    EXIT_KEYS(MenuCancel),
};
const MenuTab kDictionaryMenu = {0, kDictionaryItems};

// ---------------------------------------------------------------- AUDITORY-PROMPT-MENU

void AuditoryPromptsOption(int action, int key, const MenuItem*) { SwitchOption(status.AudPrompts, action, key); }

void PromptsByOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) IntSettingSet(status.KeyPrompts, action == MENU_DECREASE ? 1 : 0);
    MenuShowValue(key, TXT[status.KeyPrompts ? PROMPT_LABEL : PROMPT_CONTENT]);
}

void UseEarphoneOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) {
        IntSettingSet(status.UseEarphone, action == MENU_INCREASE ? 1 : 0);
        device::AudioSetRoute(4);
        device::AudioPathReroute();
    }
    ShowOnOff(key, status.UseEarphone);
}

const MenuItem kAuditoryItems[] = {
    ValueItem(AuditoryPromptsOption, PROMPT_AUDITORY_PROMPTS, KeyAt(0, 0)),
    ValueItem(PromptsByOption, PROMPT_PROMPTS_BY, KeyAt(1, 0)),
    ValueItem(UseEarphoneOption, PROMPT_USE_EARPHONE, KeyAt(2, 0)),
    EXIT_KEYS(SettingsCancelOption),
};
const MenuTab kAuditoryMenu = {0, kAuditoryItems};

// ---------------------------------------------------------------- DYNAMIC-ACTIVITY-MENU

// Lets the user enter an icon sequence: its key in the spelling area ('0' and the icons).
bool SelectLinkSequence(std::vector<uint8_t>* key) {
    int entered = 0;
    entered = language::SeqEnterSequence(TXT[PROMPT_SEQUENCE_TO_STORE], vocab::STORE_SEQUENCE_END, 0, 0);
    if (!entered || language::seqState.SeqLength <= 0) return false;
    key->assign(1, vocab::DYNAMIC_ACTIVITY_LINK_KEY);
    key->insert(key->end(), language::seqState.SeqBuffer, language::seqState.SeqBuffer + std::min(language::seqState.SeqLength, 8));
    return true;
}

void AddDynamicActivityOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE || !vocab::BatteryAllowsSave()) return;
    std::vector<uint8_t> key;
    if (SelectLinkSequence(&key)) {
        // A dynamic activity opens on a prefix of at most four icons.
        if (key.size() - 1 >= static_cast<size_t>(vocab::DB_MAX_ICONS)) {
            device::Rasp();
        } else {
            const int a = vocab::ChooseActivity(PROMPT_CHOOSE_ACTIVITY_TO_INSERT);
            if (a >= 0) {
                const char message[2] = {static_cast<char>((a & 63) + 1), static_cast<char>((a >> 6) + 1)};
                const int result = vocab::DbReplaceRecord(vocab::SPELL_AREA, key.data(), static_cast<int>(key.size()),
                                                          {.message = message, .messageLen = 2});
                plat::trace("dynamic", "link %zu icons to %d result %d", key.size() - 1, a, result);
                if (result == vocab::DB_FULL) vocab::ShowDatabaseFull();
            }
        }
    }
    MenuResume();
    MenuRedraw();
}

void DeleteDynamicActivityOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    std::vector<uint8_t> key;
    if (SelectLinkSequence(&key)) {
        const int n = static_cast<int>(key.size());
        if (vocab::DbFindRecord(vocab::SPELL_AREA, key.data(), n) & 2) {
            char names[64];
            vocab::SequenceIconNames(key.data() + 1, n - 1, names, sizeof names);
            char text[MAX_MSGBOX_LEN + 1];
            snprintf(text, sizeof text, TXT[PROMPT_DELETE_DYNAMIC_ACTIVITY_Q], names);
            if (message_box(MB_YESNO, text) == MB_ANSWER_YES) vocab::DbDeleteRecord(vocab::SPELL_AREA, key.data(), n);
        } else {
            device::Rasp();
        }
    }
    MenuResume();
    MenuRedraw();
}

void DynamicActivitiesOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) {
        IntSettingSet(status.DynAct, action == MENU_INCREASE ? 1 : 0);
        IntSettingSet(status.RZNeedsBuilt, 1);
    }
    ShowOnOff(key, status.DynAct);
}

void PersistenceOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) IntSettingSet(status.DynActTemp, action == MENU_INCREASE ? 0 : 1);
    MenuShowValue(key, TXT[status.DynActTemp ? PROMPT_TEMPORARY : PROMPT_PERMANENT]);
}

const MenuItem kDynamicItems[] = {
    KeyItem(AddDynamicActivityOption, PROMPT_ADD_DYNAMIC_ACTIVITY, KeyAt(0, 0), 11),
    KeyItem(DeleteDynamicActivityOption, PROMPT_DELETE_DYNAMIC_ACTIVITY, KeyAt(1, 0), 11),
    REVIEW_TO_ITEMS(0, 3),
    ValueItem(DynamicActivitiesOption, PROMPT_DYNAMIC_ACTIVITIES, KeyAt(0, 6)),
    ValueItem(PersistenceOption, PROMPT_ACTIVITY_PERSISTENCE, KeyAt(1, 6)),
    EXIT_KEYS(SettingsCancelOption),
};
const MenuItem kDynamicSimpleItems[] = {
    ValueItem(DynamicActivitiesOption, PROMPT_DYNAMIC_ACTIVITIES, KeyAt(0, 0)),
    EXIT_KEYS(SettingsCancelOption),
};
const MenuTab kDynamicMenu = {0, kDynamicItems};
const MenuTab kDynamicSimpleMenu = {0, kDynamicSimpleItems};

}  // namespace

// The form follows the device's method, not the keyboard shown: the menu is opened from the
// toolbox, a page, on every device.
void ReviewVocabularyMenu() {
    Review.method = 0;
    if (!frame::Globals.NoSequicon) {
        Review.scope = REVIEW_SCOPE_ALL;
        Review.kind = REVIEW_ACTIVITIES;
        MenuRun(&kReviewVocabMenu, MenuCount(kReviewVocabItems), PROMPT_REVIEW_VOCABULARY_MENU, 1, 1, 0);
    } else {
        Review.scope = Review.kind = REVIEW_PAGES;
        MenuRun(&kReviewPagesMenu, MenuCount(kReviewPagesItems), PROMPT_REVIEW_VOCABULARY_MENU, 1, 1, 0);
    }
}

void DictionaryMenu() {
    Review.method = 0;
    Review.scope = Review.kind = REVIEW_DICTIONARY;
    MenuRun(&kDictionaryMenu, MenuCount(kDictionaryItems), PROMPT_DICTIONARY_MENU, 1, 1, 0);
}

void AuditoryPromptsMenu() { MenuRun(&kAuditoryMenu, MenuCount(kAuditoryItems), PROMPT_AUDITORY_PROMPTS_MENU, 1, 1, 0); }

void DynamicActivityMenu() {
    Review.method = 0;
    Review.scope = Review.kind = REVIEW_DYNAMIC;
    if (frame::Globals.SimpleMode)
        MenuRun(&kDynamicSimpleMenu, MenuCount(kDynamicSimpleItems), PROMPT_DYNAMIC_ACTIVITY_MENU, 1, 1, 0);
    else
        MenuRun(&kDynamicMenu, MenuCount(kDynamicItems), PROMPT_DYNAMIC_ACTIVITY_MENU, 1, 1, 0);
}

namespace {

// Opens a menu with a setting as its form needs it, and puts the setting back.
void OpenWithGlobal(frame::GlobalSetting& setting, int32_t value, void (*open)()) {
    const int32_t saved = setting;
    frame::GlobalSettingSet(setting, value, 0);
    open();
    frame::GlobalSettingSet(setting, saved, 0);
}
void AuditReviewVocab() { OpenWithGlobal(frame::Globals.NoSequicon, 0, ReviewVocabularyMenu); }
void AuditReviewPages() { OpenWithGlobal(frame::Globals.NoSequicon, 1, ReviewVocabularyMenu); }
void AuditDynamic() { OpenWithGlobal(frame::Globals.SimpleMode, 0, DynamicActivityMenu); }
void AuditDynamicSimple() { OpenWithGlobal(frame::Globals.SimpleMode, 1, DynamicActivityMenu); }

}  // namespace

TOLVERN_MENU_AUDIT(kReviewVocabMenu, "", AuditReviewVocab);
TOLVERN_MENU_AUDIT(kReviewPagesMenu, "", AuditReviewPages);
TOLVERN_MENU_AUDIT(kDictionaryMenu, "", DictionaryMenu);
TOLVERN_MENU_AUDIT(kAuditoryMenu, "", AuditoryPromptsMenu);
TOLVERN_MENU_AUDIT(kDynamicMenu, "", AuditDynamic);
TOLVERN_MENU_AUDIT(kDynamicSimpleMenu, "", AuditDynamicSimple);

}  // namespace ui
