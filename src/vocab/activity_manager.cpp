// The activity manager (menu 1001 and its short form), the pending header fields of its
// selected activity, renaming, moving and deleting activities, hiding all activities and
// showing a saved set, and showing or hiding one.
#include "activity_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "activity_copy.h"
#include "activity_edit.h"
#include "activity_layout.h"
#include "activity_row.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "iconcats.h"
#include "page.h"
#include "platform/trace.h"
#include "textentry.h"
#include "ui/colour.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace vocab {

using frame::status;

// ManagerPos is a directory position, -1 when nothing is selected. ManagerEdit holds the pending
// fields of that activity, whose number is kept in actEdit.EditActivityNum. Edits to these fields
// reach the stored header only through ManagerWriteFields, so code that loads another selection
// writes them first or gives them up.
constinit ManagerState actManager;

namespace {

constexpr uint8_t kSavedShownKey = 'F';   // the saved list of shown activities
// Stands for a hidden activity in ActivityIndexTable and also ends the saved list.
constexpr uint16_t kNoActivity = 0xFFFF;

// The header fields of activity a, with its frame count; false when it has no header.
bool MgrReadFields(int a, ManagerFields* fields, int* frames) {
    *fields = ManagerFields();
    // The fields were reset just before, so a failed read leaves defaults rather than the values
    // of another activity.
    return ReadActivityHeader(a, &fields->shown, &fields->ppOff, frames, fields->icon, fields->name, fields->prompt,
                              &fields->colour, nullptr, nullptr) != 0;
}

// The two flags are compared as truth values, so a stored 1 and a pending 2 count as equal and
// cause no write.
bool MgrFieldsEqual(const ManagerFields& x, const ManagerFields& y) {
    return (x.shown != 0) == (y.shown != 0) && (x.ppOff != 0) == (y.ppOff != 0) && strcmp(x.icon, y.icon) == 0 &&
           strcmp(x.name, y.name) == 0 && strcmp(x.prompt, y.prompt) == 0 && x.colour == y.colour;
}

// Selects the activity at directory position p without writing anything: its fields become
// the pending ones and the page follows it.
void MgrLoad(int p) {
    // A position without an activity clears the selection but leaves the page and EditActivityNum
    // as they were, so callers must go by ManagerPos.
    const int a = ActivityAtIndex(p);
    if (a < 0) {
        actManager.ManagerPos = -1;
        return;
    }
    actManager.ManagerPos = p;
    actEdit.EditActivityNum = a;
    int frames = 0;
    MgrReadFields(a, &actManager.ManagerEdit, &frames);
    // With nine keys to a row, position 13 gives page 1, and the remainder 4 is its key on that
    // page.
    actManager.ManagerPage = p / KeysPerRow();
}

// Sounds the rasp when nothing is selected, so it belongs where a key was pressed and not in
// drawing code, which tests ManagerPos silently.
bool MgrHasSelection() {
    if (actManager.ManagerPos >= 0) return true;
    device::Rasp();
    return false;
}

// The header bytes of activity a rewritten with another shown value; the write's result.
int MgrWriteShown(int a, int shown) {
    // Works from the stored header, not from the pending fields, so unsaved edits of the selected
    // activity are neither written nor lost here. A caller must bring the pending shown flag into
    // line itself.
    ManagerFields f;
    int frames = 0;
    if (!MgrReadFields(a, &f, &frames)) return DB_ABSENT;
    return WriteActivityHeader(a, shown, f.ppOff, frames, f.icon, f.name, f.prompt, f.colour);
}

}  // namespace

// ---------------------------------------------------------------- the pending fields

int ManagerWriteFields() {
    // No selection means nothing to write and counts as success, which lets callers use this
    // without a check of their own.
    if (actManager.ManagerPos < 0) return DB_OK;
    const int a = actEdit.EditActivityNum;
    ManagerFields stored;
    int frames = 0;
    if (!MgrReadFields(a, &stored, &frames)) return DB_ABSENT;
    // The stored header is read again for two reasons: to skip the write when nothing differs, and
    // to get the frame count, which is not among the pending fields and must go back unchanged.
    if (MgrFieldsEqual(stored, actManager.ManagerEdit)) return DB_OK;
    const ManagerFields& e = actManager.ManagerEdit;
    const int result = WriteActivityHeader(a, e.shown, e.ppOff, frames, e.icon, e.name, e.prompt, e.colour);
    if (result >= 0) plat::trace("activity", "%d fields written \"%s\"", a, plat::trace_quoted(e.name, {.latin1 = true}).c_str());
    return result;
}

