// The activity key editor (menu 1002, the simple mode's menus 1023), its key buffers and frame
// commands, moving keys with their recordings and hidden bits, and creating an activity.
#include "activity_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "activity.h"
#include "activity_manager.h"
#include "activity_row.h"
#include "dbase.h"
#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "device/board.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "iconcats.h"
#include "page.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "speech/synth.h"
#include "store.h"
#include "textentry.h"
#include "ui/colour.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "free_space.h"
#include "ui/texts.h"

namespace vocab {

using frame::status;

// Made by dynamic initialisation: the edited key holds a std::string.
ActivityEditState actEdit;

namespace {

// Edits the keys of one activity on the screen. actEdit holds the place being edited and a working
// copy of its key: EditLoadKey fills the copy, the menu handlers change it, and EditSaveKey writes
// it back when it differs from the record, which the full editor does before it goes to another
// key or frame. Moves are written at once and logged in g_moves, so that Cancel can take them
// back. EditActivity runs the full menu or the simple mode's steps and then restores the screen;
// CreateActivityCmd makes an activity and opens the editor on it.
constexpr int kFrameBar = 7;   // the width of the bars around the selected key
constexpr int kLabelMax = 32;
constexpr const char* kSwapFile = "\\Storage Card\\RSP\\swap.wav";

// The undo copy of Clear Key Contents (null: the key was not cleared).
std::unique_ptr<ActivityEditKey> g_undo;

struct Key4 {
    uint8_t b[4];
};
// Builds the database key, which also names the recording file. Slot 5 of frame 2 of activity 1000
// is 40, 15, 2, 5, since 15 * 64 + 40 = 1000.
Key4 KeyOf(int a, int f, int s) {
    return {{static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f), static_cast<uint8_t>(s)}};
}
// A path comes back whether or not the key has a recording, so the callers test for the file
// before they rely on it.
std::string RecordingPath(int a, int f, int s) {
    const Key4 k = KeyOf(a, f, s);
    return device::RspFilePath(k.b, 4, 'A');
}

// A stored key with every part, for comparing and for moving keys.
struct Stored {
    bool exists = false;
    DbRecordInfo info;
    // Both tests ask exists first, because info describes nothing without a record. The lock also
    // needs the usage field, which a key may lack.
    bool recorded() const { return exists && (info.flags & RF_RECORDED); }
    bool locked() const { return exists && (info.flags & RF_PPRED) && (info.ppred[1] & ACT_USAGE_LOCKED); }
};
Stored ReadStored(int a, int f, int s) {
    Stored st;
    // A place out of range reads as an empty key, so callers need no range test of their own.
    if (a < 0 || a >= MAX_ACTIVITIES || f < 0 || f >= MAX_FRAMES || s < 0 || s >= MAX_KEYS_PER_FRAME) return st;
    const Key4 k = KeyOf(a, f, s);
    st.exists = DbInspectRecord(ACT_AREA, k.b, 4, &st.info);
    return st;
}
// Writes a key read by ReadStored to another place. An empty key is written as empty parts, which
// deletes the record there; that is how a gap moves when a key is exchanged with an empty place.
// Optional parts are passed as null when their flag is not set, so the copy gains no font or usage
// field that the original lacked.
int WriteStored(int a, int f, int s, const Stored& st) {
    if (!st.exists) return WriteActivityKey(a, f, s, {});
    const DbRecordInfo& r = st.info;
    return WriteActivityKey(a, f, s,
                            {.message = r.message.data(), .messageLen = static_cast<int>(r.message.size()),
                             .iconName = r.icon, .label = r.label, .recorded = (r.flags & RF_RECORDED) ? 1 : 0,
                             .colour = r.colour, .fontDef = (r.flags & RF_FONTDEF) ? r.font : nullptr,
                             .ppred = (r.flags & RF_PPRED) ? r.ppred : nullptr, .markA = (r.flags & RF_MARK_A) ? 1 : 0,
                             .markB = (r.flags & RF_MARK_B) ? 1 : 0});
}

// The buffers written at (f, s) with the usage count, keeping the font and marks of keep.
int WriteBuffers(int a, int f, int s, int usage, const Stored& keep) {
    const ActivityEditKey& k = actEdit.EditKey;
    // The count has one byte, so 300 is stored as 255. The lock bit goes into the second byte, and
    // the field is written even when both are zero.
    const uint8_t ppred[2] = {static_cast<uint8_t>(std::clamp(usage, 0, 255)),
                              static_cast<uint8_t>(k.locked ? ACT_USAGE_LOCKED : 0)};
    const DbRecordInfo& r = keep.info;
    return WriteActivityKey(a, f, s,
                            {.message = k.message.data(), .messageLen = static_cast<int>(k.message.size()),
                             .iconName = k.icon, .label = k.label, .recorded = k.recorded, .colour = k.colour,
                             .fontDef = keep.exists && (r.flags & RF_FONTDEF) ? r.font : nullptr, .ppred = ppred,
                             .markA = keep.exists && (r.flags & RF_MARK_A) ? 1 : 0,
                             .markB = keep.exists && (r.flags & RF_MARK_B) ? 1 : 0});
}

// Decides whether EditSaveKey has anything to write. For an empty place a label, icon or colour
// alone is no change, because a key without message and recording is not stored. The usage count
// is not compared, so a different count alone causes no write.
bool BuffersEqualStored(const Stored& st) {
    const ActivityEditKey& k = actEdit.EditKey;
    if (!st.exists) return k.message.empty() && !k.recorded;
    return st.info.message == k.message && st.info.colour == k.colour && st.recorded() == (k.recorded != 0) &&
           strcmp(st.info.label, k.label) == 0 && strcmp(st.info.icon, k.icon) == 0 && st.locked() == (k.locked != 0);
}

// A move made while the editor runs, with what its Cancel needs to take it back: the two
// places, the edited key's record before the move (the move wrote the buffers at the target)
// and whether the two places' hidden bits were exchanged.
struct MoveStep {
    int fromFrame, fromSlot, toFrame, toSlot;
    Stored edited;
    bool hiddenSwapped;
};
// The moves in the order they were made. UndoEditMoves takes them from the back; KeepEditMoves
// empties the list when the editor opens and closes and when a frame is deleted.
std::vector<MoveStep> g_moves;

// An empty key gives a negative result and so counts as unlocked: a key can move into a gap.
bool Locked(int a, int f, int s) {
    uint8_t usage[2];
    return ActivityKeyUsage(a, f, s, usage) >= 0 && (usage[1] & ACT_USAGE_LOCKED);
}

}  // namespace

// ---------------------------------------------------------------- buffers

