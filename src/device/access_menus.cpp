// The access-method menus: the chooser of the 36 access methods (a group menu and its list
// menus, each row key showing the method's description) and the eight settings menus, one per
// kind of method. Every change is stored in the settings at once and re-arms scanning; Cancel
// puts back the whole settings record as it stood when the menu opened.
#include "access_menus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "access/headptr.h"
#include "access/scan.h"
#include "comm/BTModule.h"
#include "comm/bt_menus.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "platform/trace.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace device {

namespace {

using access_methods::AccessMethods;
using frame::status;

// ---------------------------------------------------------------- values

// The menu texts of the scan rate table's 22 entries.
constexpr const char* kRateTexts[22] = {".01", ".10", ".20", ".30", ".40", ".50", ".60", ".70", ".80", ".90", "1.0",
                                        "1.1", "1.2", "1.3", "1.4", "1.5", "1.7", "2.0", "2.5", "3.0", "4.0", "5.0"};

// An index outside 0 to 21 is pulled to the nearest end, so a stored 25 reads as entry 21, "5.0",
// and does not run past the table.
const char* rate_text(int index) { return kRateTexts[std::clamp(index, 0, 21)]; }

void show_number(int key, int value) {
    // Sixteen bytes hold the longest int, eleven characters with its sign, and the terminator.
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    ui::MenuShowValue(key, text);
}

// Anything but increase and decrease counts as no step, so callers can add the result without
// testing the action again.
int step(int action) { return action == ui::MENU_INCREASE ? 1 : action == ui::MENU_DECREASE ? -1 : 0; }

// A change: held to [low, high], stored, scanning re-armed, the value shown again.
void change(frame::IntSetting& setting, int value, int low, int high) {
    // The clamp is what stops a step at the end of a range: at 21 an increase asks for 22 and
    // stores 21. It also pulls a stored value that was out of range back into it at the first
    // change.
    IntSettingSet(setting, std::clamp(value, low, high));
    access_methods::ScanStart(0);
}

// The setting is an index into the rate texts, not a time. low is the smallest index the item may
// reach, and zeroIsOff makes index 0 read as Off where it would otherwise read ".01". A draw only
// shows the value and stores nothing.
void rate_option(frame::IntSetting& setting, int action, int key, int low, bool zeroIsOff) {
    if (action != ui::MENU_DRAW) change(setting, setting + step(action), low, 21);
    // The setting is read again after the change, so the text shows the clamped value and not the
    // one asked for.
    ui::MenuShowValue(key, zeroIsOff && setting == 0 ? ui::TXT[ui::PROMPT_OFF] : rate_text(setting));
}

// This is not a toggle: increase sets 1 and any other action except a draw sets 0, so repeating
// the same action leaves the value as it is.
void on_off_option(frame::IntSetting& setting, int action, int key) {
    if (action != ui::MENU_DRAW) change(setting, action == ui::MENU_INCREASE ? 1 : 0, 0, 1);
    ui::MenuShowValue(key, ui::TXT[setting ? ui::PROMPT_ON : ui::PROMPT_OFF]);
}

void number_option(frame::IntSetting& setting, int action, int key, int low, int high) {
    if (action != ui::MENU_DRAW) change(setting, setting + step(action), low, high);
    show_number(key, setting);
}

// 3 is the SelTech value for which AccessSettingsMenuSelect picks the pointer menu; the two must
// change together.
bool pointer_method() { return status.SelTech == 3; }

// ---------------------------------------------------------------- items

void ScanSpeedOption(int action, int key, const ui::MenuItem*) { rate_option(status.ScanSpeed, action, key, 1, false); }
// Here index 0 is a real choice and reads ".01", while the scanning speed stops at index 1, ".10".
void AccTimeOption(int action, int key, const ui::MenuItem*) { rate_option(status.AccTime, action, key, 0, false); }
void ReleaseTimeOption(int action, int key, const ui::MenuItem*) { rate_option(status.ReleaseTime, action, key, 0, false); }
// With index 0 meaning Off, the shortest repeat that can be chosen is index 1, ".10".
void AutoRepeatOption(int action, int key, const ui::MenuItem*) { rate_option(status.AutoRepeat, action, key, 0, true); }
void ActivationDelayOption(int action, int key, const ui::MenuItem*) {
    rate_option(status.ActivationDelay, action, key, 0, true);
}
void PredSelOption(int action, int key, const ui::MenuItem*) { on_off_option(status.PredSel, action, key); }
void AutoRestartOption(int action, int key, const ui::MenuItem*) { on_off_option(status.AutoRestart, action, key); }
void ScreenAsSwitchOption(int action, int key, const ui::MenuItem*) { on_off_option(status.ScreenAsSwitch, action, key); }
void HighlightOption(int action, int key, const ui::MenuItem*) { on_off_option(status.Highlight, action, key); }
void RescansOption(int action, int key, const ui::MenuItem*) { number_option(status.Rescans, action, key, 0, 10); }
void HorizAdjustOption(int action, int key, const ui::MenuItem*) { number_option(status.HorizAdjust, action, key, 0, 10); }
void VertAdjustOption(int action, int key, const ui::MenuItem*) { number_option(status.VertAdjust, action, key, 0, 10); }
// Averaging starts at 1, so it cannot be stepped to zero as the other number items can.
void AveragingOption(int action, int key, const ui::MenuItem*) { number_option(status.Averaging, action, key, 1, 5); }

// The pointer's acceptance time goes down to 0 only with manual selection.
void AccTimeHpOption(int action, int key, const ui::MenuItem*) {
    // The && binds before the ?:, so the lower bound is 0 when both conditions hold and 2
    // otherwise. Bound 2 is an index and reads ".20"; SelectionTypeOption keeps the same limit
    // when the selection turns automatic.
    rate_option(status.AccTimeHp, action, key, pointer_method() && status.Manual ? 0 : 2, false);
}

void CancelTimeOption(int action, int key, const ui::MenuItem*) {
    // The steps of five are worked out on a copy and then clamped to 0 to 30 by change. A stored
    // 28 goes up to 33 and is held at 30; a stored 3 goes down to -2 and is held at 0.
    int value = status.ScanResetTime;
    if (action == ui::MENU_INCREASE && value < 30) value += 5;
    if (action == ui::MENU_DECREASE && value >= 1) value -= 5;
    if (action != ui::MENU_DRAW) change(status.ScanResetTime, value, 0, 30);
    if (status.ScanResetTime == 0) ui::MenuShowValue(key, ui::TXT[ui::PROMPT_OFF]);
    else show_number(key, status.ScanResetTime);
}

void SelectionTypeOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        // Stored before the test below, which must see the new selection type.
        change(status.Manual, action == ui::MENU_INCREASE ? 1 : 0, 0, 1);
        // Automatic selection needs an acceptance time of two steps at least.
        if (!status.Manual && status.AccTimeHp < 2) {
            // Going from manual with index 0 (".01") to automatic raises the time to index 2
            // (".20"), the lower bound AccTimeHpOption uses for automatic selection.
            IntSettingSet(status.AccTimeHp, 2);
            // The pointer menu shows the acceptance time in another item, so the whole menu is
            // drawn again. That draw comes back here with a draw action and shows this item's
            // value too, which is why the function returns at once.
            ui::MenuDrawAll(0);
            return;
        }
    }
    ui::MenuShowValue(key, ui::TXT[status.Manual ? ui::PROMPT_MANUAL : ui::PROMPT_AUTO]);
}

