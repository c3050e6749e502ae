// The mouse-action menus (movements, settings, buttons, continuous movement with its speed)
// and the calibration of the computer's screen size.
#include "mouse_menus.h"

#include <array>
#include <cstdio>

#include "access/mouse.h"
#include "display.h"
#include "display_keys.h"
#include "fonts.h"
#include "frame/Settings.h"
#include "menu.h"
#include "menu_audit.h"
#include "platform/trace.h"
#include "texts.h"
#include "ui/prompts.h"

namespace ui {

namespace {

using access_methods::MouseIcons;
using access_methods::MouseNames;

// A key of a choice menu: its place and the table row it offers.
struct ChoiceKey {
    uint8_t place;
    int row;
};

// The movements: the large moves ring a 5 x 5 square, the small moves its inner ring, the
// nudges a 3 x 3 ring on the right.
constexpr ChoiceKey kMoveKeys[] = {
    {KeyAt(0, 0), 14}, {KeyAt(0, 1), 15}, {KeyAt(0, 2), 0},  {KeyAt(0, 3), 1},  {KeyAt(0, 4), 2},
    {KeyAt(1, 0), 13}, {KeyAt(1, 1), 23}, {KeyAt(1, 2), 16}, {KeyAt(1, 3), 17}, {KeyAt(1, 4), 3},
    {KeyAt(1, 6), 31}, {KeyAt(1, 7), 24}, {KeyAt(1, 8), 25},
    {KeyAt(2, 0), 12}, {KeyAt(2, 1), 22}, {KeyAt(2, 3), 18}, {KeyAt(2, 4), 4},
    {KeyAt(2, 6), 30}, {KeyAt(2, 8), 26},
    {KeyAt(3, 0), 11}, {KeyAt(3, 1), 21}, {KeyAt(3, 2), 20}, {KeyAt(3, 3), 19}, {KeyAt(3, 4), 5},
    {KeyAt(3, 6), 29}, {KeyAt(3, 7), 28}, {KeyAt(3, 8), 27},
    {KeyAt(4, 0), 10}, {KeyAt(4, 1), 9},  {KeyAt(4, 2), 8},  {KeyAt(4, 3), 7},  {KeyAt(4, 4), 6},
};
constexpr int kNudgeLeftRow = 30;

// The settings: preset places, nudges and menu-bar menus on the first two rows, the menu steps
// on the third.
constexpr ChoiceKey kSettingKeys[] = {
    {KeyAt(0, 0), 0},  {KeyAt(0, 1), 1},  {KeyAt(0, 2), 2},  {KeyAt(0, 3), 22}, {KeyAt(0, 4), 14}, {KeyAt(0, 5), 15},
    {KeyAt(0, 6), 16}, {KeyAt(0, 7), 17}, {KeyAt(1, 0), 3},  {KeyAt(1, 1), 4},  {KeyAt(1, 2), 5},  {KeyAt(1, 3), 23},
    {KeyAt(1, 4), 18}, {KeyAt(1, 5), 19}, {KeyAt(1, 6), 20}, {KeyAt(1, 7), 21}, {KeyAt(2, 0), 6},  {KeyAt(2, 1), 7},
    {KeyAt(2, 2), 8},  {KeyAt(2, 3), 11}, {KeyAt(2, 4), 12}, {KeyAt(2, 5), 13}, {KeyAt(2, 6), 9},  {KeyAt(2, 7), 10},
};

constexpr ChoiceKey kButtonKeys[] = {
    {KeyAt(0, 0), 0}, {KeyAt(0, 1), 1}, {KeyAt(0, 2), 2}, {KeyAt(0, 3), 3},
    {KeyAt(0, 4), 4}, {KeyAt(0, 5), 5}, {KeyAt(0, 6), 6}, {KeyAt(0, 7), 7},
};

// The directions ring the key below the speed.
constexpr ChoiceKey kDirectionKeys[] = {
    {KeyAt(2, 3), 7}, {KeyAt(2, 4), 0}, {KeyAt(2, 5), 1}, {KeyAt(3, 3), 6},
    {KeyAt(3, 5), 2}, {KeyAt(4, 3), 5}, {KeyAt(4, 4), 4}, {KeyAt(4, 5), 3},
};

constexpr int kIconKeyType = 1;

// The result of the running choice menu (-1 until a key is chosen), the direction and speed of
// the continuous-movement menu (the speed kept between uses).
int g_mouse_choice = -1;
int g_mouse_direction = -1;
int g_mouse_speed = access_methods::MOUSE_SPEED_MIN;

template <size_t N>
int RowAt(const ChoiceKey (&keys)[N], int place) {
    for (const ChoiceKey& k : keys)
        if (k.place == place) return k.row;
    return -1;
}

// Draws an icon key of a choice menu at its menu item's place with a label and icon.
void MouseActionKeyDraw(int place, int label, const char* icon) {
    KeyDef key;
    KeyDefInit(&key);
    key.defined = 1;
    key.row = place >> 4;
    key.column = place & 15;
    key.keytype = kIconKeyType;
    key.no_cache = 1;
    const int index = MenuFindKey(place, -1);
    const MenuTab* table = MenuCurrentTable();
    if (index >= 0 && table) {
        key.x = table->menu_ptr[index].x;
        key.y = table->menu_ptr[index].y;
    }
    snprintf(key.label, sizeof key.label, "%s", TXT[label] ? TXT[label] : "");
    snprintf(key.icon, sizeof key.icon, "%s", icon);
    DrawKey(&key, 1);
}

// The option of a choice key: drawn from its row, chosen: the row is the result.
template <size_t N>
void ChoiceOption(int action, int place, const ChoiceKey (&keys)[N], const int* labels, const char* const* icons) {
    const int row = RowAt(keys, place);
    if (row < 0) return;
    if (action == MENU_DRAW) MouseActionKeyDraw(place, labels[row], icons[row]);
    if (action == MENU_INCREASE) {
        g_mouse_choice = row;
        MenuEnd();
    }
}

void MoveOption(int action, int key, const MenuItem*) {
    ChoiceOption(action, key, kMoveKeys, MouseNames.move, MouseIcons.move);
    if (action != MENU_DRAW || RowAt(kMoveKeys, key) != kNudgeLeftRow) return;
    // The caption of the nudge keys, in a grey strip above them.
    constexpr int left = 528, top = 176, right = 792, bottom = 206;
    FillRectColor(left, top, right, bottom, 0xDDDDDD);
    DrawTextInRect(0xDDDDDD, 0x000000, 3, TXT[PROMPT_NUDGE_MOVES],
                   plat::Rect{left, top, right + 1, bottom + 1}, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
    MenuTracePanel(left, top, right, bottom, "nudge caption");
}
void SettingOption(int action, int key, const MenuItem*) {
    ChoiceOption(action, key, kSettingKeys, MouseNames.setting, MouseIcons.setting);
}
void ButtonOption(int action, int key, const MenuItem*) {
    ChoiceOption(action, key, kButtonKeys, MouseNames.button, MouseIcons.button);
}
void DirectionOption(int action, int key, const MenuItem*) {
    const int row = RowAt(kDirectionKeys, key);
    if (row < 0) return;
    if (action == MENU_DRAW) MouseActionKeyDraw(key, MouseNames.direction[row], MouseIcons.direction[row]);
    if (action == MENU_INCREASE) {
        g_mouse_direction = row;
        MenuEnd();
    }
}

void SpeedOption(int action, int key, const MenuItem*) {
    if (action == MENU_INCREASE && g_mouse_speed < access_methods::MOUSE_SPEED_MAX) ++g_mouse_speed;
    if (action == MENU_DECREASE && g_mouse_speed > access_methods::MOUSE_SPEED_MIN) --g_mouse_speed;
    char text[8];
    snprintf(text, sizeof text, "%d", g_mouse_speed);
    MenuShowValue(key, text);
}

// The items of a choice menu: one icon key per table key, then Cancel at (4, 8).
template <size_t N>
constexpr std::array<MenuItem, N + 1> ChoiceItems(const ChoiceKey (&keys)[N], OptionFn option) {
    std::array<MenuItem, N + 1> items{};
    for (size_t i = 0; i < N; ++i) items[i] = MenuItem{option, -1, 1, keys[i].place, kIconKeyType};
    items[N] = CancelItem(KeyAt(4, 8));
    return items;
}

constexpr auto kMouseMoveItems = ChoiceItems(kMoveKeys, MoveOption);
constexpr auto kMouseSettingItems = ChoiceItems(kSettingKeys, SettingOption);
constexpr auto kMouseButtonItems = ChoiceItems(kButtonKeys, ButtonOption);

constexpr std::array<MenuItem, 10> MakeGoItems() {
    std::array<MenuItem, 10> items{};
    items[0] = MenuItem{SpeedOption, PROMPT_MOUSE_SPEED, 2, KeyAt(0, 3), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP};
    for (size_t i = 0; i < 8; ++i) items[i + 1] = MenuItem{DirectionOption, -1, 1, kDirectionKeys[i].place, kIconKeyType};
    items[9] = CancelItem(KeyAt(4, 8));
    return items;
}
constexpr auto kMouseGoItems = MakeGoItems();

const MenuTab kMouseMoveMenu = {0, kMouseMoveItems.data()};
const MenuTab kMouseSettingMenu = {0, kMouseSettingItems.data()};
const MenuTab kMouseButtonMenu = {0, kMouseButtonItems.data()};
const MenuTab kMouseGoMenu = {0, kMouseGoItems.data()};

int RunChoice(const MenuTab* table, int count, int title) {
    g_mouse_choice = -1;
    IconCellsClearAll();
    MenuRun(table, count, title, 1, 1, 0);
    plat::trace("mouse", "menu choice %d", g_mouse_choice);
    return g_mouse_choice;
}

// ---------------------------------------------------------------- calibration

// How far the computer's pointer went from the corner, and whether the corner was taken.
int g_calibrate_x = 0, g_calibrate_y = 0;
bool g_calibrate_started = false;

int LargeStep() { return frame::status.RemoteType == 0 ? 81 : 270; }
int SmallStep() { return frame::status.RemoteType == 0 ? 11 : 36; }

void CalibrateStep(int action, int* coordinate, int step) {
    if (action != MENU_INCREASE) return;
    *coordinate += step;
    access_methods::MouseGoto(g_calibrate_x, g_calibrate_y);
}
void LargeDownOption(int action, int, const MenuItem*) { CalibrateStep(action, &g_calibrate_y, LargeStep()); }
void SmallDownOption(int action, int, const MenuItem*) { CalibrateStep(action, &g_calibrate_y, SmallStep()); }
void LargeRightOption(int action, int, const MenuItem*) { CalibrateStep(action, &g_calibrate_x, LargeStep()); }
void SmallRightOption(int action, int, const MenuItem*) { CalibrateStep(action, &g_calibrate_x, SmallStep()); }

// The instructions, in a grey panel over the grid's middle rows.
constexpr int kInstructionsLeft = 5, kInstructionsTop = 328, kInstructionsRight = 794, kInstructionsBottom = 500;
void InstructionsOption(int action, int, const MenuItem*) {
    if (action != MENU_DRAW) return;
    FillRectColor(kInstructionsLeft, kInstructionsTop, kInstructionsRight, kInstructionsBottom, 0xDDDDDD);
    DrawTextInRect(0xDDDDDD, 0x000000, 7, TXT[PROMPT_CALIBRATE_MOUSE_INSTRUCTIONS],
                   plat::Rect{kInstructionsLeft + 8, kInstructionsTop, kInstructionsRight - 7, kInstructionsBottom + 1},
                   plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK, 3);
    MenuTracePanel(kInstructionsLeft, kInstructionsTop, kInstructionsRight, kInstructionsBottom, "instructions");
}

// Restart: back to the corner. Drawn the first time, it puts the pointer there.
void RestartOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW && g_calibrate_started) return;
    if (action != MENU_DRAW && action != MENU_INCREASE) return;
    g_calibrate_started = true;
    g_calibrate_x = g_calibrate_y = 0;
    access_methods::MouseGoto(0, 0);
}

void CalibrateOk(int action, int key, const MenuItem* item) {
    if (action != MENU_INCREASE) return;
    if (frame::status.RemoteType == 0) {
        frame::IntSettingSet(frame::status.IBMwidth, g_calibrate_x);
        frame::IntSettingSet(frame::status.IBMheight, g_calibrate_y);
    } else {
        frame::IntSettingSet(frame::status.MACwidth, g_calibrate_x);
        frame::IntSettingSet(frame::status.MACheight, g_calibrate_y);
    }
    plat::trace("mouse", "calibrated %d %d", g_calibrate_x, g_calibrate_y);
    MenuOk(action, key, item);
}

constexpr int kWideKey = SM_MENU_KEY;
const MenuItem kCalibrateItems[] = {
    {LargeDownOption, -1, 1, KeyAt(0, 0), kWideKey, PROMPT_LARGE_MOVE_DOWN},
    {SmallDownOption, -1, 1, KeyAt(1, 0), kWideKey, PROMPT_SMALL_MOVE_DOWN},
    {LargeRightOption, -1, 1, KeyAt(0, 3), kWideKey, PROMPT_LARGE_MOVE_RIGHT},
    {SmallRightOption, -1, 1, KeyAt(1, 3), kWideKey, PROMPT_SMALL_MOVE_RIGHT},
    // Its panel covers its key: the instructions stand in the key's place.
    {InstructionsOption, -1, 1, KeyAt(2, 0), SM_MENU_KEY},
    {RestartOption, -1, 1, KeyAt(4, 6), SM_MENU_KEY, PROMPT_RESTART_CALIBRATION},
    {CalibrateOk, -1, 1, KeyAt(4, 8), SM_MENU_KEY, PROMPT_OK},
    CancelItem(KeyAt(4, 7)),
};
const MenuTab kCalibrateMenu = {0, kCalibrateItems};

void AuditMouseMoveMenu() { MouseMoveMenu(); }
void AuditMouseSettingMenu() { MouseSettingMenu(); }
void AuditMouseButtonMenu() { MouseButtonMenu(); }
void AuditMouseGoMenu() {
    int direction = -1, speed = 0;
    MouseGoMenu(&direction, &speed);
}
TOLVERN_MENU_AUDIT(kMouseMoveMenu, "", AuditMouseMoveMenu);
TOLVERN_MENU_AUDIT(kMouseSettingMenu, "", AuditMouseSettingMenu);
TOLVERN_MENU_AUDIT(kMouseButtonMenu, "", AuditMouseButtonMenu);
TOLVERN_MENU_AUDIT(kMouseGoMenu, "", AuditMouseGoMenu);
TOLVERN_MENU_AUDIT(kCalibrateMenu, "", MouseCalibrate);

}  // namespace