void EditLoadKey(int frame, int slot, int redrawAll) {
    // Replaces the working copy without saving it, so a caller that wants to keep the changes must
    // call EditSaveKey first. An empty place leaves the default copy.
    actEdit.EditFrame = frame;
    actEdit.EditSlot = slot;
    ActivityEditKey& k = actEdit.EditKey;
    k = ActivityEditKey();
    g_undo.reset();
    const Stored st = ReadStored(actEdit.EditActivityNum, frame, slot);
    if (st.exists) {
        // The cut keeps the message within ACT_EDIT_MESSAGE_MAX, which the text entries rely on
        // when they copy it into a buffer of that size and one NUL.
        k.message = st.info.message.substr(0, ACT_EDIT_MESSAGE_MAX);
        snprintf(k.label, sizeof k.label, "%s", st.info.label);
        snprintf(k.icon, sizeof k.icon, "%s", st.info.icon);
        k.colour = st.info.colour;
        k.recorded = st.recorded() ? 1 : 0;
        k.locked = st.locked() ? 1 : 0;
        k.usage = (st.info.flags & RF_PPRED) ? st.info.ppred[0] : 0;
        // Tells that a file lies at this key's place now, whatever type the user chooses later.
        // EditSaveKey needs it to delete the file once the key is switched to computer speech.
        k.hadFile = k.recorded && plat::file_exists(RecordingPath(actEdit.EditActivityNum, frame, slot));
    }
    // Set when another frame is loaded, since the whole row then shows other keys; a change of
    // slot within the frame passes 0.
    if (redrawAll) ui::IconCellsClearTopRow();
}

// Writes the working copy to its place and returns 1, also when nothing had changed; 0 means the
// write failed and the caller should stay on this key. A usage below zero keeps the stored count.
// The undo copy of a cleared key is dropped in either case.
int EditSaveKey(int usage) {
    g_undo.reset();
    ActivityEditKey& k = actEdit.EditKey;
    const int a = actEdit.EditActivityNum;
    const Stored st = ReadStored(a, actEdit.EditFrame, actEdit.EditSlot);
    if (!BuffersEqualStored(st)) {
        const int count = usage >= 0 ? usage : (st.exists && (st.info.flags & RF_PPRED) ? st.info.ppred[0] : 0);
        const int result = WriteBuffers(a, actEdit.EditFrame, actEdit.EditSlot, count, st);
        if (result == DB_FULL) {
            // The old record stays, and so do its file and the waiting recording.
            ShowDatabaseFull();
            return 0;
        }
        if (result < 0) return 0;
        plat::trace("activity", "%d key %d %d written", a, int(actEdit.EditFrame), int(actEdit.EditSlot));
    }
    // The recordings follow the record that was written.
    const Key4 key = KeyOf(a, actEdit.EditFrame, actEdit.EditSlot);
    // Done even when the record was not rewritten: recording a key anew changes its sound but none
    // of its stored parts. The new sound waits in slot 0 until this point and takes the key's file
    // name here.
    if (k.recorded && k.newRecording) {
        speech::RspMove(0, 0, key.b, 4, 'A');
        k.newRecording = false;
        k.hadFile = true;
    } else if (!k.recorded && k.hadFile) {
        // The key now uses computer speech, so its old sound file would belong to no recorded key.
        device::RspDelete(0, key.b, 4, 'A');
        k.hadFile = false;
    }
    return 1;
}

// Steps from the edited key in one direction, over frame borders, until it meets a slot that is
// not locked. With 9 keys to a row, a step on from slot 8 of frame 0 gives slot 0 of frame 1. It
// does not go round from the last frame to the first: past either end it returns false and leaves
// the outputs untouched.
bool FindUnlockedPlace(int direction, int* frame, int* slot) {
    const int a = actEdit.EditActivityNum;
    const int frames = GetActivityNumFrames(a);
    const int kpr = KeysPerRow();
    int f = actEdit.EditFrame, s = actEdit.EditSlot;
    for (;;) {
        s += direction;
        if (s >= kpr) {
            s = 0;
            ++f;
        } else if (s < 0) {
            s = kpr - 1;
            --f;
        }
        if (f < 0 || f >= frames || f >= MAX_FRAMES) return false;
        if (!Locked(a, f, s)) {
            *frame = f;
            *slot = s;
            return true;
        }
    }
}

// Exchanges the edited key with the one at the given place and keeps editing it there. The working
// copy is what gets written at the target, so unsaved changes are saved by the move. Records go
// first, files and hidden bits after, so that a full database leaves the files where they were.
int MoveEditKey(int frame, int slot) {
    const int a = actEdit.EditActivityNum;
    const int ef = actEdit.EditFrame, es = actEdit.EditSlot;
    if (frame == ef && slot == es) return 1;
    // Both records are read before the first write, which overwrites one of them. The old record
    // of the edited key is also needed to take the move back.
    const Stored edited = ReadStored(a, ef, es);
    const Stored target = ReadStored(a, frame, slot);
    // The key at the target goes to the edited place first; then the buffers to the target.
    if (WriteStored(a, ef, es, target) == DB_FULL) {
        ShowDatabaseFull();
        return 0;
    }
    if (WriteBuffers(a, frame, slot, actEdit.EditKey.usage, edited) == DB_FULL) {
        // The first write has already put the target's key here, so the edited key's old record is
        // put back before giving up.
        WriteStored(a, ef, es, edited);
        ShowDatabaseFull();
        return 0;
    }
    g_undo.reset();
    // Both records are written: the recordings follow them.
    ActivityEditKey& k = actEdit.EditKey;
    const std::string edited_path = RecordingPath(a, ef, es), target_path = RecordingPath(a, frame, slot);
    const bool edited_file = k.hadFile && plat::file_exists(edited_path);
    const bool target_file = target.recorded() && plat::file_exists(target_path);
    // The files change places in three moves by way of the swap file: edited to swap, target to
    // edited, swap to target. A swap file left from before is removed first so that it can't be
    // taken for this key's sound.
    plat::delete_file(kSwapFile);
    if (edited_file) plat::move_file(edited_path, kSwapFile);
    if (target_file) plat::move_file(target_path, edited_path);
    // A waiting recording takes the target's file name in place of the old sound, which is then
    // left in the swap file and deleted below. The same happens to the old sound when the key was
    // switched to computer speech.
    if (k.recorded && k.newRecording) {
        const Key4 key = KeyOf(a, frame, slot);
        speech::RspMove(0, 0, key.b, 4, 'A');
        k.newRecording = false;
        k.hadFile = true;
    } else if (k.recorded && edited_file) {
        plat::move_file(kSwapFile, target_path);
        k.hadFile = true;
    } else {
        k.hadFile = false;
    }
    plat::delete_file(kSwapFile);
    // Hidden bits belong to positions and are kept in a record of their own, so they must be
    // exchanged separately to stay with their keys.
    const int hidden_edited = ReadActivityKeyFlags(a, ef, es), hidden_target = ReadActivityKeyFlags(a, frame, slot);
    if (hidden_edited != hidden_target) {
        SetActivityKeyHidden(a, ef, es, hidden_target);
        SetActivityKeyHidden(a, frame, slot, hidden_edited);
    }
    // Holds the record as it was before the move, because the working copy, with any unsaved
    // changes, has been written at the target.
    g_moves.push_back({ef, es, frame, slot, edited, hidden_edited != hidden_target});
    // The edit place follows the key. The working copy stays as it is, since it already matches
    // the record just written there.
    actEdit.EditFrame = frame;
    actEdit.EditSlot = slot;
    plat::trace("activity", "%d key %d %d moved to %d %d", a, ef, es, frame, slot);
    return 1;
}

