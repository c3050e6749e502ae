// The settings menus: the feedback menu (with its nested text settings menu) and the five output
// menus, one per output method. Each setting is one menu item whose option function shows the
// value in the item's value box and steps it; OK keeps the changes, Cancel puts back the
// settings as they were when the menu opened. The step rules the option functions follow are
// plain functions here, so that they can be checked without a screen.
#pragma once
#include <string>

namespace app {

void FeedbackMenu();   // FEEDBACK-MENU
void OutputMenu();     // OUTPUT-MENU

// ---------------------------------------------------------------- value texts

// Entry index of a value table: a prompt whose text holds a setting's value names in value
// order, separated by "|". An index outside the table gives the nearest entry.
std::string ValueTableText(int prompt, int index);
// The number of entries of a value table.
int ValueTableSize(int prompt);
// The text of a baud table index (0 to 9, clamped).
const char* BaudText(int index);

// ---------------------------------------------------------------- step rules

// Activation Beep: Beeps (0 or 1) and BeepVolume (0 to 5) after an action (MENU_INCREASE or
// MENU_DECREASE; MENU_DRAW only settles Beeps to what the volume shows).
struct BeepState {
    int beeps;
    int volume;
};
BeepState ActivationBeepStep(BeepState state, int action);

// Icon Message Labels: ShowLabels and LabelsOnTop as one value OFF, BOTTOM, TOP.
struct LabelState {
    int show;
    int top;
};
LabelState LabelsStep(LabelState state, int action);
// The prompt of the value the pair shows: TOP, BOTTOM or OFF.
int LabelsPrompt(LabelState state);

// Output Method: the next method one step up (step 1) or down (-1), skipping USB (1) without the
// USB keyboard function and BlueTooth (2) without a Bluetooth module; stays within 0 to 4.
int NextOutputMethod(int method, int step, bool usb_available, bool bt_module);

// ---------------------------------------------------------------- output menus

// Makes the menu of the current OutMethod the running menu with its item count and redraws it.
void OutputMenuSwitch();
// The Bluetooth status panel of the running menu: the computer-access link (profile 32) in the
// BlueTooth output menu, anchored at key place 3,6. Nothing while another menu runs.
void MenuDrawBluetoothStatus();
// The same panel for a profile at an anchor row: profile 32 is 68 pixels high, 64 (the
// switches) 99, with the battery line of a connected switch.
void DrawBluetoothStatusPanel(int profile, int row);

}  // namespace app