int MouseMoveMenu() {
    return RunChoice(&kMouseMoveMenu, static_cast<int>(kMouseMoveItems.size()), PROMPT_SELECT_MOUSE_MOVEMENT);
}

int MouseSettingMenu() {
    return RunChoice(&kMouseSettingMenu, static_cast<int>(kMouseSettingItems.size()), PROMPT_SELECT_MOUSE_SETTING);
}

int MouseButtonMenu() {
    return RunChoice(&kMouseButtonMenu, static_cast<int>(kMouseButtonItems.size()),
                     PROMPT_SELECT_MOUSE_BUTTON_ACTION);
}

bool MouseGoMenu(int* direction, int* speed) {
    g_mouse_direction = -1;
    IconCellsClearAll();
    MenuRun(&kMouseGoMenu, static_cast<int>(kMouseGoItems.size()), PROMPT_SET_MOUSE_SPEED_THEN_DIRECTION, 1, 1, 0);
    plat::trace("mouse", "menu direction %d speed %d", g_mouse_direction, g_mouse_speed);
    if (direction) *direction = g_mouse_direction;
    if (speed) *speed = g_mouse_speed;
    return g_mouse_direction >= 0;
}

void MouseCalibrate() {
    g_calibrate_x = g_calibrate_y = 0;
    g_calibrate_started = false;
    MenuRun(&kCalibrateMenu, MenuCount(kCalibrateItems), PROMPT_CALIBRATE_MOUSE_TITLE, 1, 1, 0);
}

}  // namespace ui
