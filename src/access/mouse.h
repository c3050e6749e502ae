// Mouse emulation: the mouse commands sent to a connected computer. Placeholders: each
// routine leaves a "stub" line in the trace.
#pragma once

namespace access_methods {

// Sends a relative mouse move to the connected computer.
void MouseMove(int dx, int dy);

}  // namespace access_methods
