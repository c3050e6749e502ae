// The activity lists: choosing one activity (menu 1003) and selecting several (menu 1053), both
// 36 activity keys to a screen in directory order, and the ravu zerav's exclusion list built on
// the second.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "activity.h"
#include "activity_manager.h"
#include "dbase.h"
#include "device/tones.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "free_space.h"
#include "vocabfiles/ravu.h"

namespace vocab {

namespace {

// Columns of the activity grid. Places are laid out and read back with this same number, so
// ActListPosition and both menu builders depend on it.
constexpr int kActListColumns = 9;
// Also the index at which the activity keys start in g_act_choose_items, so it must match the
// entries BuildActChooseMenu sets one by one.
constexpr int kActChooseControls = 3;   // Previous Items, More Items, Cancel
constexpr int kActListControls = 6;     // Select All, Unselect All, Previous, More, Cancel, OK

// The running list: the screen shown and, for the multi-select list, the caller's selection.
struct ActListState {
    int screen = 0;
    int chosen = INVALID;
    // Stays 0 unless the OK key ends the menu, so any other way out counts as a cancel.
    int confirmed = 0;
    // One byte per directory position, nonzero when selected. The buffer belongs to the caller and
    // is set only while ActivityListMenu runs.
    uint8_t* selected = nullptr;
};
// Both lists share this one state and reset it on opening, so a list must not be opened while
// another is running.
ActListState g_act_list;

// The directory position of the list key at a key place of the screen shown.
int ActListPosition(int key) { return (key >> 4) * kActListColumns + (key & 15) + ACT_LIST_SCREEN * g_act_list.screen; }

// The keys of the screen shown (the last screen may have fewer than 36).
int ActListKeysOnScreen() {
    // With 80 activities, screen 2 has 80 - 72 = 8 keys. The clamp gives a full screen 36 and
    // keeps the count from going below zero.
    return std::clamp(NumberOfActivities() - ACT_LIST_SCREEN * g_act_list.screen, 0, ACT_LIST_SCREEN);
}

// One activity key at its place: its icon, its name as label and its colour; greyed when
// selected.
void DrawActListKey(int key, int p, bool greyed) {
    const int a = ActivityAtIndex(p);
    ui::KeyDef def;
    ui::KeyDefInit(&def);
    def.defined = 1;
    def.keytype = 1;
    def.row = key >> 4;
    def.column = key & 15;
    def.no_cache = 1;   // the grid's places hold other icons once the list is gone
    // Colour and name get start values because the result of the header read is not checked.
    uint32_t colour = NO_COLOR;
    char name[ACT_NAME_SIZE] = {};
    ReadActivityHeader(a, nullptr, nullptr, nullptr, def.icon, name, nullptr, &colour, nullptr, nullptr);
    snprintf(def.label, sizeof def.label, "%s", name);
    def.color = colour;
    ui::DrawKey(&def, 0);
    // Greying is given only the place and not the key's definition, so it comes after the key is
    // drawn.
    if (greyed) ui::GreyKeyAt(key, 1, 0);
}

// Steps the screen shown by direction, wrapping.
void StepActListScreen(int direction) {
    const int screens = ActivityListScreens(NumberOfActivities());
    // The remainder of a negative number is negative in C++, so the screen count is added before
    // the second remainder. From screen 0 of 3, a step of -1 gives -1, then 2, the last screen.
    g_act_list.screen = ((g_act_list.screen + direction) % screens + screens) % screens;
}

// ---------------------------------------------------------------- one activity (1003)

ui::MenuItem g_act_choose_items[kActChooseControls + ACT_LIST_SCREEN];
const ui::MenuTab kChooseActivityMenu = {ACT_CHOOSE_MENU, g_act_choose_items};

// The controls come first in the item array, so a smaller count cuts off only the unused activity
// keys at its end.
int ActChooseItemCount() { return kActChooseControls + ActListKeysOnScreen(); }

void ActChooseKeyOpt(int action, int key, const ui::MenuItem*) {
    const int p = ActListPosition(key);
    // Ignores a place past the last activity, which has no directory entry to draw or choose.
    if (p >= NumberOfActivities()) return;
    if (action == ui::MENU_DRAW) {
        DrawActListKey(key, p, false);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // Keeps the activity's number, not its directory position, since the number is what
    // ChooseActivity returns.
    g_act_list.chosen = ActivityAtIndex(p);
    ui::MenuEnd();
}

void ActChooseStepOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Column 6 is Previous Items here and column 7 is More Items. With a single screen the step
    // wraps back to the same one.
    StepActListScreen((key & 15) == 6 ? -1 : 1);
    // The new screen may hold fewer keys, so the item count is set again before the redraw.
    ui::MenuSetCurrent(&kChooseActivityMenu, ActChooseItemCount());
    ui::MenuRedraw();
}

void ActChooseCancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_act_list.chosen = INVALID;
    ui::MenuEnd();
}

void BuildActChooseMenu() {
    g_act_choose_items[0] = {ActChooseStepOpt, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_act_choose_items[1] = {ActChooseStepOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_act_choose_items[2] = {ActChooseCancelOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_CANCEL};
    // All 36 places are built once and serve every screen, because the handler works out the
    // activity from the place and the current screen. Item k = 12 lands in row 1, column 3.
    for (int k = 0; k < ACT_LIST_SCREEN; ++k)
        g_act_choose_items[kActChooseControls + k] =
            ui::MenuItem{ActChooseKeyOpt, -1, 1, ui::KeyAt(k / kActListColumns, k % kActListColumns), 1, 0};
}

// ---------------------------------------------------------------- several activities (1053)

ui::MenuItem g_act_select_items[kActListControls + ACT_LIST_SCREEN];
const ui::MenuTab kActivityListMenu = {ACT_LIST_MENU, g_act_select_items};

int ActSelectItemCount() { return kActListControls + ActListKeysOnScreen(); }

void ActSelectKeyOpt(int action, int key, const ui::MenuItem*) {
    const int p = ActListPosition(key);
    // The second test keeps the index inside the selection buffer when the directory is longer
    // than ACT_SELECTION_SIZE.
    if (p >= NumberOfActivities() || p >= ACT_SELECTION_SIZE) return;
    if (action == ui::MENU_DRAW) {
        DrawActListKey(key, p, g_act_list.selected[p] != 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // The toggle goes straight into the caller's buffer, so Cancel does not undo it. Callers must
    // look at the result before they use the selection.
    g_act_list.selected[p] = g_act_list.selected[p] ? 0 : 1;
    ui::MenuRedraw();
}

void ActSelectControlOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int count = std::min(NumberOfActivities(), ACT_SELECTION_SIZE);
    // The key's column tells the controls apart, so these cases must agree with the places in
    // BuildActSelectMenu. Previous and More are at 5 and 6 here, one column left of their places
    // in the single-choice list.
    switch (key & 15) {
    // Marks the activities of every screen, not only the one shown.
    case 0: std::fill(g_act_list.selected, g_act_list.selected + count, 1); break;
    case 2: std::fill(g_act_list.selected, g_act_list.selected + count, 0); break;
    case 5:
    case 6:
        // The screens move only when there is more than one.
        if (count <= ACT_LIST_SCREEN) return;
        StepActListScreen((key & 15) == 5 ? -1 : 1);
        break;
    default: return;
    }
    ui::MenuSetCurrent(&kActivityListMenu, ActSelectItemCount());
    ui::MenuRedraw();
}

void ActSelectOkOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_act_list.confirmed = 1;
    ui::MenuEnd();
}

void ActSelectCancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_act_list.confirmed = 0;
    ui::MenuEnd();
}

void BuildActSelectMenu() {
    g_act_select_items[0] = {ActSelectControlOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_SELECT_ALL_ITEMS};
    g_act_select_items[1] = {ActSelectControlOpt, -1, 1, ui::KeyAt(4, 2), ui::SM_MENU_KEY, ui::PROMPT_UNSELECT_ALL_ITEMS};
    g_act_select_items[2] = {ActSelectControlOpt, -1, 1, ui::KeyAt(4, 5), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_act_select_items[3] = {ActSelectControlOpt, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_act_select_items[4] = {ActSelectCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL};
    g_act_select_items[5] = {ActSelectOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK};
    for (int k = 0; k < ACT_LIST_SCREEN; ++k)
        g_act_select_items[kActListControls + k] =
            ui::MenuItem{ActSelectKeyOpt, -1, 1, ui::KeyAt(k / kActListColumns, k % kActListColumns), 1, 0};
}

}  // namespace

// Rounds up: 36 activities need one screen, 37 need two. The minimum of 1 also keeps
// StepActListScreen from dividing by zero on an empty directory.
int ActivityListScreens(int count) { return std::max(1, (count + ACT_LIST_SCREEN - 1) / ACT_LIST_SCREEN); }

int ChooseActivity(int prompt) {
    if (NumberOfActivities() <= 0) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_ACTIVITIES_DEFINED);
        return INVALID;
    }
    // Starts at screen 0 with INVALID chosen, which is the result unless an activity key is
    // pressed.
    g_act_list = ActListState();
    BuildActChooseMenu();
    ui::MenuRun(&kChooseActivityMenu, ActChooseItemCount(), prompt, 0, 1, 0);
    plat::trace("activity", "chosen %d", g_act_list.chosen);
    return g_act_list.chosen;
}

// Returns 1 only after OK; 0 covers Cancel, an empty directory and a failed space check. Entries
// already set in the buffer show as greyed keys when the list opens.
int ActivityListMenu(int prompt, uint8_t* selected) {
    if (!vocab::CheckVocSpace()) return 0;
    if (NumberOfActivities() <= 0) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_ACTIVITIES_DEFINED);
        return 0;
    }
    g_act_list = ActListState();
    g_act_list.selected = selected;
    BuildActSelectMenu();
    ui::MenuRun(&kActivityListMenu, ActSelectItemCount(), prompt, 0, 1, 0);
    // Drops the pointer, as the caller's buffer may be gone once this returns.
    g_act_list.selected = nullptr;
    plat::trace("activity", "list %s", g_act_list.confirmed ? "ok" : "cancel");
    return g_act_list.confirmed;
}

