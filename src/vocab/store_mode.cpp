// Store mode: STORE-CORE and EDIT-CORE define what an icon sequence holds (its message or
// recording) and the look of its key, through the 11-item store menu, the themed menu or the
// guided SimpleMode sequence.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "device/board.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "iconcats.h"
#include "keys.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "speech/synth.h"
#include "store.h"
#include "storemode.h"
#include "textentry.h"
#include "wordforms.h"
#include "ui/colour.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "free_space.h"
#include "seq_bar.h"
#include "ui/texts.h"

namespace vocab {

using frame::status;

// The one editing state that selection, the menu options and saving share, so a single sequence is
// edited at a time. StoreSelectSequence fills it from the entered icons and any stored record, the
// options change its fields in memory, and StoreSave writes them to SEQ_AREA. The theme flag must
// be set before selection, because StoreSelectSequence reads it to decide whether a theme is asked
// for.
StoreStateT StoreState;

namespace {

StoreStateT& S() { return StoreState; }

// Gives -1 for an empty sequence, so callers need no length check of their own. The last icon
// supplies the default key colour of a new sequence and is what ChooseIcon is started with.
int LastIcon() { return S().length > 0 ? S().key[S().length - 1] : -1; }

}  // namespace

// ---------------------------------------------------------------- word forms

// Whether forms of the stored word can be generated for the sequence (grammar keys for its last
// icon, or rule records that begin it).
int StoreWordFormsPossible(const uint8_t* key, int length) { return HasWordForms(length, key); }

// Generates the forms of message for the sequence, lets the user choose them when confirm is
// set, and stores the choice. When the user took back forms that were stored and none is left
// to store, the word itself may go: after Yes to "Delete Original Sequence?" the sequence's
// record and recording are deleted and the store menu ends without saving. Returns the number
// of forms generated.
int StoreWordForms(const uint8_t* key, int length, const char* message, int confirm) {
    // MAX_FORMS entries are allocated at once and released on every return path by the unique_ptr,
    // including the early return when the user cancels the choice.
    auto table = std::make_unique<FormEntry[]>(MAX_FORMS);
    const int count =
        BuildWordForms(key, length, message, static_cast<int>(std::strlen(message)), table.get(), 0);
    if (count == 0) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_WORD_FORMS_GENERATED);
        return 0;
    }
    const auto erasing = [&] {
        return static_cast<int>(std::count_if(table.get(), table.get() + count, [](const FormEntry& e) { return e.state == FORM_ERASE; }));
    };
    // The count is taken before the user chooses, because forms can already be marked FORM_ERASE
    // when the table is built. With 4 forms, going from 1 to 4 erased asks about the original;
    // starting and ending at 4 does not, since nothing was taken back now.
    const int erasing_before = erasing();
    // A cancelled choice still returns the number generated, with no form stored or erased by this
    // call.
    if (confirm && ChooseWordForms(message, table.get()) == 0) return count;
    StoreWordForms(table.get(), 0);
    const int erasing_after = erasing();
    if (erasing_after == count && erasing_after != erasing_before &&
        ui::PromptBox(ui::MB_YESNO, ui::PROMPT_DELETE_ORIGINAL_SEQUENCE_Q) == ui::MB_ANSWER_YES) {
        // The record and its recording are kept separately under the same icon sequence, so both
        // have to be deleted. Removing just the record would leave a recording that no record
        // refers to.
        DbDeleteRecord(SEQ_AREA, key, length);
        device::RspDelete(0, key, length, 'M');
        plat::trace("store", "erased with its forms");
        // The menu may not be running when this is reached through a save, hence the test. Ending
        // it with the cancel result stops a later OK from writing the word that was just deleted
        // back from the editing state.
        if (ui::MenuActive()) {
            ui::MenuEnd();
            ui::menuState.menu_result = ui::MENU_RESULT_CANCEL;
        }
    }
    return count;
}

// ---------------------------------------------------------------- selecting and saving

