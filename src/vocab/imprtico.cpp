#include "imprtico.h"

#include "platform/trace.h"

namespace vocab {

int LoadIconFile(int, int, const char*, int, int, uint32_t, int, plat::DC*) {
    plat::trace_stub_once("LoadIconFile");
    return 0;
}

void DeleteImportedIcons() { plat::trace_stub("DeleteImportedIcons"); }

}  // namespace vocab