void ActivateUserKeysOption(int action, int key, const ui::MenuItem*) {
    // Stored directly and not through change, so switching the user keys does not restart
    // scanning.
    if (action != ui::MENU_DRAW) IntSettingSet(status.HPUserKeys, action == ui::MENU_INCREASE ? 1 : 0);
    ui::MenuShowValue(key, ui::TXT[status.HPUserKeys ? ui::PROMPT_ON : ui::PROMPT_OFF]);
}

// The pointer colours in their order, as colour words.
constexpr uint32_t kPointerColours[8] = {0x000000, 0x777777, 0x00FFFF, 0x0000FF, 0x00CC00, 0xFF0000, 0xCC00CC, 0xDDDDDD};
constexpr int kFirstPointerColour = 3;   // red: what the cursor takes for a colour off the list

// The index of the cursor's colour: HpColor's place in the list, or red for a colour off it
// (the default setting, white, is one), as the cursor itself is coloured.
int pointer_colour_index() {
    // The comparison is on the whole colour word, so a colour that differs in a single bit counts
    // as off the list.
    for (int i = 0; i < 8; ++i)
        if (kPointerColours[i] == static_cast<uint32_t>(status.HpColor)) return i;
    return kFirstPointerColour;
}

void PointerColorOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        // A step from a colour off the list starts at red, index 3: an increase gives index 4,
        // 0x00CC00, and a decrease index 2, 0x00FFFF. At either end of the list the clamp keeps
        // the colour.
        const int index = std::clamp(pointer_colour_index() + step(action), 0, 7);
        IntSettingSet(status.HpColor, static_cast<int32_t>(kPointerColours[index]));
        // The call is given no colour, so the new one has to be in the settings before it.
        access_methods::PointerSetCursorColor();
    }
    // The swatch is the item's value: it lies in the item's own value box, as a value text would,
    // and shows the colour the cursor has.
    ui::MenuShowValue(key, "");
    // The black rectangle is one pixel larger on every side than the coloured one and so leaves a
    // frame around it. The coordinates are fixed for the item's place at KeyAt(3, 3) in
    // kPointerItems; if the item moves there, they must move too.
    ui::FillRectColor(379, 457, 421, 475, ui::BLACK);
    // The index is looked up again and the list's colour drawn, not HpColor itself, so a colour
    // off the list gives a red swatch.
    ui::FillRectColor(380, 458, 420, 474, kPointerColours[pointer_colour_index()]);
}

