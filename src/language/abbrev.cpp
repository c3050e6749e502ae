#include "abbrev.h"

#include "platform/trace.h"

namespace language {

const char* ExpandAbbreviation() {
    plat::trace_stub("ExpandAbbreviation");
    return nullptr;
}

}  // namespace language
