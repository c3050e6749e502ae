// The activity row: what it shows (the activity choice, the current activity's frame or the
// temporary activity's), its drawing and band, the press of its keys and the key functions that
// move between frames and activities.
#include "activity_row.h"

#include <cstring>
#include <string>

#include "activity.h"
#include "activity_edit.h"
#include "access/scan.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "keys.h"
#include "page.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "vocabfiles/VocMask.h"

namespace vocab {

using frame::status;

// Turns the row's state in status and actState into drawn keys, and turns key presses back into a
// change of activity or frame. The row shows the choice, a frame of the current activity, or a
// frame of a temporary activity, which goes before the other two. DrawActivityRow does nothing
// while bActRowShown is set, so code that changes the contents clears that flag or draws the
// choice directly and sets it. Drawing also refreshes KeyMaskedFlags and KeyChangedFlags. Choice
// drawing and key lookup both walk the directory from ActChoiceStart, passing over tool positions
// and activities that are not shown.
int32_t ActChoiceStart = -1;

const uint32_t ActBandColours[ACT_BAND_COLOURS] = {
    0x00FFFF, 0x6699FF, 0x66FF00, 0xFFCC99, 0x0000EE, 0xFF99CC, 0xFF3300, 0x009900, 0xDDDDDD,
};

namespace {

constexpr int kLabelFromMessage = 32;   // characters of a message that stand in for a missing label

// Locations 5 and 7 serve directly as key types. Any other value falls back to key type 1, so the
// result is a known index for the key pitch table.
int RowKeyType() {
    const int locations = status.Locations;
    return locations == 5 || locations == 7 ? locations : 1;
}

// A temporary activity overrides GetActivity: with GetActivity 1 and TempActivity 3 the row shows
// a frame of activity 3, not the choice.
bool ChoiceShown() { return status.GetActivity && actState.TempActivity < 0; }

// The flag has to be cleared first, because DrawActivityRow returns at once while it is set.
// Outside icon-sequence mode it stays clear, so the next call of DrawActivityRow can draw the new
// contents.
void RedrawRow() {
    actState.bActRowShown = 0;
    if (frame::IconSequenceMode()) DrawActivityRow(0, 0);
}

// The tool record of position k: its parts; false when the position is no tool.
struct Tool {
    std::string message;
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char label[DB_MAX_LABEL + 1] = {};
    uint32_t colour = NO_COLOR;
};
bool ReadTool(int k, Tool* tool) {
    const uint8_t key[2] = {ACT_TOOL_KEY, static_cast<uint8_t>(k)};
    char* message = nullptr;
    const int n = DbReadRecordInto(ACT_AREA, key, 2,
                                   {.message = &message, .iconName = tool->icon, .label = tool->label,
                                    .colour = &tool->colour});
    // The copy is bounded by the returned length, and the record's buffer can then be given back
    // at once.
    if (n > 0 && message) tool->message.assign(message, static_cast<size_t>(n));
    if (message) frame::BufFree(&message);
    // Length 0 still counts as a tool; a negative result means that the position is a place of the
    // choice.
    return n >= 0;
}

// Counts within the present row width, so KeysPerRow() minus this is the number of places left for
// activities.
int ToolCount() {
    int tools = 0;
    for (int k = 0; k < KeysPerRow(); ++k)
        if (bIsActTool(k)) ++tools;
    return tools;
}

// The walk of a choice over an index table: the activity position k shows, -1 when none.
int ActivityForKeyIn(int k, bool (*shown)(int), const uint16_t* table) {
    if (ActChoiceStart < 0 || k < 0 || k >= KeysPerRow()) return INVALID;
    // A tool shows no activity. Callers sort tools out first, as ActivityRowPress does with the
    // same test.
    if (bIsActTool(k)) {
        frame::AssertFailed("!bIsActTool(key)", __FILE__, __LINE__);
        return INVALID;
    }
    const int count = NumberOfActivities();
    int p = ActChoiceStart;
    // Positions before k that show activities each take one shown activity.
    for (int place = 0; place <= k; ++place) {
        // A tool uses up a position but no activity, so p stays. Example: start 0, a tool at
        // position 1 and directory position 1 not shown. For k = 2, place 0 takes p 0, place 1 is
        // passed over, and place 2 skips p 1 and returns table[2].
        if (bIsActTool(place)) continue;
        while (p < count && !shown(p)) ++p;
        // Fewer shown activities are left than the row has places: position k is empty.
        if (p >= count) return INVALID;
        if (place == k) return table[p];
        ++p;
    }
    return INVALID;
}

}  // namespace

// ---------------------------------------------------------------- band

uint32_t NextActivityBandColour(uint32_t colour) {
    // The top byte is dropped before comparing, since the list holds plain 24-bit colours. The
    // last entry wraps: from index 8, (8 + 1) % 9 gives index 0.
    const uint32_t rgb = colour & 0xFFFFFF;
    for (int i = 0; i < ACT_BAND_COLOURS; ++i)
        if (ActBandColours[i] == rgb) return ActBandColours[(i + 1) % ACT_BAND_COLOURS];
    return ActBandColours[1];
}

bool LayoutHasActivityRow() {
    const int locations = status.Locations;
    return locations == 1 || locations == 5 || locations == 7;
}

int ActivityBandHeight() {
    switch (int32_t(status.Locations)) {
    case 5: return 72;
    case 7: return 83;
    // Covers Locations 1 and also the layouts without an activity row, so callers that need a row
    // have to ask LayoutHasActivityRow.
    default: return 98;
    }
}

// The band starts at y 139. With height 98 the lower edge is 138 + 98 = 236, which makes 98 lines
// counting both edges.
void ClearActivityBand() {
    ui::FillRectColor(0, 139, 799, 138 + ActivityBandHeight(), static_cast<uint32_t>(int32_t(status.ActBgColor)) & 0xFFFFFF);
}

// Clearing the flag makes the next DrawActivityRow paint the keys again with the newly tinted
// bitmaps.
void SetActivityBackground() {
    ui::TintActivityBitmaps(static_cast<uint32_t>(int32_t(status.ActBgColor)));
    actState.bActRowShown = 0;
}

// ---------------------------------------------------------------- drawing

void ActivityKeyOrigin(int k, int* x, int* y) {
    *x = ui::KEY_GRID_LEFT + k * ui::KeyPitchWidth[RowKeyType()];
    *y = ui::KEY_GRID_TOP;
}

void DrawActivityKeyLook(int k, const ActivityKeyLook& look, int drawMode) {
    ui::KeyDef key;
    ui::KeyDefInit(&key);
    key.row = 0;
    key.column = k;
    key.keytype = RowKeyType();
    // A key with only a recording counts as present, and hidden wins over both. A key that fails
    // this test keeps no icon, label or colour from the look.
    const bool shown = (look.exists || look.recorded) && !look.hidden;
    key.defined = shown ? 1 : 0;
    key.empty_style = look.greyed ? ui::EMPTY_GREYED : ui::EMPTY_BLANK;
    if (shown) {
        key.color = look.colour;
        snprintf(key.icon, sizeof key.icon, "%s", look.icon ? look.icon : "");
        if (look.label && look.label[0]) {
            snprintf(key.label, sizeof key.label, "%s", look.label);
        } else if (look.message && look.messageLen > 0) {
            // The message comes with a length, so the copy is cut by count and ended here: 50
            // characters give 32 and a terminator at label[32]. The key's label field must hold at
            // least 33 bytes.
            const int n = look.messageLen < kLabelFromMessage ? look.messageLen : kLabelFromMessage;
            memcpy(key.label, look.message, static_cast<size_t>(n));
            key.label[n] = '\0';
        }
    }
    ui::DrawKey(&key, drawMode);
    // Greying a shown key works on the finished picture and so must follow DrawKey. A key that is
    // not shown gets its grey look through empty_style instead.
    if (shown && look.greyed) ui::GreyKeyAt(static_cast<uint8_t>(k), key.keytype, 0);
}

void DrawActivityRow(int maskView, int drawMode) {
    // Position 0 stands for the whole row here: when it is no activity-row key, nothing is drawn
    // and the flag stays clear.
    if (!LayoutHasActivityRow() || actState.bActRowShown || !bIsActRowKey(0)) return;
    const int kpr = KeysPerRow();
    memset(pageState.KeyMaskedFlags, 0, static_cast<size_t>(kpr));
    // The LED state is saved around the drawing, so each way out below this line has to restore
    // it, the early return for the choice included.
    access_methods::LedStateSave();
    if (ChoiceShown()) {
        // A start of -1 means that no choice has been set up yet; with activities in the directory
        // it begins at the first position.
        if (ActChoiceStart < 0 && NumberOfActivities() > 0) ActChoiceStart = 0;
        DrawActivityChoices(ActChoiceStart, 0, maskView, drawMode);
        access_methods::LedStateRestore();
        actState.bActRowShown = 1;
        return;
    }
    int a = 0, f = 0;
    GetActivityRowPos(&a, &f);
    // An activity or frame out of range is not read. The loop still runs with DB_ABSENT for each
    // key, which draws the row empty in place of its former contents.
    const bool valid = a >= 0 && a < MAX_ACTIVITIES && f >= 0 && f < MAX_FRAMES;
    for (int k = 0; k < kpr; ++k) {
        if (!bIsActRowKey(k)) continue;
        char* message = nullptr;
        char icon[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
        int recorded = 0;
        uint32_t colour = NO_COLOR;
        const int n = valid ? ReadActivityKey(a, f, k,
                                              {.message = &message, .iconName = icon, .label = label,
                                               .recorded = &recorded, .colour = &colour})
                            : DB_ABSENT;
        ActivityKeyLook look;
        look.exists = n >= 0;
        // A recording counts only when the record itself was read without error.
        look.recorded = n >= 0 && recorded;
        look.hidden = valid && ReadActivityKeyFlags(a, f, k);
        look.colour = colour;
        look.icon = icon;
        look.label = label;
        // Replaces a null message by an empty string, so the drawing gets a usable pointer even
        // when the record gave none.
        look.message = message ? message : "";
        look.messageLen = n > 0 ? n : 0;
        // A key the vocabulary masks hide: empty in the normal view (and not pressable), greyed
        // in the masking view so that the teacher sees which keys are masked.
        const bool masked = valid && (look.exists || look.recorded) && !look.hidden &&
                            vocabfiles::IsActKeyMasked(a, f, k) != 0;
        if (masked && maskView) {
            look.greyed = true;
        } else if (masked) {
            // Clearing both marks makes DrawActivityKeyLook treat the key as missing, while
            // KeyMaskedFlags remembers that it is masked and not simply empty.
            look.exists = look.recorded = false;
            pageState.KeyMaskedFlags[k] = 1;
        }
        DrawActivityKeyLook(k, look, drawMode);
        const bool live = (look.exists || look.recorded) && !look.hidden && !masked;
        // Set for every row key, so a mark left from the former contents goes back to 0 when the
        // key is now missing, hidden or masked, or when icon prediction is off.
        pageState.KeyChangedFlags[k] = live && frame::IconPredMode() != 0 ? 16 : 0;
        // The buffer can go only after the drawing, because look.message points into it.
        if (message) frame::BufFree(&message);
    }
    access_methods::LedStateRestore();
    actState.bActRowShown = 1;
}

void DrawActivityChoices(int start, int pageForward, int maskView, int drawMode) {
    const int kpr = KeysPerRow();
    // Tool positions stay fixed while paging, so one step forward covers only the remaining
    // places.
    const int places = kpr - ToolCount();
    const int count = NumberOfActivities();
    // Paging the choice forward draws it without the row: the masked marks of the keys shown
    // before are cleared here.
    memset(pageState.KeyMaskedFlags, 0, static_cast<size_t>(kpr));
    // The element after the table's last activity position tells whether a saved table is in use.
    // The shown test and the table are both chosen by it, so that p means the same directory
    // position in each.
    const bool saved = actState.SavedActivityIndexTable[MAX_ACTIVITIES] != 0;
    auto shown = [saved](int p) { return saved ? SavedActivityShownAt(p) : ActivityShownAt(p); };
    const uint16_t* table = saved ? actState.SavedActivityIndexTable : actState.ActivityIndexTable;
    if (start < 0) start = 0;
    // Example: 9 positions with one tool leave 8 places. With 20 activities, all shown, the start
    // goes from 0 to 8 to 16; the next step finds only 4 more, reaches the end and goes back to 0.
    if (pageForward && places > 0) {
        int moved = 0, p = start;
        while (p < count && moved < places) {
            if (shown(p)) ++moved;
            ++p;
        }
        // Past the last shown activity the choice starts again from the first.
        int next = p;
        while (next < count && !shown(next)) ++next;
        start = next >= count ? 0 : p;
    }
    // An empty directory stores -1, which makes the key lookups return INVALID straight away.
    ActChoiceStart = count > 0 ? start : -1;
    int p = start;
    for (int k = 0; k < kpr; ++k) {
        if (!bIsActRowKey(k)) continue;
        ActivityKeyLook look;
        Tool tool;
        char icon[DB_MAX_ICON_NAME + 1] = {}, name[ACT_NAME_SIZE] = {};
        // A tool record takes the position without moving p, so the activity due next appears at
        // the following place.
        if (ReadTool(k, &tool)) {
            // A hidden tool still keeps its position: it is drawn empty and no activity moves into
            // it.
            look.exists = !keysState.KeyGrid[k].Hidden;
            look.colour = tool.colour;
            look.icon = tool.icon;
            look.label = tool.label;
            // The look points into tool, icon and name, which live for one pass of the loop, so
            // the key has to be drawn before the pass ends.
            look.message = tool.message.c_str();
            look.messageLen = static_cast<int>(tool.message.size());
            look.greyed = look.exists && vocabfiles::IsActToolMasked(k) != 0;
        } else {
            while (p < count && !shown(p)) ++p;
            if (p < count) {
                const int a = table[p];
                uint32_t colour = NO_COLOR;
                ReadActivityHeader(a, nullptr, nullptr, nullptr, icon, name, nullptr, &colour, nullptr, nullptr);
                look.exists = true;
                look.colour = colour;
                look.icon = icon;
                look.label = name;
                // Hidden by the masks: the masking view greys what the teacher made invisible;
                // the normal view also greys an activity left without a usable key.
                if (status.VocabMasking)
                    look.greyed = !vocabfiles::IsActivityVisible(a) || (!maskView && !vocabfiles::IsActivityUnmasked(a));
                ++p;
            }
        }
        DrawActivityKeyLook(k, look, drawMode);
        // In the normal view a greyed key is also marked as masked. The masking view leaves the
        // mark clear, since it greys keys only to show their state.
        if (look.greyed && !maskView) pageState.KeyMaskedFlags[k] = 1;
        pageState.KeyChangedFlags[k] = look.exists && !look.greyed && frame::IconPredMode() != 0 ? 16 : 0;
    }
    plat::trace("activity", "choice from %d", int(ActChoiceStart));
}

// ---------------------------------------------------------------- presses

int GetActivityForKey(int k) {
    if (!status.GetActivity) frame::AssertFailed("status.GetActivity", __FILE__, __LINE__);
    const int count = NumberOfActivities();
    if (ActChoiceStart >= count && ActChoiceStart >= 0) {
        // The directory shrank under the choice: report it and find nothing.
        frame::AssertFailed("(ap != INVALID) && (ap < NumActivities)", __FILE__, __LINE__);
        return INVALID;
    }
    // Walks the live index table; GetSavedActivityForKey does the same walk over the saved one.
    return ActivityForKeyIn(k, ActivityShownAt, actState.ActivityIndexTable);
}

int GetSavedActivityForKey(int k) { return ActivityForKeyIn(k, SavedActivityShownAt, actState.SavedActivityIndexTable); }

void OpenActivityKey(int location) {
    const int a = GetActivityForKey(location);
    // An empty place, or an activity that is no longer in the directory, gives the buzz and leaves
    // the choice as it was.
    if (a < 0 || ActivityIndex(a) < 0) {
        device::Rasp();
        return;
    }
    frame::IntSettingSet(status.CrntActivity, a);
    frame::IntSettingSet(status.CrntActRow, 0);
    frame::IntSettingSet(status.GetActivity, 0);
    // Remembers the activity opened from the choice. SelectActivityFrame leaves this setting
    // alone, so ReturnFromActivity can come back here after a move to another activity.
    frame::IntSettingSet(status.StaticActivity, a);
    ui::IconCellsClearTopRow();
    plat::trace("activity", "%d opened", a);
    actState.bActRowShown = 0;
    DrawActivityRow(0, 0);
}

int ActivityRowPress(int location, char** message) {
    if (location < 0 || location >= KeysPerRow()) return DB_ABSENT;
    // Opening an activity is the whole effect of the press: DB_ABSENT tells the caller that there
    // is no message to output.
    if (ChoiceShown() && !bIsActTool(location)) {
        OpenActivityKey(location);
        return DB_ABSENT;
    }
    if (ChoiceShown()) {
        // A tool of the choice: its own message.
        const uint8_t key[2] = {ACT_TOOL_KEY, static_cast<uint8_t>(location)};
        return DbReadRecord(ACT_AREA, key, 2, {.message = message});
    }
    int a = 0, f = 0;
    GetActivityRowPos(&a, &f);
    // The range test must come first, so that the key's flags are read only for a valid activity
    // and frame.
    if (a < 0 || a >= MAX_ACTIVITIES || f < 0 || f >= MAX_FRAMES || ReadActivityKeyFlags(a, f, location))
        return DB_ABSENT;
    // A key the vocabulary masks hide is drawn empty and gives nothing, as a hidden key; the
    // masking screen still reads it to follow its link.
    if (!vocabfiles::maskState.bMaskingScreen && vocabfiles::IsActKeyMasked(a, f, location)) return DB_ABSENT;
    int recorded = 0;
    const int n = ReadActivityKey(a, f, location, {.message = message, .recorded = &recorded});
    // A negative result ends the press before a recording is queued or a use is counted.
    if (n < 0) return n;
    if (recorded) {
        // The activity number is split into its low 6 bits and the rest, followed by frame and
        // position. Activity 130 gives 130 & 63 = 2 and 130 >> 6 = 2, and 2 * 64 + 2 is 130 again.
        const uint8_t codes[4] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f),
                                  static_cast<uint8_t>(location)};
        speech::RspQueueKeyRecording(codes, 4, 'A');
    }
    // Comes last because promoting can move the key within its frame; the message and recording
    // codes above belong to the position that was pressed.
    if (status.PictPred) PromoteActivityKey(a, f, location);
    return n;
}

