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
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "menu_review.h"
#include "menu_vocab.h"
#include "ui/review.h"
#include "platform/trace.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "ui/prompts.h"
#include "activity.h"
#include "areas.h"
#include "dbase.h"
#include "storemode.h"
#include "textentry.h"
#include "vocabfiles/ravu.h"

namespace vocab {

namespace {

using frame::status;

// MENU_DRAW gives 0, so a caller can add the result without testing the action and a redraw leaves
// its value as it was.
int Step(int action) { return action == ui::MENU_INCREASE ? 1 : action == ui::MENU_DECREASE ? -1 : 0; }

// Takes any non-zero value as on, so settings and comparisons can be passed as they are.
void ShowOnOff(int key, int on) { ui::MenuShowValue(key, ui::TXT[on ? ui::PROMPT_ON : ui::PROMPT_OFF]); }

// A settings switch: increase sets it, decrease clears it.
void SwitchOption(frame::IntSetting& setting, int action, int key) {
    // A draw must not store anything, since the same function is called just to paint the key.
    // Pressing increase twice simply stores 1 again; there is no toggling.
    if (action != ui::MENU_DRAW) IntSettingSet(setting, action == ui::MENU_INCREASE ? 1 : 0);
    ShowOnOff(key, setting);
}

// The settings Cancel: the menu ends and the settings are put back as they were when it opened.
void SettingsCancelOption(int action, int key, const ui::MenuItem* item) {
    // Draw and decrease do nothing here, so painting the key cannot end the menu.
    if (action != ui::MENU_INCREASE) return;
    ui::MenuCancel(action, key, item);
    // The whole structure is assigned, not just the settings this menu shows. That also takes back
    // side effects such as the RZNeedsBuilt mark of DynamicActivitiesOption. Values held in
    // frame::Globals or Review are outside status and stay as they are.
    frame::status = frame::SettingsWorkCopy;
}

// Asks for a text of at most max_length characters: false when cancelled.
bool AskText(int prompt, int max_length, std::string* text) {
    // One byte more than the limit, all zero, so the text copied in below is terminated even when
    // it fills all max_length characters.
    std::string buffer(static_cast<size_t>(max_length) + 1, '\0');
    // The caller's text is offered as the starting text, cut to the limit: with a limit of 250, a
    // text of 300 characters starts as its first 250.
    const size_t initial = std::min(text->size(), static_cast<size_t>(max_length));
    memcpy(buffer.data(), text->data(), initial);
    int length = 0;
    int ok = 0;
    // The editing works on the buffer and not on *text, so a cancelled entry leaves the caller's
    // string unchanged.
    ok = vocab::EditTextBuffer(max_length, buffer.data(), &length, ui::TXT[prompt], 0, nullptr, 0);
    if (!ok) return false;
    // The reported length decides what is taken, held to 0..max_length so that it cannot run past
    // the buffer. A length of 0 still returns true with an empty text, so a caller for whom empty
    // means nothing must test for it, as ExpandedSearchOption does.
    text->assign(buffer.data(), static_cast<size_t>(std::clamp(length, 0, max_length)));
    return true;
}

// ---------------------------------------------------------------- the review items

// Every review starts at the first kind of the scope (a review of All leaves the kind at Pages).
// A dictionary without words has nothing to show, speak or send: the person is told so, where
// an empty review screen would tell nothing.
void RunReviewTo(int destination) {
    // Leaves before Review is touched. The other scopes are not tested for being empty and go
    // straight to the review.
    if (Review.scope == REVIEW_DICTIONARY && ReviewKeys(REVIEW_DICTIONARY).empty()) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_DICTIONARY_HOLDS_NO_WORDS);
        return;
    }
    Review.destination = destination;
    // Scope 0 is no kind of record itself, so it begins at kind 1; scopes 1 to 5 have the same
    // numbers as their kinds, so scope 4 reviews kind 4.
    Review.kind = Review.scope == REVIEW_SCOPE_ALL ? REVIEW_ACTIVITIES : Review.scope;
    RunReview();
    // The options that open another screen end with this pair, resuming the menu first and then
    // painting its keys again.
    ui::MenuResume();
    ui::MenuRedraw();
}
void ReviewToDisplayOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) RunReviewTo(REVIEW_TO_DISPLAY);
}
void ReviewToSpeakerOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) RunReviewTo(REVIEW_TO_SPEAKER);
}
void ReviewToOutputOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) RunReviewTo(REVIEW_TO_OUTPUT);
}