// Forgets the logged moves, so a later Cancel leaves them in force.
void KeepEditMoves() { g_moves.clear(); }

// Takes the moves back newest first, because each step names places in the layout that the step
// before it left. A key moved from slot 0 to 1 and then to 2 goes from 2 to 1 and from 1 to 0.
// Returns how many moves were taken back.
int UndoEditMoves() {
    const int a = actEdit.EditActivityNum;
    int undone = 0;
    while (!g_moves.empty()) {
        const MoveStep m = g_moves.back();
        g_moves.pop_back();
        // The two keys go back with their recordings; a swap that does not fit ends the undo
        // (the message was shown) with the earlier moves kept.
        if (SwapActivityKeys(a, m.toFrame, m.toSlot, m.fromFrame, m.fromSlot) != DB_OK) {
            g_moves.clear();
            break;
        }
        // The move saved the edited key's buffers: its record is put back as it was.
        WriteStored(a, m.fromFrame, m.fromSlot, m.edited);
        // SwapActivityKeys exchanges the keys and their recordings, so the hidden bits are
        // exchanged here. One bit is read beforehand, as the first write replaces it.
        if (m.hiddenSwapped) {
            const int from = ReadActivityKeyFlags(a, m.fromFrame, m.fromSlot);
            SetActivityKeyHidden(a, m.fromFrame, m.fromSlot, ReadActivityKeyFlags(a, m.toFrame, m.toSlot));
            SetActivityKeyHidden(a, m.toFrame, m.toSlot, from);
        }
        ++undone;
    }
    if (undone) plat::trace("activity", "%d moves taken back %d", a, undone);
    return undone;
}

// Draws four bars around a row position. Drawn in the row's background colour it wipes the frame
// again, which is how SelectEditKey removes the old selection. In the 9-key layout slot 3 starts
// at x = 264 and ends at 354, so its left bar runs from 264 to 270 and its right bar from 348 to
// 354.
void DrawActivitySelectionFrame(int slot, uint32_t colour) {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    int x = 0, y = 0;
    ActivityKeyOrigin(slot, &x, &y);
    switch (int32_t(status.Locations)) {
    case 5: x0 = x - 3; y0 = y - 4; w = 66; h = 68; break;
    case 7: x0 = x - 4; y0 = y - 3; w = 78; h = 75; break;
    default: x0 = 88 * slot; y0 = 141; w = 88; h = 91; break;
    }
    const int right = x0 + w + 2, bottom = y0 + h;
    ui::FillRectColor(x0, y0, right, y0 + kFrameBar - 1, colour);
    ui::FillRectColor(x0, bottom - kFrameBar + 1, right, bottom, colour);
    ui::FillRectColor(x0, y0, x0 + kFrameBar - 1, bottom, colour);
    ui::FillRectColor(right - kFrameBar + 1, y0, right, bottom, colour);
}

// ---------------------------------------------------------------- frames and clearing

int EditAddFrame() {
    const int a = actEdit.EditActivityNum;
    if (!vocab::CheckVocSpace()) return 0;
    const int frames = GetActivityNumFrames(a);
    if (frames >= MAX_FRAMES) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_MORE_THAN_16_ROWS);
        return 0;
    }
    // The save comes before the new frame for two reasons: the new frame may be filled from the
    // stored keys of this one, and EditLoadKey below replaces the working copy.
    if (!EditSaveKey(-1)) return 0;
    // A limit equal to the present count allows one frame more: with 3 frames the activity may
    // grow to 4, and the last, frame 3, is then loaded at the same slot.
    if (AddActivityFrame(a, frames, 1, actEdit.EditFrame) < 0) return 0;
    EditLoadKey(std::max(0, GetActivityNumFrames(a) - 1), actEdit.EditSlot, 1);
    return 1;
}

int EditDeleteFrame() {
    const int a = actEdit.EditActivityNum;
    const int frames = GetActivityNumFrames(a);
    if (frames < 2) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_CANT_DELETE_FIRST_ROW);
        return 0;
    }
    // The working copy is not saved here, since its key goes with the frame.
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_DELETE_THIS_ROW_Q) != ui::MB_ANSWER_YES) return 0;
    if (DeleteActivityFrame(a, actEdit.EditFrame) < 0) return 0;
    // The later frames moved down: the moves made before stay as they are now.
    KeepEditMoves();
    // Needed when the deleted frame is the activity row's current one or lies before it, since
    // that frame number now stands for other keys or for none.
    if (a == status.CrntActivity && actEdit.EditFrame <= status.CrntActRow) frame::IntSettingSet(status.GetActivity, 1);
    int f = actEdit.EditFrame;
    // frames is the count before the deletion. Of 4 frames, deleting frame 3 moves the editor to
    // frame 2, while deleting frame 1 leaves it at 1, where the old frame 2 now is.
    if (f >= frames - 1) --f;
    EditLoadKey(std::max(0, f), actEdit.EditSlot, 1);
    return 1;
}

// Goes to the next or previous frame, round the ends, at the same slot. If the save fails the
// editor stays where it is, with the changes still in the working copy.
void EditStepFrame(int direction) {
    if (!EditSaveKey(-1)) return;
    // At least 1, so that an activity without a header does not lead to a division by zero. Adding
    // frames after the first remainder handles a step back from 0: with 3 frames, -1 becomes 2.
    const int frames = std::max(1, GetActivityNumFrames(actEdit.EditActivityNum));
    const int f = ((actEdit.EditFrame + direction) % frames + frames) % frames;
    EditLoadKey(f, actEdit.EditSlot, 1);
}

