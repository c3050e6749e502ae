#include "ir.h"

#include "platform/trace.h"

namespace comm {

void IrdaShutdown() { plat::trace_stub("IrdaShutdown"); }

}  // namespace comm