bool ManagerSelect(int p) {
    // The write comes before the range check, so pressing an empty key past the end still saves
    // the pending fields, while the selection stays where it was.
    ManagerWriteFields();
    if (p < 0 || p >= NumberOfActivities()) {
        device::Rasp();
        return false;
    }
    MgrLoad(p);
    return true;
}

// Turns the page with wrap-around at both ends and selects the first activity there. The old
// selection is written first because loading the new one replaces the pending fields.
void ManagerStepPage(int direction) {
    ManagerWriteFields();
    const int kpr = KeysPerRow(), count = NumberOfActivities();
    int page = actManager.ManagerPage;
    // With 20 activities and nine keys to a row the pages are 0 to 2. Back from page 0 goes to 19
    // / 9 = 2, and on from page 2 goes to 0, because 20 is not greater than 27. An empty directory
    // stays at page 0.
    if (direction < 0)
        page = page > 0 ? page - 1 : std::max(0, (count - 1) / kpr);
    else
        page = page < MAX_ACTIVITIES / kpr && count > (page + 1) * kpr ? page + 1 : 0;
    // Cleared first so that an empty directory, for which nothing is loaded, leaves no selection
    // behind.
    actManager.ManagerPos = -1;
    actManager.ManagerPage = page;
    if (page * kpr < count) MgrLoad(page * kpr);
    ui::IconCellsClearTopRow();
}

// Moves the selected activity by taking its number out of the directory and putting it in again at
// the new position. Both ends are hard stops: a move past them rasps and changes nothing.
bool ManagerMove(int direction) {
    if (!MgrHasSelection()) return false;
    const int from = actManager.ManagerPos, to = from + direction;
    if (to < 0 || to >= NumberOfActivities()) {
        device::Rasp();
        return false;
    }
    // The pending fields must be stored before the move, since MgrLoad below reads them back from
    // the header and would otherwise discard them.
    ManagerWriteFields();
    const int a = actEdit.EditActivityNum;
    RemoveActivityFromDir(a);
    // The shorter directory always has room for its entry again, at the old place if not the new.
    if (InsertActivityInDir(a, to) < 0) InsertActivityInDir(a, from);
    // The index is rebuilt before the lookup, and the position is looked up rather than taken from
    // the target, because the entry may have gone back to its old place. Loading by position also
    // turns the page when needed: from 8 to 9 with nine keys to a row leads from page 0 to page 1.
    BuildActivityIndex();
    MgrLoad(ActivityIndex(a));
    ui::IconCellsClearTopRow();
    plat::trace("activity", "%d moved to %d", a, int(actManager.ManagerPos));
    return true;
}

// Deletes the selected activity after a yes to the question, then selects the one that moved into
// its place, or the new last one. Any other answer leaves everything as it was.
bool ManagerDelete() {
    if (!MgrHasSelection()) return false;
    const int a = actEdit.EditActivityNum;
    char question[ui::MAX_MSGBOX_LEN + 1];
    // The name asked about is the pending one, as the key shows it, even if it has not been
    // written yet.
    snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_DELETE_ACTIVITY_Q), actManager.ManagerEdit.name);
    if (ui::message_box(ui::MB_YESNO, question) != ui::MB_ANSWER_YES) return false;
    DeleteActivity(a);
    plat::trace("activity", "%d deleted", a);
    // The row must not go on showing what is gone.
    if (actState.TempActivity == a) actState.TempActivity = -1;
    if (a == status.CrntActivity) frame::IntSettingSet(status.GetActivity, 1);
    const int count = NumberOfActivities();
    // The count is taken after the deletion. Deleting position 4 of five leaves four, so the
    // selection drops to 3; deleting position 1 keeps 1, now held by the next activity. The lower
    // bound covers deleting the only one, where 0 - 1 would give -1.
    const int p = std::max(0, actManager.ManagerPos >= count ? int(actManager.ManagerPos) - 1 : int(actManager.ManagerPos));
    BuildActivityIndex();
    // Drops the pending fields of the deleted activity, so that no later ManagerWriteFields acts
    // on them. With an empty directory this also remains the final state.
    actManager.ManagerPos = -1;
    if (count > 0) MgrLoad(p);
    else actManager.ManagerPage = 0;
    ActChoiceStart = count > 0 ? 0 : -1;
    ui::IconCellsClearTopRow();
    return true;
}

