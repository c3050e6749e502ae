// Placeholders for the mask application, word lists, sequence-set storage and masking on
// the fly (divevav_pending.h).
#include "divevav_pending.h"

#include "platform/trace.h"

namespace vocabfiles {

void SaveSequenceSetDialog() { plat::trace_stub("SaveSequenceSetDialog"); }
void ImportWordListFiles() { plat::trace_stub("ImportWordListFiles"); }
void SaveWordList() { plat::trace_stub("SaveWordList"); }
void DrawSeqEntryCells(const SeqRecord*, int, int, int) { plat::trace_stub_once("DrawSeqEntryCells"); }


void ListWordListFiles(const char*) { plat::trace_stub("ListWordListFiles"); }
int ConfirmDeleteSelectedSet() {
    plat::trace_stub("ConfirmDeleteSelectedSet");
    return 0;
}
int ConfirmRenameSelectedSet() {
    plat::trace_stub("ConfirmRenameSelectedSet");
    return 0;
}
int ConfirmDeleteSelectedWordList() {
    plat::trace_stub("ConfirmDeleteSelectedWordList");
    return 0;
}
int ConfirmRenameSelectedWordList() {
    plat::trace_stub("ConfirmRenameSelectedWordList");
    return 0;
}
void BackupSelectedWordList() { plat::trace_stub("BackupSelectedWordList"); }
int ApplyWordList(int, int merge, int index) {
    plat::trace_stub("ApplyWordList", "%d %d", merge, index);
    return 0;
}
void DrawMaskStatus() { plat::trace_stub_once("DrawMaskStatus"); }
int SaveSequenceSet(int number, int) {
    plat::trace_stub("SaveSequenceSet", "%d", number);
    return 0;
}

}  // namespace vocabfiles
