// Vocabulary masks: saving is in place and an update builds the sequence lists; applying and
// showing the masks are placeholders that leave a "stub" line, and until then everything
// counts as unmasked.
#include "VocMask.h"

#include "frame/Settings.h"
#include "platform/trace.h"
#include "ravu.h"
#include "seqlists.h"
#include "ui/menu.h"
#include "ui/prompts.h"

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

void VocabMaskOnSave() {}

int UpdateVocabMasks() {
    using frame::status;
    // Until the masks are applied, an update makes the sequence lists of the vocabulary as it
    // stands; with masking off there is nothing to bring up to date.
    if (!status.VocabMasking) return 0;
    if (status.RZNeedsBuilt) RavuRebuild(nullptr);
    if (!AllocSequenceLists()) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_ZIRERURURI_DIVEVAV_NOT_AVAILABLE);
        frame::IntSettingSet(status.VocabMasking, 0);
        return 0;
    }
    if (!BuildSequenceLists(0)) {
        FreeSequenceLists();
        return 0;
    }
    plat::trace("divevav", "lists unmasked %d masked %d", int(SeqLists.unmaskedCount), int(SeqLists.maskedCount));
    return 1;
}

void MaskingScreen() { plat::trace_stub("MaskingScreen"); }

bool IsPageUnmasked(int page) {
    plat::trace_stub("IsPageUnmasked", "%d", page);
    return true;
}

bool IsActivityUnmasked(int activity) {
    plat::trace_stub("IsActivityUnmasked", "%d", activity);
    return true;
}

}  // namespace vocabfiles