// Asks for a name until it is usable or the user gives up. The caller's text in name is the
// starting text and changes only when the result is true. self is the number of the activity being
// named, which may keep its own name; a negative self matches no activity, so every used name is
// refused.
bool EnterActivityName(int prompt, char* name, size_t size, int self) {
    char start[ACT_NAME_MAX + 1] = {};
    snprintf(start, sizeof start, "%s", name);
    for (;;) {
        char buffer[ACT_NAME_MAX + 1] = {};
        // The editor works on a copy, so each round starts from the last text entered, or from the
        // caller's name in the first round.
        memcpy(buffer, start, sizeof buffer);
        int length = 0;
        if (!EditTextBuffer(ACT_NAME_MAX, buffer, &length, ui::PromptText(prompt), 0, nullptr, 0)) return false;
        // The length comes from the editor, and clamping it keeps the terminator inside the
        // buffer. An empty result is treated like a cancelled entry.
        buffer[std::clamp(length, 0, ACT_NAME_MAX)] = 0;
        if (!buffer[0]) return false;
        // A refused name is offered again for correcting.
        memcpy(start, buffer, sizeof start);
        // Line ends and round brackets are refused in names.
        if (strpbrk(buffer, "\r\n()")) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_INVALID_CHARACTER);
            continue;
        }
        const int other = FindActivityByName(buffer);
        if (other >= 0 && other != self) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NAME_USED);
            continue;
        }
        snprintf(name, size, "%s", buffer);
        return true;
    }
}

// Changes only the pending name; the header gets it with the next ManagerWriteFields, and Cancel
// before that drops it. Passing the activity's own number lets the user confirm an unchanged name.
bool ManagerRename() {
    if (!MgrHasSelection()) return false;
    char name[ACT_NAME_SIZE] = {};
    snprintf(name, sizeof name, "%.*s", ACT_NAME_MAX, actManager.ManagerEdit.name);
    if (!EnterActivityName(ui::PROMPT_SPELL_LABEL, name, sizeof name, actEdit.EditActivityNum)) return false;
    snprintf(actManager.ManagerEdit.name, sizeof actManager.ManagerEdit.name, "%s", name);
    // The cell is cleared so that the key is drawn again with the new label. The remainder turns
    // the directory position into a key: 13 % 9 = 4.
    ui::IconCellClearLoc(actManager.ManagerPos % KeysPerRow());
    return true;
}

// ---------------------------------------------------------------- shown values

void ToggleActivityShown(int a) {
    // Unlike the pending fields, the shown value is written to the header at once. An activity
    // that is not in the directory is ignored.
    const int p = ActivityIndex(a);
    if (p < 0) return;
    ManagerFields f;
    int frames = 0;
    if (!MgrReadFields(a, &f, &frames)) return;
    const int shown = f.shown ? 0 : 1;
    // The table is changed only after a successful write, so that it and the stored header go on
    // agreeing when the write fails.
    if (WriteActivityHeader(a, shown, f.ppOff, frames, f.icon, f.name, f.prompt, f.colour) < 0) return;
    // The entry at position p may hold only the activity's own number or the hidden mark; anything
    // else means the table no longer matches the directory.
    if (actState.ActivityIndexTable[p] != a && actState.ActivityIndexTable[p] != kNoActivity) frame::AssertFailed("FALSE", __FILE__, __LINE__);
    actState.ActivityIndexTable[p] = shown ? static_cast<uint16_t>(a) : kNoActivity;
    plat::trace("activity", "%d shown value %d", a, shown);
}

