// Infrared: the IrDA link, a placeholder that leaves a "stub" line in the trace.
#include "ir.h"

#include "platform/trace.h"

namespace comm {

void IrdaShutdown() { plat::trace_stub("IrdaShutdown"); }

}  // namespace comm
