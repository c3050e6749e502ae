// The ravu zerav's block: lookup, insertion and deletion of word records, the merge of a found
// path into a word's list, and the file RAVU.<slot> with the checks made before it is read.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "device/io.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ravu.h"
#include "ui/menu.h"
#include "vocab/dbase.h"

namespace vocabfiles {

// Keeps a sorted index from words to key paths in one contiguous block: groups by first byte, each
// followed by its records in ascending order, with an end mark after the last group. Lookup,
// insertion and deletion all go through Locate, and changes shift the tail of the block in place.
// RavuAddSequence builds on these by merging one path into a word's cost-ordered list.
// RZAreaStart, EndOfIT and rz_mem_used must change together, with the end mark counted in.
// RavuAreaInit has to set up the block before anything can be stored or loaded, and file bytes
// enter it only after RavuCheckBytes accepts them.
constinit RavuBlock ravuBlock;
// Once cancel is set, each later RavuAddSequence returns 0 at once; full is set with it when room,
// not the user, ended the rebuild.
RavuBuildState RavuBuild;

namespace {

// Owns the memory that ravuBlock points into. It is allocated once at RZ_MAX_MEM and never grows,
// so the start address holds until RavuAreaFree.
std::unique_ptr<uint8_t[]> rz_block;

uint32_t GetU32(const uint8_t* p) {
    // Low byte first: 2C 01 00 00 reads as 300. The top byte is widened to unsigned before its
    // shift, since as an int a value of 128 or more would run into the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The top bit of the 16-bit size word marks a group's last record, so it is masked off: bytes 14
// 80 mean a size of 20 with the mark set.
int RecSize(const uint8_t* r) { return (r[0] | r[1] << 8) & 0x7FFF; }
bool RecLast(const uint8_t* r) { return (r[1] & 0x80) != 0; }
// Five bits hold the length of the word without its first letter, 0 to 31, so a record can
// describe a word of at most 32 bytes.
int RecStoredLen(const uint8_t* r) { return r[3] & 31; }
void SetRecLast(uint8_t* r, bool last) { r[1] = static_cast<uint8_t>(last ? (r[1] | 0x80) : (r[1] & 0x7F)); }

// The end mark fills a whole head, so a walk that steps from group to group can look at it like
// any head and stop there.
void WriteEndMark(uint8_t* p) {
    p[0] = RZ_END_MARK;
    memset(p + 1, 0, RZ_HEAD_SIZE - 1);
}

void SetDirty() { vocab::DbDirty[vocab::DIRTY_RAVU] = true; }

// The byte count and the end pointer are kept separately; this catches a change that moved one
// without the other.
void CheckUsed() {
    if (ravuBlock.RZAreaStart) FRAME_CHECK(ravuBlock.rz_mem_used == static_cast<int>(ravuBlock.EndOfIT - ravuBlock.RZAreaStart));
}

// Compares a word's rest with a stored word: bytewise over the shorter length, a prefix first.
int CompareRest(const uint8_t* a, int na, const uint8_t* b, int nb) {
    const int n = na < nb ? na : nb;
    // A one-letter word has an empty rest, so the length difference alone decides and it sorts
    // before the longer words of its group.
    const int c = n > 0 ? memcmp(a, b, static_cast<size_t>(n)) : 0;
    if (c != 0) return c;
    return na - nb;
}

// Where a word stands: its group head (null when the group is absent; then groupAt is where
// the new group goes), its record (null when absent; then insertAt is where it goes and
// after_last tells that it follows the group's last record), and the record before it.
struct Place {
    // These pointers lead into the live block, so a Place holds only until the next gap is opened
    // or closed below them.
    uint8_t* head = nullptr;
    uint8_t* groupAt = nullptr;
    uint8_t* record = nullptr;
    uint8_t* insertAt = nullptr;
    // Stays null when the place is at the group's first record; RavuDelete uses that to recognise
    // a group's only record.
    uint8_t* previous = nullptr;
    bool afterLast = false;
};

// Walks heads by their distances, then records by their sizes. It needs a block and a length of at
// least 1, which callers check first, and it relies on each group having at least one record and a
// marked last one.
Place Locate(const uint8_t* word, int length) {
    Place place;
    uint8_t* p = ravuBlock.RZAreaStart;
    while (p[0] == RZ_GROUP_HEAD && p[1] < word[0]) p += GetU32(p + 2);
    // The walk stopped at the end mark or at a group with a greater letter; either way a new group
    // belongs exactly here.
    if (p[0] != RZ_GROUP_HEAD || p[1] != word[0]) {
        place.groupAt = p;
        return place;
    }
    place.head = p;
    uint8_t* r = p + RZ_HEAD_SIZE;
    for (;;) {
        // The first letter stands only in the group head, so the comparison starts at the word's
        // second byte.
        const int c = CompareRest(word + 1, length - 1, r + 4, RecStoredLen(r));
        if (c == 0) {
            place.record = r;
            return place;
        }
        // Records ascend, so the first greater one proves the word absent and is where it would
        // go.
        if (c < 0) {
            place.insertAt = r;
            return place;
        }
        place.previous = r;
        // Beyond the last record comes another head or the end mark, which must not be read as a
        // record.
        if (RecLast(r)) {
            place.insertAt = r + RecSize(r);
            place.afterLast = true;
            return place;
        }
        r += RecSize(r);
    }
}

bool BadLength(int length) {
    if (!FRAME_CHECK(length > 0)) return true;
    if (!FRAME_CHECK(length <= RZ_MAX_WORD)) return true;
    return false;
}

// Opens a gap of n bytes at p (the tail moves up).
void OpenGap(uint8_t* p, int n) {
    // The count is taken before EndOfIT moves and takes in the end mark. Nothing here checks for
    // room; the caller must have done so.
    memmove(p + n, p, static_cast<size_t>(ravuBlock.EndOfIT - p));
    ravuBlock.EndOfIT += n;
    ravuBlock.rz_mem_used += n;
}
void CloseGap(uint8_t* p, int n) {
    // The tail begins after the removed bytes, so its length too must be worked out from the old
    // EndOfIT.
    memmove(p, p + n, static_cast<size_t>(ravuBlock.EndOfIT - (p + n)));
    ravuBlock.EndOfIT -= n;
    ravuBlock.rz_mem_used -= n;
}

// Layout: two size bytes, a zero byte, the rest's length, the rest, then the list. "cat" with a
// 5-byte list takes 4 + 2 + 5 = 11 bytes.
void WriteRecord(uint8_t* r, const uint8_t* word, int length, const uint8_t* list, int listLength, bool last) {
    const int size = 4 + (length - 1) + listLength;
    r[0] = static_cast<uint8_t>(size);
    r[1] = static_cast<uint8_t>(size >> 8);
    // Must follow the write of r[1], which would otherwise wipe the mark out of the size word's
    // top bit.
    SetRecLast(r, last);
    r[2] = 0;
    r[3] = static_cast<uint8_t>(length - 1);
    memcpy(r + 4, word + 1, static_cast<size_t>(length - 1));
    if (listLength > 0) memcpy(r + 4 + length - 1, list, static_cast<size_t>(listLength));
}

}  // namespace

// Empties the index in either case; allocate only decides whether missing memory is obtained. With
// 0 and no memory the block pointers stay null, which the other calls take as having no index.
void RavuAreaInit(int allocate) {
    if (allocate && !rz_block) rz_block = std::make_unique<uint8_t[]>(RZ_MAX_MEM);
    if (!rz_block) {
        ravuBlock.RZAreaStart = ravuBlock.EndOfIT = nullptr;
        ravuBlock.rz_mem_used = 0;
        return;
    }
    ravuBlock.RZAreaStart = rz_block.get();
    WriteEndMark(ravuBlock.RZAreaStart);
    ravuBlock.EndOfIT = ravuBlock.RZAreaStart + RZ_HEAD_SIZE;
    ravuBlock.rz_mem_used = RZ_HEAD_SIZE;
    // An emptied index counts as unchanged, so changes not yet saved are forgotten here.
    vocab::DbDirty[vocab::DIRTY_RAVU] = false;
}

void RavuAreaFree() {
    rz_block.reset();
    ravuBlock.RZAreaStart = ravuBlock.EndOfIT = nullptr;
    ravuBlock.rz_mem_used = 0;
}

// Returns the list's length in bytes, -1 when the word is absent and -10 for a bad length. With a
// null list pointer only the length is found and nothing is allocated.
int RavuFindWord(const char* word, int length, char** list) {
    if (list) *list = nullptr;
    if (BadLength(length)) return -10;
    if (!ravuBlock.RZAreaStart) return -1;
    const Place place = Locate(reinterpret_cast<const uint8_t*>(word), length);
    if (!place.record) return -1;
    const uint8_t* r = place.record;
    const int n = RecSize(r) - 4 - RecStoredLen(r);
    if (!list) return n;
    // A copy, so it outlives later moves in the block. The extra byte is for the closing zero, and
    // the caller releases the buffer with BufFree.
    char* buffer = static_cast<char*>(frame::BufAlloc(149, static_cast<size_t>(n) + 1));
    if (!buffer) return -1;
    memcpy(buffer, r + 4 + RecStoredLen(r), static_cast<size_t>(n));
    buffer[n] = '\0';
    *list = buffer;
    return n;
}

bool RavuHasRoom(int length, int listLength) {
    const int size = 4 + (length - 1) + listLength;
    // Always allows for a new group head, even if the word's group exists, so a yes here is enough
    // for RavuInsert. The 64-bit sum cannot overflow.
    return static_cast<int64_t>(size) + ravuBlock.rz_mem_used + RZ_HEAD_SIZE <= RZ_MAX_MEM;
}

// Returns 1 when stored, -1 when the word is already there, -2 without block or room and -10 for a
// bad length. An existing record is never overwritten: replacing one takes RavuDelete first.
int RavuInsert(const char* word, int length, const uint8_t* list, int listLength) {
    if (BadLength(length)) return -10;
    if (!ravuBlock.RZAreaStart) return -2;
    if (listLength > RZ_MAX_LIST) listLength = RZ_MAX_LIST;
    if (listLength < 0) listLength = 0;
    const uint8_t* w = reinterpret_cast<const uint8_t*>(word);
    const Place place = Locate(w, length);
    if (place.record) return -1;
    const int size = 4 + (length - 1) + listLength;
    // The first word of a letter also pays for its group head.
    const int added = size + (place.head ? 0 : RZ_HEAD_SIZE);
    if (static_cast<int64_t>(ravuBlock.rz_mem_used) + added > RZ_MAX_MEM) return -2;
    if (place.head) {
        uint8_t* at = place.insertAt;
        const bool last = place.afterLast;
        // The head and the record before stand below the gap and do not move.
        if (last && place.previous) SetRecLast(place.previous, false);
        OpenGap(at, size);
        WriteRecord(at, w, length, list, listLength, last);
        // The head's distance spans the head and all its records, so it grows by the record's
        // size; otherwise the walk would land inside this group instead of on the next.
        PutU32(place.head + 2, GetU32(place.head + 2) + static_cast<uint32_t>(size));
    } else {
        uint8_t* at = place.groupAt;
        OpenGap(at, added);
        at[0] = RZ_GROUP_HEAD;
        at[1] = w[0];
        PutU32(at + 2, static_cast<uint32_t>(RZ_HEAD_SIZE + size));
        // The only record of a new group is also its last.
        WriteRecord(at + RZ_HEAD_SIZE, w, length, list, listLength, true);
    }
    SetDirty();
    CheckUsed();
    return 1;
}

int RavuDelete(const char* word, int length) {
    if (BadLength(length)) return -10;
    if (!ravuBlock.RZAreaStart) return -1;
    const Place place = Locate(reinterpret_cast<const uint8_t*>(word), length);
    if (!place.record) return -1;
    uint8_t* r = place.record;
    const int size = RecSize(r);
    const bool last = RecLast(r);
    // A last record with none before it is the only one. The head goes too, because Locate reads a
    // record behind each head without asking whether there is one.
    if (last && !place.previous) {
        CloseGap(place.head, RZ_HEAD_SIZE + size);
    } else {
        // The mark passes to the record before, which stands below the gap and does not move;
        // without it a walk would run on into the next head.
        if (last) SetRecLast(place.previous, true);
        PutU32(place.head + 2, GetU32(place.head + 2) - static_cast<uint32_t>(size));
        CloseGap(r, size);
    }
    SetDirty();
    CheckUsed();
    return 1;
}

// The caller starts with cursor.head on the first group and cursor.record null. word needs room
// for up to 33 bytes, and list points into the block, so neither it nor the cursor survives an
// insertion or deletion.
bool RavuNextWord(RavuCursor& cursor, char* word, const uint8_t** list, int* listLength) {
    if (!cursor.head || cursor.head[0] != RZ_GROUP_HEAD) return false;
    const uint8_t* r = cursor.record ? cursor.record : cursor.head + RZ_HEAD_SIZE;
    const int stored = RecStoredLen(r);
    word[0] = static_cast<char>(cursor.head[1]);
    memcpy(word + 1, r + 4, static_cast<size_t>(stored));
    word[stored + 1] = '\0';
    *list = r + 4 + stored;
    *listLength = RecSize(r) - 4 - stored;
    if (RecLast(r)) {
        // Lands on the next head or on the end mark, where the next call returns false.
        cursor.head += GetU32(cursor.head + 2);
        cursor.record = nullptr;
    } else {
        cursor.record = r + RecSize(r);
    }
    return true;
}

// ---------------------------------------------------------------- paths and the merge

int RavuElementSize(const uint8_t* p, int n) {
    if (n <= 0) return 0;
    const int size = (p[0] == RZ_PAGE_KEY || p[0] >= RZ_ACT_KEY) ? 4 : 1;
    // A key element cut short at the end of the path counts only the bytes left, so callers never
    // step past the end.
    return size < n ? size : n;
}

int RavuItemCost(const uint8_t* item, int n) {
    int cost = 0;
    for (int i = 0; i < n;) {
        cost += 1;
        // An activity key costs 1 plus its lead byte's excess over RZ_ACT_KEY: two icons and an
        // activity key with an excess of 3 cost 1 + 1 + 4 = 6.
        if (item[i] >= RZ_ACT_KEY) cost += item[i] - RZ_ACT_KEY;
        i += RavuElementSize(item + i, n - i);
    }
    return cost;
}

namespace {

using Bytes = std::string;

std::vector<Bytes> SplitItems(const uint8_t* list, int n) {
    std::vector<Bytes> items;
    int start = 0;
    // Runs one step past the last byte so that the final path, which has no separator after it, is
    // closed as well. Empty stretches between separators yield no item.
    for (int i = 0; i <= n; ++i) {
        if (i == n || list[i] == RZ_ITEM_SEPARATOR) {
            if (i > start) items.emplace_back(reinterpret_cast<const char*>(list + start), static_cast<size_t>(i - start));
            start = i + 1;
        }
    }
    return items;
}

// Codes reach above 127, where a plain char may be negative; the range tests need the unsigned
// view.
const uint8_t* U(const Bytes& b) { return reinterpret_cast<const uint8_t*>(b.data()); }
int N(const Bytes& b) { return static_cast<int>(b.size()); }
int Cost(const Bytes& b) { return RavuItemCost(U(b), N(b)); }

bool IsIcon(uint8_t b) { return b >= 1 && b < RZ_PAGE_KEY; }
bool IsTool(uint8_t b) { return b >= RZ_TOOL && b < RZ_ACT_KEY; }

// The root of a path: its leading icon codes, the activity of a first activity key (frame
// left out), or a first activity tool; a path that begins with a page key has none.
Bytes Root(const Bytes& item) {
    if (item.empty()) return {};
    const uint8_t first = U(item)[0];
    if (IsIcon(first)) {
        size_t n = 0;
        while (n < item.size() && IsIcon(U(item)[n])) ++n;
        return item.substr(0, n);
    }
    // Only the two number bytes are kept. The frame sits in the lead byte, so keys of one activity
    // in different frames share a root.
    if (first >= RZ_ACT_KEY && item.size() >= 3) return Bytes("A") + item.substr(1, 2);
    if (IsTool(first)) return item.substr(0, 1);
    return {};
}

// Walks from the front, because a trailing byte of a four-byte key can look like an icon code when
// read from the back.
Bytes LastElement(const Bytes& item) {
    int last = 0;
    for (int i = 0; i < N(item);) {
        last = i;
        i += RavuElementSize(U(item) + i, N(item) - i);
    }
    return item.substr(static_cast<size_t>(last));
}

bool Usable(const Bytes& item) {
    if (item.empty()) return false;
    const uint8_t first = U(item)[0];
    if (IsIcon(first)) return true;
    // Both number bytes are stored one higher, which keeps zero out of the list: 6 and 3 give 5 |
    // 2 << 6 = 133.
    if (first >= RZ_ACT_KEY && item.size() >= 4) return RavuActivityExists((U(item)[1] - 1) | (U(item)[2] - 1) << 6);
    return false;
}

Bytes JoinItems(const std::vector<Bytes>& items) {
    Bytes list;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) list += static_cast<char>(RZ_ITEM_SEPARATOR);
        list += items[i];
    }
    return list;
}

// Key 0 (row 0, column 0) pressed while the rebuild polls the input cancels it.
bool PollCancel() {
    if (ui::TestModeOn()) return false;
    ui::WaitWake(0, 0);
    bool cancel = false;
    // Reads the queue to its end, so a cancel key counts wherever it stands among the waiting
    // keys, and the others are used up.
    for (int code; (code = ui::ReadInput(1)) >= 0;)
        if (code == 0 && ui::KeyboardWord == 0) cancel = true;
    return cancel;
}

// The index is full: the index and masking are switched off until the user turns them on
// again, and the rebuild ends (it tells the user).
int IndexFull() {
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    frame::IntSettingSet(frame::status.RZManualUpd, 1);
    frame::IntSettingSet(frame::status.NoRavuZerav, 1);
    // This is what stops the rebuild: the current call still returns 1, and the next
    // RavuAddSequence returns 0.
    RavuBuild.cancel = 1;
    RavuBuild.full = 1;
    plat::trace("ravu", "index full");
    return 1;
}

}  // namespace