// ---------------------------------------------------------------- moving between activities

void SelectActivityFrame(int a, int temporary) {
    plat::trace("activity", "select %d %d", a, temporary);
    // Without the DynActTemp setting a temporary request is handled like a normal one and replaces
    // the current activity.
    const bool dynamic = temporary && status.DynActTemp;
    // Nothing is done when the activity is already on the row, so a repeated selection does not
    // throw the user back to its first frame.
    if (dynamic ? actState.TempActivity == a : (!ChoiceShown() && status.CrntActivity == a && actState.TempActivity < 0)) return;
    if (a < 0 || ActivityIndex(a) < 0) {
        device::Rasp();
        return;
    }
    if (dynamic) {
        // CrntActivity and CrntActRow are not touched, so ClearDynamicActivity gets the former row
        // back just by dropping the temporary activity.
        actState.TempActivity = a;
        actState.TempActFrame = 0;
    } else {
        actState.TempActivity = -1;
        frame::IntSettingSet(status.CrntActivity, a);
        frame::IntSettingSet(status.CrntActRow, 0);
        frame::IntSettingSet(status.GetActivity, 0);
        ui::IconCellsClearTopRow();
    }
    plat::trace("activity", "%d shown%s", a, dynamic ? " temporary" : "");
    RedrawRow();
}

