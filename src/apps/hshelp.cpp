#include "hshelp.h"

#include "platform/trace.h"

namespace apps {

void HelpAllocBuffers() { plat::trace_stub("HelpAllocBuffers"); }

void HelpFreeBuffers() { plat::trace_stub("HelpFreeBuffers"); }

}  // namespace apps
