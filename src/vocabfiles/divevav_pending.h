// What the Zirerururi Divevav lists and menu call of the mask application, the word lists,
// the sequence-set storage and masking on the fly, which are not built yet: placeholders that
// leave a "stub" line in the trace and change nothing.
#pragma once
#include <cstdint>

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
// Saving the masks as a sequence set, the word-list import and save.
void SaveSequenceSetDialog();
void ImportWordListFiles();
void SaveWordList();
// The menus of the saved sequence sets and word lists.
void SequenceSetsMenu();
void WordListsMenu();
// The icons of an entry drawn in its row of the icons-and-words style.
void DrawSeqEntryCells(const SeqRecord* entry, int x, int y, int right);

}  // namespace vocabfiles
