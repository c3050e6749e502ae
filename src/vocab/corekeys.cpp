// Core keys: the "ASSIGN CORE KEY" and "DEFINE DEPENDENT ICON" screens, hiding and showing
// keys, swapping keys, and colouring the sequences that end in one icon.
#include "corekeys.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "activity.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/tones.h"
#include "iconcats.h"
#include "keyedit.h"
#include "keys.h"
#include "page.h"
#include "platform/trace.h"
#include "record_parts.h"
#include "seqkeys.h"
#include "store.h"
#include "textentry.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace vocab {

// One-shot request: OverlayMenuCmd clears it and opens the dependent icon screen instead of the
// assign screen, so the next call is an ordinary one again.
int DependentIconRequested = 0;
// Hook that reports the KEY_BLOCK_ bits of a place. It may stay null: BlockFlags then answers 0,
// and the category prompt item is drawn grey and refuses presses.
int (*KeyBlockFlags)(int place) = nullptr;

namespace {

using frame::status;

// A place packs the zero-based row in the high four bits and the column in the low four; users see
// both counted from 1. Place 0x48 reads as row 5, column 9.
int RowOf(int place) { return (place >> 4) + 1; }
int ColumnOf(int place) { return (place & 15) + 1; }

// Only the layouts 1, 5 and 7 give their top row to activities. Hiding and swapping treat that row
// apart, because its keys are not plain grid keys.
bool HasActivityRow() {
    const int l = status.Locations;
    return l == 1 || l == 5 || l == 7;
}
bool InActivityRow(int place) { return HasActivityRow() && (place >> 4) == 0; }

// The check made before a screen that writes is opened. The commands that use it return without a
// message when it fails.
bool BatteryAllowsWrite() { return !device::BatteryLowNoCharger(); }

// The place of the key being defined, its mode, the undo store.
int g_mode = 0;   // 0 TOOL, 1 ICON
// One level of undo for the clear key item. The state reads backwards: 1 means nothing to undo, 0
// means the fields below hold a cleared key. LoadKey sets it back to 1, so an undo cannot put one
// key's contents on another.
struct UndoStore {
    int state = 1;   // 1: the key can be cleared, 0: it was cleared
    bool had_prompt = false;
    char kind = '$';
    std::string prompt;
    KeyEditStateT key;
} g_undo;

// ---------------------------------------------------------------- picking keys

void DrawKeyboard() { DrawSeqKeys(1, 1, 1); }

}  // namespace

// Blocks until a usable key is pressed and returns its place, or -1 for one of the three UDK keys,
// which callers take as cancel. Other presses only buzz and the wait goes on.
int PickCoreKey() {
    ui::OutsideMenu outside;
    DrawKeyboard();
    for (;;) {
        // The speak key (127) never arrives here: the pump speaks the editor line for it. A key's
        // release is no choice.
        const int code = ui::InputWait(ui::IW_UDK1 | ui::IW_UDK2 | ui::IW_UDK3);
        if (code & ui::KEY_RELEASE) continue;
        if (code >= ui::KEY_UDK1 && code <= ui::KEY_UDK3) return -1;
        // The low four bits could count 16 columns but only 0 to 11 are accepted: 0x1B passes,
        // 0x1C is refused. Activity row keys are refused as well.
        if (code >= 0 && code < KEY_SLOTS && (code & 15) < 12 && !bIsActRowKey(code)) return code;
        device::Rasp();
    }
}

// ---------------------------------------------------------------- category prompts

bool ReadCategoryPrompt(char kind, int place, std::string* text) {
    // The record key is two bytes, the kind ('$' or ',') and the place, so one place can hold a
    // prompt of each kind. For '$' at place 0x23 the bytes are 0x24 0x23.
    const uint8_t key[2] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(place)};
    DbRecordInfo info;
    if (!DbInspectRecord(SPELL_AREA, key, 2, &info)) {
        text->clear();
        return false;
    }
    *text = info.message;
    return true;
}

// An empty text means delete, and any result of the delete other than DB_OK is reported as
// DB_ABSENT. Longer texts are cut to 250 bytes, the same limit the editor in CategoryPromptOpt
// uses.
int StoreCategoryPrompt(char kind, int place, const std::string& text) {
    const uint8_t key[2] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(place)};
    if (text.empty()) return DbDeleteRecord(SPELL_AREA, key, 2) == DB_OK ? DB_OK : DB_ABSENT;
    const std::string cut = text.substr(0, 250);
    return DbReplaceRecord(SPELL_AREA, key, 2, {.message = cut.data(), .messageLen = static_cast<int>(cut.size())});
}

