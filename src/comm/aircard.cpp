#include "aircard.h"

#include "platform/trace.h"

namespace comm {

void ModemInstallDrivers() { plat::trace_stub("ModemInstallDrivers"); }

}  // namespace comm