void FieldOfViewOption(int action, int key, const ui::MenuItem*) {
    static constexpr int kNames[3] = {ui::PROMPT_FIELD_LOW, ui::PROMPT_FIELD_MIDDLE, ui::PROMPT_FIELD_HIGH};
    if (action != ui::MENU_DRAW) {
        // The old value is kept so that a step against either end, such as a decrease at 0, brings
        // neither the wait box nor a restart of scanning.
        const int before = status.FieldOfView;
        IntSettingSet(status.FieldOfView, std::clamp(before + step(action), 0, 2));
        if (status.FieldOfView != before) {
            // The box is local to this block, so it exists for the whole of the ScanStart call and
            // ends right after it.
            ui::ProgressBox wait(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
            access_methods::ScanStart(0);
        }
    }
    // Clamped again for reading: a draw shows the stored value without correcting it, and one
    // outside 0 to 2 would index past the three names.
    ui::MenuShowValue(key, ui::TXT[kNames[std::clamp<int>(status.FieldOfView, 0, 2)]]);
}

// Released: the press that chose the item must not act, so its release is read first.
void UseKeyReleaseOption(int action, int key, const ui::MenuItem*) {
    // The wait runs only when the setting is about to change from off to on. An increase when it
    // is already on, or in test mode, leaves the setting alone and only shows it.
    if (action == ui::MENU_INCREASE && !status.UseKeyRelease && !ui::TestModeOn()) {
        for (;;) {
            // Input that comes before the release is read here and dropped; only a code with the
            // release bit ends the loop.
            const int code = ui::InputWait(ui::IW_MENU);
            if (code & ui::KEY_RELEASE) break;
        }
        IntSettingSet(status.UseKeyRelease, 1);
    } else if (action == ui::MENU_DECREASE) {
        IntSettingSet(status.UseKeyRelease, 0);
    }
    ui::MenuShowValue(key, ui::TXT[status.UseKeyRelease ? ui::PROMPT_RELEASED : ui::PROMPT_PUSHED]);
}

void ModifyScanPatternOption(int action, int, const ui::MenuItem*) {
    // Draw and decrease also reach this handler, and a key that opens a menu must react to
    // neither.
    if (action != ui::MENU_INCREASE) return;
    ScanPatternMenu();
    // The pattern menu has drawn over this one.
    ui::MenuRedraw();
}

// Shown only with a Bluetooth module: opens the Bluetooth switch menu, then this menu again.
void BtSwitchOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The Bluetooth menu becomes the current menu while it runs, so the table and count are noted
    // first and put back after it. The count cannot be taken from the table's size, because it may
    // have been shortened to hide the last item.
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    comm::BtSwitchMenu();
    ui::MenuSetCurrent(table, count);
    ui::MenuResume();
    ui::MenuRedraw();
}

void ChooseAccessMethodOption(int action, int, const ui::MenuItem*);
// OK has nothing to store, since each item wrote its change when it was made.
void AccessSettingsOk(int action, int key, const ui::MenuItem* item) { ui::MenuOk(action, key, item); }
// Declared ahead because the item tables below name the handler, while its body comes after them.
void AccessSettingsCancel(int action, int key, const ui::MenuItem* item);

constexpr ui::MenuItem kAccessChoose = KeyItem(ChooseAccessMethodOption, ui::PROMPT_CHOOSE_DIFFERENT_ACCESS_METHOD, ui::KeyAt(0, 0));
constexpr ui::MenuItem kAccessOk = KeyItem(AccessSettingsOk, ui::PROMPT_OK, ui::KeyAt(4, 8));
constexpr ui::MenuItem kAccessCancel = KeyItem(AccessSettingsCancel, ui::PROMPT_CANCEL, ui::KeyAt(4, 7));
// This must stay the last entry of each table that has it: AccessSettingsMenuSelect hides it
// without a Bluetooth module by passing a count one smaller, which drops whatever stands last.
constexpr ui::MenuItem kAccessBtSwitch = KeyItem(BtSwitchOption, ui::PROMPT_BLUETOOTH_SWITCH, ui::KeyAt(3, 6));
// Four timing items one below the other in column 0. TIMES(1) fills rows 1 to 4 and leaves row 0
// to the key that chooses another method.
#define TIMES(first)                                                            \
    ValueItem(ScanSpeedOption, ui::PROMPT_SCANNING_SPEED, ui::KeyAt(first, 0)),         \
        ValueItem(AccTimeOption, ui::PROMPT_ACCEPTANCE_TIME, ui::KeyAt(first + 1, 0)),  \
        ValueItem(ReleaseTimeOption, ui::PROMPT_RELEASE_TIME, ui::KeyAt(first + 2, 0)), \
        ValueItem(AutoRepeatOption, ui::PROMPT_AUTO_REPEAT, ui::KeyAt(first + 3, 0))

