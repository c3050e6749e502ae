// What the Zirerururi Divevav lists and menu call of the mask application, the word lists,
// the sequence-set storage and masking on the fly, which are not built yet: placeholders that
// leave a "stub" line in the trace and change nothing.
#pragma once
#include <cstdint>

#include "VocMask.h"

namespace vocabfiles {

struct SeqRecord;

// Saving the masks as a sequence set, the word-list import and save.
void SaveSequenceSetDialog();
void ImportWordListFiles();
void SaveWordList();
// What the sequence-set menus and loading use of the word lists and of the masks (the tests
// give "no": no word list files, nothing function-only, no set stored again).
void ListWordListFiles(const char* pattern);
int ConfirmDeleteSelectedSet();
int ConfirmRenameSelectedSet();
int ConfirmDeleteSelectedWordList();
int ConfirmRenameSelectedWordList();
void BackupSelectedWordList();
int ApplyWordList(int dialog, int merge, int index);
void DrawMaskStatus();
int SaveSequenceSet(int number, int dialog);
// The icons of an entry drawn in its row of the icons-and-words style.
void DrawSeqEntryCells(const SeqRecord* entry, int x, int y, int right);

}  // namespace vocabfiles
