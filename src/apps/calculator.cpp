// The calculator's entry point: a placeholder that leaves a "stub" line in the trace.
#include "calculator.h"

#include "platform/trace.h"

namespace apps {

void CalculatorOpen() { plat::trace_stub("CalculatorOpen"); }

}  // namespace apps
