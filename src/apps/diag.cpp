// Hardware diagnostics: the flag set while a test runs, and the placeholder timer set-up that
// leaves a "stub" line in the trace.
#include "diag.h"

#include "platform/trace.h"

namespace apps {

std::atomic<int32_t> bDiagRunning{0};

void DiagTimerInit() { plat::trace_stub("DiagTimerInit"); }

void DiagnosticsMenu() { plat::trace_stub("DiagnosticsMenu"); }

}  // namespace apps