int StoreSelectSequence(int mode, int preset) {
    // Returns 1 when the state describes a sequence that may be stored, and 0 when nothing was
    // entered or it was refused. The message is cleared first, so a refusal cannot leave the
    // previous sequence's text behind.
    StoreStateT& s = S();
    s.message[0] = 0;
    s.messageLen = 0;
    // With preset set, the caller has already put the icons in language::seqState, and both the
    // theme question and the entry prompt are skipped.
    if (!preset) {
        int themed = 0;
        if (s.theme && !StoreThemeBegin(&themed)) return 0;
        const int entered = language::SeqEnterSequence(ui::PromptText(mode ? ui::PROMPT_SEQUENCE_TO_EDIT : ui::PROMPT_SEQUENCE_TO_STORE),
                                                       STORE_SEQUENCE_END, themed, mode);
        // The theme is closed before the result of the entry is looked at, so that a cancelled
        // entry also leaves theme mode.
        StoreThemeEnd(themed);
        if (!entered) return 0;
    }
    if (ui::MenuActive()) ui::MenuRedraw();
    // The length is clamped before the copy, so at most DB_MAX_ICONS icons are taken. An empty
    // sequence ends here, before any lookup.
    s.length = std::clamp(language::seqState.SeqLength, 0, DB_MAX_ICONS);
    memcpy(s.key, language::seqState.SeqBuffer, static_cast<size_t>(s.length));
    if (s.length == 0) return 0;
    // Bit 2 of the lookup means the sequence itself has a record; bit 1 is treated as a longer
    // stored sequence that begins with it. StoreSave later relies on bit 2 to tell a replacement
    // from a new record.
    s.lookup = DbFindRecord(SEQ_AREA, s.key, s.length);
    bool prefix_stored = false;
    // Looks at every shorter beginning: for icons A B C it tries A and A B. A record on one of
    // them would be reached before the full sequence could be completed, so the new one would be
    // hidden.
    for (int n = 1; n < s.length; ++n) prefix_stored = prefix_stored || (DbFindRecord(SEQ_AREA, s.key, n) & 2);
    // Editing needs an existing record, so an unknown sequence gets the error tone and no message
    // box. In store mode the same sequence is simply a new one.
    if (mode == 1 && !(s.lookup & 2)) {
        device::Rasp();
        return 0;
    }
    // A sequence may neither be hidden by a shorter one nor hide a longer one. This also holds in
    // edit mode, even when the sequence has a record of its own.
    if (prefix_stored || (s.lookup & 1)) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_HIDE_OR_HIDDEN);
        return 0;
    }
    // The recording flags are reset together before the new and stored cases part, so that a new
    // sequence does not inherit a recording from the one edited before.
    s.newRecording = s.hadRecording = s.recordingPresent = s.recordedType = 0;
    s.slot = 0;
    // A new sequence starts without label or icon and takes its colour from its last icon. The
    // colour left in the state is handed over as the second argument.
    if (!(s.lookup & 2)) {
        s.label[0] = s.icon[0] = 0;
        s.colour = IconKeyColour(LastIcon(), s.colour);
        s.markA = s.markB = 0;
        return 1;
    }
    char* message = nullptr;
    int recorded = 0;
    // DbReadRecord hands the message back through a buffer that is released here with BufFree, on
    // the failure path as well. Label, icon, colour and marks are written straight into the state.
    const int n = DbReadRecord(SEQ_AREA, s.key, s.length,
                               {.message = &message, .iconName = s.icon, .label = s.label, .recorded = &recorded,
                                .colour = &s.colour, .markA = &s.markA, .markB = &s.markB});
    if (!FRAME_CHECK(n >= 0)) {
        if (message) frame::BufFree(&message);
        return 0;
    }
    // The copied length is capped at STORE_MESSAGE_MAX and the zero is written at that index, so a
    // longer stored message is cut to what the editor can hold.
    s.messageLen = std::min(n, STORE_MESSAGE_MAX);
    if (message) memcpy(s.message, message, static_cast<size_t>(s.messageLen));
    s.message[s.messageLen] = 0;
    if (message) frame::BufFree(&message);
    // One stored flag sets three fields with different jobs: hadRecording remembers what is on
    // disk, recordingPresent whether there is something to play, and recordedType which kind of
    // message the user has selected.
    s.hadRecording = s.recordingPresent = s.recordedType = recorded;
    return 1;
}

