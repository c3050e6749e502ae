#include "diag.h"

#include "platform/trace.h"

namespace apps {

std::atomic<int32_t> bDiagRunning{0};

void DiagTimerInit() { plat::trace_stub("DiagTimerInit"); }

}  // namespace apps
