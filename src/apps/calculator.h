// The calculator. Placeholder: the routine leaves a "stub" line in the trace.
#pragma once

namespace apps {

// CALCU-LATOR: opens the calculator.
void CalculatorOpen();

}  // namespace apps
