// Pages: numbered grids of keys the user defines freely, kept as records of area 6 (PAGE_AREA).
// Page p (0 to 3999) is split into the key bytes p & 63 and p >> 6; its records, all in area 6
// (page 3, the toolbox page, is looked up in area 5 by the database itself):
//
//   0x40, p & 63, p >> 6            header: message 1 byte, the page's Locations value; label
//                                   the page name; flag bit 6 set
//   0xD0, p & 63, p >> 6            scene record: the 32-byte scene definition (version 1)
//   p & 63, p >> 6, l               the key at location l (row << 4 | column)
//   p & 63, p >> 6, 0xE0            see-through map: seven 16-bit words, word r bit c set when
//                                   location (r << 4) | c shows the page below
//   p & 63, p >> 6, 0xF0/0xF1, l    category prompts of a location for scanning
//   p & 63, p >> 6, 0xC5, layout    the page's scan pattern for a layout
//
// The last page number handed out is record "B" of area 2 (2 bytes, little-endian).
//
// page.cpp holds the records and the page-name table; page_nav.cpp makes pages current, lays
// a temporary page over the current one, returns from pages, draws the shown page(s), and
// saves and restores the screen state around sub-screens. All of it runs on the logic thread.
#pragma once
#include <cstdint>

#include "dbase.h"

namespace plat {
class DC;
}

