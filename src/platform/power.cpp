#include "power.h"

#include <unistd.h>

#include <cstdio>

#include "trace.h"

namespace plat {

void restart_device() {
    trace("power", "restart");
    trace_close();
    fflush(stdout);
    fflush(stderr);
    _exit(kRestartExitStatus);
}

}  // namespace plat
