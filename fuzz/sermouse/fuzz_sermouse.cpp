// Fuzz target over the serial mouse's packet reader. The first two bytes pick HorizAdjust and
// VertAdjust (modulo 11); the rest arrives from the port one byte at a time, through the packet
// reader and the pointer's update, with a key grid hit test. The pointer must stay within
// -150..950 and -100..700 and the hit test must only be asked about screen points.
#include <cstdint>
#include <cstdlib>

#include "access/headptr.h"
#include "frame/Settings.h"
#include "../pointer_grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzz_pointer::Start(data[0], data[1]);
    using namespace access_methods;
    for (size_t i = 2; i < size; ++i) {
        SerialMouseReceive(data[i]);
        const PointerStateView s = PointerStateGet();
        if (s.prev_x < -150 || s.prev_x > 950 || s.prev_y < -100 || s.prev_y > 700) abort();
    }
    PointerStateReset();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