void ListActivitiesForRavu() {
    const int count = std::min(NumberOfActivities(), ACT_SELECTION_SIZE);
    if (count <= 0) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_ACTIVITIES_DEFINED);
        return;
    }
    std::vector<uint8_t> selected(ACT_SELECTION_SIZE, 0);
    std::vector<int> numbers(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) {
        // The list works by position but exclusions are kept by activity number, so the numbers
        // are noted before the menu runs.
        numbers[static_cast<size_t>(p)] = ActivityAtIndex(p);
        selected[static_cast<size_t>(p)] = vocabfiles::RavuIsExcluded(numbers[static_cast<size_t>(p)], vocabfiles::RAVU_ACTIVITY) ? 1 : 0;
    }
    // The menu changes the selection in place, so this copy is what shows afterwards which entries
    // differ.
    const std::vector<uint8_t> before = selected;
    if (!ActivityListMenu(ui::PROMPT_ACTIVITIES_TO_EXCLUDE_FROM_RAVU, selected.data())) return;
    for (int p = 0; p < count; ++p) {
        const size_t i = static_cast<size_t>(p);
        // Only entries that changed are excluded or included; an activity toggled twice is left
        // alone.
        if (selected[i] == before[i]) continue;
        if (selected[i])
            vocabfiles::RavuExcludeItem(numbers[i], vocabfiles::RAVU_ACTIVITY);
        else
            vocabfiles::RavuIncludeItem(numbers[i], vocabfiles::RAVU_ACTIVITY);
    }
}