// Returns 1 when the state is settled, also when there was nothing to store, and 0 when the
// battery check or the database refused. Callers use 0 to keep the menu open.
int StoreSave() {
    StoreStateT& s = S();
    speech::SpeechStop();
    if (!device::BatteryOkForSave()) return 0;
    const bool existed = (s.lookup & 2) != 0;
    // Recorded type counts only with a recording behind it. If the user chose recorded speech but
    // recorded nothing, the type falls back to computer speech, and the typed message decides
    // whether there is something to store.
    const int recorded = s.recordedType && s.recordingPresent ? 1 : 0;
    s.recordedType = recorded;
    // No text and no recording means the sequence is to be emptied. If it had a record, the record
    // and any old recording are deleted; if it had none, the save succeeds without touching the
    // database.
    if (s.messageLen == 0 && !recorded) {
        if (!existed) return 1;
        DbDeleteRecord(SEQ_AREA, s.key, s.length);
        if (s.hadRecording) device::RspDelete(0, s.key, s.length, 'M');
        // The stored bit is cleared so that another save in the same session treats the sequence
        // as new and does not delete it twice.
        s.lookup &= ~2;
        char names[ui::MAX_MSGBOX_LEN + 1];
        SequenceIconNames(s.key, s.length, names, 160);
        // The names are cut so that the whole text fits the box.
        strncat(names, ui::PromptText(ui::PROMPT_HAS_BEEN_ERASED), sizeof names - strlen(names) - 1);
        ui::message_box(ui::MB_OK, names);
        plat::trace("store", "erased");
        return 1;
    }
    // The new record replaces the old one only when it fits: a full area keeps both the old
    // record and its recording.
    const int result = DbReplaceRecord(SEQ_AREA, s.key, s.length,
                                       {.message = s.message, .messageLen = s.messageLen, .iconName = s.icon, .label = s.label,
                                        .recorded = recorded, .colour = s.colour, .markA = s.markA, .markB = s.markB});
    if (result == DB_FULL) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
        return 0;
    }
    if (result != DB_OK) return 0;
    s.lookup |= 2;
    // A fresh recording waits in a slot and moves under the sequence's key only after the record
    // was accepted. An existing recording that was not replaced is already there, so it needs no
    // move.
    if (recorded && s.newRecording) {
        speech::RspMove(0, s.slot, s.key, s.length, 'M');
        s.newRecording = 0;
    } else if (!recorded && s.hadRecording) {
        device::RspDelete(0, s.key, s.length, 'M');
    }
    // From here on hadRecording describes what this save left on disk, which the next save
    // compares against.
    s.hadRecording = recorded;
    plat::trace("store", "saved %d icons length %d recorded %d", s.length, s.messageLen, recorded);
    // Forms are regenerated without asking, since confirm is 0. Recorded messages are skipped
    // because the forms are built from the message text.
    if (s.wordForms && !s.recordedType) StoreWordForms(s.key, s.length, s.message, 0);
    return 1;
}

// ---------------------------------------------------------------- the options

namespace {

// Does nothing while computer speech is selected. A completed recording sets both flags: one makes
// it playable, the other tells StoreSave that it still has to be moved out of its slot.
void StoreOptRecord(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!S().recordedType) return;
    if (speech::RspRecordPrompt()) S().recordingPresent = S().newRecording = 1;
    if (ui::MenuActive()) ui::MenuRedraw();
}

// A recording made in this session is still in its slot, while an older one is stored under the
// sequence. Playing by sequence too early would give the old sound or none.
void StoreOptListen(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    StoreStateT& s = S();
    if (!s.recordedType || !s.recordingPresent) return;
    speech::SpeechStop();
    if (s.newRecording)
        speech::RspSpeakSlot(s.slot);
    else
        speech::SpeechQueueRecording(s.key, s.length, 'M');
}