// ---------------------------------------------------------------- clear and undo

bool ClearKeyCanUndo() { return g_undo.state == 0; }

// Copies the whole edit state before emptying it, so that UndoClearKey can put it back. The
// category prompt leaves the database at once, while contents, label, icon name and colour change
// only in KeyEditState until OkOpt saves them.
void ClearKeyContents() {
    KeyEditStateT& s = KeyEditState;
    g_undo.key = s;
    g_undo.had_prompt = false;
    for (char kind : {'$', ','}) {
        if (ReadCategoryPrompt(kind, s.slot, &g_undo.prompt)) {
            g_undo.had_prompt = true;
            g_undo.kind = kind;
            StoreCategoryPrompt(kind, s.slot, "");
            break;
        }
    }
    s.contents[0] = 0;
    s.label[0] = 0;
    s.iconName[0] = 0;
    // Bits 24 to 30 of the colour are kept; bit 31 and the 24 low bits are dropped before NO_COLOR
    // is put in.
    s.colour = (s.colour & 0x7F000000u) | NO_COLOR;
    g_undo.state = 0;
}

void UndoClearKey() {
    // Without a preceding clear the undo store holds nothing meant for this key, so the call does
    // nothing.
    if (g_undo.state != 0) return;
    KeyEditStateT& s = KeyEditState;
    // The prompt goes back under the slot and kind it was taken from, since clearing had already
    // removed its record.
    if (g_undo.had_prompt) StoreCategoryPrompt(g_undo.kind, g_undo.key.slot, g_undo.prompt);
    memcpy(s.contents, g_undo.key.contents, sizeof s.contents);
    memcpy(s.label, g_undo.key.label, sizeof s.label);
    memcpy(s.iconName, g_undo.key.iconName, sizeof s.iconName);
    s.colour = g_undo.key.colour;
    g_undo.state = 1;
}

// ---------------------------------------------------------------- dependent icons

int StoreDependentIcon(int slot, int dependent, int target, const std::string& message) {
    // A dependency lives in two places that must agree: the IsDependent and DependsOn fields of
    // the key, and a record in SEQ_AREA keyed 0xF0, icon, target. The new record is written first,
    // then the fields, and the old record is deleted last.
    KeyRecord& key = keysState.KeyGrid[slot];
    const int icon = key.Icon;
    // An icon cannot depend on itself; this is refused before anything is changed.
    if (dependent && target == icon) return DB_BAD_KEY;
    // The old values are taken now because the fields are overwritten before the old record is
    // looked up for deletion.
    const bool was = key.IsDependent != 0;
    const int old_target = key.DependsOn;
    int result = DB_OK;
    // Dependent with a negative target, meaning none was chosen, falls to the other branch and
    // makes the key regular.
    if (dependent && target >= 0) {
        const uint8_t record[3] = {0xF0, static_cast<uint8_t>(icon), static_cast<uint8_t>(target)};
        result = DbReplaceRecord(SEQ_AREA, record, 3,
                                 {.message = message.data(), .messageLen = static_cast<int>(message.size())});
        if (result != DB_OK) return result;   // the old definition stays whole
        KeyIntSet(key.IsDependent, 1);
        KeyIntSet(key.DependsOn, target);
    } else {
        KeyIntSet(key.IsDependent, 0);
        KeyIntSet(key.DependsOn, 0);
    }
    // With an unchanged target the new record has the same key as the old one, so deleting it
    // would remove what was just stored. When icon 7 moves from target 3 to 9, F0 07 09 is written
    // and F0 07 03 deleted.
    if (was && !(dependent && old_target == target)) {
        const uint8_t old_record[3] = {0xF0, static_cast<uint8_t>(icon), static_cast<uint8_t>(old_target)};
        DbDeleteRecord(SEQ_AREA, old_record, 3);
    }
    DbDirty[DIRTY_KEYS] = true;
    plat::trace("keys", "icon %d depends on %d (%d)", icon, key.DependsOn.operator int32_t(), key.IsDependent.operator int32_t());
    return result;
}

// ---------------------------------------------------------------- hide and show

