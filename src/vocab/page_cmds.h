// The page and user-area commands of the key functions: the page list, the page tools and the
// switch between user areas and vocabulary programs. Placeholders: each routine leaves a "stub"
// line in the trace.
#pragma once

namespace vocab {

// PAGE-MENU: the page chosen from the page list becomes current.
void GoToChosenPage();
// USER-AREA-MENU.
void UserAreaMenu();
// The item count the user area menu opens with: 4 in SimpleMode, 15 without icon sequences, else 17.
// "More Items" moves from the full or short form to the second form ("Modify User Keys", "Area
// Language", "More Items", "Cancel", "OK") and from that to the full form.
int UserAreaMenuItems();
inline constexpr int PROMPT_MODIFY_USER_KEYS = 3175;
inline constexpr int PROMPT_AREA_LANGUAGE = 3176;
// The names of the five languages, each written in its own language: 3170 + language.
inline constexpr int PROMPT_LANGUAGE_NAMES = 3170;
// The prompt of a language's name (0 to 4).
int AreaLanguageName(int language);
// SWAP-PAGE-KEYS, CREATE-PAGE, MODIFY-PAGE and DELETE-PAGE.
void SwapPageKeysCmd();
void NewPageCmd();
void EditPageCmd();
void DeletePageCmd();
// SWITCH-USER-AREA by number (argument byte) and by name (parameter text).
void GoToUserArea(int area);
void GoToUserAreaByName(const char* name);
// LOAD-SQP: the vocabulary program named; with_ctrl 1 when a pending Ctrl was taken.
void LoadSqpByName(const char* name, int with_ctrl);

}  // namespace vocab
