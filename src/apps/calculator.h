// The calculator screen: the basic and the scientific calculator on the key grid of the user's
// page size; the arithmetic is calc_engine.h's.
#pragma once

namespace apps {

// CALCU-LATOR: opens the calculator and runs it until the user leaves it (logic thread).
void CalculatorOpen();

}  // namespace apps