// Clears the key, or puts it back on a second press. Only the working copy changes; the record
// follows with the next save. The type, the lock, the usage count and the recording are left
// alone.
void EditToggleClear() {
    ActivityEditKey& k = actEdit.EditKey;
    if (g_undo) {
        // hadFile describes the card and not the key's contents, so its present value is kept over
        // the one in the undo copy.
        const bool had_file = k.hadFile;
        k = *g_undo;
        k.hadFile = had_file;
        g_undo.reset();
        return;
    }
    g_undo = std::make_unique<ActivityEditKey>(k);
    k.message.clear();
    k.label[0] = k.icon[0] = 0;
    // Bit 31 of the colour is kept apart from the colour itself and survives the clearing.
    k.colour = (k.colour & 0x80000000u) | NO_COLOR;
    ui::IconCellClearLoc(actEdit.EditSlot);
}

// True from the clearing until it is undone or the key is saved, moved or replaced by another
// load, since each of these drops the undo copy.
bool EditKeyCleared() { return g_undo != nullptr; }

// ---------------------------------------------------------------- the key editor's screen

namespace {

bool g_simple_next = false;   // the simple mode's "Choose next key to define" was pressed
bool g_key_chosen = false;    // the key choice picked a key

// "ACTIVITY: " and the activity's name in the box of the status strip.
void DrawActivityTitle() {
    char name[ACT_NAME_SIZE] = {};
    ReadActivityHeader(actEdit.EditActivityNum, nullptr, nullptr, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr);
    char text[frame::BUF256];
    snprintf(text, sizeof text, "%s%s", ui::PromptText(ui::PROMPT_ACTIVITY_COLON), name);
    ui::FillRectColor(4, 73, 384, 134, 0xFFFFFF);
    ui::MenuDrawTextAt(12, 98, 0x000000, 0xFFFFFF, text, 0, 0);
}

// One row position of the editor: the selected key from the buffers, the others as stored;
// hidden keys greyed.
void DrawEditRowKey(int slot) {
    if (slot < 0 || slot >= KeysPerRow()) return;
    const int a = actEdit.EditActivityNum;
    ActivityKeyLook look;
    look.hidden = false;
    // A hidden key is drawn greyed and not left out, so that the user can still select it and show
    // it again.
    look.greyed = ReadActivityKeyFlags(a, actEdit.EditFrame, slot) != 0;
    // Declared outside the branch because look keeps pointers into its strings, which must last
    // until the key has been drawn.
    Stored st;
    if (slot == actEdit.EditSlot) {
        const ActivityEditKey& k = actEdit.EditKey;
        look.exists = !k.message.empty() || k.recorded || k.icon[0] || k.label[0];
        look.recorded = k.recorded;
        look.colour = k.colour;
        look.icon = k.icon;
        look.label = k.label;
        look.message = k.message.c_str();
        look.messageLen = static_cast<int>(k.message.size());
    } else {
        st = ReadStored(a, actEdit.EditFrame, slot);
        look.exists = st.exists;
        look.recorded = st.recorded();
        look.colour = st.info.colour;
        look.icon = st.info.icon;
        look.label = st.info.label;
        look.message = st.info.message.c_str();
        look.messageLen = static_cast<int>(st.info.message.size());
    }
    // Slot 0 wipes the whole band and writes the title, so it has to be drawn before the other
    // slots or it would wipe them too. The nine-key table lists the slots from 0 up.
    if (slot == 0) {
        ClearActivityBand();
        DrawActivityTitle();
    }
    DrawActivityKeyLook(slot, look, 0);
    if (slot == actEdit.EditSlot) DrawActivitySelectionFrame(actEdit.EditSlot, kActivityFrameColour);
}

void Redraw() {
    if (ui::MenuActive()) ui::MenuRedraw();
}

void SelectEditKey(int action, int key, const ui::MenuItem*) {
    // The low four bits of the key are its column, which in the top row is the slot.
    const int slot = key & 15;
    if (action == ui::MENU_DRAW) {
        DrawEditRowKey(slot);
        return;
    }
    // A press on the selected key does nothing: loading it again would throw away its unsaved
    // changes.
    if (action != ui::MENU_INCREASE || slot >= KeysPerRow() || slot == actEdit.EditSlot) return;
    if (!EditSaveKey(-1)) return;
    // Runs after the save but before the load, while EditSlot still names the old position whose
    // frame is to be wiped.
    DrawActivitySelectionFrame(actEdit.EditSlot, static_cast<uint32_t>(int32_t(status.ActBgColor)) & 0xFFFFFF);
    EditLoadKey(actEdit.EditFrame, slot, 0);
    Redraw();
}

void RecordOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!actEdit.EditKey.recorded) {
        device::Rasp();
        return;
    }
    // The sound is not given the key's file name yet. The flag marks it as waiting, and
    // EditSaveKey or MoveEditKey puts it in place, so leaving by Cancel keeps the old file.
    if (speech::RspRecordPrompt()) actEdit.EditKey.newRecording = true;
    Redraw();
}

void ListenOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!actEdit.EditKey.recorded) {
        device::Rasp();
        return;
    }
    speech::SpeechStop();
    // A sound recorded or imported since the key was loaded is played from slot 0, where it waits;
    // the key's own file still holds the earlier one.
    if (actEdit.EditKey.newRecording) {
        speech::RspSpeakSlot(0);
    } else {
        const Key4 key = KeyOf(actEdit.EditActivityNum, actEdit.EditFrame, actEdit.EditSlot);
        speech::SpeechQueueRecording(key.b, 4, 'A');
    }
}

void ImportOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!actEdit.EditKey.recorded) {
        device::Rasp();
        return;
    }
    if (speech::RspImportWav(0, 0)) actEdit.EditKey.newRecording = true;
    Redraw();
}

