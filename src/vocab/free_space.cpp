// The free space of the vocabulary volume and its check.
#include "free_space.h"

#include <algorithm>

#include "device/tones.h"
#include "platform/files.h"
#include "ui/menu.h"
#include "ui/prompts.h"

namespace vocab {

uint32_t VocFreeSpaceFrom(int64_t free_bytes) {
    // A count beyond 32 bits is held at the largest one rather than cut to its low bits, which
    // would make a large volume look nearly full.
    const int64_t bytes = std::clamp<int64_t>(free_bytes, 0, UINT32_MAX);
    const int64_t left = bytes - VOC_SPACE_RESERVE;
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

uint32_t VocFreeSpace(int) { return VocFreeSpaceFrom(plat::free_space("\\Storage Card\\VOC\\")); }

int CheckVocSpace() {
    if (VocFreeSpace(0) > 0) return 1;
    device::Rasp();
    ui::PromptBox(1, ui::PROMPT_NOT_ENOUGH_TOTAL_MEMORY);
    return 0;
}

}  // namespace vocab