// ---- the screen audit's openers (ui/menu_audit.h): the lists on the activities there are, or
// on one made for the audit
namespace {

constexpr int kListAuditActivity = MAX_ACTIVITIES - 3;

void ActListAuditRun(void (*open)()) {
    // The header is written only when the directory is empty, and made is true only if that
    // succeeded. The clean-up below therefore never deletes an activity that was there before.
    const bool made = NumberOfActivities() == 0 &&
                      WriteNewActivityHeader("", "Audit", "", 1, 0, kListAuditActivity, NO_COLOR, -1) >= 1;
    open();
    if (made) {
        DeleteActivity(kListAuditActivity);
        // Rebuilds the directory after the delete, so that it does not go on listing the removed
        // activity.
        BuildActivityIndex();
    }
}
void ActChooseAuditOpen() { ChooseActivity(ui::PROMPT_CHOOSE_ACTIVITY); }
// The selection is thrown away here, so whatever is marked during the audit has no effect on the
// activities.
void ActSelectAuditOpen() {
    std::vector<uint8_t> selected(ACT_SELECTION_SIZE, 0);
    ActivityListMenu(ui::PROMPT_SELECT_ACTIVITIES_TO_SAVE, selected.data());
}
void ActChooseAudit() { ActListAuditRun(ActChooseAuditOpen); }
void ActSelectAudit() { ActListAuditRun(ActSelectAuditOpen); }
TOLVERN_MENU_AUDIT(kChooseActivityMenu, "", ActChooseAudit);
TOLVERN_MENU_AUDIT(kActivityListMenu, "", ActSelectAudit);

}  // namespace

}  // namespace vocab