void HideShowInput(int code) {
    // Handles one press of the hide and show screen: hide all, show all, or the toggling of one
    // place. The top row has three cases: a list of activities, whose flag is in each activity's
    // header; tools in that list, whose flag is in the key grid; and the keys of an activity, set
    // through SetActivityKeyHidden.
    int a = 0, f = 0;
    GetActivityRowPos(&a, &f);
    // True while the row lists the activities themselves and none is open; otherwise its keys
    // belong to the activity and row that GetActivityRowPos gave.
    const bool list_activities = status.GetActivity && actState.TempActivity < 0;
    const int first_row = HasActivityRow() ? 1 : 0;
    int rows = 0, columns = 0;
    GetGridSize(status.Locations, &rows, &columns);
    if (code == HIDE_ALL_KEY || code == SHOW_ALL_KEY) {
        const int hidden = code == HIDE_ALL_KEY ? 1 : 0;
        // Starts below the activity row where the layout has one, as that row is handled
        // separately further down.
        for (int r = first_row; r < rows; ++r)
            for (int c = 0; c < columns; ++c) KeyIntSet(keysState.KeyGrid[r << 4 | c].Hidden, hidden);
        if (HasActivityRow()) {
            const int keys = KeysPerRow();
            if (list_activities) {
                if (hidden) {
                    // Remembers which activities were showing, because show all brings back just
                    // those and not each activity that exists.
                    CopyActivityIndexToSaved();
                    for (int p = 0; p < NumberOfActivities(); ++p) {
                        char icon[9], name[33], prompt[33];
                        int shown = 0, pp = 0, frames = 0;
                        uint32_t colour = 0;
                        const int act = ActivityAtIndex(p);
                        // The header is read in full and written back with only the shown flag
                        // changed, so the other values must all pass through. An activity whose
                        // header cannot be read is left alone.
                        if (ReadActivityHeader(act, &shown, &pp, &frames, icon, name, prompt, &colour, nullptr, nullptr))
                            WriteActivityHeader(act, 0, pp, frames, icon, name, prompt, colour);
                    }
                } else {
                    for (int p = 0; p < NumberOfActivities(); ++p) {
                        // Activities that were already hidden when the index was saved stay
                        // hidden.
                        if (!SavedActivityShownAt(p)) continue;
                        char icon[9], name[33], prompt[33];
                        int shown = 0, pp = 0, frames = 0;
                        uint32_t colour = 0;
                        const int act = ActivityAtIndex(p);
                        if (ReadActivityHeader(act, &shown, &pp, &frames, icon, name, prompt, &colour, nullptr, nullptr))
                            WriteActivityHeader(act, 1, pp, frames, icon, name, prompt, colour);
                    }
                }
                for (int s = 0; s < keys; ++s)
                    if (bIsActTool(s)) KeyIntSet(keysState.KeyGrid[s].Hidden, hidden);
                // Rebuilt only after the loops, so that position p keeps naming the same activity
                // while the headers are being changed.
                BuildActivityIndex();
            } else {
                for (int s = 0; s < keys; ++s) SetActivityKeyHidden(a, f, s, hidden);
            }
        }
    } else if (code >= 0 && code < KEY_SLOTS) {
        if (!InActivityRow(code)) {
            KeyIntSet(keysState.KeyGrid[code].Hidden, keysState.KeyGrid[code].Hidden ? 0 : 1);
        } else if (list_activities) {
            if (bIsActTool(code)) {
                KeyIntSet(keysState.KeyGrid[code].Hidden, keysState.KeyGrid[code].Hidden ? 0 : 1);
            } else {
                // A position in the row with no activity behind it gives a negative number here
                // and is then left untouched.
                const int act = ActivityAtIndex(code);
                char icon[9], name[33], prompt[33];
                int shown = 0, pp = 0, frames = 0;
                uint32_t colour = 0;
                if (act >= 0 && ReadActivityHeader(act, &shown, &pp, &frames, icon, name, prompt, &colour, nullptr, nullptr))
                    WriteActivityHeader(act, shown ? 0 : 1, pp, frames, icon, name, prompt, colour);
                BuildActivityIndex();
            }
        } else {
            SetActivityKeyHidden(a, f, code, ReadActivityKeyFlags(a, f, code) ? 0 : 1);
        }
    } else {
        // Other codes change nothing, so they must not mark the keys as changed or drop the key
        // cache.
        return;
    }
    DbDirty[DIRTY_KEYS] = true;
    ClearKeyCache();
}