// Returns 0 when the rebuild is cancelled or when a full list has no cheaper place for the path. 1
// means carry on, and does not prove that the path was stored.
int RavuAddSequence(const char* word, int length, const uint8_t* item, int itemLength) {
    if (RavuBuild.cancel) return 0;
    // Input is polled only on each thousandth call.
    if (++RavuBuild.calls % 1000 == 0 && PollCancel()) {
        RavuBuild.cancel = 1;
        return 0;
    }
    if (BadLength(length) || itemLength <= 0 || !ravuBlock.RZAreaStart) return 1;
    const Bytes fresh(reinterpret_cast<const char*>(item), static_cast<size_t>(itemLength));
    const Place place = Locate(reinterpret_cast<const uint8_t*>(word), length);
    if (!place.record) {
        if (!RavuHasRoom(length, itemLength)) return IndexFull();
        RavuInsert(word, length, item, itemLength);
        return 1;
    }
    const uint8_t* r = place.record;
    const int stored = RecStoredLen(r);
    // The paths are copied out, so the early returns below leave the stored record as it was, even
    // after an item was erased here.
    std::vector<Bytes> items = SplitItems(r + 4 + stored, RecSize(r) - 4 - stored);
    const int list_length = RecSize(r) - 4 - stored;

    // An equivalent path (same root, not longer, same last key) already says the word.
    bool equivalent = false;
    const Bytes root = Root(fresh);
    // Activity tools stay out of the equivalence test: if the list begins with one or the new path
    // does, only cost and exact duplicates count.
    const bool tool_first = !items.empty() && IsTool(U(items[0])[0]);
    if (!root.empty() && !tool_first && !IsTool(U(fresh)[0])) {
        int usable = 0;
        for (const Bytes& it : items) usable += Usable(it) ? 1 : 0;
        bool dropped = false;
        // With enough usable paths, the first longer one of the same root gives way to the new
        // path, and the equivalence test is then skipped.
        if (usable >= RZ_MAX_ITEMS) {
            for (size_t i = 0; i < items.size(); ++i) {
                if (Root(items[i]) == root && items[i].size() > fresh.size()) {
                    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
                    dropped = true;
                    break;
                }
            }
        }
        if (!dropped) {
            const Bytes last = LastElement(fresh);
            for (const Bytes& it : items)
                if (!IsTool(U(it)[0]) && Root(it) == root && it.size() <= fresh.size() && LastElement(it) == last)
                    equivalent = true;
        }
    }
    const int cost = Cost(fresh);
    // An equivalent path alone does not turn the new one away: if the new path is cheaper than the
    // first in the list, it still goes in.
    if (equivalent && !items.empty() && Cost(items[0]) <= cost) return 1;
    // The list is kept cheapest first, with a newcomer behind those of equal cost: a cost of 3
    // against 2, 3, 5 goes in at index 2.
    size_t at = items.size();
    for (size_t i = 0; i < items.size(); ++i)
        if (Cost(items[i]) > cost) {
            at = i;
            break;
        }
    for (const Bytes& it : items)
        if (it == fresh) return 1;
    if (items.size() >= static_cast<size_t>(RZ_MAX_ITEMS)) {
        // A full list takes the path only in front of a costlier one; the last item then drops
        // out.
        if (at == items.size()) return 0;
        items.pop_back();
        if (at > items.size()) at = items.size();
    }
    // Uses the stored length from before any path was dropped, plus one separator, so the joined
    // list cannot come out longer than this sum.
    if (list_length + 1 + itemLength > RZ_MAX_LIST) return 1;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), fresh);
    while (items.size() > static_cast<size_t>(RZ_MAX_ITEMS)) items.pop_back();
    const Bytes list = JoinItems(items);
    // Room is tested while the old record still stands, so the word is not deleted unless its new
    // record is sure to fit.
    if (!RavuHasRoom(length, N(list))) return IndexFull();
    // RavuInsert refuses a word that is present, so the old record must go first.
    RavuDelete(word, length);
    RavuInsert(word, length, U(list), N(list));
    return 1;
}