void NextActivityFrame() {
    plat::trace("activity", "next frame");
    if (!frame::IconSequenceMode()) return;
    if (actState.TempActivity >= 0) {
        const int frames = GetActivityNumFrames(actState.TempActivity);
        // Wraps at the end: three frames run 0, 1, 2, 0. With no frames the index stays 0.
        actState.TempActFrame = actState.TempActFrame + 1 >= frames ? 0 : actState.TempActFrame + 1;
        RedrawRow();
        return;
    }
    if (ChoiceShown()) {
        // The next activities take the places: the pictures cached for them are of others.
        ui::IconCellsClearTopRow();
        DrawActivityChoices(ActChoiceStart, 1, 0, 0);
        // The choice was drawn directly and not through DrawActivityRow, so the flag is set here
        // to keep a later call from drawing it a second time.
        actState.bActRowShown = 1;
        return;
    }
    const int frames = GetActivityNumFrames(status.CrntActivity);
    frame::IntSettingSet(status.CrntActRow, status.CrntActRow + 1 >= frames ? 0 : status.CrntActRow + 1);
    if (NumberOfActivities() > 0) ui::IconCellsClearTopRow();
    RedrawRow();
}

void ResetActivityRow() {
    plat::trace("activity", "reset");
    if (!frame::IconSequenceMode()) return;
    // Must be read before the settings change, because the lines below make ChoiceShown true in
    // any case.
    const bool was_shown = ChoiceShown() && actState.bActRowShown;
    frame::IntSettingSet(status.StaticActivity, -1);
    actState.TempActivity = -1;
    frame::IntSettingSet(status.CrntActRow, 0);
    frame::IntSettingSet(status.GetActivity, 1);
    // The settings are reset even when the present layout or page has no activity row; only the
    // drawing is left out.
    if (!LayoutHasActivityRow() || !bIsActRowKey(0)) return;
    // The choice takes the places of the keys the row showed: their cached pictures go.
    ui::IconCellsClearTopRow();
    // A reset on a choice that is already visible pages it forward. Coming from an activity, the
    // choice starts at the first directory position.
    DrawActivityChoices(was_shown ? ActChoiceStart : 0, was_shown ? 1 : 0, 0, 0);
    actState.bActRowShown = 1;
}

