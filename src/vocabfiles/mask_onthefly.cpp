// Masking on the fly: the teacher masks and unmasks keys directly on the pages, the activity
// row and the icon page (VocMask.h).
#include "VocMask.h"
#include "platform/trace.h"

namespace vocabfiles {

int32_t MaskingScreenExit = 0;

void MaskingScreen() { plat::trace_stub("MaskingScreen"); }

}  // namespace vocabfiles