const ui::MenuItem kOneSwitchItems[] = {
    kAccessChoose, TIMES(1),
    ValueItem(PredSelOption, ui::PROMPT_PREDICTIVE_SELECTION, ui::KeyAt(1, 3)),
    ValueItem(ActivationDelayOption, ui::PROMPT_ACTIVATION_DELAY, ui::KeyAt(2, 3)),
    ValueItem(AutoRestartOption, ui::PROMPT_SCAN_AUTO_RESTART, ui::KeyAt(3, 3)),
    ValueItem(RescansOption, ui::PROMPT_NUMBER_OF_RESCANS, ui::KeyAt(4, 3)),
    KeyItem(ModifyScanPatternOption, ui::PROMPT_MODIFY_SCAN_PATTERN, ui::KeyAt(1, 6)),
    ValueItem(ScreenAsSwitchOption, ui::PROMPT_USE_SCREEN_AS_SWITCH, ui::KeyAt(2, 6)),
    kAccessOk, kAccessCancel, kAccessBtSwitch,
};
const ui::MenuItem kOneSwitchStepItems[] = {
    kAccessChoose, TIMES(1),
    ValueItem(PredSelOption, ui::PROMPT_PREDICTIVE_SELECTION, ui::KeyAt(1, 3)),
    ValueItem(AutoRestartOption, ui::PROMPT_SCAN_AUTO_RESTART, ui::KeyAt(2, 3)),
    ValueItem(ScreenAsSwitchOption, ui::PROMPT_USE_SCREEN_AS_SWITCH, ui::KeyAt(3, 3)),
    ValueItem(RescansOption, ui::PROMPT_NUMBER_OF_RESCANS, ui::KeyAt(4, 3)),
    KeyItem(ModifyScanPatternOption, ui::PROMPT_MODIFY_SCAN_PATTERN, ui::KeyAt(1, 6)),
    kAccessOk, kAccessCancel, kAccessBtSwitch,
};
// The menu has no scanning speed item, so the times are written out and start one row higher than
// TIMES would put them.
const ui::MenuItem kTwoSwitchItems[] = {
    kAccessChoose,
    ValueItem(AccTimeOption, ui::PROMPT_ACCEPTANCE_TIME, ui::KeyAt(1, 0)),
    ValueItem(ReleaseTimeOption, ui::PROMPT_RELEASE_TIME, ui::KeyAt(2, 0)),
    ValueItem(AutoRepeatOption, ui::PROMPT_AUTO_REPEAT, ui::KeyAt(3, 0)),
    ValueItem(PredSelOption, ui::PROMPT_PREDICTIVE_SELECTION, ui::KeyAt(1, 3)),
    ValueItem(AutoRestartOption, ui::PROMPT_SCAN_AUTO_RESTART, ui::KeyAt(2, 3)),
    ValueItem(CancelTimeOption, ui::PROMPT_CANCEL_TIME, ui::KeyAt(3, 3)),
    KeyItem(ModifyScanPatternOption, ui::PROMPT_MODIFY_SCAN_PATTERN, ui::KeyAt(1, 6)),
    kAccessOk, kAccessCancel, kAccessBtSwitch,
};
const ui::MenuItem kTwoSwitchHoldItems[] = {
    kAccessChoose, TIMES(1),
    ValueItem(PredSelOption, ui::PROMPT_PREDICTIVE_SELECTION, ui::KeyAt(1, 3)),
    ValueItem(AutoRestartOption, ui::PROMPT_SCAN_AUTO_RESTART, ui::KeyAt(2, 3)),
    ValueItem(CancelTimeOption, ui::PROMPT_CANCEL_TIME, ui::KeyAt(3, 3)),
    KeyItem(ModifyScanPatternOption, ui::PROMPT_MODIFY_SCAN_PATTERN, ui::KeyAt(1, 6)),
    kAccessOk, kAccessCancel, kAccessBtSwitch,
};
const ui::MenuItem kDirectedItems[] = {
    kAccessChoose, TIMES(1),
    ValueItem(PredSelOption, ui::PROMPT_PREDICTIVE_SELECTION, ui::KeyAt(1, 3)),
    ValueItem(ActivationDelayOption, ui::PROMPT_ACTIVATION_DELAY, ui::KeyAt(2, 3)),
    ValueItem(SelectionTypeOption, ui::PROMPT_SELECTION_TYPE, ui::KeyAt(3, 3)),
    kAccessOk, kAccessCancel, kAccessBtSwitch,
};
const ui::MenuItem kJoystickItems[] = {
    kAccessChoose, TIMES(1),
    ValueItem(PredSelOption, ui::PROMPT_PREDICTIVE_SELECTION, ui::KeyAt(1, 3)),
    ValueItem(SelectionTypeOption, ui::PROMPT_SELECTION_TYPE, ui::KeyAt(2, 3)),
    ValueItem(ActivationDelayOption, ui::PROMPT_ACTIVATION_DELAY, ui::KeyAt(3, 3)),
    ValueItem(RescansOption, ui::PROMPT_NUMBER_OF_RESCANS, ui::KeyAt(4, 3)),
    kAccessOk, kAccessCancel, kAccessBtSwitch,
};
// Field of View stands after OK and Cancel because the last entry is the one that can be hidden,
// here when the method has no tracker. This table has no Bluetooth switch.
const ui::MenuItem kPointerItems[] = {
    kAccessChoose,
    ValueItem(AccTimeHpOption, ui::PROMPT_ACCEPTANCE_TIME, ui::KeyAt(1, 0)),
    ValueItem(HorizAdjustOption, ui::PROMPT_HORIZONTAL_ADJUST, ui::KeyAt(2, 0)),
    ValueItem(VertAdjustOption, ui::PROMPT_VERTICAL_ADJUST, ui::KeyAt(3, 0)),
    ValueItem(AutoRepeatOption, ui::PROMPT_AUTO_REPEAT, ui::KeyAt(4, 0)),
    ValueItem(PredSelOption, ui::PROMPT_PREDICTIVE_SELECTION, ui::KeyAt(1, 3)),
    ValueItem(SelectionTypeOption, ui::PROMPT_SELECTION_TYPE, ui::KeyAt(2, 3)),
    ValueItem(PointerColorOption, ui::PROMPT_POINTER_COLOR, ui::KeyAt(3, 3)),
    ValueItem(ActivateUserKeysOption, ui::PROMPT_ACTIVATE_USER_KEYS, ui::KeyAt(4, 3)),
    ValueItem(AveragingOption, ui::PROMPT_AVERAGING, ui::KeyAt(1, 6)),
    ValueItem(HighlightOption, ui::PROMPT_HIGHLIGHT_KEYS, ui::KeyAt(2, 6)),
    kAccessOk, kAccessCancel,
    ValueItem(FieldOfViewOption, ui::PROMPT_FIELD_OF_VIEW, ui::KeyAt(3, 6)),
};
// Nothing here is optional, so AccessSettingsMenuSelect leaves this table's count whole;
// shortening it would lose Cancel.
const ui::MenuItem kTouchItems[] = {
    kAccessChoose,
    ValueItem(AccTimeOption, ui::PROMPT_ACCEPTANCE_TIME, ui::KeyAt(1, 0)),
    ValueItem(ReleaseTimeOption, ui::PROMPT_RELEASE_TIME, ui::KeyAt(2, 0)),
    ValueItem(UseKeyReleaseOption, ui::PROMPT_ACTIVATE_KEY_WHEN, ui::KeyAt(3, 0)),
    ValueItem(AutoRepeatOption, ui::PROMPT_AUTO_REPEAT, ui::KeyAt(4, 0)),
    ValueItem(PredSelOption, ui::PROMPT_PREDICTIVE_SELECTION, ui::KeyAt(1, 3)),
    kAccessOk, kAccessCancel,
};
#undef TIMES

