// The ravu zerav: the exclusion of pages and activities from the index, and the flag of a
// running search.
#include "ravu.h"

#include "platform/trace.h"
#include "vocab/dbase.h"

namespace vocabfiles {

namespace {

// The area of a kind's exclusion record and the first byte of its header record's key; false
// for any other kind.
bool ExclusionPlace(int kind, int* area, uint8_t* header) {
    if (kind == RAVU_PAGE) {
        *area = vocab::PAGE_AREA;
        *header = 0x40;
    } else if (kind == RAVU_ACTIVITY) {
        *area = vocab::ACT_AREA;
        *header = 'H';
    } else {
        return false;
    }
    return true;
}

// Sets the exclusion flag (flag bit 5) of the item's header record, keeping bit 6.
void SetHeaderFlag(int area, uint8_t first, int number, int excluded) {
    const uint8_t key[3] = {first, static_cast<uint8_t>(number & 63), static_cast<uint8_t>(number >> 6)};
    vocab::DbSetRecordMasks(area, key, 3, excluded, 0, 1);
}

}  // namespace

int RavuIsExcluded(int number, int kind) {
    int area = 0;
    uint8_t header = 0;
    if (!ExclusionPlace(kind, &area, &header)) return 0;
    const uint8_t key[3] = {static_cast<uint8_t>(number & 63), static_cast<uint8_t>(number >> 6), RAVU_EXCLUSION_KEY};
    return (vocab::DbFindRecord(area, key, 3) & 2) ? 1 : 0;
}

void RavuExcludeItem(int number, int kind) {
    int area = 0;
    uint8_t header = 0;
    if (!ExclusionPlace(kind, &area, &header)) return;
    const uint8_t key[3] = {static_cast<uint8_t>(number & 63), static_cast<uint8_t>(number >> 6), RAVU_EXCLUSION_KEY};
    const char message[2] = {1, 0};
    if (vocab::DbReplaceRecord(area, key, 3, {.message = message, .messageLen = 1, .colour = 0xFFFFFF}) != vocab::DB_OK) return;
    SetHeaderFlag(area, header, number, 1);
    plat::trace("ravu", "excluded %d kind %d", number, kind);
}

void RavuIncludeItem(int number, int kind) {
    int area = 0;
    uint8_t header = 0;
    if (!ExclusionPlace(kind, &area, &header)) return;
    const uint8_t key[3] = {static_cast<uint8_t>(number & 63), static_cast<uint8_t>(number >> 6), RAVU_EXCLUSION_KEY};
    vocab::DbDeleteRecord(area, key, 3);
    SetHeaderFlag(area, header, number, 0);
    plat::trace("ravu", "included %d kind %d", number, kind);
}

std::atomic<int32_t> bIconRavuRunning{0};

}  // namespace vocabfiles