namespace vocab {

constexpr int MAX_PAGES = 4000;
constexpr int SPELL_PAGE = 1;        // going there goes to the spelling page or the keyboard
constexpr int TOOLBOX_PAGE = 3;      // the fallback page, kept in area 5
constexpr int FIRST_USER_PAGE = 4;   // the first number handed out
constexpr int PAGE_ALLOC_LIMIT = 3950;
constexpr int PAGE_NAME_SIZE = 33;   // 32 characters and the terminator
constexpr int SCENE_HDR_SIZE = 32;
constexpr int PAGE_MAP_WORDS = 7;
constexpr uint8_t PAGE_HEADER_KEY = 0x40;
constexpr uint8_t PAGE_SCENE_KEY = 0xD0;
constexpr uint8_t PAGE_MAP_BYTE = 0xE0;
constexpr uint8_t PAGE_LAST_NUMBER_KEY = 'B';

// Rows and columns of the key grid of a Locations value: 2 gives 2 x 4, 3 gives 3 x 5, 4
// gives 2 x 2, 5 gives 7 x 12, 7 gives 6 x 10, any other value 5 x 9. Returns the rows.
int GetGridSize(int locations, int* rows, int* columns);

// ---------------------------------------------------------------- records

// True when area 6 holds neither the header key of p nor any longer key beginning with it.
bool PageNumberFree(int p);
// A free page number: from the one after the last handed out up to 3949, then from 4; -1
// when all are taken. With record set the number is stored as the last one handed out.
int AllocPageNumber(int record);
void SaveLastPageNumber(int p);
// Writes the header of a new page (and its scene record when scene has version 1) and
// enters the name in PageNames. False when the header could not be written: a full area
// shows "Not enough memory to store this item" and PageNames keeps its entry.
bool CreatePageHeader(int p, int locations, const char* name, const uint8_t* scene);
// Rewrites the header of p with a new layout and name (flag as record flag bit 5), renaming
// the page's references in every stored message when the name changes; the scene record too
// when scene has version 1. The old header is kept when the new one does not fit. True when
// the header was written. PageNames is not changed.
bool RewritePageHeader(int p, int locations, const char* name, const uint8_t* scene, int flag);
// Reads the header of p: *locations (required) its Locations value (6 read as 5), name (33
// bytes) its name, scene (32 bytes, zeroed first) its scene record, *flag record flag bit 9.
// 1 when the page exists; 0 (name empty, *locations 0) when it does not or p is out of range.
int GetPageInfo(int p, int* locations, char* name = nullptr, uint8_t* scene = nullptr, int* flag = nullptr);
// Makes p the current page when it exists: CrntPage, page_locations and the scene state. 1
// when it exists; 0 and nothing changed otherwise.
int LoadPageHeader(int p);
// The same as the one way other modules make a page current without drawing.
int SetCurrentPage(int p);
// Reads the key at location l of page p into the outputs parts names (as DbReadRecord gives
// them; *message a scratch buffer the caller gives back): the message length, -1 when the key
// is empty.
int ReadPageKey(int p, int l, const RecordPartsOut& parts);
// Replaces the key at location l of page p with the parts; an empty message without a
// recording deletes it (result 1). The old key is kept when the new one does not fit (result
// -2).
int WritePageKey(int p, int l, const RecordParts& parts);
// Non-zero when location l of page p shows the page below (its see-through bit is set).
int PageLocSeeThrough(int p, int l);
// The see-through map of page p as seven words (all zero when the page has none).
void PageMapWords(int p, uint16_t words[PAGE_MAP_WORDS]);
// Sets or clears the see-through bit of location l of page p. The database's result.
int SetPageSeeThrough(int p, int l, int on);
// The lowest page 1..3999 whose name equals name without regard to case; -1 when none.
int FindPageByName(const char* name);
// Rebuilds PageNames from the headers of area 6 (and the toolbox page's), forgets the previous
// page, and makes the toolbox page current when the current page no longer exists (the
// spelling page, 1, has no header and stays).
void RebuildPageNames();
// Deletes every record of page p and its recorded messages, and empties its name.
void DeletePage(int p);
// CrntPage 0, PageNames empty, area 6 empty (the whole vocabulary is erased).
void ErasePages();
// The current activity 0, PageNames empty, area 6 empty.
void ResetPages();
// The page's title in the top strip, unless the prediction list covers it.
void ShowPageTitle(int p);
// What the screen shows in the strip below the message window, drawn again after the message
// window stepped aside and came back (which leaves it white): the sequence bar of the
// icon-sequence keyboard, or the current page's title.
void RedrawTitleStrip();

// ---------------------------------------------------------------- navigation state

// The pages' names, the page to go back to, the temporary page over the current one and the
// grid's key flags (logic thread).
struct PageState {
    // The names of the pages of the current user area: an empty entry for a page that does not
    // exist. Entry 3 holds the toolbox page's name.
    char PageNames[MAX_PAGES][PAGE_NAME_SIZE] = {};
    // The Locations value of the current page (0 before any page was made current).
    int32_t page_locations = 0;
    // The temporary page over the current one (0 none), whether it goes after the next
    // activation, and whether it was shown by the activation now running.
    int32_t TempPage = 0;
    int32_t TempReturn = 0;
    int32_t TempJustShown = 0;
    // The page to go back to (0 none).
    int32_t PrevPage = 0;
    // The return-to-page triple (all -1 when idle). SET-PAGE-TEMPORARY arms it with ReturnArmed.
    int32_t ReturnSeen = -1;
    int32_t ReturnPage = -1;
    int32_t ReturnArmed = -1;
    // Whether the current page has a scene, and its scene record.
    int32_t bPageHasScene = 0;
    uint8_t PageScene[SCENE_HDR_SIZE] = {};
    // Per grid slot: 16 when the slot shows a defined key, else 0; 1 when masking hides the slot.
    uint8_t KeyChangedFlags[112] = {};
    uint8_t KeyMaskedFlags[112] = {};
    // The page communication mode returns to.
    int32_t CommReturnPage = 0;
};
extern PageState pageState;

// ---------------------------------------------------------------- navigation

// The one way to change the current page: quiet 0 logs the change and draws the page; a
// missing page gives the error buzz and the toolbox page (a missing spelling page the
// keyboard; a missing toolbox page only the buzz and the report).
void GoToPage(int page, int quiet);
// Lays a page over the current one (returnAfterUse: it goes after the next activation).
void ShowTempPage(int page, int returnAfterUse);
void ClearTempPage();
void ResetPageReturn();
// Called after every key activation: carries out a due return and ends a due temporary page.
void PageReturnToggle();
void GoBackPage();
// The page whose key shows at a location: the temporary page unless the location is
// see-through on it, else the current page.
int PageForLocation(int location);
// Whether reading an empty page key left something to log (an empty key then gives no error
// buzz). Not built yet: a placeholder that leaves a "stub" line in the trace.
bool PageLoggedEmptyKey();
bool bIsLocMasked(int location, int editing, int showSeeThrough, int seeThroughEdit);
// The key a press at a location reaches (on PageForLocation's page), as ReadPageKey reads it; a
// key the vocabulary masks hide is drawn empty and is pressed as an empty key (DB_ABSENT).
int ReadPressedPageKey(int location, const RecordPartsOut& parts);
// Whether the current page's scene picture lies over the key at a slot (row * 16 + column): such
// a key shows the picture, not itself, and a press on it has no look of its own.
bool PageSceneCoversKey(int slot);
// Draws every location of the current page (and the temporary page over it) onto target
// (null: the screen).
void DrawPageKeys(int editing, int showSeeThrough, int seeThroughEdit, plat::DC* target, int withScene);
// Redraws the key grid of the current mode.
void RedrawKeys(int flag);
// The key type of the page on screen (its Locations value; the area's while none is loaded).
int PageKeySize();

// ---------------------------------------------------------------- screen state

// CrntPage (32 bits), the communication-mode return page (32 bits) and SpCom (8 bits).
constexpr int SCREEN_STATE_SIZE = 9;
void SaveScreenState(uint8_t state[SCREEN_STATE_SIZE]);
void RestoreScreenState(const uint8_t state[SCREEN_STATE_SIZE]);
// RestoreScreenState under a running menu: the page and mode come back without drawing them
// (the menu is drawn again over the grid); a change of mode is drawn as RestoreScreenState does.
void RestoreScreenStateUnderMenu(const uint8_t state[SCREEN_STATE_SIZE]);

// The page list as a menu under the title prompt (pages 0 to 3 too with includeLow): the
// chosen page number, 0 or less when cancelled. The list is sorted by name; "Spell page to find"
// narrows it to the names that begin with typed letters (page_cmds.cpp).
int ChoosePage(int prompt, int includeLow);

}  // namespace vocab