constexpr int kSettingsMenuNumber = 1120;
// The settings menus share one number and are told apart by the address of their MenuTab, which
// last_item_shown and AccessSettingsMenuSelect compare.
const ui::MenuTab kOneSwitchMenu = {kSettingsMenuNumber, kOneSwitchItems};
const ui::MenuTab kOneSwitchStepMenu = {kSettingsMenuNumber, kOneSwitchStepItems};
const ui::MenuTab kTwoSwitchMenu = {kSettingsMenuNumber, kTwoSwitchItems};
const ui::MenuTab kTwoSwitchHoldMenu = {kSettingsMenuNumber, kTwoSwitchHoldItems};
const ui::MenuTab kDirectedMenu = {kSettingsMenuNumber, kDirectedItems};
const ui::MenuTab kJoystickMenu = {kSettingsMenuNumber, kJoystickItems};
const ui::MenuTab kPointerMenu = {kSettingsMenuNumber, kPointerItems};
const ui::MenuTab kTouchMenu = {kSettingsMenuNumber, kTouchItems};

// Whether the last item (the Bluetooth switch, or the pointers' Field of View) is shown.
bool last_item_shown(const ui::MenuTab* table) {
    // For the pointer menu the last item is Field of View, which depends on the tracker setting
    // and not on the Bluetooth module.
    if (table == &kPointerMenu) return status.Tracker != 0;
    return comm::g_btModulePresent.load() != 0;   // the Bluetooth switch needs a module
}

// ---------------------------------------------------------------- the chooser

// The group being chosen from, its page, and the row chosen.
struct ChooserState {
    // The method row that belongs to places[0]; the entries after it take the following rows.
    int first_row = 0;
    // Points at one of the constant place arrays below and owns nothing.
    const uint8_t* places = nullptr;
    int place_count = 0;
    // Stays -1 unless a row is picked, which is how AccessMethodChoose reports a cancel.
    int chosen = -1;
};
ChooserState g_chooser;

// The order of the places is the order of the method rows. This page begins at row 1, so KeyAt(0,
// 3), at index 4, is row 5, and its twelve places cover rows 1 to 12. Each place must also have
// its key in the matching list menu. The entries are single bytes, so sizeof gives their number.
constexpr uint8_t kOneSwitchPlaces1[] = {ui::KeyAt(0, 0), ui::KeyAt(1, 0), ui::KeyAt(2, 0), ui::KeyAt(3, 0), ui::KeyAt(0, 3), ui::KeyAt(1, 3),
                                         ui::KeyAt(2, 3), ui::KeyAt(3, 3), ui::KeyAt(0, 6), ui::KeyAt(1, 6), ui::KeyAt(2, 6), ui::KeyAt(3, 6)};
// The second page begins at row 13, so its seven places cover rows 13 to 19, up to the first
// two-switch row.
constexpr uint8_t kOneSwitchPlaces2[] = {ui::KeyAt(0, 0), ui::KeyAt(1, 0), ui::KeyAt(2, 0), ui::KeyAt(3, 0),
                                         ui::KeyAt(0, 3), ui::KeyAt(1, 3), ui::KeyAt(2, 3)};
// Twelve places from row 20, covering rows 20 to 31.
constexpr uint8_t kTwoSwitchPlaces[] = {ui::KeyAt(0, 0), ui::KeyAt(1, 0), ui::KeyAt(2, 0), ui::KeyAt(3, 0), ui::KeyAt(4, 0), ui::KeyAt(0, 3),
                                        ui::KeyAt(1, 3), ui::KeyAt(2, 3), ui::KeyAt(3, 3), ui::KeyAt(4, 3), ui::KeyAt(0, 6), ui::KeyAt(1, 6)};
// Four places from row 32. The last of them, KeyAt(3, 3), is row 35, which exists only when there
// are 36 methods.
constexpr uint8_t kPointerPlaces[] = {ui::KeyAt(0, 3), ui::KeyAt(1, 3), ui::KeyAt(2, 3), ui::KeyAt(3, 3)};

// The row of the key at place in the current list, -1 when the place is not in it.
int row_of_place(int key) {
    for (int i = 0; i < g_chooser.place_count; ++i)
        if (g_chooser.places[i] == key) return g_chooser.first_row + i;
    return -1;
}

