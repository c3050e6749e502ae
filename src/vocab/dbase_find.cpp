// The find: the group walk, the record walk of a group with its prefix classification, and the
// index of large groups that answers the same question by binary search.
//
// A group's records are stored in ascending key order without pointers, so the record walk
// reads every record before the one it looks for: in a full spelling area whose abbreviations
// share one group that is tens of thousands of records. The index keeps, for a few large
// groups, each record's place from its group head; the places stay right while the blocks move
// (they are relative to the group) and are dropped whenever a record of the area is written,
// replaced, deleted or loaded. A group is indexed only when it is searched a second time
// without an edit in between, so a run of writes does not build an index it throws away.
// The indexed find leaves every output the walk leaves: the bits, the found record, the record
// before it, the group and the group before.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dbase.h"
#include "dbase_internal.h"

namespace vocab::detail {

bool ValidArea(int area) { return (area >= SEQ_AREA && area <= ACT_AREA) || area == ALT_AREA; }

namespace {

constexpr int kIndexedAreas = ALT_AREA + 1;
constexpr int kIndexSlots = 4;

// What is known of one group of one area since the area's last edit.
struct GroupIndex {
    enum class State { Free, WalkedOnce, Indexed, Unsorted };
    State state = State::Free;
    int area = 0;
    uint8_t byte = 0;
    uint32_t length = 0;             // the group's length then
    uint64_t edits = 0;              // the area's edit count then
    uint64_t used = 0;               // for replacing the slot used longest ago
    std::vector<uint32_t> offsets;   // each record's place from the group head, in key order
};

uint64_t g_findidx_edits[kIndexedAreas] = {};
uint64_t g_findidx_clock = 0;
GroupIndex g_findidx_slots[kIndexSlots];

// The records of a group, in order, into offsets; false when the group is not a sound, strictly
// ascending run of records (the walk alone answers for such a group).
bool IndexRecords(const uint8_t* g, uint32_t glen, std::vector<uint32_t>& offsets) {
    offsets.clear();
    uint32_t off = MAIN_LINK_SIZE;
    const uint8_t* prev_key = nullptr;
    int prev_k = 0;
    for (;;) {
        if (off + 4u > glen) return false;
        const Rec rec{g + off};
        const uint32_t size = static_cast<uint32_t>(rec.Size());
        const int k = rec.K();
        if (size < 4u || size > glen - off || 4u + static_cast<uint32_t>(k) > size) return false;
        if (prev_key && CompareKeys(prev_key, prev_k, rec.Key(), k) >= 0) return false;
        offsets.push_back(off);
        prev_key = rec.Key();
        prev_k = k;
        if (rec.Last()) return off + size == glen;
        off += size;
    }
}

// The slot that answers for group g of an area, null while the walk is to answer. Counts the
// search so that a group searched again without an edit gets its index.
GroupIndex* IndexFor(int area, const uint8_t* g, uint32_t glen) {
    if (glen < dbSearch.GroupIndexMinBytes || area < 0 || area >= kIndexedAreas) return nullptr;
    const uint64_t edits = g_findidx_edits[area];
    GroupIndex* slot = nullptr;
    GroupIndex* oldest = &g_findidx_slots[0];
    for (GroupIndex& s : g_findidx_slots) {
        if (s.state != GroupIndex::State::Free && s.area == area && s.byte == g[1]) slot = &s;
        if (s.state == GroupIndex::State::Free || (oldest->state != GroupIndex::State::Free && s.used < oldest->used))
            oldest = &s;
    }
    if (slot && (slot->edits != edits || slot->length != glen)) slot->state = GroupIndex::State::Free;
    if (!slot || slot->state == GroupIndex::State::Free) {
        slot = slot ? slot : oldest;
        slot->state = GroupIndex::State::WalkedOnce;
        slot->area = area;
        slot->byte = g[1];
        slot->length = glen;
        slot->edits = edits;
        slot->offsets.clear();
        slot->used = ++g_findidx_clock;
        return nullptr;
    }
    slot->used = ++g_findidx_clock;
    if (slot->state == GroupIndex::State::WalkedOnce)
        slot->state = IndexRecords(g, glen, slot->offsets) ? GroupIndex::State::Indexed : GroupIndex::State::Unsorted;
    if (slot->state != GroupIndex::State::Indexed) {
        slot->offsets.clear();
        return nullptr;
    }
    return slot;
}

// True when the stored key of rec is longer than rest and begins with it.
bool ExtendsKey(const Rec& rec, const uint8_t* rest, int r) {
    return rec.K() > r && memcmp(rec.Key(), rest, static_cast<size_t>(r)) == 0;
}

// The first record (by its place in offsets) whose stored key is not below key.
size_t FirstNotBelow(const uint8_t* g, const std::vector<uint32_t>& offsets, const uint8_t* key, int len) {
    size_t lo = 0;
    size_t hi = offsets.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const Rec rec{g + offsets[mid]};
        if (CompareKeys(rec.Key(), rec.K(), key, len) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// The record walk's results from the index. The walk of a sorted group stops at the first
// record whose first stored byte is above rest[0] (with a one-byte key it never stops early):
// everything before that point becomes the record before when no exact record exists. An exact
// record has the one before it as its record before; the walk after it sees a longer key only
// in the very next record, since keys that extend the key follow it directly.
int FindInIndex(uint8_t* g, const std::vector<uint32_t>& offsets, const uint8_t* rest, int r) {
    auto at = [&](size_t i) { return g + offsets[i]; };
    const size_t m = offsets.size();
    const size_t lower = FirstNotBelow(g, offsets, rest, r);
    if (lower < m) {
        const Rec rec{at(lower)};
        if (rec.K() == r && memcmp(rec.Key(), rest, static_cast<size_t>(r)) == 0) {
            dbSearch.FoundRecord = at(lower);
            dbSearch.PrevRecord = lower > 0 ? at(lower - 1) : nullptr;
            return 2 | ((lower + 1 < m && ExtendsKey(Rec{at(lower + 1)}, rest, r)) ? 1 : 0);
        }
    }
    size_t walked = m;
    if (r > 0 && rest[0] != 0xFF) {
        const uint8_t next[1] = {static_cast<uint8_t>(rest[0] + 1)};
        walked = FirstNotBelow(g, offsets, next, 1);
    }
    dbSearch.PrevRecord = walked > 0 ? at(walked - 1) : nullptr;
    return (lower < m && ExtendsKey(Rec{at(lower)}, rest, r)) ? 1 : 0;
}

// The group of key[0] in an area: FoundMainLink and PrevMainLink set; null when there is none.
uint8_t* FindGroup(int area, uint8_t first) {
    uint8_t* start;
    uint8_t* end;
    if (!AreaRange(area, &start, &end)) return nullptr;
    uint8_t* g = start;
    uint8_t* const limit = end - MAIN_LINK_SIZE;   // the end mark
    for (;;) {
        if (g >= limit || g[0] != DB_GROUP_HEAD) return nullptr;
        const uint32_t glen = Get32(g + 2);
        if (glen < MAIN_LINK_SIZE + 4u || glen > static_cast<uint32_t>(limit - g)) return nullptr;   // never in a sound area
        if (g[1] == first) break;
        if (g[1] > first) return nullptr;
        dbSearch.PrevMainLink = g;
        g += glen;
    }
    dbSearch.FoundMainLink = g;
    return g;
}

// The cursors emptied and the area resolved; null when the key cannot be looked up or its group
// does not exist.
uint8_t* StartFind(int area, const uint8_t* key, int keyLen) {
    dbSearch.FoundMainLink = dbSearch.PrevMainLink = dbSearch.FoundRecord = dbSearch.PrevRecord = nullptr;
    dbSearch.FoundArea = 0;
    if (keyLen <= 0 || keyLen >= 256 || key == nullptr) return nullptr;
    area = ResolveArea(area, key, keyLen);
    dbSearch.FoundArea = area;
    return FindGroup(area, key[0]);
}

// The record walk of group g.
int WalkGroup(uint8_t* g, const uint8_t* key, int keyLen) {
    const uint8_t* rest = key + 1;
    const int r = keyLen - 1;
    int bits = 0;
    uint8_t* const gend = g + Get32(g + 2);
    uint8_t* p = g + MAIN_LINK_SIZE;
    while (p < gend) {
        const Rec rec{p};
        const int k = rec.K();
        if (keyLen > 1 && k > 0 && rec.Key()[0] > rest[0]) break;
        if (k == r && memcmp(rec.Key(), rest, static_cast<size_t>(r)) == 0) {
            bits |= 2;
            dbSearch.FoundRecord = p;
        } else if (r < k && memcmp(rec.Key(), rest, static_cast<size_t>(r)) == 0) {
            bits |= 1;
        }
        if (bits == 3) break;
        if (!(bits & 2)) dbSearch.PrevRecord = p;
        if (rec.Last() || rec.Size() < 4) break;
        p += rec.Size();
    }
    return bits;
}

}  // namespace

void RecordsChanged(int area) {
    if (area >= 0 && area < kIndexedAreas) {
        ++g_findidx_edits[area];
        return;
    }
    for (uint64_t& e : g_findidx_edits) ++e;
}

int Find(int area, const uint8_t* key, int keyLen) {
    uint8_t* const g = StartFind(area, key, keyLen);
    if (!g) return 0;
    if (const GroupIndex* index = IndexFor(dbSearch.FoundArea, g, Get32(g + 2))) {
        ++dbSearch.GroupIndexAnswers;
        return FindInIndex(g, index->offsets, key + 1, keyLen - 1);
    }
    return WalkGroup(g, key, keyLen);
}

int FindByWalk(int area, const uint8_t* key, int keyLen) {
    uint8_t* const g = StartFind(area, key, keyLen);
    return g ? WalkGroup(g, key, keyLen) : 0;
}

}  // namespace vocab::detail
