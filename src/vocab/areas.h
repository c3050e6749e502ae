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

// Screen texts of the user areas, the program lists and the overlays.
inline constexpr int PROMPT_SWITCH_USER_AREA = 2873;
inline constexpr int PROMPT_RENAME_USER_AREA = 2874;
inline constexpr int PROMPT_COPY_USER_AREA = 2875;
inline constexpr int PROMPT_REPLACE_USER_AREA = 2876;
inline constexpr int PROMPT_CURRENT_AREA = 2877;
inline constexpr int PROMPT_AREA_TO_RENAME = 2878;
inline constexpr int PROMPT_ENTER_AREA_NAME = 2879;
inline constexpr int PROMPT_AREA_TO_COPY_FROM = 2960;
inline constexpr int PROMPT_AREA_TO_COPY_TO = 2961;
inline constexpr int PROMPT_ERASE_EVERYTHING_IN = 2962;
inline constexpr int PROMPT_COPY_OF = 2963;
inline constexpr int PROMPT_USER_AREA_MENU = 2964;
inline constexpr int PROMPT_AREA_TO_REPLACE = 2965;
inline constexpr int PROMPT_REPLACE_WITH = 2966;
inline constexpr int PROMPT_OVERLAY_TO_LOAD = 2967;
inline constexpr int PROMPT_BLANK_OVERLAYS = 2968;
inline constexpr int PROMPT_LOAD_BLANK_84 = 2969;   // to 2974: 84, 60, 45, 15, 8, 4 locations
inline constexpr int PROMPT_LOADING_ERASES_AREA = 2975;
inline constexpr int PROMPT_LOADING_ERASES_ALL = 2976;
inline constexpr int PROMPT_TYPE_REPLACE = 2977;
inline constexpr int PROMPT_REPLACE_WORD = 2978;
inline constexpr int PROMPT_COMPANION_AREA = 2979;
inline constexpr int PROMPT_PROGRAM_REFUSED = 2980;
inline constexpr int PROMPT_AREA_TO_EXPAND = 2981;
inline constexpr int PROMPT_AREA_CANNOT_EXPAND = 2982;
inline constexpr int PROMPT_SIZE_TO_EXPAND_TO = 2983;
inline constexpr int PROMPT_OVERLAY_SIZE = 2984;
inline constexpr int PROMPT_EXPANSION_COMPLETE = 2985;
inline constexpr int PROMPT_EXPAND_USER_AREA = 2986;
inline constexpr int PROMPT_EXPAND_AREA_OR_PAGE = 2987;
inline constexpr int PROMPT_PAGE_CANNOT_EXPAND = 2988;
inline constexpr int PROMPT_USER_AREA_TO_SWITCH = 2777;   // "Select the User Area to Switch to."
inline constexpr int PROMPT_SWITCH_LOG = 1548;            // "Switch User Area from %s to %s"
inline constexpr int PROMPT_AREA_N = 464;                 // "Area %d"
inline constexpr int PROMPT_EXPAND_A_PAGE = 431;
inline constexpr int PROMPT_PAGE_TO_EXPAND = 432;
inline constexpr int PROMPT_EXPAND_ALL_PAGES = 436;
inline constexpr int PROMPT_MORE_ITEMS = 968;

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
extern OutputLinks OutputLinkState;

// The options of the user area menu built here (option-function convention of the menu).
void SwitchUserAreaOption(int action, int key, const ui::MenuItem* item);
void RenameUserAreaOption(int action, int key, const ui::MenuItem* item);
void CopyUserAreaOption(int action, int key, const ui::MenuItem* item);
// False, after the buzz and a message, while a low battery without the charger cannot take a save.
bool BatteryAllowsSave();
// Set while the user area menu runs from a key function: a switch ends the whole menu.
extern int UserAreaMenuFromKey;

}  // namespace vocab