void StoreOptMessage(int action, int key, const ui::MenuItem*) {
    StoreStateT& s = S();
    if (action == ui::MENU_DRAW) {
        DrawKeyMessagePreview(key, s.message, 1, ui::PromptText(ui::PROMPT_TEXT_TO_SPEAK_OR_DISPLAY));
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // The old text is copied because the editor works directly on s.message; without the copy
    // there would be nothing to compare with afterwards.
    const std::string before(s.message, static_cast<size_t>(s.messageLen));
    int length = 0;
    if (EditTextBuffer(STORE_MESSAGE_MAX, s.message, &length, ui::PromptText(ui::PROMPT_SPELL_MESSAGE_THEN_OK), 1, nullptr, 0)) {
        s.messageLen = std::clamp(length, 0, STORE_MESSAGE_MAX);
        s.message[s.messageLen] = 0;
    }
    // markA is dropped only if the text really changed and still contains a word. Opening the
    // editor and confirming the same text leaves the mark alone.
    if (std::string(s.message, static_cast<size_t>(s.messageLen)) != before) {
        char word[WORD_SIZE];
        if (MessageHasWord(s.message, word) > 0) s.markA = 0;
    }
    if (ui::MenuActive()) ui::MenuRedraw();
}

void StoreOptImportSound(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!S().recordedType) return;
    if (speech::RspImportWav(0, 0)) {
        S().recordingPresent = S().newRecording = 1;
        ui::MenuSetMessage(ui::PROMPT_CREATE_MESSAGE1, ui::PROMPT_CREATE_MESSAGE2);
    }
    if (ui::MenuActive()) ui::MenuRedraw();
}

// Only a result of 1 from ChooseIcon counts as a choice. The icon name goes into the state here,
// and the name and label are both passed on to SetChosenIcon.
void StoreOptChangeIcon(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    StoreStateT& s = S();
    char name[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    if (ChooseIcon(LastIcon(), name, sizeof name, label, sizeof label, ui::PROMPT_PARTIAL_ICON1) == 1) {
        snprintf(s.icon, sizeof s.icon, "%s", name);
        SetChosenIcon(name, label);
    }
    if (ui::MenuActive()) ui::MenuRedraw();
}

void StoreOptChangeLabel(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    StoreStateT& s = S();
    // The label is edited in a copy, so a cancelled edit leaves the one in the state unchanged.
    // The length is clamped before it is used as the index of the closing zero.
    char buffer[DB_MAX_LABEL + 1];
    memcpy(buffer, s.label, sizeof buffer);
    int length = 0;
    if (EditTextBuffer(DB_MAX_LABEL, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_LABEL), 0, nullptr, 0)) {
        buffer[std::clamp(length, 0, DB_MAX_LABEL)] = 0;
        memcpy(s.label, buffer, sizeof s.label);
    }
    if (ui::MenuActive()) ui::MenuRedraw();
}

void StoreOptChangeColor(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    StoreStateT& s = S();
    // The colour picker shows the key with its label, or with the message when the label is empty.
    ui::PickKeyColor(s.label[0] ? s.label : s.message, s.icon, &s.colour);
    if (ui::MenuActive()) ui::MenuRedraw();
}

// Whether the prediction dictionary knows the message's first word (blank-delimited, capitals
// folded to lower case), which the forms are made from. Word prediction has no dictionary
// search yet, so every word is taken until it has one.
bool StoreWordKnown(const char* message) {
    (void)message;
    return true;
}

void StoreOptAllWordForms(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    StoreStateT& s = S();
    // Repeats the conditions under which GreyByType greys this key and adds the empty message,
    // which greying does not look at.
    if (!s.messageLen || !s.wordForms || s.recordedType) {
        device::Rasp();
        return;
    }
    if (!StoreWordKnown(s.message)) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_WORD_NOT_DEFINED);
        return;
    }
    StoreWordForms(s.key, s.length, s.message, 1);
    if (ui::MenuActive()) ui::MenuRedraw();
}

// Greys the options that do not apply to the selected message type: word forms for a recording,
// and record, listen and import for computer speech. SimpleMode has separate menus for these steps
// and greys nothing.
void GreyByType() {
    if (frame::Globals.SimpleMode) return;
    if (S().recordedType) {
        ui::GreyMenuItem(StoreOptAllWordForms);
    } else {
        ui::GreyMenuItem(StoreOptRecord);
        ui::GreyMenuItem(StoreOptListen);
        ui::GreyMenuItem(StoreOptImportSound);
        if (!S().wordForms) ui::GreyMenuItem(StoreOptAllWordForms);
    }
}