void SpellOpt(int action, int, const ui::MenuItem*) {
    ActivityEditKey& k = actEdit.EditKey;
    if (action == ui::MENU_DRAW) {
        const int x = ui::KEY_GRID_LEFT + 2 * ui::KeyPitchWidth[0] + 4, y = ui::KEY_GRID_TOP + 2 * ui::KeyPitchHeight[0] + 16;
        DrawMessagePreviewPanel(x, y, ui::KEY_GRID_LEFT + 8 * ui::KeyPitchWidth[0] - 6, y + 55, k.message.c_str());
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // One byte longer than the longest message and filled with NULs, so the copied text is
    // terminated. The copy fits because EditLoadKey and the entry below both keep the message
    // within the limit.
    std::string buffer(ACT_EDIT_MESSAGE_MAX + 1, '\0');
    memcpy(buffer.data(), k.message.data(), k.message.size());
    int length = 0;
    if (EditTextBuffer(ACT_EDIT_MESSAGE_MAX, buffer.data(), &length, ui::PromptText(ui::PROMPT_SPELL_MESSAGE_THEN_OK), 1,
                       nullptr, 0))
        k.message.assign(buffer.data(), static_cast<size_t>(std::clamp(length, 0, ACT_EDIT_MESSAGE_MAX)));
    Redraw();
}

void ChooseKeyIcon() {
    ActivityEditKey& k = actEdit.EditKey;
    char name[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    if (ChooseIcon(-1, name, sizeof name, label, sizeof label, ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON) != 1) return;
    snprintf(k.icon, sizeof k.icon, "%s", name);
    // A key with an empty message and no recording would not be stored, so the icon supplies one:
    // its label, or its name when the label is empty, and a space. The label "dog" gives "dog ". A
    // message already there is kept.
    if (k.message.empty()) k.message = std::string(label[0] ? label : name) + " ";
    ui::IconCellClearLoc(actEdit.EditSlot);
}

void IconOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ChooseKeyIcon();
    Redraw();
}

void LabelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ActivityEditKey& k = actEdit.EditKey;
    char buffer[kLabelMax + 1] = {};
    // Copies at most 32 characters into a zeroed buffer of 33, so the text is terminated even when
    // the label has full length.
    memcpy(buffer, k.label, strnlen(k.label, kLabelMax));
    int length = 0;
    if (EditTextBuffer(kLabelMax, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_LABEL), 0, nullptr, 0))
        snprintf(k.label, sizeof k.label, "%.*s", std::clamp(length, 0, kLabelMax), buffer);
    Redraw();
}

void ColourOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ActivityEditKey& k = actEdit.EditKey;
    // The preview shows the label, or the first 32 characters of the message when there is none.
    // The chosen colour goes straight into the working copy.
    std::string preview = k.label[0] ? std::string(k.label) : k.message.substr(0, kLabelMax);
    ui::PickKeyColor(preview.c_str(), k.icon, &k.colour);
    ui::IconCellClearLoc(actEdit.EditSlot);
    Redraw();
}

void RecordingItemsGrey() {
    ui::GreyMenuItem(RecordOpt);
    ui::GreyMenuItem(ListenOpt);
    ui::GreyMenuItem(ImportOpt);
}

void TypeOpt(int action, int key, const ui::MenuItem*) {
    ActivityEditKey& k = actEdit.EditKey;
    // Switching to computer speech leaves a waiting recording alone, so switching back finds it
    // again. EditSaveKey moves it only while the type is recorded speech.
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) k.recorded = !k.recorded;
    ui::MenuShowValue(key, ui::PromptText(k.recorded ? ui::PROMPT_RECORDED_SPEECH : ui::PROMPT_COMPUTER_SPEECH));
    // A change redraws the menu so that the recording items turn grey or normal. The drawing pass
    // only greys them and must not ask for another redraw, which would call this handler again.
    if (action != ui::MENU_DRAW) ui::MenuRedraw();
    else if (!k.recorded) RecordingItemsGrey();
}

void LockOpt(int action, int key, const ui::MenuItem*) {
    ActivityEditKey& k = actEdit.EditKey;
    // The lock stays in the working copy until the key is saved. FindUnlockedPlace reads the
    // stored locks of the other keys, not this one.
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) k.locked = !k.locked;
    ui::MenuShowValue(key, ui::PromptText(k.locked ? ui::PROMPT_LOCKED : ui::PROMPT_UNLOCKED));
}

void ClearOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, ui::SM_MENU_KEY,
                        ui::PromptText(EditKeyCleared() ? ui::PROMPT_UNDO_CLEAR_KEY : ui::PROMPT_CLEAR_KEY_CONTENTS), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    EditToggleClear();
    Redraw();
}

void AddRowOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    EditAddFrame();
    Redraw();
}

void DeleteRowOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    EditDeleteFrame();
    Redraw();
}

void MoveOpt(int direction, int key) {
    int f = 0, s = 0;
    // The buzz tells the user that there is no unlocked place left in this direction; nothing has
    // been written.
    if (!FindUnlockedPlace(direction, &f, &s)) {
        device::Rasp();
        return;
    }
    if (!MoveEditKey(f, s)) return;
    ui::IconCellsClearTopRow();
    Redraw();
    // Written after the redraw, which draws the key's arrow again and would cover this text.
    ui::MenuKeyText(key, ui::SM_MENU_KEY, ui::PromptText(ui::PROMPT_CHANGE_POSITION), 0, 0, 0);
}
void MoveBackOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) MoveOpt(-1, key);
}
void MoveOnOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) MoveOpt(1, key);
}

void HideOpt(int action, int key, const ui::MenuItem*) {
    const int a = actEdit.EditActivityNum;
    // The hidden bit is read from the database and written to it at once. It is no part of the
    // working copy, so EditSaveKey has nothing to do with it.
    int hidden = ReadActivityKeyFlags(a, actEdit.EditFrame, actEdit.EditSlot);
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) {
        hidden = !hidden;
        SetActivityKeyHidden(a, actEdit.EditFrame, actEdit.EditSlot, hidden);
    }
    ui::MenuShowValue(key, ui::PromptText(hidden ? ui::PROMPT_HIDE : ui::PROMPT_SHOW));
    if (action != ui::MENU_DRAW) Redraw();
}

void PreviousOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    EditStepFrame(-1);
    Redraw();
}

void MoreOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    EditStepFrame(1);
    Redraw();
}

void OkOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechStop();
    if (!EditSaveKey(-1)) return;   // the area is full: the screen stays
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
    ui::MenuEnd();
}

// Ends the menu without saving the working copy. EditActivity sees the result of the full editor
// and takes the moves back; in the key choice the same handler just leaves without a key.
void CancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechStop();
    ui::menuState.menu_result = ui::MENU_RESULT_CANCEL;
    ui::MenuEnd();
}

