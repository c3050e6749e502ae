// The usage data log: its recording flag, and placeholders for logging key activations, page
// changes and spoken text that leave a "stub" line in the trace.
#include "datalog.h"

#include "platform/trace.h"

namespace apps {

std::atomic<int32_t> bDataLogRecording{0};

void DataLogInit() { plat::trace_stub("DataLogInit"); }

void DataLogAdd(const char* text, const char* kind) { plat::trace_stub("DataLogAdd", "%s %s", kind, text); }

bool DataLogRecordsPositions() {
    plat::trace_stub_once("DataLogRecordsPositions");
    return false;
}

void LogActivation(const char*, int, const char*) { plat::trace_stub("LogActivation"); }

void DataLogPageChange(int page) { plat::trace_stub("DataLogPageChange", "%d", page); }

void DataLogSpokenText() { plat::trace_stub("DataLogSpokenText"); }

}  // namespace apps