void ReturnFromActivity() {
    plat::trace("activity", "return");
    if (status.DynActTemp || !frame::IconSequenceMode()) return;
    // Example: activity 4 was opened from the choice and 7 selected from there. The first return
    // selects 4 again; on the second, current and static are both 4, so the choice appears.
    if (status.StaticActivity != -1 && status.StaticActivity != status.CrntActivity)
        SelectActivityFrame(status.StaticActivity, 0);
    else
        ResetActivityRow();
}

void ActivityRowAfterAreaChange() {
    const int a = status.CrntActivity;
    // The open activity is kept only if its current frame exists in the new area: CrntActRow 2
    // needs at least 3 frames. Otherwise the row falls back to the choice.
    if (!status.GetActivity && a >= 0 && ActivityIndex(a) >= 0 && GetActivityNumFrames(a) > status.CrntActRow) {
        ui::IconCellsClearTopRow();
    } else {
        frame::IntSettingSet(status.GetActivity, 1);
        ActChoiceStart = NumberOfActivities() > 0 ? 0 : -1;
    }
    actState.TempActivity = -1;
    actState.bActRowShown = 0;
}

void ActivityRowCheck() {
    const int a = status.CrntActivity;
    // An open activity stays while the directory still lists it. A choice starts again from the
    // first position, as its old start may no longer fit the directory. Nothing is drawn here; the
    // cleared flag leaves that to the next draw.
    if (status.GetActivity || a < 0 || ActivityIndex(a) < 0) {
        frame::IntSettingSet(status.GetActivity, 1);
        ActChoiceStart = NumberOfActivities() > 0 ? 0 : -1;
    }
    actState.bActRowShown = 0;
}

