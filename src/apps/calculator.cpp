#include "calculator.h"

#include "platform/trace.h"

namespace apps {

void CalculatorOpen() { plat::trace_stub("CalculatorOpen"); }

}  // namespace apps