// ---------------------------------------------------------------- REVIEW-VOCAB-MENU

constexpr int kScopeNames[4] = {ui::PROMPT_ALL, ui::PROMPT_ACTIVITIES, ui::PROMPT_CORE_SCOPE, ui::PROMPT_PAGES};

// Scope and kind are changed together here, so that Review.kind fits the scope at once.
// ReviewVocabularyMenu sets the scope to All before this key is first drawn, so a dictionary or
// dynamic scope left by another menu is not seen here.
void ReviewScopeOption(int action, int key, const ui::MenuItem*) {
    int& scope = Review.scope;
    // The range is that of the four entries of kScopeNames, which the scope indexes below. The
    // value stops at the ends and does not wrap: at Pages, 3 + 1 = 4 is held at 3; at All, 0 - 1
    // is held at 0.
    scope = std::clamp(scope + Step(action), 0, 3);
    Review.kind = scope == REVIEW_SCOPE_ALL ? REVIEW_ACTIVITIES : scope;
    ui::MenuShowValue(key, ui::TXT[kScopeNames[scope]]);
}

void ExpandedSearchOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::string word;
    // A cancelled entry and an empty word both skip the search, but the menu is still resumed and
    // redrawn because the text entry has been on the screen.
    if (AskText(ui::PROMPT_ENTER_WORD_TO_FIND, 32, &word) && !word.empty()) VocabSearchMenu(word.c_str());
    ui::MenuResume();
    ui::MenuRedraw();
}

void RavuAutoUpdateOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        // The setting holds the opposite of what the key shows: On stores 0 in RZManualUpd and Off
        // stores 1.
        IntSettingSet(status.RZManualUpd, action == ui::MENU_INCREASE ? 0 : 1);
        // Each press marks the ravu zerav as needing a build, even one that leaves the switch as
        // it was.
        IntSettingSet(status.RZNeedsBuilt, 1);
    }
    // Turned round again for display, so RZManualUpd 0 reads as On.
    ShowOnOff(key, status.RZManualUpd == 0);
}

// Besides rebuilding at once, this switches automatic updating back on, whatever
// RavuAutoUpdateOption had set. The mark for a needed build is cleared before the rebuild starts.
void UpdateRavuOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    IntSettingSet(status.RZNeedsBuilt, 0);
    IntSettingSet(status.RZManualUpd, 0);
    vocabfiles::RavuRebuild(nullptr);
    // A pause of 400 ticks of 10 ms before the menu takes keys again.
    ui::Delay(4000);
    ui::MenuResume();
    ui::MenuRedraw();
}

void SearchRavuOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // While a rebuild is running the search is refused with a message naming the current area.
    // This path returns without the resume and redraw that follow a search.
    if (vocabfiles::RavuRebuilding.load() != 0) {
        char text[ui::MAX_MENU_MSG + 1];
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_NOT_AVAILABLE_FOR], vocab::dbFolders.CurrentAreaName);
        ui::message_box(ui::MB_OK, text);
        return;
    }
    vocabfiles::RavuZeravSearch();
    ui::MenuResume();
    ui::MenuRedraw();
}

void RavuAdvancedOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) plat::trace_stub("RavuAdvancedOptionsMenu");
}

// Declared ahead of its definition because DataLoggingOption calls it to repaint the log size.
void ClearDataLogOption(int action, int key, const ui::MenuItem*);

