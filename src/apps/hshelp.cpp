// The help viewer: placeholders for its buffers, a help topic and its title, each leaving a
// "stub" line in the trace.
#include "hshelp.h"

#include "platform/trace.h"

namespace apps {

void HelpAllocBuffers() { plat::trace_stub("HelpAllocBuffers"); }

void HelpFreeBuffers() { plat::trace_stub("HelpFreeBuffers"); }

void ShowHelp(int topic, int menu, int item) { plat::trace_stub("ShowHelp", "%d %d %d", topic, menu, item); }

void HelpShowTitle(int show) { plat::trace_stub("HelpShowTitle", "%d", show); }

}  // namespace apps
