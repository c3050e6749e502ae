#include "overlay.h"

#include "platform/trace.h"

namespace vocab {

void OverlayStartup() { plat::trace_stub("OverlayStartup"); }

void OpenOutputPort() { plat::trace_stub("OpenOutputPort"); }

void SwapOverlayKeysCmd() { plat::trace_stub("SwapOverlayKeysCmd"); }

void OverlayMenuCmd() { plat::trace_stub("OverlayMenuCmd"); }

int ChooseUserArea(int prompt) {
    plat::trace_stub("ChooseUserArea", "%d", prompt);
    return 0;
}

int ChooseSqpName(char* name, int size) {
    plat::trace_stub("ChooseSqpName");
    if (name && size > 0) name[0] = 0;
    return 0;
}

}  // namespace vocab
