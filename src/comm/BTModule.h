// The Bluetooth radio modules (0 module A, 1 module B) and their profile links. Placeholders:
// each routine leaves a "stub" line in the trace.
#pragma once

namespace comm {

// Powers and starts the modules with their gains and remembered peers; closes a module.
void BtModulesStart();
void BtModuleClose(int module, int exiting);
// Sends a module its input and output gains.
void BtModuleSetGain(int module, int input_gain, int output_gain);
// Whether the Bluetooth profile link of the output is connected.
bool BtOutputLinkConnected();

}  // namespace comm
