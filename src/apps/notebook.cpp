#include "notebook.h"

#include "platform/trace.h"

namespace apps {

void NotebookStartAutosave() { plat::trace_stub("NotebookStartAutosave"); }

void NotebookStopAutosave() { plat::trace_stub("NotebookStopAutosave"); }

void NotebookDeleteAll() { plat::trace_stub("NotebookDeleteAll"); }

}  // namespace apps