// Each press takes effect at once through HideShowInput, so leaving the screen with the text area
// key keeps all changes. The loop has no other exit, which is why the clean-up after it always
// runs.
void HideShowKeysCmd() {
    if (!BatteryAllowsWrite()) return;
    // Saved on entry so that show all has an index to go by even when hide all was not pressed
    // first.
    CopyActivityIndexToSaved();
    // SpCom is held at 2 while keys are picked and restored on leaving, so the user's own setting
    // survives.
    const int sp_com = status.SpCom;
    frame::IntSettingSet(status.SpCom, 2);
    // The message keeps an empty second line.
    ui::MenuSetMessageText(ui::TXT[ui::PROMPT_SELECT_KEYS_HIDE_SHOW], "");
    static const ui::StatusKeyDef kHideShowKeys[] = {{HIDE_ALL_KEY, ui::PROMPT_HIDE_ALL}, {SHOW_ALL_KEY, ui::PROMPT_SHOW_ALL}};
    ui::StatusKeysSet(kHideShowKeys, 2);
    ui::OutsideMenu outside;
    for (;;) {
        DrawSeqKeys(1, 1, 1);
        const int code = ui::InputWait(ui::IW_SPEAK);
        if (code & ui::KEY_RELEASE) continue;
        if (code == TEXT_AREA_CODE) break;
        if (code == HIDE_ALL_KEY || code == SHOW_ALL_KEY || (code >= 0 && code < KEY_SLOTS))
            HideShowInput(code);
        else
            device::Rasp();
    }
    ui::StatusKeysClear();
    ClearSavedActivityIndex();
    frame::IntSettingSet(status.SpCom, sp_com);
    plat::trace("keys", "hide/show closed");
}

// ---------------------------------------------------------------- swapping

bool SwapGridKeys(int a, int b) {
    // Both places must lie outside the activity row. False means nothing was moved.
    if (InActivityRow(a) || InActivityRow(b)) return false;
    if (a == b) return true;
    // The icon table maps an icon to its place and must follow the records. With icon 5 at 0x12
    // and icon 9 at 0x30, the table ends with 5 at 0x30 and 9 at 0x12. Icons outside 0 to
    // KEY_ICONS - 1 have no entry to set.
    const int icon_a = keysState.KeyGrid[a].Icon, icon_b = keysState.KeyGrid[b].Icon;
    if (icon_a >= 0 && icon_a < KEY_ICONS) IconKeyTableSet(icon_a, b);
    if (icon_b >= 0 && icon_b < KEY_ICONS) IconKeyTableSet(icon_b, a);
    // The spare record serves as the temporary for exchanging the two whole records, so each key's
    // settings travel with its icon.
    keysState.SpareKeyRecord = keysState.KeyGrid[a];
    keysState.KeyGrid[a] = keysState.KeyGrid[b];
    keysState.KeyGrid[b] = keysState.SpareKeyRecord;
    ClearKeyCache();
    DbDirty[DIRTY_KEYS] = true;
    return true;
}

// Swaps pairs until the user cancels either pick. Each pair is exchanged as soon as its second key
// is chosen, so cancelling drops only an unfinished pair. The editor, the SpCom setting and the
// screen are put back at the end.
void SwapOverlayKeysCmd() {
    if (device::BatteryLowNoCharger()) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_BATTERIES_TOO_LOW_TO_SAVE);
        return;
    }
    uint8_t screen[SCREEN_STATE_SIZE];
    SaveScreenState(screen);
    const bool editor_was_shown = ui::EditorIsVisible();
    if (editor_was_shown) ui::EditorHide();
    const int sp_com = status.SpCom;
    frame::IntSettingSet(status.SpCom, 2);
    for (;;) {
        ui::MenuSetMessage(ui::PROMPT_SWAP_FIRST, ui::PROMPT_SWAP_CANCEL);
        int first;
        while ((first = PickCoreKey()) >= 0 && InActivityRow(first)) device::Rasp();
        if (first < 0) break;
        char text[ui::MAX_MENU_MSG + 1];
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_SWAP_SECOND), RowOf(first), ColumnOf(first));
        ui::MenuSetMessageText(text);
        int second;
        while ((second = PickCoreKey()) >= 0 && InActivityRow(second)) device::Rasp();
        if (second < 0) break;
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_SWAPPED), RowOf(second), ColumnOf(second), RowOf(first),
                 ColumnOf(first));
        ui::MenuSetMessageText(text);
        SwapGridKeys(first, second);
        plat::trace("keys", "swapped %d and %d", first, second);
    }
    frame::IntSettingSet(status.SpCom, sp_com);
    if (editor_was_shown) ui::EditorShow();
    RestoreScreenState(screen);
}

