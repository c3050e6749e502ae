#include "VocMask.h"

#include "platform/trace.h"

namespace vocabfiles {

std::atomic<int32_t> bMaskingScreen{0};

int IsPageKeyMasked(int, int) {
    plat::trace_stub_once("IsPageKeyMasked");
    return 0;
}

void VocabMaskReset(int area) { plat::trace_stub("VocabMaskReset", "%d", area); }

void VocabMaskOnSave() {}

void UpdateVocabMasks() { plat::trace_stub("UpdateVocabMasks"); }

void FreeSequenceLists() { plat::trace_stub("FreeSequenceLists"); }

int ChooseMaskList(char* name, int size) {
    plat::trace_stub("ChooseMaskList");
    if (name && size > 0) name[0] = 0;
    return 0;
}

}  // namespace vocabfiles
