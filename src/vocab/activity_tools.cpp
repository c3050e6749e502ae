// The tool editor of the activity row: a row position holds either a place of the activity
// choice or a fixed tool key (record 'L', position of area 7) with its own message, icon,
// label and colour; the grid key's Hidden property hides a tool in the choice.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "activity.h"
#include "activity_edit.h"
#include "activity_row.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/buffer.h"
#include "device/tones.h"
#include "iconcats.h"
#include "keys.h"
#include "page.h"
#include "page_cmds.h"
#include "platform/trace.h"
#include "store.h"
#include "textentry.h"
#include "ui/colour.h"
#include "ui/display_keys.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace vocab {

using frame::status;

namespace {

// Edits one row position at a time on a working copy. AssignActivityKeysCmd takes the given
// position or lets the user pick one, LoadTool fills the g_ variables from its record, and
// RunToolMenu opens the menu for a tool or for an activity place. The option functions work on
// these shared variables, so LoadTool has to run before a menu opens. SaveTool writes or deletes
// the record on OK and when going to the next position. The Hidden property is the exception: it
// changes in KeyGrid at once, so Cancel has to put the old value back.
constexpr int kToolMenu = 1079;
constexpr int kPlaceMenu = 1087;
constexpr int kToolMessageMax = 240;
constexpr int kLabelMax = 32;

// Holds its parts by value, so a plain assignment is enough to keep a copy for undo or to empty
// the editor.
struct ToolBuffers {
    std::string message;
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char label[DB_MAX_LABEL + 1] = {};
    uint32_t colour = NO_COLOR;
};

int g_position = 0;
// Chooses between the two menus and decides whether SaveTool writes a record or deletes it.
bool g_is_tool = false;
int g_hidden_before = 0;     // the grid key's Hidden property when the editor opened
int g_hidden_kept = 0;       // its value while the position is an activity place
ToolBuffers g_tool;
// Meaningful only while g_tool_cleared is set.
ToolBuffers g_tool_undo;
bool g_tool_cleared = false;
// Tells AssignActivityKeysCmd, after the menu has closed, to go round again with a newly picked
// position.
bool g_next_position = false;

void LoadTool(int position) {
    g_position = position;
    // Starts from empty buffers, so that a position without a record does not show parts of the
    // one edited before.
    g_tool = ToolBuffers();
    g_tool_cleared = false;
    const uint8_t key[2] = {ACT_TOOL_KEY, static_cast<uint8_t>(position)};
    char* message = nullptr;
    const int n = DbReadRecordInto(ACT_AREA, key, 2,
                                   {.message = &message, .iconName = g_tool.icon, .label = g_tool.label,
                                    .colour = &g_tool.colour});
    g_is_tool = n >= 0;
    // The cut at 240 characters matters to ToolMessageOpt, which copies the whole message into a
    // buffer of 241 bytes.
    if (n > 0 && message) g_tool.message.assign(message, static_cast<size_t>(std::min(n, kToolMessageMax)));
    if (message) frame::BufFree(&message);
    g_hidden_before = keysState.KeyGrid[position].Hidden;
    // Starts equal to the present value, so a position that opens as a place and is turned into a
    // tool keeps the Hidden value it had.
    g_hidden_kept = g_hidden_before;
}

// Writes the position: a tool with a message, else no record.
void SaveTool() {
    const uint8_t key[2] = {ACT_TOOL_KEY, static_cast<uint8_t>(g_position)};
    // A tool needs a message: with an empty one the record is deleted even if an icon or label is
    // set, and the position goes back to being an activity place.
    if (g_is_tool && !g_tool.message.empty()) {
        const int result = DbReplaceRecord(
            ACT_AREA, key, 2,
            {.message = g_tool.message.data(), .messageLen = static_cast<int>(g_tool.message.size()),
             .iconName = g_tool.icon, .label = g_tool.label, .colour = g_tool.colour, .markB = 1});
        if (result == DB_FULL) ShowDatabaseFull();
    } else {
        DbDeleteRecord(ACT_AREA, key, 2);
    }
    // The row may now show something else at this position, so the next DrawActivityRow must not
    // take it as already drawn.
    actState.bActRowShown = 0;
    plat::trace("activity", "row position %d %s", g_position, g_is_tool && !g_tool.message.empty() ? "tool" : "place");
}

void Redraw() {
    if (ui::MenuActive()) ui::MenuRedraw();
}

// Declared ahead because the item tables name these functions, while AssignAsOpt reaches the same
// tables through ShowMenuOfKind.
void AssignAsOpt(int action, int key, const ui::MenuItem*);
void ToolMessageOpt(int action, int key, const ui::MenuItem*);
void ToolClearOpt(int action, int key, const ui::MenuItem*);
void ToolIconOpt(int action, int key, const ui::MenuItem*);
void ToolLabelOpt(int action, int key, const ui::MenuItem*);
void ToolColourOpt(int action, int key, const ui::MenuItem*);
void NextPositionOpt(int action, int key, const ui::MenuItem*);
void ToolHiddenOpt(int action, int key, const ui::MenuItem*);
void ToolOkOpt(int action, int key, const ui::MenuItem*);
void ToolCancelOpt(int action, int key, const ui::MenuItem*);

const ui::MenuItem kToolItems[] = {
    {AssignAsOpt, ui::PROMPT_ASSIGN_KEY_AS, 2, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {ToolMessageOpt, -1, 1, ui::KeyAt(1, 0), 8, ui::PROMPT_ENTER_ASSIGNMENT},
    {ToolClearOpt, -1, 1, ui::KeyAt(0, 8), ui::SM_MENU_KEY, 0},
    {ToolIconOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {ToolLabelOpt, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {ToolColourOpt, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    {NextPositionOpt, -1, 1, ui::KeyAt(4, 4), 8, ui::PROMPT_CHOOSE_NEXT_KEY},
    {ToolHiddenOpt, ui::PROMPT_HIDE_SHOW_THIS_KEY, 2, ui::KeyAt(3, 5), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {ToolOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {ToolCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
// The items shared with the tool menu have the same grid positions in both tables, so these keys
// stay put when the kind is switched.
const ui::MenuItem kPlaceItems[] = {
    {AssignAsOpt, ui::PROMPT_ASSIGN_KEY_AS, 2, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {NextPositionOpt, -1, 1, ui::KeyAt(4, 4), 8, ui::PROMPT_CHOOSE_NEXT_KEY},
    {ToolOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {ToolCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kToolMenuTab = {kToolMenu, kToolItems};
const ui::MenuTab kPlaceMenuTab = {kPlaceMenu, kPlaceItems};

// Swaps the table inside the menu loop that is already running; RunToolMenu picks the first table
// by the same flag.
void ShowMenuOfKind() {
    if (g_is_tool)
        ui::MenuSetCurrent(&kToolMenuTab, ui::MenuCount(kToolItems));
    else
        ui::MenuSetCurrent(&kPlaceMenuTab, ui::MenuCount(kPlaceItems));
    ui::MenuAuditTraceRun(ui::MenuCurrentTable());  // the other kind's table, in place of the one before
    ui::MenuDrawAll(1);
}

void AssignAsOpt(int action, int key, const ui::MenuItem*) {
    // There are just two kinds, so both directions flip the flag. Other actions, such as drawing,
    // fall through to showing the present value.
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) {
        g_is_tool = !g_is_tool;
        if (g_is_tool) {
            // An activity place is never left hidden by the switch. Example: a tool with Hidden 1
            // becomes a place, which keeps the 1 aside and sets 0; switching back to a tool sets 1
            // again.
            vocab::KeyIntSet(keysState.KeyGrid[g_position].Hidden, g_hidden_kept);
        } else {
            g_hidden_kept = keysState.KeyGrid[g_position].Hidden;
            vocab::KeyIntSet(keysState.KeyGrid[g_position].Hidden, 0);
        }
        ShowMenuOfKind();
        // The full redraw in ShowMenuOfKind also draws this item, so its value needs no separate
        // update.
        return;
    }
    ui::MenuShowValue(key, ui::PromptText(g_is_tool ? ui::PROMPT_TOOL : ui::PROMPT_ACTIVITY));
}

void ToolMessageOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        const int x = ui::KEY_GRID_LEFT + 2 * ui::KeyPitchWidth[0] + 4, y = ui::KEY_GRID_TOP + ui::KeyPitchHeight[0] + 16;
        DrawMessagePreviewPanel(x, y, ui::SCREEN_WIDTH - 10, y + 55, g_tool.message.c_str());
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    char buffer[kToolMessageMax + 1] = {};
    // The buffer starts zeroed and the message has at most 240 characters, so the byte after the
    // copied text is still the terminator.
    memcpy(buffer, g_tool.message.data(), g_tool.message.size());
    int length = 0;
    // The message is replaced only when the entry is accepted. The length is held to 0 to 240,
    // which keeps the limit that the copy above relies on.
    if (EditTextBuffer(kToolMessageMax, buffer, &length, ui::PromptText(ui::PROMPT_ENTER_ASSIGNMENT_THEN_OK), 1, nullptr, 0))
        g_tool.message.assign(buffer, static_cast<size_t>(std::clamp(length, 0, kToolMessageMax)));
    Redraw();
}

void ToolClearOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, ui::SM_MENU_KEY,
                        ui::PromptText(g_tool_cleared ? ui::PROMPT_UNDO_CLEAR_KEY : ui::PROMPT_CLEAR_KEY_CONTENTS), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // The key switches between clear and undo. Undo brings back message, icon, label and colour
    // together, so anything entered after the clear is lost. OK while cleared deletes the record,
    // because the message is empty.
    if (g_tool_cleared) {
        g_tool = g_tool_undo;
    } else {
        g_tool_undo = g_tool;
        g_tool = ToolBuffers();
    }
    g_tool_cleared = !g_tool_cleared;
    Redraw();
}

void ToolIconOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char name[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    // Only the icon is taken over; the label that comes with the choice is dropped, so the tool's
    // own label stays as it was.
    if (ChooseIcon(-1, name, sizeof name, label, sizeof label, ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON) == 1)
        snprintf(g_tool.icon, sizeof g_tool.icon, "%s", name);
    Redraw();
}

void ToolLabelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char buffer[kLabelMax + 1];
    // A longer stored label is cut to 32 characters here, but g_tool.label changes only if the
    // entry is accepted.
    snprintf(buffer, sizeof buffer, "%s", g_tool.label);
    int length = 0;
    if (EditTextBuffer(kLabelMax, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_LABEL), 0, nullptr, 0))
        snprintf(g_tool.label, sizeof g_tool.label, "%.*s", std::clamp(length, 0, kLabelMax), buffer);
    Redraw();
}

void ToolColourOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The preview follows the row's own rule: the label if there is one, else the first 32
    // characters of the message.
    const std::string preview = g_tool.label[0] ? std::string(g_tool.label) : g_tool.message.substr(0, kLabelMax);
    ui::PickKeyColor(preview.c_str(), g_tool.icon, &g_tool.colour);
    Redraw();
}

void ToolHiddenOpt(int action, int key, const ui::MenuItem*) {
    // Written straight to the key grid and not to g_tool, so clearing the tool or undoing that
    // does not affect it.
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE)
        vocab::KeyIntSet(keysState.KeyGrid[g_position].Hidden, keysState.KeyGrid[g_position].Hidden ? 0 : 1);
    ui::MenuShowValue(key, ui::PromptText(keysState.KeyGrid[g_position].Hidden ? ui::PROMPT_HIDE : ui::PROMPT_SHOW));
}

void NextPositionOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Saving comes first, because the next LoadTool overwrites the working copy. A Cancel at the
    // next position therefore no longer undoes this one.
    SaveTool();
    g_next_position = true;
    ui::MenuEnd();
}

void ToolOkOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    SaveTool();
    // The result is set before MenuEnd; RunToolMenu has reset it to 0 beforehand.
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
    ui::MenuEnd();
}

void ToolCancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The Hidden property is the one edit already in effect, so it alone needs putting back. The
    // working copy is simply not saved.
    vocab::KeyIntSet(keysState.KeyGrid[g_position].Hidden, g_hidden_before);
    ui::menuState.menu_result = ui::MENU_RESULT_CANCEL;
    ui::MenuEnd();
}

// The user presses a key of the row; presses elsewhere buzz and are waited for again.
int PickRowPosition() {
    ui::EditorHide();
    // The mode is switched to icon sequence for the picking and put back before returning, so the
    // caller finds SpCom unchanged.
    const int mode = status.SpCom;
    frame::IntSettingSet(status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    ui::MenuSetMessage(ui::PROMPT_SELECT_KEY_TO_VIEW_OR_MODIFY, 0);
    ui::MenuDrawMessage();
    frame::IntSettingSet(status.GetActivity, 1);
    // A start of -1, when no choice has been set up yet, is drawn from the first directory
    // position.
    DrawActivityChoices(ActChoiceStart >= 0 ? ActChoiceStart : 0, 0, 0, 0);
    int code = -1;
    for (;;) {
        code = WaitPageInput();
        // Accepts 0 up to one less than the row width; with 9 keys a code of 9 or a negative one
        // gives the buzz and another wait.
        if (code >= 0 && code < KeysPerRow()) break;
        device::Rasp();
    }
    frame::IntSettingSet(status.SpCom, mode);
    return code;
}

void RunToolMenu() {
    char title[ui::MAX_MENU_MSG + 1];
    // The prompt text is the format string and must fit two int arguments, the number 1 and the
    // position counted from 1: position 4 passes 1 and 5.
    snprintf(title, sizeof title, ui::PromptText(ui::PROMPT_ASSIGNMENT_FOR), 1, g_position + 1);
    ui::menuState.menu_result = 0;
    // Cleared before each run, so that a menu closed by OK or Cancel does not repeat the loop
    // because of an earlier request.
    g_next_position = false;
    if (g_is_tool)
        ui::MenuRunLoop(&kToolMenuTab, ui::MenuCount(kToolItems),
                        ui::MenuTitleText(title, ui::PromptText(ui::PROMPT_ASSIGN_ACTIVITY_KEY)), 0, 1, 0);
    else
        ui::MenuRunLoop(&kPlaceMenuTab, ui::MenuCount(kPlaceItems),
                        ui::MenuTitleText(title, ui::PromptText(ui::PROMPT_ASSIGN_ACTIVITY_KEY)), 0, 1, 0);
}

}  // namespace

void AssignActivityKeysCmd(int position) {
    plat::trace("activity", "tool editor %d", position);
    if (!LayoutHasActivityRow()) {
        device::Rasp();
        return;
    }
    // Checked before any screen state changes, so a refusal needs nothing restored.
    if (!device::BatteryOkForSave()) return;
    uint8_t state[SCREEN_STATE_SIZE];
    // Saved once, ahead of the loop, so that the screen from before the first pick comes back
    // however many positions are edited.
    SaveScreenState(state);
    const bool editor_shown = ui::EditorIsVisible();
    for (;;) {
        const int k = position >= 0 ? position : PickRowPosition();
        if (k < 0 || k >= MAX_KEYS_PER_FRAME) break;
        LoadTool(k);
        plat::trace("activity", "row tool editor %d", k);
        RunToolMenu();
        if (!g_next_position) break;
        // A position given by the caller counts for the first pass only; from now on the user
        // picks.
        position = -1;
    }
    actState.bActRowShown = 0;
    RestoreScreenState(state);
    // Picking a position hid the message window.
    if (editor_shown && !ui::EditorIsVisible()) ui::EditorShow();
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// Uses the last row position and forces the kind after loading, so the tool menu opens whatever
// the record there says.
void AuditTool() {
    LoadTool(KeysPerRow() - 1);
    g_is_tool = true;
    RunToolMenu();
}
// The same with the kind forced to an activity place, which opens the other menu.
void AuditPlace() {
    LoadTool(KeysPerRow() - 1);
    g_is_tool = false;
    RunToolMenu();
}
TOLVERN_MENU_AUDIT(kToolMenuTab, "", AuditTool);
TOLVERN_MENU_AUDIT(kPlaceMenuTab, "", AuditPlace);

}  // namespace

}  // namespace vocab
