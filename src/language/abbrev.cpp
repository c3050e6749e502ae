// Abbreviation expansion: a placeholder that leaves a "stub" line in the trace.
#include "abbrev.h"

#include "platform/trace.h"

namespace language {

const char* ExpandAbbreviation() {
    plat::trace_stub("ExpandAbbreviation");
    return nullptr;
}

}  // namespace language
