// What the Zirerururi Divevav lists and menu call of the mask application, the word lists,
// the sequence-set storage and masking on the fly, which are not built yet: placeholders that
// leave a "stub" line in the trace and change nothing.
#pragma once
#include <cstdint>

#include "seqset_store.h"
#include "wordlists.h"

namespace vocabfiles {

struct SeqRecord;

// Whether a message holds only functions of the masked-function list (0 until built).
int IsRecordFunctionOnly(const char* message);
// Moving the selected entry to the other list, every entry at once, the phrases of the
// unmasked words, one entry's record marks.
void MoveSelectedToUnmasked();
void MoveSelectedToMasked();
void SetAllMasks(int masked);
void UnmaskPhrasesOfUnmaskedWords();
void ApplyEntryMask(SeqRecord* entry, int updateShading);
void SetActivityVisible(int activity, int visible);
void SetActivityRavuFlag(int activity, int excluded);
int IsFunctionOnlyMessage(const char* message);
// The icon codes a path begins with (its leading bytes below 144, each less 1), 0-terminated
// in out (at least 55 bytes); their number in *count. 1 when there is at least one.
int SeqCoreIcons(const uint8_t* path, int length, uint8_t* out, int* count);
// The icons of an entry drawn in its row of the icons-and-words style.
void DrawSeqEntryCells(const SeqRecord* entry, int x, int y, int right);

}  // namespace vocabfiles