// The fixed items shared by the three layouts; the row keys follow them in each table. TypeOpt
// stands after the record, listen and import items, which it greys when it is drawn.
#define ACT_EDIT_ITEMS                                                                                                \
    {RecordOpt, -1, 1, ui::KeyAt(3, 2), ui::SM_MENU_KEY, ui::PROMPT_RECORD_MESSAGE},                                  \
        {ListenOpt, -1, 1, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_LISTEN_TO_RECORDING},                         \
        {SpellOpt, -1, 1, ui::KeyAt(2, 0), 8, ui::PROMPT_SPELL_MESSAGE_OR_FUNCTION},                                  \
        {ImportOpt, -1, 1, ui::KeyAt(3, 4), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_SOUND_FILE},                           \
        {IconOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},                                   \
        {LabelOpt, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},                                 \
        {TypeOpt, ui::PROMPT_TYPE_OF_MESSAGE_LABEL, 2, ui::KeyAt(1, 2), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,      \
         ui::PROMPT_ARROW_UP},                                                                                        \
        {LockOpt, ui::PROMPT_KEY_POSITION, 2, ui::KeyAt(1, 5), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,                \
         ui::PROMPT_ARROW_UP},                                                                                        \
        {ClearOpt, -1, 1, ui::KeyAt(1, 8), ui::SM_MENU_KEY, 0},                                                       \
        {AddRowOpt, -1, 1, ui::KeyAt(2, 8), ui::SM_MENU_KEY, ui::PROMPT_ADD_NEW_ROW},                                 \
        {DeleteRowOpt, -1, 1, ui::KeyAt(3, 8), ui::SM_MENU_KEY, ui::PROMPT_DELETE_CURRENT_ROW},                       \
        {MoveBackOpt, -1, 1, ui::KeyAt(4, 4), ui::SM_MENU_KEY, ui::PROMPT_ARROWS_BACK},                               \
        {MoveOnOpt, -1, 1, ui::KeyAt(4, 5), ui::SM_MENU_KEY, ui::PROMPT_ARROWS_ON},                                   \
        {HideOpt, ui::PROMPT_HIDE_SHOW_THIS_KEY, 2, ui::KeyAt(3, 5), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,         \
         ui::PROMPT_ARROW_UP},                                                                                        \
        {PreviousOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS},                            \
        {MoreOpt, -1, 1, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},                                    \
        {ColourOpt, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},                            \
        {OkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},                                              \
    {                                                                                                                 \
        CancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL                                         \
    }

// Must equal the number of entries in ACT_EDIT_ITEMS: it sizes the tables and is the index where
// the row keys begin.
constexpr int kEditFixed = 19;
#define ACT_ROW9(fn)                                                                                                  \
    {fn, -1, 1, ui::KeyAt(0, 0), 1}, {fn, -1, 1, ui::KeyAt(0, 1), 1}, {fn, -1, 1, ui::KeyAt(0, 2), 1},               \
        {fn, -1, 1, ui::KeyAt(0, 3), 1}, {fn, -1, 1, ui::KeyAt(0, 4), 1}, {fn, -1, 1, ui::KeyAt(0, 5), 1},           \
        {fn, -1, 1, ui::KeyAt(0, 6), 1}, {fn, -1, 1, ui::KeyAt(0, 7), 1}, {fn, -1, 1, ui::KeyAt(0, 8), 1}

const ui::MenuItem kEditItems9[kEditFixed + 9] = {ACT_EDIT_ITEMS, ACT_ROW9(SelectEditKey)};
// Not const, because only the first 19 entries are given here; the row keys are added by
// kRowItemsMade.
ui::MenuItem kEditItems10[kEditFixed + 10] = {ACT_EDIT_ITEMS};
ui::MenuItem kEditItems12[kEditFixed + 12] = {ACT_EDIT_ITEMS};
const ui::MenuTab kEditMenu9 = {ACT_EDIT_MENU, kEditItems9};
const ui::MenuTab kEditMenu10 = {ACT_EDIT_MENU, kEditItems10};
const ui::MenuTab kEditMenu12 = {ACT_EDIT_MENU, kEditItems12};

// The key choice of the simple mode: frame steps, Cancel and the row keys.
void ChooseEditKey(int action, int key, const ui::MenuItem*) {
    const int slot = key & 15;
    if (action == ui::MENU_DRAW) {
        DrawEditRowKey(slot);
        return;
    }
    if (action != ui::MENU_INCREASE || slot >= KeysPerRow()) return;
    // Loads without saving, since SimpleLoop has saved the key before it opens this choice. The
    // same holds for the frame steps below.
    EditLoadKey(actEdit.EditFrame, slot, 0);
    g_key_chosen = true;
    ui::MenuEnd();
}
void ChoiceFrameOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int frames = std::max(1, GetActivityNumFrames(actEdit.EditActivityNum));
    // The two frame keys share this handler: the one in column 0 steps back and the other steps
    // on.
    const int direction = (key & 15) == 0 ? -1 : 1;
    EditLoadKey(((actEdit.EditFrame + direction) % frames + frames) % frames, actEdit.EditSlot, 1);
    Redraw();
}
#define ACT_CHOICE_ITEMS                                                                                              \
    {ChoiceFrameOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS},                             \
        {ChoiceFrameOpt, -1, 1, ui::KeyAt(4, 1), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},                             \
    {                                                                                                                 \
        CancelOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_CANCEL                                         \
    }
// Must equal the number of entries in ACT_CHOICE_ITEMS, as kEditFixed does for the editor's items.
constexpr int kChoiceFixed = 3;
const ui::MenuItem kChoiceItems9[kChoiceFixed + 9] = {ACT_CHOICE_ITEMS, ACT_ROW9(ChooseEditKey)};
ui::MenuItem kChoiceItems10[kChoiceFixed + 10] = {ACT_CHOICE_ITEMS};
ui::MenuItem kChoiceItems12[kChoiceFixed + 12] = {ACT_CHOICE_ITEMS};
const ui::MenuTab kChoiceMenu9 = {ACT_EDIT_MENU, kChoiceItems9};
const ui::MenuTab kChoiceMenu10 = {ACT_EDIT_MENU, kChoiceItems10};
const ui::MenuTab kChoiceMenu12 = {ACT_EDIT_MENU, kChoiceItems12};

// The row items of the 10 and 12-key tables, made once at start.
[[maybe_unused]] const bool kRowItemsMade = [] {
    // This initialiser has to stand below the tables, because objects of one source file are
    // initialised in the order of their definitions. The values 7 and 5 are the Locations settings
    // that go with 10 and 12 keys.
    FillActivityRowItems(kEditItems10, kEditFixed, 10, 7, SelectEditKey);
    FillActivityRowItems(kEditItems12, kEditFixed, 12, 5, SelectEditKey);
    FillActivityRowItems(kChoiceItems10, kChoiceFixed, 10, 7, ChooseEditKey);
    FillActivityRowItems(kChoiceItems12, kChoiceFixed, 12, 5, ChooseEditKey);
    return true;
}();

// Picks the table whose row has as many keys as KeysPerRow gives for the same setting, so each
// slot has a menu key.
const ui::MenuTab* EditMenu(int* count) {
    switch (int32_t(status.Locations)) {
    case 5: *count = ui::MenuCount(kEditItems12); return &kEditMenu12;
    case 7: *count = ui::MenuCount(kEditItems10); return &kEditMenu10;
    default: *count = ui::MenuCount(kEditItems9); return &kEditMenu9;
    }
}
const ui::MenuTab* ChoiceMenu(int* count) {
    switch (int32_t(status.Locations)) {
    case 5: *count = ui::MenuCount(kChoiceItems12); return &kChoiceMenu12;
    case 7: *count = ui::MenuCount(kChoiceItems10); return &kChoiceMenu10;
    default: *count = ui::MenuCount(kChoiceItems9); return &kChoiceMenu9;
    }
}

