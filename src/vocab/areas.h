// User areas: the six vocabularies of the device, one loaded at a time. Switching saves the
// current area and loads another; areas have names; the area menu chooses one; an area can be
// copied into another; a newly loaded area's settings are applied to the running device.
// Vocabulary programs (sqps.h) load into areas; the user area menu gathers what acts on them.
#pragma once
#include <string>

namespace ui {
struct MenuItem;
}

namespace vocab {

// Makes another user area (1 to 6) current: the current one is written first, the per-area
// database areas emptied, the other read (a missing or unreadable area becomes a fresh one),
// its settings applied. Switching to the current area saves and reloads it.
void SwitchUserArea(int area, int reopen, int progress);
// The current area's name, or another's from its name file; the language's "Area %d" when it
// has none. out: AREA_NAME_LEN + 1 bytes.
void GetAreaName(int area, char* out);
// Names an area (null: the default text): at most 25 characters, control bytes refused
// (false, nothing stored).
bool SetAreaName(int area, const char* name);
// The area menu under the title prompt: 1 to 6, 0 when cancelled.
int ChooseUserArea(int prompt);
// The same with a title text.
int ChooseUserAreaText(const char* title);
// Applies the settings of a newly loaded area to the running device.
void ApplyAreaSettings(int reopen);
// Opens the output link the OutMethod setting selects.
void OpenOutputPort();
// The screen texts' and word prediction's language (0 to 4; others report and become 3).
void SetLanguage(int language);
// "USER AREA MENU - Area %d - %s" with the current area, cut to the message line's length.
std::string UserAreaMenuText();
// Sets the menu message line to "USER AREA MENU - Area %d - %s".
void UserAreaMenuMessage();
// The state of the output links, as OpenOutputPort leaves them (tests).
struct OutputLinks {
    bool ir_link = false;
    bool ir_serial = false;
    bool com3 = false;
};

// The options of the user area menu built here (option-function convention of the menu).
void SwitchUserAreaOption(int action, int key, const ui::MenuItem* item);
void RenameUserAreaOption(int action, int key, const ui::MenuItem* item);
void CopyUserAreaOption(int action, int key, const ui::MenuItem* item);
// False, after the buzz and a message, while a low battery without the charger cannot take a save.
bool BatteryAllowsSave();
// Set while the user area menu runs from a key function: a switch ends the whole menu.
extern int UserAreaMenuFromKey;

}  // namespace vocab