// On a locked system the press changes nothing, yet the key is still drawn below with the value in
// force.
void DataLoggingOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        if (ui::IsSystemLocked()) {
            ui::ShowSystemLocked();
        } else {
            const int on = action == ui::MENU_INCREASE ? 1 : 0;
            // Only a real change is stored and logged, so pressing On while logging is already on
            // adds no second entry to the log.
            if (on != frame::Globals.DataLogging) {
                frame::GlobalSettingSet(frame::Globals.DataLogging, on, 1);
                apps::DataLogAdd(ui::TXT[on ? ui::PROMPT_RECORD_ON : ui::PROMPT_RECORD_OFF], nullptr);
                ui::RedrawStatusArea();
                // The entry just logged counts in the log's size on Clear Data Log (row 3,
                // column 6 of this menu).
                ClearDataLogOption(ui::MENU_DRAW, ui::KeyAt(3, 6), nullptr);
            }
        }
    }
    ShowOnOff(key, frame::Globals.DataLogging);
}

void EnhancedLoggingOption(int action, int key, const ui::MenuItem*) {
    // This value is kept in frame::Globals, so it goes through GlobalSettingSet and not through
    // IntSettingSet as the switches in status do.
    if (action != ui::MENU_DRAW) frame::GlobalSettingSet(frame::Globals.EnhancedKXM, action == ui::MENU_INCREASE ? 1 : 0, 1);
    ShowOnOff(key, frame::Globals.EnhancedKXM);
}

void SaveDataLogOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (ui::IsSystemLocked()) {
        ui::ShowSystemLocked();
        return;
    }
    apps::DataLogExport();
}

// Serves as both the action and the label of its key. Increase clears the log and then goes on to
// the drawing, so the new size appears at once; the other actions only draw. When the system is
// locked, increase returns before both.
void ClearDataLogOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        if (ui::IsSystemLocked()) {
            ui::ShowSystemLocked();
            return;
        }
        apps::DataLogClear(0);
    }
    char text[96];
    // The label carries the log's length on its second line, so it has to be made anew whenever
    // the size changes: a length of 1234 gives the prompt, a line break, then 1234 and the word
    // for bytes. The cast matches the %li format.
    snprintf(text, sizeof text, "%s\n%li %s", ui::TXT[ui::PROMPT_CLEAR_DATA_LOG], static_cast<long>(apps::DataLog.m_iLength),
             ui::TXT[ui::PROMPT_BYTES]);
    ui::MenuKeyText(key, 11, text, 1, 0, 0);
}

// The cancel function is a parameter because menus that write to status need SettingsCancelOption
// to put it back, while the others pass the plain ui::MenuCancel.
#define EXIT_KEYS(cancel)                        \
    ui::KeyItem(cancel, ui::PROMPT_CANCEL, ui::KeyAt(4, 7)), \
        ui::OkItem(ui::KeyAt(4, 8))
// Takes three keys one below the other, from the given row to row + 2. The items carry no kind of
// their own: they review whatever Review.scope holds, so a menu using them must set the scope
// before it runs.
#define REVIEW_TO_ITEMS(row, col)                                                                  \
    KeyItem(ReviewToDisplayOption, ui::PROMPT_REVIEW_TO_DISPLAY, ui::KeyAt(row, col), 11),                 \
        KeyItem(ReviewToSpeakerOption, ui::PROMPT_REVIEW_TO_DISPLAY_SPEAKER, ui::KeyAt(row + 1, col), 11), \
        KeyItem(ReviewToOutputOption, ui::PROMPT_REVIEW_TO_OUTPUT_METHOD, ui::KeyAt(row + 2, col), 11)
// The clear key has prompt 0 because ClearDataLogOption writes its own text. Its place, row 3 and
// column 6, is repeated in DataLoggingOption and must be changed in both.
#define DATA_LOG_ITEMS                                                          \
    ValueItem(DataLoggingOption, ui::PROMPT_DATA_LOGGING, ui::KeyAt(0, 6)),             \
        ValueItem(EnhancedLoggingOption, ui::PROMPT_ENHANCED_LOGGING, ui::KeyAt(1, 6)), \
        KeyItem(SaveDataLogOption, ui::PROMPT_SAVE_DATA_LOG, ui::KeyAt(2, 6), 11), KeyItem(ClearDataLogOption, 0, ui::KeyAt(3, 6), 11)

