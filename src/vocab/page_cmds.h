// The page and user-area commands of the key functions: the page list, the page tools (new,
// modify, delete, key swap, hide/show) and the switch between user areas and vocabulary
// programs. Logic thread only.
#pragma once
#include <cstdint>

namespace vocab {

// ---------------------------------------------------------------- the page list

// Pages listed on one screen of the page list.
inline constexpr int PAGE_LIST_SCREEN = 36;
inline constexpr int PAGE_LIST_MAX = 4096;

// The page numbers to list, sorted by name without regard to case (equal names by number):
// every named page from 0 (includeLow) or 4 up to 3999, pages whose names begin with "ZZ!" only
// in SQP mode, and with a non-empty prefix only those whose names begin with it (without regard
// to case). Returns the count (at most max).
int BuildPageList(int includeLow, const char* prefix, uint16_t* out, int max);
// The order of two page names: negative, 0 or positive. Letters are compared without regard to
// case over the Latin-1 range.
int ComparePageNames(const char* a, const char* b);
// The first entry shown after "More": on by a screen, back to 0 after the last screen with pages.
// After "Previous": back by a screen; from the first screen to the last screen that holds pages.
// Both leave first as it is when the list fits one screen.
int PageListNextScreen(int count, int first);
int PageListPreviousScreen(int count, int first);
// The item count of the page-list menu at a first entry: min(count - first + 4, 40).
int PageListItemCount(int count, int first);

// ---------------------------------------------------------------- commands

// PAGE-MENU: the page chosen from the page list becomes current.
void GoToChosenPage();
// USER-AREA-MENU.
void UserAreaMenu();
// The item count the user area menu opens with: 4 in SimpleMode, 15 without icon sequences, else 17.
// "More Items" moves from the full or short form to the second form ("Modify User Keys", "Area
// Language", "More Items", "Cancel", "OK") and from that to the full form.
int UserAreaMenuItems();
// The prompt of a language's name (0 to 4): the names of the five languages, each written in
// its own language, are the prompts from PROMPT_LANGUAGE_NAMES on.
int AreaLanguageName(int language);
// SWAP-PAGE-KEYS, CREATE-PAGE, MODIFY-PAGE (page -1: chosen from the list) and DELETE-PAGE.
void SwapPageKeysCmd();
void NewPageCmd();
void EditPageCmd(int page = -1, int mode = 0);
void DeletePageCmd();

// The key-swap screen of a page: pairs of keys are exchanged (records, recordings and
// see-through bits) until the text area is chosen. followed: a location that follows its key
// when swapped, updated in place (null: none).
void SwapPageKeysScreen(int page, int* followed);
// Exchanges the keys at locations a and b of page p: their records, their recorded messages
// (through a temporary file in the area's recording folder) and their see-through bits. A full
// area leaves both keys, their files and bits as they were. True when swapped.
bool SwapPageKeys(int p, int a, int b);
// The next key of the page screens (a grid location, 127 for the text area, a status key);
// releases are skipped.
int WaitPageInput();
// The hide/show screen of a page's keys (status keys "Hide All" 216 and "Show All" 217).
void EditPageSeeThrough(int page);
// Sets or clears the see-through bit of every location of the current layout's grid.
void SetAllSeeThrough(int page, int on);
// An incoming page named name: 0 when no page has that name; -2 when the user declines to
// replace it; otherwise the page with that name is deleted and its number returned. force
// deletes without asking.
int ConfirmPageReplace(const char* name, int force);

// The page editing screen of the current page (location -1: the key is chosen first).
void PageEditScreen(int location);

// USER-AREA-MENU's page copy; all: every page, else the pages the user marks.
void CopyPagesCmd(int all);

// SWITCH-USER-AREA by number (argument byte) and by name (parameter text).
void GoToUserArea(int area);
void GoToUserAreaByName(const char* name);
// LOAD-SQP: the vocabulary program named; with_ctrl 1 when a pending Ctrl was taken.
void LoadSqpByName(const char* name, int with_ctrl);

}  // namespace vocab
