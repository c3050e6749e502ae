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
void DrawSeqEntryCells(const SeqRecord*, int, int, int) { plat::trace_stub_once("DrawSeqEntryCells"); }


void SetActivityVisible(int activity, int visible) { plat::trace_stub("SetActivityVisible", "%d %d", activity, visible); }
void SetActivityRavuFlag(int activity, int excluded) {
    plat::trace_stub("SetActivityRavuFlag", "%d %d", activity, excluded);
}
int IsFunctionOnlyMessage(const char*) {
    plat::trace_stub_once("IsFunctionOnlyMessage");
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