// ---------------------------------------------------------------- recolouring

int RecolourLastHits(int icon, uint32_t colour) {
    // One walk over area 1 rewrites every hit in place: a record at a time would move the
    // bytes behind it once per record.
    return DbRewriteRecords(SEQ_AREA, [&](const DbRecordInfo& info, RecordParts* parts) {
        // Only sequences whose last icon is the wanted one count; the length is checked first so
        // that the last byte exists and the key stays within DB_MAX_ICONS.
        if (info.key_len < 1 || info.key_len > DB_MAX_ICONS || info.key[info.key_len - 1] != icon) return false;
        // A byte of KEY_ICONS or more is not an icon, so a record holding one is not a plain icon
        // sequence and is skipped.
        for (int i = 0; i < info.key_len; ++i)
            if (info.key[i] >= KEY_ICONS) return false;
        // Bits 24 to 30 are ignored in this comparison: 0x05FF0000 and 0x00FF0000 count as the
        // same colour, and such a record is neither rewritten nor counted as a change.
        if ((info.colour & 0x80FFFFFFu) == (colour & 0x80FFFFFFu)) return false;
        *parts = PartsOfRecord(info);
        parts->colour = colour;
        return true;
    });
}

// ---------------------------------------------------------------- the screens

namespace {

// The menu message naming the key being defined by its row and column.
void MessageForPlace(int prompt) {
    char text[ui::MAX_MENU_MSG + 1];
    snprintf(text, sizeof text, ui::PromptText(prompt), RowOf(KeyEditState.slot), ColumnOf(KeyEditState.slot));
    ui::MenuSetMessageText(text);
}

void MessageForKey() { MessageForPlace(ui::PROMPT_ASSIGNMENT_FOR); }

// The slot must be set first, as KeyEditLoad takes no place of its own. The mode then follows the
// loaded key, and the previous key's undo is dropped.
void LoadKey(int place) {
    KeyEditState.slot = place;
    KeyEditLoad(0);
    g_mode = KeyEditState.iconKey;
    g_undo.state = 1;
}

void RunAssignMenu();

// Increase selects ICON and the other arrow TOOL. The new mode goes into iconKey before
// KeyEditLoad(1) runs, and ending the menu lets RunAssignMenu see that g_mode has changed.
void ModeOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ui::MenuShowValue(key, ui::PromptText(g_mode ? ui::PROMPT_ICON : ui::PROMPT_TOOL));
        return;
    }
    const int mode = action == ui::MENU_INCREASE ? 1 : 0;
    if (mode == g_mode) return;
    g_mode = mode;
    KeyEditState.iconKey = mode;
    KeyEditLoad(1);
    ui::MenuEnd();   // the menu reopens with the other item count
}

// Uses the colour as it stands in the editor, saved or not, but the icon from the stored key grid.
void RecolourOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int n = RecolourLastHits(keysState.KeyGrid[KeyEditState.slot].Icon, KeyEditState.colour);
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_SEQUENCES_CHANGED), n);
    ui::message_box(ui::MB_OK, text);
    ui::MenuRedraw();
}

void HideShowOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    HideShowKeysCmd();
    // The key being defined may have been hidden or shown there: OK must not undo that.
    KeyEditState.shown = keysState.KeyGrid[KeyEditState.slot].Hidden ? 0 : 1;
    ui::MenuRedraw();
}

int BlockFlags(int place) { return KeyBlockFlags ? KeyBlockFlags(place) : 0; }

void PromptKindOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        // The result carries the prompt kind itself as a character. Cancel yields neither ',' nor
        // '$', which is how CategoryPromptOpt recognises it.
        ui::menuState.menu_result = key == ui::KeyAt(1, 0) ? ',' : '$';
        ui::MenuEnd();
    }
}
const ui::MenuItem kCategoryPromptKindItems[] = {
    {PromptKindOpt, -1, 1, ui::KeyAt(1, 0), 11, ui::PROMPT_COMMA_PROMPT},
    {PromptKindOpt, -1, 1, ui::KeyAt(1, 3), 11, ui::PROMPT_DOLLAR_PROMPT},
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuTab kCategoryPromptKindMenu = {0, kCategoryPromptKindItems};

void CategoryPromptOpt(int action, int key, const ui::MenuItem*) {
    const int place = KeyEditState.slot;
    const int flags = BlockFlags(place);
    if (action == ui::MENU_DRAW) {
        if (!flags) ui::MenuKeyText(key, 11, ui::PromptText(ui::PROMPT_STORE_CATEGORY_PROMPT), 0, 0x808080, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (!flags) {
        device::Rasp();
        return;
    }
    char kind = '$';
    // Only a key that starts a block offers both kinds; for a key with other flags the kind is '$'
    // without asking.
    if (flags & KEY_BLOCK_STARTS) {
        ui::menuState.menu_result = 0;
        ui::MenuRun(&kCategoryPromptKindMenu, ui::MenuCount(kCategoryPromptKindItems), 0, 1, 1, 0);
        if (ui::menuState.menu_result != ',' && ui::menuState.menu_result != '$') {
            ui::MenuRedraw();
            return;
        }
        kind = static_cast<char>(ui::menuState.menu_result.load());
    }
    std::string text;
    // When there is no prompt yet the text comes back empty and the editor starts blank, so the
    // result needs no check.
    ReadCategoryPrompt(kind, place, &text);
    char buffer[251];
    snprintf(buffer, sizeof buffer, "%s", text.c_str());
    char prompt[ui::MAX_MENU_MSG + 1];
    snprintf(prompt, sizeof prompt, ui::PromptText(ui::PROMPT_SPELL_PROMPT_FOR), RowOf(place), ColumnOf(place));
    int length = 0;
    if (EditTextBuffer(250, buffer, &length, prompt, 0, nullptr, 0)) {
        // Confirming an empty text removes the prompt, since StoreCategoryPrompt treats empty as
        // delete.
        if (StoreCategoryPrompt(kind, place, std::string(buffer, length)) == DB_FULL) ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
    }
    ui::MenuRedraw();
}

// Moves to another key without calling KeyEditSave; a cancelled pick keeps the present key and
// only restores the message.
void NextKeyOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int place = PickCoreKey();
    if (place >= 0) LoadKey(place);
    MessageForKey();
    ui::MenuRedraw();
}

void ClearOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, ui::SM_MENU_KEY, ui::PromptText(ClearKeyCanUndo() ? ui::PROMPT_UNDO_CLEAR_KEY : ui::PROMPT_CLEAR_KEY_CONTENTS), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (ClearKeyCanUndo())
        UndoClearKey();
    else
        ClearKeyContents();
    ui::MenuRedraw();
}

// The save must come before MenuOk, which closes the menu.
void OkOpt(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_INCREASE) KeyEditSave();
    ui::MenuOk(action, key, item);
}

void AssignmentOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        // The preview lies below the item itself (row 2, columns 0 to 5, kept free).
        DrawKeyMessagePreview(key, KeyEditState.contents, 1, "");
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // Editing works on a copy, so an abandoned edit leaves the contents as they were.
    char buffer[KEY_CONTENTS_MAX + 1];
    snprintf(buffer, sizeof buffer, "%s", KeyEditState.contents);
    int length = 0;
    if (EditTextBuffer(KEY_CONTENTS_MAX, buffer, &length, ui::PromptText(ui::PROMPT_ENTER_ASSIGNMENT_THEN_OK), 1, nullptr, 0))
        snprintf(KeyEditState.contents, sizeof KeyEditState.contents, "%s", buffer);
    ui::MenuRedraw();
}