bool RavuActivityExists(int activity) {
    // The key holds the low six bits in one byte and the rest in another, so 16383 is the highest
    // number that fits; 133 becomes 5 and 2.
    if (activity < 0 || activity >= 64 * 256) return false;
    const uint8_t key[3] = {'H', static_cast<uint8_t>(activity & 63), static_cast<uint8_t>(activity >> 6)};
    return (vocab::DbFindRecord(vocab::ACT_AREA, key, 3) & 2) != 0;
}

// ---------------------------------------------------------------- the file

std::string RavuFilePath(int slot) {
    char name[8] = "RAVU.X";
    // Replaces the X, so slot 2 gives RAVU.2; only slots 0 to 9 yield a digit.
    name[5] = static_cast<char>('0' + slot);
    return vocab::DbFilePath(name);
}

// Returns an empty text when the bytes keep the rules the walks depend on, else the first breach
// and its offset. The bytes are bare groups, without lead byte or end mark.
std::string RavuCheckBytes(const uint8_t* data, size_t n) {
    char why[96];
    // One head's room is held back for the end mark that RavuLoadBytes adds.
    if (n > static_cast<size_t>(RZ_MAX_MEM - RZ_HEAD_SIZE)) return "too large";
    size_t p = 0;
    int last_char = -1;
    while (p < n) {
        if (n - p < RZ_HEAD_SIZE) return snprintf(why, sizeof why, "cut head at %zu", p), why;
        if (data[p] != RZ_GROUP_HEAD) return snprintf(why, sizeof why, "bad head at %zu", p), why;
        // Equal letters are refused too: Locate stops at the first group of a letter and would
        // never reach a second.
        if (static_cast<int>(data[p + 1]) <= last_char) return snprintf(why, sizeof why, "groups out of order at %zu", p), why;
        // Words are texts: a group of the zero letter or a zero byte inside a stored word would
        // end the word early wherever it is read as a text, and look up another record.
        if (data[p + 1] == 0) return snprintf(why, sizeof why, "zero letter group at %zu", p), why;
        last_char = data[p + 1];
        const uint32_t distance = GetU32(data + p + 2);
        // The smallest group is a head and one record of 4 bytes; the upper limit keeps the walk
        // within the data.
        if (distance < RZ_HEAD_SIZE + 4 || distance > n - p)
            return snprintf(why, sizeof why, "bad distance at %zu", p), why;
        const size_t end = p + distance;
        size_t r = p + RZ_HEAD_SIZE;
        const uint8_t* prev = nullptr;
        int prev_len = 0;
        for (;;) {
            if (end - r < 4) return snprintf(why, sizeof why, "record past its group at %zu", r), why;
            const int size = RecSize(data + r);
            const int stored = RecStoredLen(data + r);
            const int list = size - 4 - stored;
            // Must come before the comparisons and zero-byte searches below, which read as far as
            // these lengths say.
            if (size < 4 + stored || static_cast<size_t>(size) > end - r || list > RZ_MAX_LIST)
                return snprintf(why, sizeof why, "bad record size at %zu", r), why;
            if (prev && CompareRest(prev, prev_len, data + r + 4, stored) >= 0)
                return snprintf(why, sizeof why, "records out of order at %zu", r), why;
            if (memchr(data + r + 4 + stored, 0, static_cast<size_t>(list)))
                return snprintf(why, sizeof why, "zero byte in list at %zu", r), why;
            if (memchr(data + r + 4, 0, static_cast<size_t>(stored)))
                return snprintf(why, sizeof why, "zero byte in word at %zu", r), why;
            prev = data + r + 4;
            prev_len = stored;
            const bool last = RecLast(data + r);
            r += static_cast<size_t>(size);
            // The mark and the group's end must coincide: a mark too early would hide the records
            // behind it, and a missing one would let Locate run into the next head.
            if (last != (r == end)) return snprintf(why, sizeof why, "group end mismatch at %zu", r), why;
            if (last) break;
        }
        p = end;
    }
    return "";
}

