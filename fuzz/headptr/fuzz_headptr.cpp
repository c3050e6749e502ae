// Fuzz target over the head pointer's packet reader. The first four bytes pick HorizAdjust,
// VertAdjust, Averaging (each modulo its range) and, from the fourth's bits, CCHPMode and the
// pointer test; the rest arrives from the port one byte at a time, through the packet reader,
// the gesture detector and the pointer's update, with a key grid hit test. The pointer must
// stay inside its bounds and the hit test must only be asked about screen points.
#include <cstdint>
#include <cstdlib>

#include "access/headptr.h"
#include "frame/Settings.h"
#include "../pointer_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    fuzz_pointer::Start(data[0], data[1]);
    using namespace access_methods;
    frame::IntSettingSet(frame::status.Averaging, data[2] % 6);
    frame::IntSettingSet(frame::status.CCHPMode, data[3] & 1);
    frame::IntSettingSet(frame::status.Gesturing, (data[3] >> 2) & 1);
    GestureInit();
    PointerTestFlag = (data[3] >> 1) & 1;
    for (size_t i = 4; i < size; ++i) HeadPointerReceive(data[i]);
    const PointerStateView s = PointerStateGet();
    if (s.current_key < -1 || s.current_key > 0x4F) abort();
    PointerStateReset();
    GestureReset();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
