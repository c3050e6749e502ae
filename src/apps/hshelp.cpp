#include "hshelp.h"

#include "platform/trace.h"

namespace apps {

void HelpAllocBuffers() { plat::trace_stub("HelpAllocBuffers"); }

void HelpFreeBuffers() { plat::trace_stub("HelpFreeBuffers"); }

void ShowHelp(int help_type, int topic, int sub) { plat::trace_stub("ShowHelp", "%d %d %d", help_type, topic, sub); }

}  // namespace apps
