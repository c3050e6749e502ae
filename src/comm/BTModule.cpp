// The Bluetooth modules: placeholders for starting and closing them, their input and output
// gains and the output link's state, each leaving a "stub" line in the trace.
#include "BTModule.h"

#include "platform/trace.h"

namespace comm {

void BtModulesStart() { plat::trace_stub("BtModulesStart"); }

void BtModuleClose(int, int) { plat::trace_stub("BtModuleClose"); }

void BtModuleSetGain(int module, int input_gain, int output_gain) {
    plat::trace_stub("BtModuleSetGain", "%c %d %d", module == 0 ? 'A' : 'B', input_gain, output_gain);
}

bool BtOutputLinkConnected() {
    plat::trace_stub("BtOutputLinkConnected");
    return false;
}

}  // namespace comm
