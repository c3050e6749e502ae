// The ravu zerav, the index from words to the sequences, pages and activities that say them:
// placeholders for its area, file, rebuild and pop-up that leave a "stub" line in the trace.
#include "ravu.h"

#include "platform/trace.h"

namespace vocabfiles {

void RavuAreaInit(int allocate) { plat::trace_stub("RavuAreaInit", "%d", allocate); }

void RavuAreaFree() { plat::trace_stub("RavuAreaFree"); }

int RavuReadFile(int slot) {
    plat::trace_stub("RavuReadFile", "%d", slot);
    return 0;
}

// Nothing to write until the index exists; the flag is kept clear.
int RavuWriteFile(int slot) {
    plat::trace_stub("RavuWriteFile", "%d", slot);
    return 1;
}

void RavuRebuild(ui::ProgressBox*) { plat::trace_stub("RavuRebuild"); }

void RavuIncludeItem(int number, int kind) { plat::trace_stub("RavuIncludeItem", "%d %d", number, kind); }

int MessageHasWord(const char*, char* word) {
    plat::trace_stub_once("MessageHasWord");
    word[0] = '\0';
    return 0;
}

int RavuShowWord(const char*) {
    plat::trace_stub("RavuShowWord");
    return 0;
}

void RavuHide() { plat::trace_stub("RavuHide"); }

std::atomic<int32_t> bIconRavuRunning{0};

void RavuZeravSearch() { plat::trace_stub("RavuZeravSearch"); }

}  // namespace vocabfiles