// The review keys fill rows 2 to 4 of column 0, below the scope and the search, so column 0 has no
// free row up to row 4.
const ui::MenuItem kReviewVocabItems[] = {
    ValueItem(ReviewScopeOption, ui::PROMPT_REVIEW, ui::KeyAt(0, 0)),
    KeyItem(ExpandedSearchOption, ui::PROMPT_EXPANDED_VOCABULARY_SEARCH, ui::KeyAt(1, 0), 11),
    REVIEW_TO_ITEMS(2, 0),
    ValueItem(RavuAutoUpdateOption, ui::PROMPT_RZ_AUTO_UPDATE, ui::KeyAt(0, 3)),
    KeyItem(UpdateRavuOption, ui::PROMPT_UPDATE_RAVU, ui::KeyAt(1, 3), 11),
    KeyItem(SearchRavuOption, ui::PROMPT_SEARCH_RAVU, ui::KeyAt(2, 3), 11),
    KeyItem(RavuAdvancedOption, ui::PROMPT_RAVU_ADVANCED_SETTINGS, ui::KeyAt(3, 3), 11),
    DATA_LOG_ITEMS,
    EXIT_KEYS(ui::MenuCancel),
};
// Without icon sequences: the search, the review items and the data log.
const ui::MenuItem kReviewPagesItems[] = {
    KeyItem(ExpandedSearchOption, ui::PROMPT_EXPANDED_VOCABULARY_SEARCH, ui::KeyAt(1, 0), 11),
    REVIEW_TO_ITEMS(2, 0),
    DATA_LOG_ITEMS,
    EXIT_KEYS(ui::MenuCancel),
};
const ui::MenuTab kReviewVocabMenu = {0, kReviewVocabItems};
const ui::MenuTab kReviewPagesMenu = {0, kReviewPagesItems};

// ---------------------------------------------------------------- DIC-TIONARY-MENU

bool IsLetter(uint8_t c) { return (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER)) != 0; }

// Asks for a dictionary spelling: trailing blanks dropped, upper case. With letters_only a
// spelling holding anything but letters sounds the buzz, is explained and asked again.
bool AskSpelling(std::string* spelling, bool letters_only) {
    // Runs until a spelling is accepted, the entry is cancelled or nothing is left of it. The text
    // is declared inside the loop, so after a refusal the person starts from an empty line.
    for (;;) {
        std::string text;
        if (!AskText(ui::PROMPT_ENTER_PROPER_SPELLING, 32, &text)) return false;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // UpperCaseText works in place on zero-terminated characters, so the text goes through a
        // writable copy with a zero added.
        std::vector<char> upper(text.begin(), text.end());
        upper.push_back(0);
        ui::UpperCaseText(upper.data());
        text = upper.data();
        // A spelling of blanks only has been trimmed to nothing by now and counts as a cancel,
        // which keeps an empty key from reaching the dictionary.
        if (text.empty()) return false;
        if (!letters_only || std::all_of(text.begin(), text.end(), [](char c) { return IsLetter(static_cast<uint8_t>(c)); })) {
            *spelling = text;
            return true;
        }
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_SPELLING_ONLY_LETTERS);
    }
}

