// Vocabulary masks ("Zirerururi Divevav"): sequence sets and word lists that hide parts of the
// vocabulary. VocabMaskOnSave is in place; the other routines are placeholders that leave a
// "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

#include "seqsets.h"

namespace vocabfiles {

// Set while the masking screen is open.
extern std::atomic<int32_t> bMaskingScreen;
// Whether masking hides a page key (every page key drawn).
int IsPageKeyMasked(int page, int location);
// Clears the mask state at a vocabulary load or erase: masking off, no list loaded, the
// sequence lists freed.
void VocabMaskReset(int area);
// The hook called at the end of every save; it does nothing.
void VocabMaskOnSave();
// Brings the masks up to date; for now it builds the sequence lists (seqlists.h) while
// masking is on. 1 when the lists are built; 0 with masking off, or when the vocabulary has
// nothing to list (masking is then switched off after a message) or the build fails.
int UpdateVocabMasks();
void FreeSequenceLists();   // seqlists.h

// The masking screen (VOCABULARY-MASKING-ON THE FLY), Zirerururi Divevav, a sequence set
// loaded (mode 0) or merged (mode 1), and the mask state shown after VocabMasking changed.
void MaskingScreen();
void DivevavStart();
void ShowVocabMaskState();

// Whether a page or an activity shows at least one key the masks leave.
bool IsPageUnmasked(int page);
bool IsActivityUnmasked(int activity);

// What the icon-sequence key display reads of the masks. bMaskShaded: the masked-display mode
// (masked keys shown shaded instead of blank). FirstIconMask: per key location, 1 when the icon
// of the key there is masked in the first-icon view. MaskedIconTable[first][icon]: 1 when no
// unmasked sequence begins with the two icons; BuildMaskedIconTable refills it and clears the
// stale flag. IconLeadsToUnmasked: whether an unmasked sequence begins with the current
// sequence followed by the icon.
extern std::atomic<int32_t> bMaskShaded;
extern uint8_t FirstIconMask[112];
extern uint8_t MaskedIconTable[144][144];
extern std::atomic<int32_t> bMaskedIconTableStale;
void BuildMaskedIconTable();
int IconLeadsToUnmasked(int icon);

// The saved sequence sets and word lists, their chooser and loading: seqsets.h.

}  // namespace vocabfiles
