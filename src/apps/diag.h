// Hardware diagnostics. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace apps {

// Set while a hardware diagnostics test runs; the battery gauge is not drawn meanwhile.
extern std::atomic<int32_t> bDiagRunning;
// Takes the diagnostics timer at start-up.
void DiagTimerInit();
// The hardware diagnostics menu of the maintenance menu.
void DiagnosticsMenu();

}  // namespace apps