// Hides every shown activity, header and table entry together. With saveList set, the list in
// SavedActivityIndexTable is first stored as a record for ShowSavedActivities; that table, not the
// current shown state, decides what is saved.
void HideAllActivities(int saveList) {
    const int count = std::min(NumberOfActivities(), int(MAX_ACTIVITIES));
    if (saveList) {
        std::string bytes;
        for (int p = 0; p < count; ++p) {
            if (!SavedActivityShownAt(p)) continue;
            // Each number takes two bytes, low byte first: 0x0102 is stored as 02 01.
            bytes += static_cast<char>(actState.SavedActivityIndexTable[p] & 0xFF);
            bytes += static_cast<char>(actState.SavedActivityIndexTable[p] >> 8);
        }
        // The end mark is written even for an empty list, which therefore replaces an older one
        // with a record of two bytes.
        bytes += "\xFF\xFF";
        const uint8_t key[1] = {kSavedShownKey};
        // The length is passed explicitly because the bytes may contain zeros, as in 05 00 for
        // activity 5. A full database is reported, but the hiding below goes on all the same.
        if (DbReplaceRecord(ACT_AREA, key, 1,
                            {.message = bytes.data(), .messageLen = static_cast<int>(bytes.size()), .markB = 1}) == DB_FULL)
            ShowDatabaseFull();
    }
    for (int p = 0; p < count; ++p) {
        if (!ActivityShownAt(p)) continue;
        // The number is read from the table before the entry is overwritten. If the header cannot
        // be written, the entry stays and the activity remains shown in both places.
        if (MgrWriteShown(actState.ActivityIndexTable[p], 0) >= 0) actState.ActivityIndexTable[p] = kNoActivity;
    }
    plat::trace("activity", "all hidden");
}

// Shows the activities of the stored list again and leaves others as they are. Without a record
// nothing changes, and ActChoiceStart is kept too.
void ShowSavedActivities() {
    const uint8_t key[1] = {kSavedShownKey};
    char* message = nullptr;
    const int n = DbReadRecordInto(ACT_AREA, key, 1, {.message = &message});
    int first = -1;
    // The list ends at 0xFFFF or with the record, whichever comes first.
    for (int i = 0; message && i + 1 < n; i += 2) {
        // The casts keep bytes of 0x80 and above from being sign-extended where char is signed,
        // which would spoil the combined number. 02 01 gives 0x0102 again.
        const int a = static_cast<uint8_t>(message[i]) | static_cast<uint8_t>(message[i + 1]) << 8;
        if (a == kNoActivity) break;
        // A number that is out of range or no longer in the directory, such as that of an activity
        // deleted since the list was saved, is skipped and the rest of the list still counts.
        const int p = a < MAX_ACTIVITIES ? ActivityIndex(a) : -1;
        if (p < 0 || MgrWriteShown(a, 1) < 0) continue;
        actState.ActivityIndexTable[p] = static_cast<uint16_t>(a);
        actState.SavedActivityIndexTable[p] = static_cast<uint16_t>(a);
        // Keeps the lowest directory position shown, which need not belong to the first number in
        // the list.
        if (first < 0 || p < first) first = p;
    }
    // The record's buffer belongs to this function once read and must be released here.
    if (message) frame::BufFree(&message);
    if (first >= 0) ActChoiceStart = first;
    plat::trace("activity", "saved shown from %d", first);
}

// ---------------------------------------------------------------- the manager's screen

namespace {

void MgrRedraw() {
    if (ui::MenuActive()) ui::MenuRedraw();
}

// Serves every key of the activity row, both to draw it and to react to a press. The low four bits
// of key give the column, and the page turns it into a directory position: column 4 on page 1 of
// nine keys is position 13.
void MgrRowKey(int action, int key, const ui::MenuItem*) {
    const int k = key & 15;
    const int kpr = KeysPerRow();
    if (k >= kpr) return;
    const int p = k + kpr * actManager.ManagerPage;
    if (action == ui::MENU_DRAW) {
        // Key 0 clears the whole band, so it has to be drawn before the other keys of the row or
        // it would wipe them.
        if (k == 0) ClearActivityBand();
        if (p >= NumberOfActivities()) {
            // Past the end: an empty white key.
            ui::KeyDef def;
            ui::KeyDefInit(&def);
            def.row = 0;
            def.column = k;
            def.keytype = status.Locations == 5 || status.Locations == 7 ? int32_t(status.Locations) : 1;
            def.empty_style = ui::EMPTY_WHITE;
            ui::DrawKey(&def, 0);
            return;
        }
        ActivityKeyLook look;
        ManagerFields stored;
        int frames = 0;
        const bool selected = p == actManager.ManagerPos;
        // The selected key shows the pending fields, so edits are visible before they are stored.
        // The other keys are read from their headers at each drawing.
        if (!selected) MgrReadFields(ActivityAtIndex(p), &stored, &frames);
        const ManagerFields& f = selected ? actManager.ManagerEdit : stored;
        look.exists = true;
        look.colour = f.colour;
        look.icon = f.icon;
        look.label = f.name;
        // Hidden activities keep their key here, only greyed, so that they can be selected and
        // shown again.
        look.greyed = !f.shown;
        DrawActivityKeyLook(k, look, 0);
        // The frame is drawn after the key so that the key does not cover it.
        if (selected) DrawActivitySelectionFrame(k, kActivityFrameColour);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    const int page = actManager.ManagerPage;
    // Selecting writes the old activity's pending fields first. A press past the end rasps there
    // and needs no redraw.
    if (!ManagerSelect(p)) return;
    if (actManager.ManagerPage != page) ui::IconCellsClearTopRow();
    MgrRedraw();
}

void MgrIconOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !MgrHasSelection()) return;
    char name[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    // Only a result of 1 takes the icon over. The label that comes with it is discarded, so the
    // activity keeps its name.
    if (ChooseIcon(-1, name, sizeof name, label, sizeof label, ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON) == 1) {
        snprintf(actManager.ManagerEdit.icon, sizeof actManager.ManagerEdit.icon, "%s", name);
        ui::IconCellClearLoc(actManager.ManagerPos % KeysPerRow());
    }
    MgrRedraw();
}

void MgrLabelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ManagerRename();
    MgrRedraw();
}

void MgrHideAllOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    HideAllActivities(0);
    // The headers were just written as hidden. Were the pending flag left at 1, the next
    // ManagerWriteFields would see a difference and show the selected activity again.
    actManager.ManagerEdit.shown = 0;
    MgrRedraw();
}

void MgrBandOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The setting holds the 32-bit colour as a signed number, hence the casts both ways. It
    // changes at once, needs no selection, and is not undone by Cancel.
    frame::IntSettingSet(status.ActBgColor,
                         static_cast<int32_t>(NextActivityBandColour(static_cast<uint32_t>(int32_t(status.ActBgColor)))));
    SetActivityBackground();
    ui::IconCellsClearTopRow();
    MgrRedraw();
}

void MgrColourOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !MgrHasSelection()) return;
    // The picker gets the address of the pending colour and changes it in place; the header
    // follows with the next write.
    ui::PickKeyColor(actManager.ManagerEdit.name, actManager.ManagerEdit.icon, &actManager.ManagerEdit.colour);
    ui::IconCellClearLoc(actManager.ManagerPos % KeysPerRow());
    MgrRedraw();
}

void MgrPromptOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !MgrHasSelection()) return;
    // Editing happens in a copy, so leaving the editor without accepting keeps the pending prompt.
    char buffer[ACTPROMPTLEN + 1] = {};
    snprintf(buffer, sizeof buffer, "%s", actManager.ManagerEdit.prompt);
    int length = 0;
    if (EditTextBuffer(ACTPROMPTLEN, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_PROMPT_FOR_ACTIVITY), 0, nullptr,
                       0)) {
        buffer[std::clamp(length, 0, ACTPROMPTLEN)] = 0;
        // A prompt is one line: each line end typed becomes a space.
        for (char* c = buffer; *c; ++c)
            if (*c == '\r' || *c == '\n') {
                *c = ' ';
                // Sounds once for each character replaced, so a typed CR LF pair gives two rasps
                // and two spaces.
                device::Rasp();
            }
        snprintf(actManager.ManagerEdit.prompt, sizeof actManager.ManagerEdit.prompt, "%s", buffer);
    }
    MgrRedraw();
}

// The rearrangement and the copy of activities: the pending fields are written first, so that
// the copying tools read the header as the manager shows it.
void MgrRearrangeOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !MgrHasSelection()) return;
    ManagerWriteFields();
    RearrangeActivityKeysCmd();
    // The directory may have changed meanwhile, so the fields are loaded afresh, with the position
    // brought down to the last activity if the directory became shorter.
    MgrLoad(std::min(int(actManager.ManagerPos), NumberOfActivities() - 1));
    MgrRedraw();
}

void MgrCopyOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ManagerWriteFields();
    CopyActivitiesCmd(0);
    MgrRedraw();
}

void MgrMove(int direction, int key) {
    if (!ManagerMove(direction)) return;
    // The redraw comes first, since it would otherwise draw over the text that is then put on the
    // pressed key.
    MgrRedraw();
    ui::MenuKeyText(key, ui::SM_MENU_KEY, ui::PromptText(ui::PROMPT_CHANGE_POSITION), 0, 0, 0);
}
void MgrMoveBackOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) MgrMove(-1, key);
}
void MgrMoveOnOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) MgrMove(1, key);
}

void MgrModifyOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !MgrHasSelection()) return;
    // The pending fields are stored before the editor opens, and the position is kept across it.
    // MgrLoad then sets EditActivityNum and the pending fields again from the header as the editor
    // left it.
    ManagerWriteFields();
    const int p = actManager.ManagerPos;
    EditActivity(actEdit.EditActivityNum, 0);
    MgrLoad(p);
    ui::IconCellsClearTopRow();
    MgrRedraw();
}

void MgrDeleteOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ManagerDelete();
    MgrRedraw();
}

void MgrShownOpt(int action, int key, const ui::MenuItem*) {
    // With only two values, up and down do the same thing.
    if ((action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) && MgrHasSelection()) {
        ToggleActivityShown(actEdit.EditActivityNum);
        // The toggle has already written the header, so the pending flag must follow it; otherwise
        // the next ManagerWriteFields would put the old value back. Cancel does not undo this
        // change, unlike that of picture prediction.
        actManager.ManagerEdit.shown = !actManager.ManagerEdit.shown;
            MgrRedraw();
        return;
    }
    if (actManager.ManagerPos >= 0) ui::MenuShowValue(key, ui::PromptText(actManager.ManagerEdit.shown ? ui::PROMPT_SHOW : ui::PROMPT_HIDE));
}

// Changes only the pending flag and then shows the new value. The flag is inverted: a set ppOff
// reads as off.
void MgrPictPredOpt(int action, int key, const ui::MenuItem*) {
    if ((action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) && MgrHasSelection())
        actManager.ManagerEdit.ppOff = !actManager.ManagerEdit.ppOff;
    if (actManager.ManagerPos >= 0) ui::MenuShowValue(key, ui::PromptText(actManager.ManagerEdit.ppOff ? ui::PROMPT_OFF : ui::PROMPT_ON));
}

void MgrPreviousOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ManagerStepPage(-1);
    MgrRedraw();
}

void MgrMoreOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ManagerStepPage(1);
    MgrRedraw();
}

void MgrOkOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Only a full database keeps the menu open; other results, including an absent header, let it
    // close.
    if (ManagerWriteFields() == DB_FULL) return;   // the screen stays, nothing is lost
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
    ui::MenuEnd();
}

// Gives up only the edits still pending. Whatever was already written by a selection, a page turn
// or a move stays.
void MgrCancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::menuState.menu_result = ui::MENU_RESULT_CANCEL;
    ui::MenuEnd();
}

