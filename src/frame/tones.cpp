#include "tones.h"

#include "platform/trace.h"

namespace frame {

void ClickBeep(int) { plat::trace_stub_once("ClickBeep"); }

void Rasp() { plat::trace_stub("Rasp"); }

void ToneStop() { plat::trace_stub("ToneStop"); }

}  // namespace frame
