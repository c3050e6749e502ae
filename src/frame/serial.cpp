#include "serial.h"

#include "buffer.h"
#include "platform/trace.h"

namespace frame {

void SerialOutputInit() { plat::trace_stub("SerialOutputInit"); }

void LogPortFree() { plat::trace_stub("LogPortFree"); }

int SendToHost(char* data, int count, int owned) {
    plat::trace("serial", "send %d bytes", count);
    if (owned) BufFree(&data);
    return 1;
}

}  // namespace frame
