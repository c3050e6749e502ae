// Infrared: the IR serial port and the IrDA link. Placeholders: each routine leaves a "stub"
// line in the trace.
#pragma once

namespace comm {

// Shuts the IrDA link down (power-off and exit while it is the output).
void IrdaShutdown();

}  // namespace comm
