// The memory-transfer menu.
#include "mti.h"

#include "platform/trace.h"

namespace vocabfiles {

int32_t MtiMethod = 0;

void MemoryTransferMenu() { plat::trace_stub("MemoryTransferMenu"); }

}  // namespace vocabfiles
