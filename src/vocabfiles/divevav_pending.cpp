// Placeholders for the mask application, word lists, sequence-set storage and masking on
// the fly (divevav_pending.h).
#include "divevav_pending.h"

#include "platform/trace.h"

namespace vocabfiles {

int IsRecordFunctionOnly(const char*) {
    plat::trace_stub_once("IsRecordFunctionOnly");
    return 0;
}

void MoveSelectedToUnmasked() { plat::trace_stub("MoveSelectedToUnmasked"); }
void MoveSelectedToMasked() { plat::trace_stub("MoveSelectedToMasked"); }
void SetAllMasks(int masked) { plat::trace_stub("SetAllMasks", "%d", masked); }
void UnmaskPhrasesOfUnmaskedWords() { plat::trace_stub("UnmaskPhrasesOfUnmaskedWords"); }
void ApplyEntryMask(SeqRecord*, int) { plat::trace_stub("ApplyEntryMask"); }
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
void SetActivityVisible(int activity, int visible) { plat::trace_stub("SetActivityVisible", "%d %d", activity, visible); }
void SetActivityRavuFlag(int activity, int excluded) {
    plat::trace_stub("SetActivityRavuFlag", "%d %d", activity, excluded);
}
int IsFunctionOnlyMessage(const char*) {
    plat::trace_stub_once("IsFunctionOnlyMessage");
    return 0;
}
int SaveSequenceSet(int number, int) {
    plat::trace_stub("SaveSequenceSet", "%d", number);
    return 0;
}

int SeqCoreIcons(const uint8_t* path, int length, uint8_t* out, int* count) {
    int n = 0;
    while (n < length && n < 54 && path[n] != 0 && path[n] < 144) {
        out[n] = static_cast<uint8_t>(path[n] - 1);
        ++n;
    }
    out[n] = 0;
    if (count) *count = n;
    return n > 0 ? 1 : 0;
}

}  // namespace vocabfiles
