// Vocabulary masks: saving is in place; building, applying and showing the masks are
// placeholders that leave a "stub" line, and until then everything counts as unmasked.
#include "VocMask.h"

#include "platform/trace.h"

namespace vocabfiles {

std::atomic<int32_t> bMaskingScreen{0};
std::atomic<int32_t> bMaskShaded{0};
uint8_t FirstIconMask[112] = {};
uint8_t MaskedIconTable[144][144] = {};
std::atomic<int32_t> bMaskedIconTableStale{0};

void BuildMaskedIconTable() {
    plat::trace_stub("BuildMaskedIconTable");
    bMaskedIconTableStale = 0;
}

int IconLeadsToUnmasked(int icon) {
    (void)icon;
    plat::trace_stub_once("IconLeadsToUnmasked");
    return 1;
}

int IsPageKeyMasked(int, int) {
    plat::trace_stub_once("IsPageKeyMasked");
    return 0;
}

void VocabMaskReset(int area) { plat::trace_stub("VocabMaskReset", "%d", area); }

void VocabMaskOnSave() {}

void UpdateVocabMasks() { plat::trace_stub("UpdateVocabMasks"); }

void MaskingScreen() { plat::trace_stub("MaskingScreen"); }

void DivevavStart() { plat::trace_stub("DivevavStart"); }

void ShowVocabMaskState() { plat::trace_stub("ShowVocabMaskState"); }

bool IsPageUnmasked(int page) {
    plat::trace_stub("IsPageUnmasked", "%d", page);
    return true;
}

bool IsActivityUnmasked(int activity) {
    plat::trace_stub("IsActivityUnmasked", "%d", activity);
    return true;
}

}  // namespace vocabfiles