// The number of entries here must equal kMgrFixed, as that of the short list must equal
// kMgrShortFixed: the row items are placed behind them, so an extra entry would be overwritten and
// a missing one would leave an empty item.
#define ACT_MANAGER_ITEMS                                                                                             \
    {MgrIconOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},                                    \
        {MgrLabelOpt, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},                              \
        {MgrHideAllOpt, -1, 1, ui::KeyAt(1, 6), 8, ui::PROMPT_HIDE_ALL_ACTIVITIES},                                   \
        {MgrBandOpt, -1, 1, ui::KeyAt(1, 8), ui::SM_MENU_KEY, ui::PROMPT_ACTIVITY_BACKGROUND_COLOR},                  \
        {MgrColourOpt, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},                         \
        {MgrPromptOpt, -1, 1, ui::KeyAt(2, 0), 8, ui::PROMPT_STORE_CATEGORY_PROMPT},                                  \
        {MgrRearrangeOpt, -1, 1, ui::KeyAt(3, 0), 8, ui::PROMPT_REARRANGE_ACTIVITY_KEYS},                             \
        {MgrMoveBackOpt, -1, 1, ui::KeyAt(4, 4), ui::SM_MENU_KEY, ui::PROMPT_ARROWS_BACK},                            \
        {MgrMoveOnOpt, -1, 1, ui::KeyAt(4, 5), ui::SM_MENU_KEY, ui::PROMPT_ARROWS_ON},                                \
        {MgrModifyOpt, -1, 1, ui::KeyAt(1, 3), 8, ui::PROMPT_MODIFY_ITEM_WITHIN_ACTIVITY},                            \
        {MgrDeleteOpt, -1, 1, ui::KeyAt(2, 3), 8, ui::PROMPT_DELETE_ACTIVITY},                                        \
        {MgrShownOpt, ui::PROMPT_ACTIVITY, 2, ui::KeyAt(2, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,                \
         ui::PROMPT_ARROW_UP},                                                                                        \
        {MgrPreviousOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS},                         \
        {MgrMoreOpt, -1, 1, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},                                 \
        {MgrPictPredOpt, ui::PROMPT_PICTURE_PREDICTION, 2, ui::KeyAt(3, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,   \
         ui::PROMPT_ARROW_UP},                                                                                        \
        {MgrOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},                                           \
        {MgrCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},                                   \
    {                                                                                                                 \
        MgrCopyOpt, -1, 1, ui::KeyAt(3, 3), 8, ui::PROMPT_COPY_ACTIVITIES                                             \
    }
#define ACT_MANAGER_SHORT_ITEMS                                                                                       \
    {MgrShownOpt, ui::PROMPT_ACTIVITY, 2, ui::KeyAt(2, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,                    \
     ui::PROMPT_ARROW_UP},                                                                                            \
        {MgrPreviousOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS},                         \
        {MgrMoreOpt, -1, 1, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},                                 \
        {MgrOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},                                           \
    {                                                                                                                 \
        MgrCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL                                      \
    }

constexpr int kMgrFixed = 18;
constexpr int kMgrShortFixed = 5;
// The row items are made at start for each row length.
ui::MenuItem kMgrItems9[kMgrFixed + 9] = {ACT_MANAGER_ITEMS};
ui::MenuItem kMgrItems10[kMgrFixed + 10] = {ACT_MANAGER_ITEMS};
ui::MenuItem kMgrItems12[kMgrFixed + 12] = {ACT_MANAGER_ITEMS};
ui::MenuItem kMgrShortItems9[kMgrShortFixed + 9] = {ACT_MANAGER_SHORT_ITEMS};
ui::MenuItem kMgrShortItems10[kMgrShortFixed + 10] = {ACT_MANAGER_SHORT_ITEMS};
ui::MenuItem kMgrShortItems12[kMgrShortFixed + 12] = {ACT_MANAGER_SHORT_ITEMS};
const ui::MenuTab kMgrMenu9 = {ACT_MANAGER_MENU, kMgrItems9};
const ui::MenuTab kMgrMenu10 = {ACT_MANAGER_MENU, kMgrItems10};
const ui::MenuTab kMgrMenu12 = {ACT_MANAGER_MENU, kMgrItems12};
const ui::MenuTab kMgrShortMenu9 = {ACT_MANAGER_MENU, kMgrShortItems9};
const ui::MenuTab kMgrShortMenu10 = {ACT_MANAGER_MENU, kMgrShortItems10};
const ui::MenuTab kMgrShortMenu12 = {ACT_MANAGER_MENU, kMgrShortItems12};

// Runs during static initialisation and must stand below the item tables, since objects of one
// source file are initialised in order of definition. The variable exists only for this effect. In
// the nine-key table the fixed items take indices 0 to 17 and the row items 18 to 26.
[[maybe_unused]] const bool kMgrRowItemsMade = [] {
    FillActivityRowItems(kMgrItems9, kMgrFixed, 9, 1, MgrRowKey);
    FillActivityRowItems(kMgrItems10, kMgrFixed, 10, 7, MgrRowKey);
    FillActivityRowItems(kMgrItems12, kMgrFixed, 12, 5, MgrRowKey);
    FillActivityRowItems(kMgrShortItems9, kMgrShortFixed, 9, 1, MgrRowKey);
    FillActivityRowItems(kMgrShortItems10, kMgrShortFixed, 10, 7, MgrRowKey);
    FillActivityRowItems(kMgrShortItems12, kMgrShortFixed, 12, 5, MgrRowKey);
    return true;
}();

// Locations 5 has twelve keys to a row, 7 has ten, and any other value nine. The count is taken
// from the array itself, because the menu table holds only a pointer to it.
const ui::MenuTab* MgrMenu(int simple, int* count) {
    switch (int32_t(status.Locations)) {
    case 5: *count = simple ? ui::MenuCount(kMgrShortItems12) : ui::MenuCount(kMgrItems12); return simple ? &kMgrShortMenu12 : &kMgrMenu12;
    case 7: *count = simple ? ui::MenuCount(kMgrShortItems10) : ui::MenuCount(kMgrItems10); return simple ? &kMgrShortMenu10 : &kMgrMenu10;
    default: *count = simple ? ui::MenuCount(kMgrShortItems9) : ui::MenuCount(kMgrItems9); return simple ? &kMgrShortMenu9 : &kMgrMenu9;
    }
}

void RunManager(int simple) {
    int count = 0;
    const ui::MenuTab* tab = MgrMenu(simple, &count);
    // Cleared so that a result left by an earlier menu is not taken for this one's.
    ui::menuState.menu_result = 0;
    ui::IconCellsClearTopRow();
    ui::MenuRun(tab, count, ui::PROMPT_CHOOSE_ACTIVITY_THEN_MODIFY, 1, 1, 0);
}

}  // namespace

// Opens the manager on activity a, or on the first one when a is negative or not in the directory.
// It returns after the menu has closed.
void ActivityManagerCmd(int a) {
    plat::trace("activity", "manager %d", a);
    // The battery is checked before anything opens, because the manager writes to the database
    // while it is in use and not only at the end.
    if (!device::BatteryOkForSave()) return;
    if (NumberOfActivities() <= 0) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_ACTIVITIES_DEFINED);
        return;
    }
    const int p = a >= 0 ? ActivityIndex(a) : -1;
    actManager.ManagerPos = -1;
    MgrLoad(p >= 0 ? p : 0);
    RunManager(frame::Globals.SimpleMode);
    plat::trace("activity", "manager closed %s", ui::menuState.menu_result == ui::MENU_RESULT_OK ? "ok" : "cancel");
    // Ends the selection, so that after Cancel the pending fields can no longer be written by a
    // later ManagerWriteFields.
    actManager.ManagerPos = -1;
    ActivityRowCheck();
    ui::IconCellsClearTopRow();
    // The keys are redrawn only when no outer menu is still active, as that menu owns the screen.
    if (frame::IconSequenceMode() && !ui::MenuActive()) {
        ui::ClearScreen(0);
        RedrawKeys(0);
    }
}