// The function rows of MODIFY-ACTIVITY, ASSIGN-ACTIVITY-KEYS and CLOSE-ACTIVITY.
void ModifyActivityCmd() { AssignActivityKeysCmd(-1); }
// Leads from an activity back towards the choice; when the choice is already on the row and the
// return ends in ResetActivityRow, it pages on.
void NextActivityOrFrame() { ReturnFromActivity(); }

// Just drops the temporary activity and clears the flag; the current activity or the choice
// appears with the next DrawActivityRow.
void ClearDynamicActivity() {
    if (actState.TempActivity < 0) return;
    actState.TempActivity = -1;
    actState.bActRowShown = 0;
}

// ---------------------------------------------------------------- menu row items

void FillActivityRowItems(ui::MenuItem* items, int first, int count, int keytype, ui::OptionFn fn) {
    const int pitch = ui::KeyPitchWidth[keytype];
    for (int i = 0; i < count; ++i) {
        ui::MenuItem& item = items[first + i];
        item = {};
        item.opt_fn = fn;
        item.label = -1;
        item.buttons = 1;
        item.key = static_cast<uint8_t>(i);
        item.keytype = static_cast<uint8_t>(keytype);
        // Key type 1 is placed by its key byte, so x and y stay zero. The other types get the same
        // positions that ActivityKeyOrigin works out.
        if (keytype != 1) {
            item.x = ui::KEY_GRID_LEFT + i * pitch;
            item.y = ui::KEY_GRID_TOP;
        }
    }
}

const ui::MenuItem* ActivityRowTable(const ui::MenuItem* base9, int count9, const ui::MenuItem* base10,
                                     const ui::MenuItem* base12, int* count) {
    // The count grows with the row: 12 positions are 3 more than 9, and 10 are 1 more. Each table
    // passed in must therefore hold the same leading items plus its own number of row items.
    switch (int32_t(status.Locations)) {
    case 5: *count = count9 + 3; return base12;
    case 7: *count = count9 + 1; return base10;
    default: *count = count9; return base9;
    }
}

}  // namespace vocab