bool RavuLoadBytes(const uint8_t* data, size_t n, std::string* reason) {
    if (!ravuBlock.RZAreaStart) {
        if (reason) *reason = "no index block";
        return false;
    }
    const std::string why = RavuCheckBytes(data, n);
    if (!why.empty()) {
        if (reason) *reason = why;
        return false;
    }
    // Reached only after the check, so refused bytes leave the present index untouched. With n of
    // 0 this alone gives a valid empty index.
    RavuAreaInit(0);
    if (n) {
        memcpy(ravuBlock.RZAreaStart, data, n);
        // The end mark is not among the bytes loaded and has to be put back, or a walk would run
        // on past the last group.
        WriteEndMark(ravuBlock.RZAreaStart + n);
        ravuBlock.EndOfIT = ravuBlock.RZAreaStart + n + RZ_HEAD_SIZE;
        ravuBlock.rz_mem_used = static_cast<int32_t>(n) + RZ_HEAD_SIZE;
    }
    CheckUsed();
    return true;
}

int RavuWriteFile(int slot) {
    if (!ravuBlock.RZAreaStart) return 0;
    const std::string path = RavuFilePath(slot);
    // The file is one FF byte followed by the groups. The end mark is left out, hence the head's
    // size taken off the count.
    std::string bytes(1, '\xFF');
    bytes.append(reinterpret_cast<const char*>(ravuBlock.RZAreaStart), static_cast<size_t>(ravuBlock.rz_mem_used - RZ_HEAD_SIZE));
    if (path.empty() || !plat::write_file_atomic(path, bytes)) {
        // A full or pulled card: the index stays dirty and the caller reports the save.
        plat::trace("ravu", "write failed \"%s\"", plat::trace_quoted(path, {.latin1 = true}).c_str());
        return 0;
    }
    plat::trace("ravu", "write \"%s\" bytes %zu", plat::trace_quoted(path, {.latin1 = true}).c_str(), bytes.size());
    return 1;
}

