// The function picker and the building of function elements: placeholders that leave a
// "stub" line in the trace; nothing is chosen and nothing is inserted.
#include "platform/trace.h"
#include "store.h"

namespace vocab {

int ChooseTool() {
    plat::trace_stub("ChooseTool");
    return 0;
}

void InsertFunctionElement(char*) { plat::trace_stub("InsertFunctionElement"); }

}  // namespace vocab
