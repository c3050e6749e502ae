// The device's power state and restart: the off flag, and a restart that closes the trace and
// ends the process with the restart status.
#include "power.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "trace.h"

namespace plat {

namespace {
std::atomic<bool> powered_off{false};
}

void set_device_off(bool off) { powered_off = off; }
bool device_off() { return powered_off; }

void restart_device() {
    trace("power", "restart");
    trace_close();
    fflush(stdout);
    fflush(stderr);
    _exit(kRestartExitStatus);
}

}  // namespace plat
