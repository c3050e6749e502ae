// German word entry (Add A Word in German): not built yet; the word is not stored.
#include "german.h"
#include "morph.h"
#include "platform/trace.h"

namespace language {

int GermanWordEntry(const char*, int, const uint32_t*) {
    plat::trace_stub("GermanWordEntry");
    return 0;
}

}  // namespace language
