// Old-format MTI files (versions below 350): their records, text codes and links.
#include "mti.h"

#include "platform/trace.h"

namespace vocabfiles {

int32_t MtiOldKeyTablePending = 0;

int MtiReadOldRecord() { return MtiReadRecord(); }

int MtiHandleOldRecord() {
    plat::trace_stub("MtiHandleOldRecord");
    return 1;
}

void ConvertOldText(char*) {}
int ConvertLinksToNames(char**, int*) { return 0; }
void ConvertAllLinksToNames() { plat::trace_stub("ConvertAllLinksToNames"); }
void ConvertOldKeyTable() { plat::trace_stub("ConvertOldKeyTable"); }

}  // namespace vocabfiles