// Gives the string's own bytes without a copy, so the pointer holds only while the string lives
// unchanged. The length has to be passed beside it.
const uint8_t* KeyOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Adds a word or changes an existing one. Spellings are upper-cased before the lookup, so "cat"
// and "Cat" reach the same record, and its present pronunciation is offered for editing.
void AddWordOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::string spelling;
    if (AskSpelling(&spelling, true)) {
        const int n = static_cast<int>(spelling.size());
        vocab::DbRecordInfo old;
        std::string pronunciation;
        if (vocab::DbInspectRecord(vocab::DICT_AREA, KeyOf(spelling), n, &old)) pronunciation = old.message.c_str();
        // Cancelling here leaves the dictionary as it was, since nothing has been written up to
        // this point.
        if (AskText(ui::PROMPT_ENTER_PRONUNCIATION, 250, &pronunciation)) {
            // The new record replaces the old one only when it fits: a full dictionary keeps the
            // word's old pronunciation.
            const int result = vocab::DbReplaceRecord(
                vocab::DICT_AREA, KeyOf(spelling), n,
                {.message = pronunciation.data(), .messageLen = static_cast<int>(pronunciation.size())});
            plat::trace("dictionary", "add \"%s\" result %d", plat::trace_quoted(spelling, {.latin1 = true}).c_str(), result);
            if (result == vocab::DB_FULL) {
                ui::message_box(ui::MB_OK, ui::TXT[ui::PROMPT_NOT_ENOUGH_MEMORY_WORD]);
                device::Rasp();
            }
        }
    }
    ui::MenuResume();
    ui::MenuRedraw();
}

void DeleteWordOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::string spelling;
    // Letters are not demanded here, unlike when adding, so that a record whose key holds another
    // character, such as an apostrophe, can still be deleted. Trimming and upper case still apply.
    if (AskSpelling(&spelling, false)) {
        const int result = vocab::DbDeleteRecord(vocab::DICT_AREA, KeyOf(spelling), static_cast<int>(spelling.size()));
        plat::trace("dictionary", "delete \"%s\" result %d", plat::trace_quoted(spelling, {.latin1 = true}).c_str(), result);
        if (result != vocab::DB_OK) device::Rasp();
    }
    ui::MenuResume();
    ui::MenuRedraw();
}

void ReviewMethodOption(int action, int key, const ui::MenuItem*) {
    // Held in Review and not in the settings, so it lasts only until a menu that resets
    // Review.method to STEP is opened.
    if (action != ui::MENU_DRAW) Review.method = action == ui::MENU_INCREASE ? 1 : 0;
    ui::MenuShowValue(key, ui::TXT[Review.method ? ui::PROMPT_AUTO : ui::PROMPT_STEP]);
}

void LoadDefaultDictionaryOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Any answer but yes leaves the dictionary alone. The question matters because the area is
    // emptied before loading, which drops the words the user added.
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_LOAD_DEFAULT_DICTIONARY_Q) != ui::MB_ANSWER_YES) return;
    vocab::DbClearArea(vocab::DICT_AREA);
    const int result = vocab::LoadDefaultDictionary();
    plat::trace("dictionary", "default loaded %d", result);
}

// There is no scope key in this table: DictionaryMenu fixes the scope before running it, and the
// three review keys rely on that.
const ui::MenuItem kDictionaryItems[] = {
    ui::MenuItem{AddWordOption, -1, 1, ui::KeyAt(0, 0), 8, ui::PROMPT_ADD_A_WORD},
    ui::MenuItem{DeleteWordOption, -1, 1, ui::KeyAt(0, 2), 8, ui::PROMPT_DELETE_A_WORD},
    ValueItem(ReviewMethodOption, ui::PROMPT_REVIEW_METHOD, ui::KeyAt(1, 0)),
    REVIEW_TO_ITEMS(2, 0),
    KeyItem(LoadDefaultDictionaryOption, ui::PROMPT_LOAD_DEFAULT_SPEECH_DICTIONARY, ui::KeyAt(0, 4), 11),
    EXIT_KEYS(ui::MenuCancel),
};
const ui::MenuTab kDictionaryMenu = {0, kDictionaryItems};

// ---------------------------------------------------------------- AUDITORY-PROMPT-MENU

void AuditoryPromptsOption(int action, int key, const ui::MenuItem*) { SwitchOption(status.AudPrompts, action, key); }

