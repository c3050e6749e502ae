// Copying pages between user areas through the import area.
#include "page_cmds.h"

#include "platform/trace.h"

namespace vocab {

void CopyPagesCmd(int all) { plat::trace_stub("CopyPagesCmd", "%d", all); }

}  // namespace vocab
