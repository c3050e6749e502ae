#include "mti.h"

#include "platform/trace.h"

namespace vocabfiles {

std::atomic<int32_t> doing_mti{0};

void MtiLoadToolbox() { plat::trace_stub("MtiLoadToolbox"); }

}  // namespace vocabfiles