void PromptsByOption(int action, int key, const ui::MenuItem*) {
    // Here decrease is the one that stores 1, so KeyPrompts 1 shows as the label choice and 0 as
    // the content choice.
    if (action != ui::MENU_DRAW) IntSettingSet(status.KeyPrompts, action == ui::MENU_DECREASE ? 1 : 0);
    ui::MenuShowValue(key, ui::TXT[status.KeyPrompts ? ui::PROMPT_LABEL : ui::PROMPT_CONTENT]);
}

void UseEarphoneOption(int action, int key, const ui::MenuItem*) {
    // The audio is rerouted only on a press, after the new setting is stored; merely drawing the
    // key leaves the audio path alone.
    if (action != ui::MENU_DRAW) {
        IntSettingSet(status.UseEarphone, action == ui::MENU_INCREASE ? 1 : 0);
        device::AudioSetRoute(4);
        device::AudioPathReroute();
    }
    ShowOnOff(key, status.UseEarphone);
}

const ui::MenuItem kAuditoryItems[] = {
    ValueItem(AuditoryPromptsOption, ui::PROMPT_AUDITORY_PROMPTS, ui::KeyAt(0, 0)),
    ValueItem(PromptsByOption, ui::PROMPT_PROMPTS_BY, ui::KeyAt(1, 0)),
    ValueItem(UseEarphoneOption, ui::PROMPT_USE_EARPHONE, ui::KeyAt(2, 0)),
    EXIT_KEYS(SettingsCancelOption),
};
const ui::MenuTab kAuditoryMenu = {0, kAuditoryItems};

// ---------------------------------------------------------------- DYNAMIC-ACTIVITY-MENU

// Lets the user enter an icon sequence: its key in the spelling area ('0' and the icons).
bool SelectLinkSequence(std::vector<uint8_t>* key) {
    int entered = 0;
    entered = language::SeqEnterSequence(ui::TXT[ui::PROMPT_SEQUENCE_TO_STORE], vocab::STORE_SEQUENCE_END, 0, 0);
    if (!entered || language::seqState.SeqLength <= 0) return false;
    key->assign(1, vocab::DYNAMIC_ACTIVITY_LINK_KEY);
    // At most eight icons are taken, behind the leading byte: three icons make a key of four
    // bytes. Callers get the icon count as key.size() - 1, which cannot wrap because the leading
    // byte is there.
    key->insert(key->end(), language::seqState.SeqBuffer, language::seqState.SeqBuffer + std::min(language::seqState.SeqLength, 8));
    return true;
}

void AddDynamicActivityOption(int action, int, const ui::MenuItem*) {
    // The battery is asked about only on a real press, because the first test ends the condition
    // for a draw.
    if (action != ui::MENU_INCREASE || !vocab::BatteryAllowsSave()) return;
    std::vector<uint8_t> key;
    if (SelectLinkSequence(&key)) {
        // A dynamic activity opens on a prefix of at most four icons.
        if (key.size() - 1 >= static_cast<size_t>(vocab::DB_MAX_ICONS)) {
            // Reached when the icon count equals DB_MAX_ICONS or exceeds it; the sequence is
            // refused before an activity is asked for.
            device::Rasp();
        } else {
            // A negative result means no activity was chosen, and then nothing is stored.
            const int a = vocab::ChooseActivity(ui::PROMPT_CHOOSE_ACTIVITY_TO_INSERT);
            if (a >= 0) {
                // The activity number is split into its low six bits and the rest, each plus 1 so
                // that number 0 gives no zero byte. Activity 200 is 3 * 64 + 8 and is stored as
                // the bytes 9 and 4; reading back, (4 - 1) * 64 + (9 - 1) = 200. Activity 0 is
                // stored as 1 and 1.
                const char message[2] = {static_cast<char>((a & 63) + 1), static_cast<char>((a >> 6) + 1)};
                // The length is given as 2 because the message has no terminating zero. Storing a
                // sequence that already has a link replaces that link.
                const int result = vocab::DbReplaceRecord(vocab::SPELL_AREA, key.data(), static_cast<int>(key.size()),
                                                          {.message = message, .messageLen = 2});
                plat::trace("dynamic", "link %zu icons to %d result %d", key.size() - 1, a, result);
                if (result == vocab::DB_FULL) vocab::ShowDatabaseFull();
            }
        }
    }
    ui::MenuResume();
    ui::MenuRedraw();
}

void DeleteDynamicActivityOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::vector<uint8_t> key;
    if (SelectLinkSequence(&key)) {
        const int n = static_cast<int>(key.size());
        // Only bit 2 of the result lets the deletion go on; without it there is a buzz and no
        // question.
        if (vocab::DbFindRecord(vocab::SPELL_AREA, key.data(), n) & 2) {
            char names[64];
            // Skips the leading byte, which is not an icon, so the names and the count cover the
            // icons alone.
            vocab::SequenceIconNames(key.data() + 1, n - 1, names, sizeof names);
            char text[ui::MAX_MSGBOX_LEN + 1];
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_DELETE_DYNAMIC_ACTIVITY_Q], names);
            if (ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES) vocab::DbDeleteRecord(vocab::SPELL_AREA, key.data(), n);
        } else {
            device::Rasp();
        }
    }
    ui::MenuResume();
    ui::MenuRedraw();
}

void DynamicActivitiesOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        IntSettingSet(status.DynAct, action == ui::MENU_INCREASE ? 1 : 0);
        // Each press marks the ravu zerav for building again, because switching dynamic activities
        // may change what belongs in it.
        IntSettingSet(status.RZNeedsBuilt, 1);
    }
    ShowOnOff(key, status.DynAct);
}

void PersistenceOption(int action, int key, const ui::MenuItem*) {
    // The setting says temporary, so increase stores 0 for permanent and decrease stores 1.
    if (action != ui::MENU_DRAW) IntSettingSet(status.DynActTemp, action == ui::MENU_INCREASE ? 0 : 1);
    ui::MenuShowValue(key, ui::TXT[status.DynActTemp ? ui::PROMPT_TEMPORARY : ui::PROMPT_PERMANENT]);
}

const ui::MenuItem kDynamicItems[] = {
    KeyItem(AddDynamicActivityOption, ui::PROMPT_ADD_DYNAMIC_ACTIVITY, ui::KeyAt(0, 0), 11),
    KeyItem(DeleteDynamicActivityOption, ui::PROMPT_DELETE_DYNAMIC_ACTIVITY, ui::KeyAt(1, 0), 11),
    REVIEW_TO_ITEMS(0, 3),
    ValueItem(DynamicActivitiesOption, ui::PROMPT_DYNAMIC_ACTIVITIES, ui::KeyAt(0, 6)),
    ValueItem(PersistenceOption, ui::PROMPT_ACTIVITY_PERSISTENCE, ui::KeyAt(1, 6)),
    EXIT_KEYS(SettingsCancelOption),
};
// The simple form keeps only the switch and the exit keys, so links cannot be added, deleted or
// reviewed from it.
const ui::MenuItem kDynamicSimpleItems[] = {
    ValueItem(DynamicActivitiesOption, ui::PROMPT_DYNAMIC_ACTIVITIES, ui::KeyAt(0, 0)),
    EXIT_KEYS(SettingsCancelOption),
};
const ui::MenuTab kDynamicMenu = {0, kDynamicItems};
const ui::MenuTab kDynamicSimpleMenu = {0, kDynamicSimpleItems};

}  // namespace

