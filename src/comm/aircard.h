// The cellular modem card. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace comm {

// Installs the modem card's drivers and registry entries when they are missing.
void ModemInstallDrivers();

}  // namespace comm