// Asks for the next key with the key choice: true when one was chosen.
bool ChooseKeyToDefine() {
    int count = 0;
    const ui::MenuTab* tab = ChoiceMenu(&count);
    // Cleared first, because Cancel ends the menu without touching it. After Cancel the edit place
    // may still have changed, since the frame steps load as they go.
    g_key_chosen = false;
    ui::MenuRun(tab, count, ui::PROMPT_CHOOSE_KEY_TO_DEFINE, 0, 1, 0);
    return g_key_chosen;
}

// ---------------------------------------------------------------- the simple mode (1023)

constexpr int kSimpleMenu = 1023;

void SimpleNextOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Tells SimpleLoop that the menu ended for another key and not through OK or Cancel, as it
    // sets no menu result.
    g_simple_next = true;
    ui::MenuEnd();
}

const ui::MenuItem kSimpleTypeItems[] = {
    {TypeOpt, ui::PROMPT_TYPE_OF_MESSAGE_LABEL, 2, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuItem kSimpleRecordItems[] = {
    {RecordOpt, -1, 1, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_RECORD_MESSAGE},
    {ListenOpt, -1, 1, ui::KeyAt(1, 2), ui::SM_MENU_KEY, ui::PROMPT_LISTEN_TO_RECORDING},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuItem kSimpleModifyItems[] = {
    {SimpleNextOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_CHOOSE_NEXT_KEY},
    {IconOpt, -1, 1, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {LabelOpt, -1, 1, ui::KeyAt(1, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {ColourOpt, -1, 1, ui::KeyAt(1, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuTab kSimpleTypeMenu = {kSimpleMenu, kSimpleTypeItems};
const ui::MenuTab kSimpleRecordMenu = {kSimpleMenu, kSimpleRecordItems};
const ui::MenuTab kSimpleModifyMenu = {kSimpleMenu, kSimpleModifyItems};

bool RunSimple(const ui::MenuTab& tab, int count, int title) {
    // A result left by an earlier menu would otherwise count as OK when this one ends without
    // setting any.
    ui::menuState.menu_result = 0;
    ui::MenuRun(&tab, count, title, 0, 1, 0);
    return ui::menuState.menu_result == ui::MENU_RESULT_OK;
}

// Leads through one key at a time: type, recording, icon, message, then the closing menu. Leaving
// a step early returns without saving this key, while keys finished before it are already stored.
void SimpleLoop() {
    ActivityEditKey& k = actEdit.EditKey;
    for (;;) {
        if (!RunSimple(kSimpleTypeMenu, ui::MenuCount(kSimpleTypeItems), ui::PROMPT_CHOOSE_MESSAGE_TYPE_THEN_OK)) return;
        if (k.recorded &&
            !RunSimple(kSimpleRecordMenu, ui::MenuCount(kSimpleRecordItems), ui::PROMPT_RECORD_THEN_LISTEN))
            return;
        // The icon is asked for only when the key has none. Leaving that choice without an icon
        // ends the whole sequence.
        if (!k.icon[0]) {
            ChooseKeyIcon();
            if (!k.icon[0]) return;
        }
        std::string buffer(ACT_EDIT_MESSAGE_MAX + 1, '\0');
        memcpy(buffer.data(), k.message.data(), k.message.size());
        int length = 0;
        if (!EditTextBuffer(ACT_EDIT_MESSAGE_MAX, buffer.data(), &length, ui::PromptText(ui::PROMPT_SPELL_MESSAGE_THEN_OK),
                            1, nullptr, 0))
            return;
        k.message.assign(buffer.data(), static_cast<size_t>(std::clamp(length, 0, ACT_EDIT_MESSAGE_MAX)));
        g_simple_next = false;
        const bool ok = RunSimple(kSimpleModifyMenu, ui::MenuCount(kSimpleModifyItems),
                                  ui::PROMPT_MODIFY_KEY_OR_CHOOSE_ANOTHER);
        if (g_simple_next) {
            // The key is saved before the choice, which loads the chosen key into the same working
            // copy. k refers to that copy, so the next round works on the new key.
            if (!EditSaveKey(-1) || !ChooseKeyToDefine()) return;
            continue;
        }
        if (ok) {
            speech::SpeechStop();
            EditSaveKey(-1);
        }
        return;
    }
}

void RunKeyEditor() {
    int count = 0;
    const ui::MenuTab* tab = EditMenu(&count);
    ui::menuState.menu_result = 0;
    ui::MenuRunLoop(tab, count, ui::MenuTitle(ui::PROMPT_CHOOSE_LOCATION_TO_MODIFY, ui::PROMPT_OR_CHANGE_MESSAGE), 0, 1, 0);
}

}  // namespace

// The key editor on activity a at frame f on row position slot (negative frame: the last
// edited activity at frame 0, slot 0).
void EditActivity(int a, int f, int slot) {
    const bool reopened = f < 0;
    if (reopened) {
        a = actEdit.EditActivityNum;
        f = 0;
        slot = 0;
    }
    if (a < 0 || a >= MAX_ACTIVITIES) return;
    // The frame count is taken as at least 1, so an activity without a header can still be opened
    // at frame 0. Other frames out of range fall back to 0, as slots do.
    if (f >= std::max(1, GetActivityNumFrames(a)) || f >= MAX_FRAMES) f = 0;
    if (slot < 0 || slot >= KeysPerRow()) slot = 0;
    actEdit.EditActivityNum = a;
    device::OutputWrite(1);
    EditLoadKey(f, slot, 1);
    // Moves logged for another activity must not be undone on this one.
    KeepEditMoves();
    plat::trace("activity", "editor %d frame %d", a, f);
    // The text entries of the editor show the spelling page: the screen it was opened from
    // comes back afterwards.
    uint8_t state[SCREEN_STATE_SIZE];
    SaveScreenState(state);
    // Compared after editing to find out whether the editor left the user on another page or mode,
    // in which case the saved screen has to come back.
    const int32_t page = status.CrntPage, mode = status.SpCom;
    // The editor names the activity in the box of the status strip: a menu it was opened
    // from (the activity manager) gets its box back as it was.
    ui::SavedArea box;
    ui::StatusBoxSave(box);
    if (frame::Globals.SimpleMode) {
        // When reopened, the simple mode first asks which key to define, and closes again if none
        // is chosen.
        if (!reopened || ChooseKeyToDefine()) SimpleLoop();
    } else {
        RunKeyEditor();
        // RunKeyEditor clears the result before its menu, so a Cancel found here comes from this
        // run.
        if (ui::menuState.menu_result == ui::MENU_RESULT_CANCEL) UndoEditMoves();
    }
    KeepEditMoves();
    g_undo.reset();
    // Resets the working copy but not EditActivityNum, which a later call with a negative frame
    // opens again.
    actEdit.EditKey = ActivityEditKey();
    device::OutputWrite(0);
    if (a == status.CrntActivity && GetActivityNumFrames(a) <= status.CrntActRow)
        frame::IntSettingSet(status.GetActivity, 1);
    // The cached top row shows the edited keys; it is kept only when the row is due to show an
    // activity in a layout that has one.
    if (!(status.GetActivity && LayoutHasActivityRow())) ui::IconCellsClearTopRow();
    actState.bActRowShown = 0;
    // The whole saved screen comes back if the simple mode ran or the page or mode changed.
    // Otherwise the key grid is redrawn, or, when the editor was opened from a menu, only the
    // status box is put back.
    if (frame::Globals.SimpleMode || status.SpCom != mode || status.CrntPage != page) {
        RestoreScreenState(state);
    } else if (frame::IconSequenceMode() && !ui::MenuActive()) {
        // The grid comes back with the row as it is now.
        ui::ClearScreen(0);
        RedrawKeys(0);
    } else if (ui::MenuActive()) {
        ui::StatusBoxRestore(box);
    }
    plat::trace("activity", "editor closed");
}

// ---------------------------------------------------------------- creating an activity

int NewActivity(const char* name, const char* icon) {
    // Returns the new number, or INVALID when no number is free or the header can't be written.
    // The header call also enters the activity at the front of the list, as a shown one.
    const int a = AllocActivityNumber();
    if (a < 0) {
        // Every number an activity can have is taken: nothing is written.
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_FREE_ACTIVITY_NUMBER);
        return INVALID;
    }
    if (WriteNewActivityHeader(icon, name, "", 1, 0, a, NO_COLOR, 0) < 1) return INVALID;
    // A limit of 0 allows one frame, which the header already counts, so this call serves to fill
    // frame 0. The source -1 names no frame to copy from.
    AddActivityFrame(a, 0, 1, -1);
    // The new entry at position 0 moves the others up by one, so the table kept by position has to
    // be rebuilt.
    BuildActivityIndex();
    plat::trace("activity", "%d created", a);
    return a;
}

namespace {

// Names, numbers and writes a new activity, then opens the key editor on it.
void CreateActivity() {
    char name[ACT_NAME_SIZE] = {};
    // Nothing has been written yet, so leaving the name entry creates no activity. Leaving the
    // icon choice does not stop the creation; the activity is then made without an icon.
    if (!EnterActivityName(ui::PROMPT_SPELL_NAME_FOR_NEW_ACTIVITY, name, sizeof name, INVALID)) return;
    char icon[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    if (ChooseIcon(-1, icon, sizeof icon, label, sizeof label, ui::PROMPT_CHOOSE_ICON_FOR_NEW_ACTIVITY,
                   ui::PROMPT_IF_NO_ICON_SELECT_CANCEL) != 1)
        icon[0] = 0;
    const int a = NewActivity(name, icon);
    if (a < 0) return;
    EditActivity(a, 0);
}

}  // namespace

void CreateActivityCmd() {
    plat::trace("activity", "create");
    if (!LayoutHasActivityRow()) {
        device::Rasp();
        return;
    }
    if (NumberOfActivities() >= MAX_ACTIVITIES) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_ONLY_4000_ACTIVITIES);
        return;
    }
    // Battery and room are checked before the user is asked to spell a name.
    if (!device::BatteryOkForSave() || !vocab::CheckVocSpace()) return;
    // The name and icon entries show screens of their own: the screen comes back afterwards.
    uint8_t state[SCREEN_STATE_SIZE];
    SaveScreenState(state);
    CreateActivity();
    ActivityRowCheck();
    RestoreScreenState(state);
}

// ---- the screen audit's openers (ui/menu_audit.h): the editors on an activity without keys
namespace {

// The number 3999 lies above those AllocActivityNumber hands out (0 to 3949), so the audit opens
// the editors on an activity without keys.
constexpr int kAuditActivity = MAX_ACTIVITIES - 1;

// Sets the layout for as long as open runs and then puts the old value back. It has to be copied
// into an int first, as the setting itself is overwritten.
void WithLocations(int locations, void (*open)()) {
    const int saved = status.Locations;
    frame::IntSettingSet(status.Locations, locations);
    open();
    frame::IntSettingSet(status.Locations, saved);
}
void AuditEditor() { EditActivity(kAuditActivity, 0); }
void AuditChoice() {
    // The key choice draws from actEdit, so the activity and an empty key are set up here;
    // EditActivity, which does this for the editor, is not called.
    actEdit.EditActivityNum = kAuditActivity;
    EditLoadKey(0, 0, 1);
    ChooseKeyToDefine();
}
// The value 1 takes the default branch of EditMenu, which is the 9-key table.
void AuditEdit9() { WithLocations(1, AuditEditor); }
void AuditEdit10() { WithLocations(7, AuditEditor); }
void AuditEdit12() { WithLocations(5, AuditEditor); }
void AuditChoice9() { WithLocations(1, AuditChoice); }
void AuditChoice10() { WithLocations(7, AuditChoice); }
void AuditChoice12() { WithLocations(5, AuditChoice); }
void AuditSimpleType() { RunSimple(kSimpleTypeMenu, ui::MenuCount(kSimpleTypeItems), ui::PROMPT_CHOOSE_MESSAGE_TYPE_THEN_OK); }
void AuditSimpleRecord() { RunSimple(kSimpleRecordMenu, ui::MenuCount(kSimpleRecordItems), ui::PROMPT_RECORD_THEN_LISTEN); }
void AuditSimpleModify() {
    RunSimple(kSimpleModifyMenu, ui::MenuCount(kSimpleModifyItems), ui::PROMPT_MODIFY_KEY_OR_CHOOSE_ANOTHER);
}
TOLVERN_MENU_AUDIT(kEditMenu9, "", AuditEdit9);
TOLVERN_MENU_AUDIT(kEditMenu10, "", AuditEdit10);
TOLVERN_MENU_AUDIT(kEditMenu12, "", AuditEdit12);
TOLVERN_MENU_AUDIT(kChoiceMenu9, "", AuditChoice9);
TOLVERN_MENU_AUDIT(kChoiceMenu10, "", AuditChoice10);
TOLVERN_MENU_AUDIT(kChoiceMenu12, "", AuditChoice12);
TOLVERN_MENU_AUDIT(kSimpleTypeMenu, "", AuditSimpleType);
TOLVERN_MENU_AUDIT(kSimpleRecordMenu, "", AuditSimpleRecord);
TOLVERN_MENU_AUDIT(kSimpleModifyMenu, "", AuditSimpleModify);

}  // namespace

}  // namespace vocab