// ICON mode shows the first 11 items, TOOL mode all 12. The one-line texts are wide keys, the
// texts of two and three short lines plain keys. Where a place would collide the item moved:
// "Hide/Show Keys" stands at 0x26 (not 0x25), so that the assignment's preview
// below "Enter Assignment" (row 2, columns 0 to 5) covers no item; the key preview stands at
// KEY_EDIT_PREVIEW_PLACE (0x41).
const ui::MenuItem kAssignItems[] = {
    {KeyEditIconOpt, -1, 1, 0x40, ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {KeyEditLabelOpt, -1, 1, 0x42, ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {KeyEditColorOpt, -1, 1, 0x43, ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    {RecolourOpt, -1, 1, 0x33, 11, ui::PROMPT_LAST_HITS_COLOR},
    {ModeOpt, 970, 2, 0x03, ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {HideShowOpt, -1, 1, 0x26, 11, ui::PROMPT_HIDE_SHOW_KEYS},
    {CategoryPromptOpt, -1, 1, 0x00, 11, 32},
    {NextKeyOpt, -1, 1, 0x44, 11, 157},
    {ClearOpt, -1, 1, 0x08, ui::SM_MENU_KEY, 159},
    {OkOpt, -1, 1, 0x48, ui::SM_MENU_KEY, ui::PROMPT_OK},
    ui::CancelItem(0x47),
    {AssignmentOpt, -1, 1, 0x10, 11, 975},
};
const ui::MenuTab kAssignMenu = {0, kAssignItems};

// Runs the menu again whenever ModeOpt ended it. Opened in TOOL with 12 items, a switch to ICON
// leaves the result at 0 and g_mode at 1 against mode 0, so it reopens with 11. A nonzero result
// or an unchanged mode ends the loop.
void RunAssignMenu() {
    for (;;) {
        const int mode = g_mode;
        MessageForKey();
        ui::menuState.menu_result = 0;
        ui::MenuRunLoop(&kAssignMenu, mode ? 11 : 12, ui::MenuGetMessageBuffer(), 0, 1, 0);
        if (ui::menuState.menu_result != 0 || g_mode == mode) break;   // ended, not a change of mode
    }
}

// ---- DEFINE DEPENDENT ICON
int g_dependent = 0;
// An icon number, not a place; -1 while no target has been chosen.
int g_target = -1;

void DependentMessage() { MessageForPlace(ui::PROMPT_ICON_TYPE_FOR); }

// A regular key's DependsOn is 0, which could also be an icon number, so the target is set to -1
// instead of being read from it.
void LoadDependent(int place) {
    KeyEditState.slot = place;
    g_dependent = keysState.KeyGrid[place].IsDependent;
    g_target = g_dependent ? static_cast<int>(keysState.KeyGrid[place].DependsOn) : -1;
}

// The message stored with the old dependency is fetched first and handed on, because
// StoreDependentIcon deletes the old record when the target changes. A key made regular loses it.
void StoreDependent() {
    const int slot = KeyEditState.slot;
    std::string message;
    if (g_dependent && g_target >= 0) {
        const uint8_t old_key[3] = {0xF0, static_cast<uint8_t>(int(keysState.KeyGrid[slot].Icon)), static_cast<uint8_t>(int(keysState.KeyGrid[slot].DependsOn))};
        DbRecordInfo info;
        if (keysState.KeyGrid[slot].IsDependent && DbInspectRecord(SEQ_AREA, old_key, 3, &info)) message = info.message;
    }
    if (StoreDependentIcon(slot, g_dependent, g_target, message) == DB_FULL) ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
}

void TypeOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ui::MenuShowValue(key, ui::PromptText(g_dependent ? ui::PROMPT_DEPENDENT : ui::PROMPT_REGULAR));
        return;
    }
    const int dependent = action == ui::MENU_INCREASE ? 1 : 0;
    if (dependent == g_dependent) return;
    g_dependent = dependent;
    // DependentIconCmd reopens the menu with the item count of the new type.
    ui::MenuEnd();
}

void TargetOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuSetMessage(ui::PROMPT_SELECT_ICON_TO_DEPEND_ON, 0);
    const int place = PickCoreKey();
    // Choosing the key being defined only buzzes and keeps the earlier target. The choice is
    // stored later, by OK or by moving to the next icon.
    if (place >= 0 && place == KeyEditState.slot)
        device::Rasp();
    else if (place >= 0)
        g_target = keysState.KeyGrid[place].Icon;
    DependentMessage();
    ui::MenuRedraw();
}

void NextIconOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The present key is stored before the next one is picked, so this step keeps the edit even if
    // the pick or the menu is cancelled afterwards.
    StoreDependent();
    ui::MenuSetMessage(ui::PROMPT_SELECT_ICON_TO_VIEW_OR_MODIFY, 0);
    const int place = PickCoreKey();
    if (place >= 0) LoadDependent(place);
    DependentMessage();
    ui::MenuRedraw();
}

void DependentOkOpt(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_INCREASE) StoreDependent();
    ui::MenuOk(action, key, item);
}

