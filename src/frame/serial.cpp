/*
 * Traces what would go out on the link; only SendToHost does more, freeing a buffer it was given
 * to own.
 */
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

void HostSendText(const char* text, int length) {
    // A negative length becomes 0, because printf treats a negative precision as none and would
    // read on to a terminator.
    plat::trace_stub("HostSendText", "\"%.*s\"", length < 0 ? 0 : length, text);
}

void HostSendMessage(const char* text, int length, int which) {
    plat::trace_stub("HostSendMessage", "%d \"%.*s\"", which, length < 0 ? 0 : length, text);
}

}  // namespace frame
