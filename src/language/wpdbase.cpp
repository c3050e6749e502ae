// The word-prediction dictionary files: placeholders for loading and saving them that leave a
// "stub" line in the trace.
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