// REGULAR shows the first four items, DEPENDENT all six.
const ui::MenuItem kDependentItems[] = {
    {TypeOpt, 3111, 2, 0x03, ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {DependentOkOpt, -1, 1, 0x48, ui::SM_MENU_KEY, ui::PROMPT_OK},
    ui::CancelItem(0x47),
    {NextIconOpt, -1, 1, 0x44, 11, 3116},
    {TargetOpt, -1, 1, 0x40, ui::SM_MENU_KEY, 3114},
    {KeyEditIconOpt, -1, 1, 0x42, ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
};
const ui::MenuTab kDependentMenu = {0, kDependentItems};

}  // namespace

// A negative place asks the user for a key first. The loop follows the same rule as RunAssignMenu:
// it reopens only when the type changed and the menu gave no result, with 6 items for DEPENDENT
// and 4 for REGULAR.
void DependentIconCmd(int place) {
    if (!BatteryAllowsWrite()) return;
    if (place < 0) {
        ui::MenuSetMessage(ui::PROMPT_SELECT_ICON_TO_VIEW_OR_MODIFY, 0);
        place = PickCoreKey();
        if (place < 0) return;
    }
    LoadDependent(place);
    for (;;) {
        const int dependent = g_dependent;
        DependentMessage();
        ui::menuState.menu_result = 0;
        ui::MenuRunLoop(&kDependentMenu, dependent ? 6 : 4, ui::MenuGetMessageBuffer(), 1, 1, 0);
        if (ui::menuState.menu_result != 0 || g_dependent == dependent) break;
    }
}

void OverlayMenuCmd(int place) {
    if (DependentIconRequested) {
        // Cleared before the screen opens, so the request cannot outlive this call even if that
        // screen returns at once.
        DependentIconRequested = 0;
        DependentIconCmd(place);
        return;
    }
    if (!BatteryAllowsWrite()) return;
    uint8_t screen[SCREEN_STATE_SIZE];
    SaveScreenState(screen);
    if (place < 0) {
        ui::MenuSetMessage(ui::PROMPT_SELECT_KEY_TO_VIEW_OR_MODIFY, 0);
        place = PickCoreKey();
    }
    // A cancelled pick skips the menu but still reaches the restore below, which undoes the prompt
    // on the screen.
    if (place >= 0) {
        LoadKey(place);
        RunAssignMenu();
    }
    RestoreScreenState(screen);
}

// ---- the screen audit's openers (ui/menu_audit.h): the bottom-right key of the 45-key grid
namespace {

constexpr int kAuditPlace = 0x48;

void AuditAssignIcon() {
    // The 4 is the index of ModeOpt in kAssignItems, and adding 0x80 selects its upper choice,
    // ICON. Moving that item in the table means changing this number and the one in
    // AuditAssignTool.
    ui::MenuAuditPress({4 | 0x80});   // "Assign Key As:" ICON
    OverlayMenuCmd(kAuditPlace);
}
void AuditAssignTool() {
    ui::MenuAuditPress({4});   // "Assign Key As:" TOOL
    OverlayMenuCmd(kAuditPlace);
}
void AuditDependentRegular() {
    // Index 0 is TypeOpt in kDependentItems; the same dependence on table order holds here and in
    // the next opener.
    ui::MenuAuditPress({0});   // "Icon Type:" REGULAR
    DependentIconCmd(kAuditPlace);
}
void AuditDependentDependent() {
    ui::MenuAuditPress({0 | 0x80});   // "Icon Type:" DEPENDENT
    DependentIconCmd(kAuditPlace);
}
// Opened directly, since the normal way in needs a key whose flags include KEY_BLOCK_STARTS.
void AuditPromptKind() { ui::MenuRun(&kCategoryPromptKindMenu, ui::MenuCount(kCategoryPromptKindItems), 0, 1, 1, 0); }

TOLVERN_MENU_AUDIT(kAssignMenu, "icon", AuditAssignIcon);
TOLVERN_MENU_AUDIT(kAssignMenu, "tool", AuditAssignTool);
TOLVERN_MENU_AUDIT(kDependentMenu, "regular", AuditDependentRegular);
TOLVERN_MENU_AUDIT(kDependentMenu, "dependent", AuditDependentDependent);
TOLVERN_MENU_AUDIT(kCategoryPromptKindMenu, "", AuditPromptKind);

}  // namespace

}  // namespace vocab
