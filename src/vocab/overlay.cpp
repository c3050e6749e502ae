#include "overlay.h"

#include "platform/trace.h"

namespace vocab {

void OverlayStartup() { plat::trace_stub("OverlayStartup"); }

void ApplySettings() { plat::trace_stub("ApplySettings"); }

void OpenOutputPort() { plat::trace_stub("OpenOutputPort"); }

}  // namespace vocab
