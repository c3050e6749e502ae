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
void SequenceSetsMenu() { plat::trace_stub("SequenceSetsMenu"); }
void WordListsMenu() { plat::trace_stub("WordListsMenu"); }
void DrawSeqEntryCells(const SeqRecord*, int, int, int) { plat::trace_stub_once("DrawSeqEntryCells"); }

}  // namespace vocabfiles
