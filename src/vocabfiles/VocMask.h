// Vocabulary masks ("Zirerururi Divevav"): hiding parts of the vocabulary so that a learner sees
// only the keys, icon sequences and activities being taught.
//
// The masks live in the vocabulary: two flag bits of each database record (bit 5 "marked",
// bit 6 "shown") and the bMasked property of grid keys with contents. A key record is masked
// when it is marked and not shown. Activity headers use bit 5 for "excluded from the word
// index" and bit 6 for "visible while masking"; page headers bit 5 for the exclusion.
//
// Paths are in the word index's element encoding (ravu.h); an activity-row tool k is the
// element 208 + k, as the index writes it.
//
// Logic thread only.
#pragma once
#include <atomic>
#include <cstdint>

#include "seqsets.h"

namespace ui {
class ProgressBox;
}

namespace vocabfiles {

struct SeqRecord;

// Clears the mask state at a vocabulary load or erase: masking off, no list loaded, the
// sequence lists freed.
void VocabMaskReset(int area);
// The hook called at the end of every save; it does nothing.
void VocabMaskOnSave();
// Brings the masks up to date (the function list, re-marked function keys after an old-format
// import, the sequence lists, the icon shading). 1 when the lists are built and the marks
// applied; 0 with masking off, the icon-sequence method off, the device halted, or when the
// vocabulary has nothing to list (masking is then switched off after a message). drawShading:
// rebuild stale shading tables.
int UpdateVocabMasks(int drawShading = 1);
void FreeSequenceLists();   // seqlists.h

// ---------------------------------------------------------------- function-only keys

// The area-2 record of key 199: the function codes (one byte each) that stay usable while
// masking. Created with its nine default codes when absent.
inline constexpr uint8_t MASKED_FUNCTION_LIST_KEY = 199;
extern const uint8_t DefaultMaskedFunctions[9];
void EnsureMaskedFunctionList();
// 1 when the message consists only of functions of the list (list null: the stored one;
// a given list ignores functions it does not hold instead of counting them as content). The
// speaking functions (SPEAK-DISPLAY, SPEAK-ALL, SPEAK-SENTENCE) and the ways home (GOTO-HOME,
// CHOOSE-ACTIVITY, CLOSE-ACTIVITY) count as listed whatever the list holds.
int IsFunctionOnlyMessage(const char* message, const char* list = nullptr);
// The same for a message with the stored list (the sequence-set loading asks it).
int IsRecordFunctionOnly(const char* message);
// The same for the record of an area-1, 6 or 7 key (0 for other areas or an absent record).
int IsRecordKeyFunctionOnly(int area, const uint8_t* key, int keyLen);
// The activity (SET-ACTIVITY) and the page (SET-PAGE, SET-PAGE-TEMPORARY, SET-PAGELET,
// SET-PAGELET-TEMPORARY) a message links to, -1 when none; 1 when either was found. The
// parser state is kept.
int MessageLinkTarget(const char* message, int* activity, int* page);

// 1 when one of the message's elements (passed over by the same skip rules) is the function.
int MessageHasFunction(const char* message, uint8_t code);
// CLOSE-ACTIVITY or DELETE-ICON; CHOOSE-ACTIVITY; GOTO-SPELL.
int MessageHasBackFunction(const char* message);
int MessageHasActivityChoice(const char* message);
int MessageHasSpellPageFunction(const char* message);

// ---------------------------------------------------------------- lookups

// All give the unmasked answer (0 masked, 1 unmasked/visible) while VocabMasking is 0.
int IsPageKeyMasked(int page, int location);
int IsActKeyMasked(int activity, int frame, int key);
int IsActToolMasked(int position);
int IsActivityVisible(int activity);
bool IsPageUnmasked(int page);
bool IsActivityUnmasked(int activity);

int ActivityHasUnmarkedKey(int activity);
int ActivityHasShownKey(int activity, int countFunctionKeys);
int PageHasUnmarkedKey(int page);
int PageHasShownKey(int page);
int ActivityAllMasked(int activity, int countFunctionKeys);
int PageKeysAllMasked();
int NoActivityVisible();
// 1 when the message links an activity or page (the activity first) with neither an unmarked
// nor a shown key.
int LinkTargetAllMasked(const char* message);
// kind 240 an activity, 144 a page: 1 when a key of it is unmarked (unless ignoreMarks) or
// shown and not function-only.
int TargetHasUsableKey(int number, int kind, int ignoreMarks);
// 0 when the icons open a dynamic activity (other than the one all but the last icon open)
// that has a usable key; else 1.
int DynamicActivityMasked(const uint8_t* icons, int count, int ignoreMarks);

// ---------------------------------------------------------------- setting marks

void SetPageKeyShown(int page, int location, int v);
void SetPageKeyMark(int page, int location, int v);
void SetPageRavuFlag(int page, int v);
void SetToolKeyShown(int position, int v);
void SetToolKeyMark(int position, int v);
void SetActKeyShown(int activity, int frame, int key, int v);
void SetActKeyMark(int activity, int frame, int key, int v);
void SetActivityRavuFlag(int activity, int excluded);
void SetActivityVisible(int activity, int visible);

// Shows (shown 1) or hides the records along an entry's path up to its last step.
void ApplyPathMask(const SeqRecord* entry, int shown);
// Writes an entry's masked flag to the record it ends in (bit 5 = masked, bit 6 = 0), shows
// its path when unmasked, and patches (updateShading) or marks stale the icon shading.
void ApplyEntryMask(SeqRecord* entry, int updateShading);
// Masks the entry at that index of the unmasked list (UnmaskEntry: unmasks one of the masked
// list), applies it and splits the lists again; the entry's index in the other list, -1 when
// there is no such entry.
int MaskEntry(int unmaskedIndex);
int UnmaskEntry(int maskedIndex);
// Unmasks every masked phrase (text with blanks, at most six words) whose every word is the
// text of an unmasked one-word entry; the lists are re-sorted.
void UnmaskPhrasesOfUnmaskedWords();

// Whole-vocabulary walks (progress: a "Please Wait..." panel, every 20 records).
void MarkSequenceRecords(int progress, int shown, int ignoreFunctionList, int functionKeysOnly);
void MarkPageKeys(int progress, int shown, int ignoreFunctionList, int functionKeysOnly);
void MarkActivityKeys(int progress, int shown, int ignoreFunctionList, int functionKeysOnly);
void MarkToolKeys(int progress, int shown, int ignoreFunctionList, int functionKeysOnly);
void MarkGridKeys(int progress, int masked, int ignoreFunctionList, int functionKeysOnly);
void MarkActivityHeaders(int progress, int visible);
void SetAllEntriesMasked(int progress, int masked);
// Masks (1) or unmasks (0) the whole vocabulary; function-only keys stay shown unless
// ignoreFunctionList.
void SetAllMasks(int masked, int ignoreFunctionList = 0, int progress = 0);

// ---------------------------------------------------------------- icon shading

// One block of 144 x 145 bytes: pair[slot of first icon][slot of second icon], then single
// [slot] for an icon as the first of a sequence; 1 = shade. The icon page reads it.
struct IconShadingBlock {
    uint8_t pair[144][144];
    uint8_t single[144];
};
static_assert(sizeof(IconShadingBlock) == 20880, "the shading block is 144 x 145 bytes");
extern IconShadingBlock IconShading;
extern uint8_t (&MaskedIconTable)[144][144];
extern uint8_t (&FirstIconMask)[144];

// The masking screen's flags and the state of the masked-icon tables.
struct MaskingState {
    // Set while the masking screen is open.
    std::atomic<int32_t> bMaskingScreen{0};
    // bMaskShaded: masked keys are drawn shaded instead of blank. Stale: marks changed without a
    // patch; valid: the tables were built or patched since the lists were made.
    std::atomic<int32_t> bMaskShaded{0};
    std::atomic<int32_t> bMaskedIconTableStale{0};
    std::atomic<int32_t> bMaskedIconTableValid{0};
    // Set by the Zirerururi Divevav menu to leave the masking screen.
    int32_t MaskingScreenExit = 0;
};
extern MaskingState maskState;

// The icon codes an entry's path begins with (leading bytes below 144, each less 1),
// 0-terminated in out (at least 55 bytes); their number in *count. 1 when there is one.
int SeqCoreIcons(const uint8_t* path, int length, uint8_t* out, int* count);
int HasUnmaskedExtension(const uint8_t* icons, int n);
// 1 when the current icon sequence followed by the icon leads to no usable word.
int IconSequenceMasked(int icon);
// Fills both tables (showProgress: a "Please Wait..." panel, every 10 icons).
void BuildMaskedIconTable(int showProgress = 0);
void UpdateIconShading(const uint8_t* icons, int count, int masked);
int AllIconsMasked();
// Whether an unmasked sequence begins with the current sequence followed by the icon.
int IconLeadsToUnmasked(int icon);

// ---------------------------------------------------------------- masking on the fly

// The masking screen (VOCABULARY-MASKING-ON THE FLY), Zirerururi Divevav, and the mask state
// shown after VocabMasking changed.
void MaskingScreen();
void DivevavStart();
void ShowVocabMaskState();
// The Zirerururi Divevav screen's moves: the selected entry of one list to the other, both
// lists' selections kept on their pages.
void MoveSelectedToMasked();
void MoveSelectedToUnmasked();
// One key of the masking screen (a grid key, a status key, the text area): 0 when it leaves
// the screen.
int MaskingScreenKey(int code);
// The activity the icons pressed open becomes the temporary activity (none: the activity
// choice), and the row is drawn in the masking view.
void FollowDynamicActivity();
// A key of the activity the icons pressed open, whose word makes a listed phrase with the
// icons' word ("icons key"): that phrase entry gets masked; 1 when there was one to set.
int ToggleDynamicPhraseEntry(const char* message, int activity, int frame, int key, int masked);

// The saved sequence sets and word lists, their chooser and loading: seqsets.h.

}  // namespace vocabfiles
