#include "wpdbase.h"

#include "platform/trace.h"

namespace language {

void LoadPredictionFiles() { plat::trace_stub("LoadPredictionFiles"); }

void LoadDefaultPredictionFiles() { plat::trace_stub("LoadDefaultPredictionFiles"); }

int SavePredictionFiles() {
    plat::trace_stub("SavePredictionFiles");
    return 1;
}

}  // namespace language
