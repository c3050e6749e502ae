// Core keys: defining the keys of the icon-sequence keyboard ("ASSIGN CORE KEY"), icons that
// depend on another icon ("DEFINE DEPENDENT ICON"), hiding and showing keys, swapping two keys,
// and colouring every sequence that ends in one icon. Logic thread only.
#pragma once
#include <cstdint>
#include <string>

namespace vocab {

// The two status keys of the hide/show screen.
inline constexpr int HIDE_ALL_KEY = 216;
inline constexpr int SHOW_ALL_KEY = 217;
// The text area's input code, which ends a key choice.
inline constexpr int TEXT_AREA_CODE = 127;

// Set by ASSIGN-CORE-KEYS with a pending CTRL: the next OverlayMenuCmd defines an icon's
// dependence instead of a core key.
extern int DependentIconRequested;
// The access methods' key blocks: bit 0 a block starts at the key place, bit 1 the place lies
// in a block. Null (no access method built yet) gives no blocks.
extern int (*KeyBlockFlags)(int place);
inline constexpr int KEY_BLOCK_STARTS = 1, KEY_BLOCK_INSIDE = 2;

// ASSIGN-CORE-KEYS: the "ASSIGN CORE KEY" screen for the key at place, -1 to pick one.
void OverlayMenuCmd(int place = -1);
// The "DEFINE DEPENDENT ICON" screen for the key at place, -1 to pick one.
void DependentIconCmd(int place = -1);
// The hide/show screen.
void HideShowKeysCmd();
// SWAP-CORE-KEYS.
void SwapOverlayKeysCmd();

// Reads a key of the keyboard: a key place below 112 (not the activity-row host key), -1 for
// the user keys 232 to 234; anything else buzzes and is read again. The speak key (127) speaks
// the editor line as everywhere the pump is not asked for it, and the Tools button (208) is
// not taken.
int PickCoreKey();

// The category prompt record ("$" or "," and the key place, in the spelling area): its text,
// false when there is none.
bool ReadCategoryPrompt(char kind, int place, std::string* text);
// Replaces it (an empty text deletes it). The record's result; -2 keeps the old one.
int StoreCategoryPrompt(char kind, int place, const std::string& text);

// "Clear Key Contents" and "Undo Clear Key" on the key being defined (KeyEditState): the first
// keeps the key's prompt record, assignment, label, icon name and file and colour and empties
// them; the second puts them back. ClearKeyCanUndo: true after a clear.
void ClearKeyContents();
void UndoClearKey();
bool ClearKeyCanUndo();

// Stores the dependent-icon definition of the grid key at slot: dependent with a target makes
// its record (0xF0, icon, target) with the message and sets IsDependent/DependsOn; otherwise
// both become 0. A key that depended on another target loses that record once the new one is
// written. A key depending on itself is refused (false). -2 of the write keeps everything.
int StoreDependentIcon(int slot, int dependent, int target, const std::string& message);

// One input of the hide/show screen: 216 hides all, 217 shows all, a key place toggles.
void HideShowInput(int code);

// Exchanges two keys of the grid with their icon-table entries. False for an activity-row key.
bool SwapGridKeys(int a, int b);

// Gives every icon sequence of area 1 that ends in the icon the colour; the number changed.
int RecolourLastHits(int icon, uint32_t colour);

}  // namespace vocab