void AccessMethodItem(int action, int key, const ui::MenuItem*) {
    const int row = row_of_place(key);
    // A key with no row in the current list, or a row beyond the methods offered, is neither drawn
    // nor chosen.
    if (!FRAME_CHECK(row >= 0) || row >= access_methods::iAccessMethods()) return;
    if (action == ui::MENU_DRAW) {
        char text[160];
        AccessMethodText(text, sizeof text, row);
        ui::MenuKeyText(key, 11, text, 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    g_chooser.chosen = row;
    // The result tells run_list that a row was chosen, so that it ends the group menu as well;
    // MenuEnd here ends only the list.
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
    ui::MenuEnd();
}

// Must be called before the list menu is run or drawn, because drawing a row key already looks up
// its row in this state.
void set_list(int first_row, const uint8_t* places, int count) {
    g_chooser.first_row = first_row;
    g_chooser.places = places;
    g_chooser.place_count = count;
}

// Declared ahead because the handler and the two list tables name each other.
void OneSwitchMoreItems(int action, int, const ui::MenuItem*);

// The keys carry prompt 0 because AccessMethodItem draws their text from the row's description.
#define ROW_KEY(row, col) KeyItem(AccessMethodItem, 0, ui::KeyAt(row, col), 11)
// More Items stands at index 12, after the twelve row keys, and AuditOneSwitchList2 presses it by
// that index.
const ui::MenuItem kOneSwitchListItems[] = {
    ROW_KEY(0, 0), ROW_KEY(1, 0), ROW_KEY(2, 0), ROW_KEY(3, 0), ROW_KEY(0, 3), ROW_KEY(1, 3),
    ROW_KEY(2, 3), ROW_KEY(3, 3), ROW_KEY(0, 6), ROW_KEY(1, 6), ROW_KEY(2, 6), ROW_KEY(3, 6),
    KeyItem(OneSwitchMoreItems, ui::PROMPT_MORE_ITEMS, ui::KeyAt(4, 6)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuItem kOneSwitchList2Items[] = {
    ROW_KEY(0, 0), ROW_KEY(1, 0), ROW_KEY(2, 0), ROW_KEY(3, 0), ROW_KEY(0, 3), ROW_KEY(1, 3), ROW_KEY(2, 3),
    KeyItem(OneSwitchMoreItems, ui::PROMPT_MORE_ITEMS, ui::KeyAt(4, 6)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuItem kTwoSwitchListItems[] = {
    ROW_KEY(0, 0), ROW_KEY(1, 0), ROW_KEY(2, 0), ROW_KEY(3, 0), ROW_KEY(4, 0), ROW_KEY(0, 3),
    ROW_KEY(1, 3), ROW_KEY(2, 3), ROW_KEY(3, 3), ROW_KEY(4, 3), ROW_KEY(0, 6), ROW_KEY(1, 6),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
// Cancel comes first so that the last entry is the key of row 35, which GroupOption can leave out
// by lowering the count.
const ui::MenuItem kPointerListItems[] = {
    ui::CancelItem(ui::KeyAt(4, 7)),
    ROW_KEY(0, 3), ROW_KEY(1, 3), ROW_KEY(2, 3), ROW_KEY(3, 3),
};
#undef ROW_KEY
constexpr int kChooserMenuNumber = 1121;
const ui::MenuTab kOneSwitchListMenu = {kChooserMenuNumber, kOneSwitchListItems};
const ui::MenuTab kOneSwitchList2Menu = {kChooserMenuNumber, kOneSwitchList2Items};
const ui::MenuTab kTwoSwitchListMenu = {kChooserMenuNumber, kTwoSwitchListItems};
const ui::MenuTab kPointerListMenu = {kChooserMenuNumber, kPointerListItems};

// "More Items" turns the one-switch list to its other page.
void OneSwitchMoreItems(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // first_row also tells which page is showing: 1 is the first page, and anything else turns
    // back to it.
    if (g_chooser.first_row == 1) {
        set_list(13, kOneSwitchPlaces2, static_cast<int>(sizeof kOneSwitchPlaces2));
        ui::MenuSetCurrent(&kOneSwitchList2Menu, ui::MenuCount(kOneSwitchList2Items));
    } else {
        set_list(1, kOneSwitchPlaces1, static_cast<int>(sizeof kOneSwitchPlaces1));
        ui::MenuSetCurrent(&kOneSwitchListMenu, ui::MenuCount(kOneSwitchListItems));
    }
    // The page is changed within the running menu, without a new MenuRun, so the audit trace is
    // asked for here.
    ui::MenuAuditTraceRun(ui::MenuCurrentTable());
    ui::MenuDrawAll(1);
}

void run_list(const ui::MenuTab* table, int count) {
    // Cleared first, since an OK left from an earlier menu would be taken for a chosen row and
    // close the group menu.
    ui::menuState.menu_result = 0;
    ui::MenuRun(table, count, 0, 0, 1, 0);
    if (ui::menuState.menu_result == ui::MENU_RESULT_OK) ui::MenuEnd();   // a row was chosen: the group menu ends too
    else ui::MenuDrawAll(1);
}

void GroupOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    switch (key) {
    case ui::KeyAt(0, 3):
        // Touch is the single method of its group, so its row 0 is taken at once without a list
        // menu.
        g_chooser.chosen = 0;
        ui::MenuEnd();
        return;
    case ui::KeyAt(1, 3):
        set_list(1, kOneSwitchPlaces1, static_cast<int>(sizeof kOneSwitchPlaces1));
        run_list(&kOneSwitchListMenu, ui::MenuCount(kOneSwitchListItems));
        return;
    case ui::KeyAt(2, 3):
        set_list(20, kTwoSwitchPlaces, static_cast<int>(sizeof kTwoSwitchPlaces));
        run_list(&kTwoSwitchListMenu, MenuCount(kTwoSwitchListItems));
        return;
    default: {
        // Reached by the one remaining method key of the group menu, KeyAt(3, 3).
        set_list(32, kPointerPlaces, static_cast<int>(sizeof kPointerPlaces));
        // The board variant offers no internal tracker: its key is the last of the list.
        const int count = MenuCount(kPointerListItems) - (access_methods::iAccessMethods() < 36 ? 1 : 0);
        // With 36 methods the count is the full 5, Cancel and four rows; with 35 it is 4 and the
        // key of row 35 is gone.
        run_list(&kPointerListMenu, count);
        return;
    }
    }
}

const ui::MenuItem kGroupItems[] = {
    KeyItem(GroupOption, ui::PROMPT_TOUCH, ui::KeyAt(0, 3)),
    KeyItem(GroupOption, ui::PROMPT_ONE_SWITCH, ui::KeyAt(1, 3)),
    KeyItem(GroupOption, ui::PROMPT_TWO_SWITCH, ui::KeyAt(2, 3)),
    KeyItem(GroupOption, ui::PROMPT_HEADPOINTING_JOYSTICK, ui::KeyAt(3, 3)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuTab kGroupMenu = {kChooserMenuNumber, kGroupItems};

// ---------------------------------------------------------------- choose, OK, Cancel

void ChooseAccessMethodOption(int action, int, const ui::MenuItem*) {
    const bool small_grid = status.Locations == 2 || status.Locations == 4;
    if (action == ui::MENU_DRAW) {
        // Drawing this item can change the settings: with 2 or 4 locations the joystick menu's
        // SelTech, 4, is replaced by 1, the one-switch kind.
        if (small_grid && status.SelTech == 4) IntSettingSet(status.SelTech, 1);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // On a cancelled chooser the row is -1 and the method stays as it was. The steps below still
    // run, because the chooser has drawn over this menu.
    const int row = AccessMethodChoose();
    if (row >= 0) access_methods::AccessMethodApply(row);
    const ui::MenuTab* table;
    int count;
    // Asked only after the new method is applied, as both the table and the count follow from its
    // settings.
    AccessSettingsMenuSelect(&table, &count);
    ui::MenuSetCurrent(table, count);
    ui::MenuAuditTraceRun(table);  // the menu of the method chosen, in place of the one before
    ui::MenuRedraw();
}

void AccessSettingsCancel(int action, int key, const ui::MenuItem* item) {
    // Drawing the Cancel key also paints the panel that names the current method, so each full
    // redraw of the menu, such as the one after a new choice, brings the name up to date.
    if (action == ui::MENU_DRAW) {
        // The panel ends above the captions of the second row's items.
        ui::MenuTracePanel(289, 146, 799, 234, "current access method");
        ui::FillRectColor(289, 146, 799, 234, 0xDDDDDD);
        char text[200];
        const int n = snprintf(text, sizeof text, "%s", ui::TXT[ui::PROMPT_CURRENT_ACCESS_METHOD]);
        // The description is appended where the heading ends, with the room that is left. If the
        // heading filled the buffer, the size passed would be zero or less and AccessMethodText
        // would write nothing.
        AccessMethodText(text + n, static_cast<int>(sizeof text) - n, access_methods::AccessMethodIndex());
        ui::DrawTextInRect(0xDDDDDD, ui::BLACK, ui::FONT_LG, text, plat::Rect{299, 150, 790, 230}, plat::DT_CENTER | plat::DT_WORDBREAK);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    ui::MenuCancel(action, key, item);
    // Read before the record is overwritten, as the test below compares it with the restored
    // value.
    const int field_of_view = status.FieldOfView;
    frame::status = frame::SettingsWorkCopy;
    // By now pointer_method looks at the restored method. Scanning restarts in both branches; only
    // a pointer method whose field of view goes back to another value gets the wait box, as in
    // FieldOfViewOption.
    if (pointer_method() && status.FieldOfView != field_of_view) {
        ui::ProgressBox wait(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
        access_methods::ScanStart(0);
    } else {
        access_methods::ScanStart(0);
    }
}

}  // namespace

void AccessMethodText(char* buffer, int size, int index) {
    if (size <= 0) return;
    // Emptied before the row is checked, so a caller with a bad row still gets a valid, empty
    // string.
    buffer[0] = '\0';
    if (!FRAME_CHECK(index >= 0 && index < access_methods::iAccessMethods())) return;
    const access_methods::AccessMethodRow& m = AccessMethods[index];
    int n = snprintf(buffer, static_cast<size_t>(size), "%s", ui::TXT[m.text_method]);
    auto add = [&](const char* format, int prompt) {
        // A prompt of -1 marks a part the row does not have. n is the length so far, and once it
        // reaches the size, or snprintf has failed, the remaining parts are skipped.
        if (prompt == -1 || n < 0 || n >= size) return;
        // snprintf returns the length it wanted, not what fitted. With a size of 10 and 8
        // characters written, a part of 6 adds one character and the terminator and makes n 14, so
        // nothing more is added.
        n += snprintf(buffer + n, static_cast<size_t>(size - n), format, ui::TXT[prompt]);
    };
    // The commas belong to the parts, so a missing part takes its comma with it. Method A, mode B,
    // no third part, pattern C and extra D give "A B, C, D".
    add(" %s,", m.text_mode);
    add(" %s", m.text_third);
    add(" %s", m.text_pattern);
    add(", %s", m.text_extra);
}

// Picks the table from SelTech, then from ScanType and ScanMode1, and takes one off the count when
// the last item is not to be shown. Both pointers are written without a check and must be valid.
void AccessSettingsMenuSelect(const ui::MenuTab** table, int* count) {
    switch (static_cast<int>(status.SelTech)) {
    case 1:
        if (status.ScanType == 2) *table = &kOneSwitchStepMenu, *count = ui::MenuCount(kOneSwitchStepItems);
        else *table = &kOneSwitchMenu, *count = ui::MenuCount(kOneSwitchItems);
        break;
    case 2:
        // ScanMode1 is tested before ScanType, so a directed method gets its own menu whatever its
        // scan type is.
        if (status.ScanMode1) *table = &kDirectedMenu, *count = ui::MenuCount(kDirectedItems);
        else if (status.ScanType == 1) *table = &kTwoSwitchHoldMenu, *count = ui::MenuCount(kTwoSwitchHoldItems);
        else *table = &kTwoSwitchMenu, *count = ui::MenuCount(kTwoSwitchItems);
        break;
    case 3: *table = &kPointerMenu, *count = ui::MenuCount(kPointerItems); break;
    case 4: *table = &kJoystickMenu, *count = MenuCount(kJoystickItems); break;
    default:
        // Touch, 0, and any value without a case come here; writing 0 turns an unknown one into
        // touch, so that the setting agrees with the menu shown.
        IntSettingSet(status.SelTech, 0);
        *table = &kTouchMenu, *count = MenuCount(kTouchItems);
        break;
    }
    // The touch menu is left out because its last item is Cancel, which must remain.
    if (*table != &kTouchMenu && !last_item_shown(*table)) --*count;
}

int AccessMethodChoose() {
    // Resets chosen to -1, so a choice from an earlier call cannot be returned after a cancel.
    g_chooser = ChooserState{};
    ui::MenuRun(&kGroupMenu, ui::MenuCount(kGroupItems), 0, 0, 1, 0);
    // Only the row is returned; applying it to the settings is left to the caller.
    return g_chooser.chosen;
}

void AccessMethodMenu() {
    const ui::MenuTab* table;
    int count;
    AccessSettingsMenuSelect(&table, &count);
    // Cleared so that the trace below reports this run; any result other than cancel is logged as
    // ok.
    ui::menuState.menu_result = 0;
    ui::MenuRunLoop(table, count, ui::MenuTitle(ui::PROMPT_ACCESS_METHOD_MENU, ui::PROMPT_CHOOSE_ACCESS_METHOD_THEN_MODIFY), 1, 1, 0);
    plat::trace("menu", "access method %s", ui::menuState.menu_result == ui::MENU_RESULT_CANCEL ? "cancel" : "ok");
}

// ---- the screen audit's openers (menu_audit.h)
namespace {

// Each settings menu is opened with the settings of a method that shows it.
void audit_settings(int row) {
    // The whole record is saved, because any setting may be changed while the menu is open.
    auto saved = std::make_unique<frame::StatusRecord>();
    *saved = status;
    const access_methods::AccessMethodRow& m = AccessMethods[row];
    // Only the four settings that decide the table and its last item are set, not the whole method
    // as AccessMethodApply is asked to do.
    IntSettingSet(status.SelTech, m.sel_tech);
    // A scan type of -1 means the row does not set one, and the current value stays.
    if (m.scan_type != -1) IntSettingSet(status.ScanType, m.scan_type);
    IntSettingSet(status.ScanMode1, m.mode1);
    IntSettingSet(status.Tracker, m.tracker);
    AccessMethodMenu();
    status = *saved;
    // Restarted after the record is back, so that scanning runs with the restored settings and not
    // those of the audited method.
    access_methods::ScanStart(0);
}
// The row number must lead AccessSettingsMenuSelect to the menu being audited. Row 1 has to give
// SelTech 1 with a scan type other than 2, row 4 the same with scan type 2; if the method table is
// reordered, these numbers must follow.
void AuditOneSwitch() { audit_settings(1); }
void AuditOneSwitchStep() { audit_settings(4); }
void AuditTwoSwitch() { audit_settings(20); }
void AuditTwoSwitchHold() { audit_settings(25); }
void AuditDirected() { audit_settings(30); }
void AuditJoystick() { audit_settings(32); }
void AuditPointer() { audit_settings(35); }
void AuditTouch() { audit_settings(0); }
// The chosen row is dropped, so opening the chooser this way changes no method.
void AuditGroups() { AccessMethodChoose(); }
void AuditOneSwitchList() {
    // The presses are set before the chooser is opened, because AccessMethodChoose returns only
    // when its menu has ended. The number is the item's index from 0: in the group menu 1 is one
    // switch, 2 two switches and 3 the pointers.
    ui::MenuAuditPress({1});
    AccessMethodChoose();
}
void AuditOneSwitchList2() {
    // Item 1 opens the one-switch list, and item 12 of that list, More Items, turns it to the
    // second page.
    ui::MenuAuditPress({1, 12});
    AccessMethodChoose();
}
void AuditTwoSwitchList() {
    ui::MenuAuditPress({2});
    AccessMethodChoose();
}
void AuditPointerList() {
    ui::MenuAuditPress({3});
    AccessMethodChoose();
}
// Each menu table of this code is paired with the function that brings it up: eight settings
// menus, the group menu and four lists. A new table needs its own line here to be part of the
// audit.
TOLVERN_MENU_AUDIT(kOneSwitchMenu, "", AuditOneSwitch);
TOLVERN_MENU_AUDIT(kOneSwitchStepMenu, "", AuditOneSwitchStep);
TOLVERN_MENU_AUDIT(kTwoSwitchMenu, "", AuditTwoSwitch);
TOLVERN_MENU_AUDIT(kTwoSwitchHoldMenu, "", AuditTwoSwitchHold);
TOLVERN_MENU_AUDIT(kDirectedMenu, "", AuditDirected);
TOLVERN_MENU_AUDIT(kJoystickMenu, "", AuditJoystick);
TOLVERN_MENU_AUDIT(kPointerMenu, "", AuditPointer);
TOLVERN_MENU_AUDIT(kTouchMenu, "", AuditTouch);
TOLVERN_MENU_AUDIT(kGroupMenu, "", AuditGroups);
TOLVERN_MENU_AUDIT(kOneSwitchListMenu, "", AuditOneSwitchList);
TOLVERN_MENU_AUDIT(kOneSwitchList2Menu, "", AuditOneSwitchList2);
TOLVERN_MENU_AUDIT(kTwoSwitchListMenu, "", AuditTwoSwitchList);
TOLVERN_MENU_AUDIT(kPointerListMenu, "", AuditPointerList);

}  // namespace

}  // namespace device
