// The parts of a record as read (DbRecordInfo) turned into the parts a writer takes, so that a
// record can be rewritten with one part changed and the others as they were.
#pragma once
#include "dbase.h"

namespace vocab {

// The returned parts point into info, which must outlive them.
inline RecordParts PartsOfRecord(const DbRecordInfo& info) {
    RecordParts parts;
    parts.message = info.message.data();
    parts.messageLen = static_cast<int>(info.message.size());
    parts.iconName = info.icon;
    parts.label = info.label;
    parts.recorded = (info.flags & RF_RECORDED) ? 1 : 0;
    parts.colour = info.colour;
    parts.fontDef = (info.flags & RF_FONTDEF) ? info.font : nullptr;
    parts.ppred = (info.flags & RF_PPRED) ? info.ppred : nullptr;
    parts.markA = (info.flags & RF_MARK_A) ? 1 : 0;
    parts.markB = (info.flags & RF_MARK_B) ? 1 : 0;
    return parts;
}

}  // namespace vocab
