#include "mouse.h"

#include "platform/trace.h"

namespace access_methods {

void MouseMove(int dx, int dy) { plat::trace_stub("MouseMove", "%d %d", dx, dy); }

}  // namespace access_methods
