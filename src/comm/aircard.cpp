// The cellular modem card: the placeholder that installs its drivers, leaving a "stub" line
// in the trace.
#include "aircard.h"

#include "platform/trace.h"

namespace comm {

void ModemInstallDrivers() { plat::trace_stub("ModemInstallDrivers"); }

}  // namespace comm