// The form follows the device's method, not the keyboard shown: the menu is opened from the
// toolbox, a page, on every device.
void ReviewVocabularyMenu() {
    // The method starts at STEP each time, as in the dictionary and dynamic activity menus, so an
    // AUTO chosen in the dictionary menu does not carry over.
    Review.method = 0;
    if (!frame::Globals.NoSequicon) {
        Review.scope = REVIEW_SCOPE_ALL;
        Review.kind = REVIEW_ACTIVITIES;
        ui::MenuRun(&kReviewVocabMenu, ui::MenuCount(kReviewVocabItems), ui::PROMPT_REVIEW_VOCABULARY_MENU, 1, 1, 0);
    } else {
        // This form has no scope key, so the scope is fixed at Pages and the review keys go
        // through kind 3 alone.
        Review.scope = Review.kind = REVIEW_PAGES;
        ui::MenuRun(&kReviewPagesMenu, ui::MenuCount(kReviewPagesItems), ui::PROMPT_REVIEW_VOCABULARY_MENU, 1, 1, 0);
    }
}

void DictionaryMenu() {
    Review.method = 0;
    // Dictionary scope is also what makes RunReviewTo check for an empty dictionary before it
    // starts.
    Review.scope = Review.kind = REVIEW_DICTIONARY;
    ui::MenuRun(&kDictionaryMenu, ui::MenuCount(kDictionaryItems), ui::PROMPT_DICTIONARY_MENU, 1, 1, 0);
}

void AuditoryPromptsMenu() { ui::MenuRun(&kAuditoryMenu, ui::MenuCount(kAuditoryItems), ui::PROMPT_AUDITORY_PROMPTS_MENU, 1, 1, 0); }

void DynamicActivityMenu() {
    Review.method = 0;
    // Set for both forms, though only the full one has review keys to use it.
    Review.scope = Review.kind = REVIEW_DYNAMIC;
    if (frame::Globals.SimpleMode)
        ui::MenuRun(&kDynamicSimpleMenu, ui::MenuCount(kDynamicSimpleItems), ui::PROMPT_DYNAMIC_ACTIVITY_MENU, 1, 1, 0);
    else
        ui::MenuRun(&kDynamicMenu, ui::MenuCount(kDynamicItems), ui::PROMPT_DYNAMIC_ACTIVITY_MENU, 1, 1, 0);
}

namespace {

// Opens a menu with a setting as its form needs it, and puts the setting back.
void OpenWithGlobal(frame::GlobalSetting& setting, int32_t value, void (*open)()) {
    // The value is read before it is overwritten and put back after open() returns, so the menu
    // must have ended by then for the restored setting to come too late to affect its form.
    const int32_t saved = setting;
    frame::GlobalSettingSet(setting, value, 0);
    open();
    frame::GlobalSettingSet(setting, saved, 0);
}
// ReviewVocabularyMenu picks its table by NoSequicon, so 0 brings up the full form and 1 the pages
// form on any device. The two dynamic openers do the same with SimpleMode.
void AuditReviewVocab() { OpenWithGlobal(frame::Globals.NoSequicon, 0, ReviewVocabularyMenu); }
void AuditReviewPages() { OpenWithGlobal(frame::Globals.NoSequicon, 1, ReviewVocabularyMenu); }
void AuditDynamic() { OpenWithGlobal(frame::Globals.SimpleMode, 0, DynamicActivityMenu); }
void AuditDynamicSimple() { OpenWithGlobal(frame::Globals.SimpleMode, 1, DynamicActivityMenu); }

}  // namespace

// Each table is paired with a function that opens exactly that table. The dictionary and auditory
// menus have a single form and need no setting forced; a new form of a menu needs its own opener
// and its own line here.
TOLVERN_MENU_AUDIT(kReviewVocabMenu, "", AuditReviewVocab);
TOLVERN_MENU_AUDIT(kReviewPagesMenu, "", AuditReviewPages);
TOLVERN_MENU_AUDIT(kDictionaryMenu, "", DictionaryMenu);
TOLVERN_MENU_AUDIT(kAuditoryMenu, "", AuditoryPromptsMenu);
TOLVERN_MENU_AUDIT(kDynamicMenu, "", AuditDynamic);
TOLVERN_MENU_AUDIT(kDynamicSimpleMenu, "", AuditDynamicSimple);

}  // namespace vocab
