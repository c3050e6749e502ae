#include "overlay.h"

#include "platform/trace.h"

namespace vocab {

void OverlayStartup() { plat::trace_stub("OverlayStartup"); }

void OpenOutputPort() { plat::trace_stub("OpenOutputPort"); }

void SwapOverlayKeysCmd() { plat::trace_stub("SwapOverlayKeysCmd"); }

void OverlayMenuCmd() { plat::trace_stub("OverlayMenuCmd"); }

}  // namespace vocab
