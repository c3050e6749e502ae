// What the Zirerururi Divevav lists and menu call of masking on the fly, which is not built
// yet: placeholders that leave a "stub" line in the trace and change nothing. The word lists
// and the sequence-set storage are declared here too for the callers that include this file.
#pragma once
#include <cstdint>

#include "VocMask.h"
#include "seqset_store.h"
#include "wordlists.h"

namespace vocabfiles {

struct SeqRecord;

// The icons of an entry drawn in its row of the icons-and-words style.
void DrawSeqEntryCells(const SeqRecord* entry, int x, int y, int right);

}  // namespace vocabfiles
