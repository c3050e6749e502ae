#include "overlay.h"

#include "platform/trace.h"

namespace vocab {

void OverlayStartup() { plat::trace_stub("OverlayStartup"); }

void OpenOutputPort() { plat::trace_stub("OpenOutputPort"); }

}  // namespace vocab