int RavuReadFile(int slot) {
    if (!ravuBlock.RZAreaStart) return 0;
    // The block must hold nothing but its end mark, so RavuAreaInit has to come before a read.
    if (!FRAME_CHECK(ravuBlock.EndOfIT - ravuBlock.RZAreaStart == RZ_HEAD_SIZE)) return 0;
    const std::string path = RavuFilePath(slot);
    vocab::DbDirty[vocab::DIRTY_RAVU] = false;
    // A refused file leaves the index empty and asks for a rebuild through RZNeedsBuilt.
    auto refuse = [&](const std::string& why) {
        plat::trace("ravu", "refused \"%s\" %s", plat::trace_quoted(path, {.latin1 = true}).c_str(), why.c_str());
        frame::IntSettingSet(frame::status.RZNeedsBuilt, 1);
        return 0;
    };
    plat::File file;
    if (path.empty() || !file.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) {
        frame::IntSettingSet(frame::status.RZNeedsBuilt, 1);
        return 0;
    }
    // The size is checked before anything is read: a file over the block's room is refused.
    const int64_t size = file.size();
    if (size < 0) return refuse("unreadable");
    // The lead byte does not enter the block, so it is not counted against the room.
    if (size - 1 > RZ_MAX_MEM - RZ_HEAD_SIZE) return refuse("too large");
    std::string bytes(static_cast<size_t>(size), '\0');
    if (vocab::ReadFileAll(file, bytes.data(), bytes.size()) != size) return refuse("unreadable");
    // No bytes, or the lead byte alone, is a valid empty index: it counts as read and asks for no
    // rebuild.
    if (bytes.size() < 2) {
        plat::trace("ravu", "read \"%s\" bytes %zu", plat::trace_quoted(path, {.latin1 = true}).c_str(), bytes.size());
        return 1;
    }
    std::string why;
    if (!RavuLoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + 1, bytes.size() - 1, &why)) return refuse(why);
    vocab::DbDirty[vocab::DIRTY_RAVU] = false;
    plat::trace("ravu", "read \"%s\" bytes %zu", plat::trace_quoted(path, {.latin1 = true}).c_str(), bytes.size());
    return 1;
}

}  // namespace vocabfiles
