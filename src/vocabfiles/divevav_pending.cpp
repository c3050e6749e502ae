// Placeholders for masking on the fly (divevav_pending.h).
#include "divevav_pending.h"

#include "platform/trace.h"

namespace vocabfiles {

void DrawSeqEntryCells(const SeqRecord*, int, int, int) { plat::trace_stub_once("DrawSeqEntryCells"); }

}  // namespace vocabfiles