// ---- the screen audit's openers (ui/menu_audit.h): the manager on a directory of its own
namespace {

constexpr int kMgrAuditActivity = MAX_ACTIVITIES - 2;

void MgrAuditRun(int locations, int simple) {
    const int saved = status.Locations;
    // Set before anything is loaded or run, because the choice of menu table depends on it. The
    // old value is put back at the end.
    frame::IntSettingSet(status.Locations, locations);
    // True only if the activity was created here. One that already had this number is used as it
    // is and must not be deleted afterwards.
    const bool made = ActivityIndex(kMgrAuditActivity) < 0 &&
                      WriteNewActivityHeader("", "Audit", "", 1, 0, kMgrAuditActivity, NO_COLOR, -1) >= 1;
    MgrLoad(ActivityIndex(kMgrAuditActivity));
    RunManager(simple);
    actManager.ManagerPos = -1;
    if (made) {
        DeleteActivity(kMgrAuditActivity);
        BuildActivityIndex();
    }
    frame::IntSettingSet(status.Locations, saved);
}
// The value 1 stands for the nine-key row, as does anything other than 5 and 7 in MgrMenu.
void MgrAudit9() { MgrAuditRun(1, 0); }
void MgrAudit10() { MgrAuditRun(7, 0); }
void MgrAudit12() { MgrAuditRun(5, 0); }
void MgrAuditShort9() { MgrAuditRun(1, 1); }
void MgrAuditShort10() { MgrAuditRun(7, 1); }
void MgrAuditShort12() { MgrAuditRun(5, 1); }
// Each table is paired with the opener whose two arguments make MgrMenu return that same table; a
// new row length needs both.
TOLVERN_MENU_AUDIT(kMgrMenu9, "", MgrAudit9);
TOLVERN_MENU_AUDIT(kMgrMenu10, "", MgrAudit10);
TOLVERN_MENU_AUDIT(kMgrMenu12, "", MgrAudit12);
TOLVERN_MENU_AUDIT(kMgrShortMenu9, "", MgrAuditShort9);
TOLVERN_MENU_AUDIT(kMgrShortMenu10, "", MgrAuditShort10);
TOLVERN_MENU_AUDIT(kMgrShortMenu12, "", MgrAuditShort12);

}  // namespace

}  // namespace vocab