// The up and down arrows set the type outright and do not toggle it, so pressing the same arrow
// twice changes nothing more.
void StoreOptMessageType(int action, int key, const ui::MenuItem*) {
    StoreStateT& s = S();
    const int before = s.recordedType;
    if (action == ui::MENU_INCREASE) s.recordedType = 1;
    if (action == ui::MENU_DECREASE) s.recordedType = 0;
    ui::MenuShowValue(key, ui::PromptText(s.recordedType ? ui::PROMPT_RECORDED_SPEECH : ui::PROMPT_COMPUTER_SPEECH));
    // Which keys are grey depends on the type, so a real change redraws the whole menu. Redrawing
    // on MENU_DRAW would call this option again from within its own drawing.
    if (action != ui::MENU_DRAW && before != s.recordedType && !frame::Globals.SimpleMode) ui::MenuRedraw();
}

void StoreOptOk(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // A save that did not fit keeps the menu, so that nothing typed is lost.
    if (!StoreSave()) return;
    ui::MenuEnd();
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
}

// Its draw action also does the work shared by the whole menu: the title, the greying and the bar
// with the icon sequence. A menu table without this item would show none of them.
void StoreOptCancel(int action, int, const ui::MenuItem*) {
    StoreStateT& s = S();
    if (action == ui::MENU_DRAW) {
        if (!frame::Globals.SimpleMode) {
            ui::MenuSetMessage(ui::PROMPT_CREATE_MESSAGE1, ui::PROMPT_CREATE_MESSAGE2);
            // Worked out again on each draw for computer speech. With recorded speech selected the
            // earlier answer is kept, and the word forms key is greyed anyway.
            if (!s.recordedType) s.wordForms = StoreWordFormsPossible(s.key, s.length);
            GreyByType();
        }
        vocab::DrawSequenceBar(s.key, s.length, 1);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechStop();
    ui::MenuEnd();
    ui::menuState.menu_result = ui::MENU_RESULT_CANCEL;
}

void StoreOptNextKey(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    StoreSave();
    // nextKey is set just when another usable sequence was entered. The menu ends in both cases,
    // and StoreSimpleFlow reads the flag to decide whether to go round again.
    if (StoreSelectSequence(0, 0)) S().nextKey = 1;
    ui::MenuEnd();
}

const ui::MenuItem kStoreItems[] = {
    // The three recording keys stand in row 3: in row 2 the message preview below the wide
    // "Spell Message" key (row 2, columns 0 to 5) would cover them.
    {StoreOptRecord, -1, 1, ui::KeyAt(3, 2), ui::SM_MENU_KEY, ui::PROMPT_RECORD_MESSAGE},
    {StoreOptListen, -1, 1, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_LISTEN_TO_RECORDING},
    {StoreOptMessage, -1, 1, ui::KeyAt(1, 0), 11, ui::PROMPT_SPELL_MESSAGE_OR_FUNCTION},
    {StoreOptImportSound, -1, 1, ui::KeyAt(3, 4), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_SOUND_FILE},
    {StoreOptChangeIcon, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {StoreOptChangeLabel, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {StoreOptMessageType, ui::PROMPT_TYPE_OF_MESSAGE, 2, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {StoreOptChangeColor, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    {StoreOptAllWordForms, -1, 1, ui::KeyAt(3, 7), ui::SM_MENU_KEY, ui::PROMPT_STORE_WORD_FORMS},
    {StoreOptOk, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {StoreOptCancel, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
// The tab has no count of its own; StoreCmdWith passes MenuCount of the item array, so items can
// be added without changing a number.
const ui::MenuTab kStoreMenu = {0, kStoreItems};

// The message key stands in row 2 here, so its preview falls in row 3, at y 182 + 3 * 91 = 455.
// That row has to stay free of keys.
const ui::MenuItem kThemedItems[] = {
    {StoreOptMessage, -1, 1, ui::KeyAt(2, 0), 11, ui::PROMPT_SPELL_MESSAGE_OR_FUNCTION},
    {StoreOptChangeIcon, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {StoreOptChangeColor, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    {StoreOptChangeLabel, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {StoreOptOk, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {StoreOptCancel, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kThemedMenu = {0, kThemedItems};

// OK and Cancel are the stock items here and in the record step, so OK moves on to the next step
// without saving. The key step uses StoreOptOk and StoreOptCancel, which do save or drop.
const ui::MenuItem kTypeItems[] = {
    {StoreOptMessageType, ui::PROMPT_TYPE_OF_MESSAGE, 2, ui::KeyAt(1, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuItem kRecordItems[] = {
    {StoreOptRecord, -1, 1, ui::KeyAt(2, 2), ui::SM_MENU_KEY, ui::PROMPT_RECORD_MESSAGE},
    {StoreOptListen, -1, 1, ui::KeyAt(2, 5), ui::SM_MENU_KEY, ui::PROMPT_LISTEN_TO_RECORDING},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuItem kKeyItems[] = {
    {StoreOptNextKey, -1, 1, ui::KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_CHOOSE_NEXT_KEY},
    {StoreOptChangeIcon, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {StoreOptChangeLabel, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {StoreOptChangeColor, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    {StoreOptOk, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {StoreOptCancel, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};

// Runs one step as a menu of its own and tells whether it ended with OK. The result is cleared
// first, so an OK from the previous step cannot be taken for this one.
bool RunTable(const ui::MenuItem* items, int count, int title) {
    const ui::MenuTab tab = {0, items};
    ui::menuState.menu_result = 0;
    ui::MenuRun(&tab, count, title, 0, 1, 0);
    return ui::menuState.menu_result == ui::MENU_RESULT_OK;
}

// Asks for type, recording, icon, text and key look in turn. Cancelling a step before the key menu
// returns at once without saving; after "next key" the loop starts over with the state
// StoreSelectSequence has just filled.
void StoreSimpleFlow() {
    StoreStateT& s = S();
    for (;;) {
        if (!RunTable(kTypeItems, ui::MenuCount(kTypeItems), ui::PROMPT_CHOOSE_MESSAGE_TYPE_THEN_OK)) return;
        if (s.recordedType && !RunTable(kRecordItems, ui::MenuCount(kRecordItems), ui::PROMPT_RECORD_THEN_LISTEN)) return;
        // The icon is asked for only when the sequence has none, so editing an existing key skips
        // the question.
        if (!s.icon[0]) {
            char name[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
            if (ChooseIcon(-1, name, sizeof name, label, sizeof label, ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON) != 1) return;
            snprintf(s.icon, sizeof s.icon, "%s", name);
            // An empty message is proposed from the icon's label plus a blank: the label "dog"
            // gives "dog " with length 4. The clamp is needed because snprintf returns the uncut
            // length.
            if (s.messageLen == 0) s.messageLen = std::clamp(snprintf(s.message, sizeof s.message, "%s ", label), 0, STORE_MESSAGE_MAX);
        }
        frame::IntSettingSet(status.CrntPage, 0);
        int length = 0;
        if (!EditTextBuffer(STORE_MESSAGE_MAX, s.message, &length, ui::PromptText(ui::PROMPT_SPELL_MESSAGE_THEN_OK), 1, nullptr, 0)) return;
        s.messageLen = std::clamp(length, 0, STORE_MESSAGE_MAX);
        s.message[s.messageLen] = 0;
        s.nextKey = 0;
        RunTable(kKeyItems, ui::MenuCount(kKeyItems), ui::PROMPT_SIMPLE_MODIFY_KEY);
        if (!s.nextKey) return;
    }
}

}  // namespace

// Returns 1 when the menu may be run. The screen state is saved before the first check that can
// fail, so StoreEnd has something to restore whichever way this ends.
int StoreBegin(int mode, const uint8_t* sequence, int length) {
    StoreStateT& s = S();
    s.message[0] = 0;
    s.messageLen = 0;
    SaveScreenState(StoreShared.screen);
    if (!device::BatteryOkForSave() || !vocab::CheckVocSpace()) return 0;
    if (sequence && length > 0) {
        // StoreSelectSequence takes its icons from language::seqState, so a given sequence is
        // copied there first, cut to DB_MAX_ICONS.
        language::seqState.SeqLength = std::min(length, DB_MAX_ICONS);
        memcpy(language::seqState.SeqBuffer, sequence, static_cast<size_t>(language::seqState.SeqLength));
    }
    if (!StoreSelectSequence(mode, sequence && length > 0)) return 0;
    device::OutputWrite(1);
    return 1;
}

// Undoes StoreBegin: output writing is switched off and the saved screen comes back. StoreCmdWith
// calls it after a failed StoreBegin too.
void StoreEnd() {
    device::OutputWrite(0);
    RestoreScreenState(StoreShared.screen);
}

// The entry point for storing (mode 0) and editing (mode 1), with an optional sequence that
// replaces the user's entry. SimpleMode is tested before the theme, so a themed store in
// SimpleMode still goes through the guided steps.
void StoreCmdWith(int mode, const uint8_t* sequence, int length) {
    StoreStateT& s = S();
    s.theme = 0;
    if (ui::statusStrip.bSecondModifier) {
        // The themed store: the modifier is taken here and the target icon is asked first.
        s.theme = 1;
    }
    StoreShared.theme = s.theme;
    if (StoreBegin(mode, sequence, length)) {
        ui::MenuSetMessageText("");
        if (frame::Globals.SimpleMode)
            StoreSimpleFlow();
        else if (s.theme)
            ui::MenuRunLoop(&kThemedMenu, ui::MenuCount(kThemedItems), ui::MenuTitle(ui::PROMPT_CREATE_MESSAGE1, ui::PROMPT_CREATE_MESSAGE2), 0, 1, 0);
        else
            ui::MenuRun(&kStoreMenu, ui::MenuCount(kStoreItems), 0, 0, 1, 0);
    }
    StoreEnd();
}

void StoreCmd(int edit) { StoreCmdWith(edit ? 1 : 0, nullptr, 0); }

// ---- the screen audit's openers (ui/menu_audit.h): a new three-icon sequence
namespace {

// Handed over as a preset sequence, so that opening the menu for the audit asks for no icons.
constexpr uint8_t kAuditSequence[] = {141, 142, 143};

void AuditStore() { StoreCmdWith(0, kAuditSequence, 3); }
void AuditStoreThemed() {
    // The themed menu is reached only with the second modifier set, so it is switched on for this
    // call and put back afterwards.
    const int32_t saved = ui::statusStrip.bSecondModifier;
    ui::statusStrip.bSecondModifier = 1;
    StoreCmdWith(0, kAuditSequence, 3);
    ui::statusStrip.bSecondModifier = saved;
}
void AuditStoreType() { RunTable(kTypeItems, ui::MenuCount(kTypeItems), ui::PROMPT_CHOOSE_MESSAGE_TYPE_THEN_OK); }
void AuditStoreRecord() { RunTable(kRecordItems, ui::MenuCount(kRecordItems), ui::PROMPT_RECORD_THEN_LISTEN); }
void AuditStoreKey() { RunTable(kKeyItems, ui::MenuCount(kKeyItems), ui::PROMPT_SIMPLE_MODIFY_KEY); }

TOLVERN_MENU_AUDIT(kStoreMenu, "", AuditStore);
TOLVERN_MENU_AUDIT(kThemedMenu, "", AuditStoreThemed);
// The three guided steps run from a tab local to RunTable, so there is no lasting tab to register
// and the item arrays are registered instead. The constant exists just to make this happen during
// static initialisation.
[[maybe_unused]] const bool kAuditSimple = ui::MenuAuditRegister(__FILE__, "kTypeItems", kTypeItems, AuditStoreType) &&
                                           ui::MenuAuditRegister(__FILE__, "kRecordItems", kRecordItems, AuditStoreRecord) &&
                                           ui::MenuAuditRegister(__FILE__, "kKeyItems", kKeyItems, AuditStoreKey);

}  // namespace

}  // namespace vocab
