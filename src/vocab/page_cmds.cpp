#include "page_cmds.h"

#include "platform/trace.h"

namespace vocab {

void GoToChosenPage() { plat::trace_stub("GoToChosenPage"); }

void SwapPageKeysCmd() { plat::trace_stub("SwapPageKeysCmd"); }

void NewPageCmd() { plat::trace_stub("NewPageCmd"); }

void EditPageCmd() { plat::trace_stub("EditPageCmd"); }

void DeletePageCmd() { plat::trace_stub("DeletePageCmd"); }


}  // namespace vocab
