// The record database's memory: the two blocks, the packed areas with their group heads and
// end marks, the block moves that keep the areas contiguous, the integrity check, the check
// of area bytes read from a file, and the lock.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "dbase.h"
#include "dbase_internal.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/power.h"
#include "platform/msgbox.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocabfiles/ravu.h"

namespace vocab {

using namespace detail;

constinit DbBlocks dbMem;

std::atomic<bool> DbDirty[DIRTY_FLAGS] = {};
void (*DbMessageSink)(const char* text) = nullptr;

namespace detail {
constinit DbSearchState dbSearch;
}

namespace {

// The database critical section: built by a static initialiser at process start.
plat::RecursiveLock g_db_lock;

// The blocks and the import section.
uint8_t* g_main = nullptr;
uint8_t* g_ir = nullptr;
uint8_t* g_alt = nullptr;
int32_t g_alt_section = 0;

constexpr uint8_t kEndMark[MAIN_LINK_SIZE] = {DB_END_MARK, 0, 0, 0, 0, 0};

void WriteEndMark(uint8_t* p) { memcpy(p, kEndMark, sizeof kEndMark); }

uintptr_t U(const void* p) { return reinterpret_cast<uintptr_t>(p); }

bool Inside(const void* p, const uint8_t* lo, const uint8_t* hi) {
    return lo != nullptr && U(p) >= U(lo) && U(p) <= U(hi);
}

// The block an address lies in: its base and capacity.
bool BlockOf(const void* p, uint8_t** base, int32_t* capacity) {
    if (g_alt && U(p) >= U(g_alt) && U(p) <= U(g_alt) + static_cast<uintptr_t>(g_alt_section)) {
        *base = g_alt;
        *capacity = g_alt_section;
        return true;
    }
    if (g_ir && U(p) >= U(g_ir) && U(p) <= U(g_ir) + IRDB_MAX_MEM) {
        *base = g_ir;
        *capacity = IRDB_MAX_MEM;
        return true;
    }
    if (g_main && U(p) >= U(g_main) && U(p) <= U(g_main) + DB_MAX_MEM) {
        *base = g_main;
        *capacity = DB_MAX_MEM;
        return true;
    }
    return false;
}

// The walk of one area between its start a and its next boundary b: every group's records
// end inside it, its last record (the one with the end bit) ends exactly at its end, and the
// walk ends at the end mark at b - 6.
bool AreaWalk(const uint8_t* a, const uint8_t* b) {
    if (U(b) < U(a) + MAIN_LINK_SIZE) return false;
    const uint8_t* p = a;
    while (U(p) + MAIN_LINK_SIZE <= U(b) && p[0] == DB_GROUP_HEAD) {
        const uint32_t glen = Get32(p + 2);
        if (glen < MAIN_LINK_SIZE + 4u || glen > U(b) - U(p)) return false;
        const uint8_t* gend = p + glen;
        const uint8_t* r = p + MAIN_LINK_SIZE;
        for (;;) {
            if (U(r) + 4 > U(gend)) return false;
            const Rec rec{r};
            const int size = rec.Size();
            if (size < 4 || U(r) + static_cast<uintptr_t>(size) > U(gend)) return false;
            if (rec.Last()) {
                if (r + size != gend) return false;
                break;
            }
            r += size;
        }
        p = gend;
    }
    return U(p) + MAIN_LINK_SIZE == U(b) && p[0] != DB_GROUP_HEAD;
}

// The integrity check without the prompt.
bool CheckBlocks() {
    if (!g_main || !g_ir) return false;
    uint8_t* const bounds[] = {dbMem.SeqAreaStart, dbMem.SpellAreaStart, dbMem.DictAreaStart, dbMem.ToolsAreaStart,
                               dbMem.PageAreaStart, dbMem.ActAreaStart, dbMem.EndOfDB};
    for (int i = 1; i < 7; ++i)
        if (U(bounds[i]) < U(bounds[i - 1]) + MAIN_LINK_SIZE) return false;
    if (dbMem.EndOfDB - dbMem.SeqAreaStart > DB_MAX_MEM) return false;
    for (int i = 0; i < 6; ++i)
        if (!AreaWalk(bounds[i], bounds[i + 1])) return false;
    if (U(dbMem.EndOfIrDB) < U(dbMem.IrAreaStart) + MAIN_LINK_SIZE) return false;
    if (dbMem.EndOfIrDB - dbMem.IrAreaStart > IRDB_MAX_MEM) return false;
    return AreaWalk(dbMem.IrAreaStart, dbMem.EndOfIrDB);
}

}  // namespace

// ---------------------------------------------------------------- lock

void DbLock() { g_db_lock.lock(); }
void DbUnlock() { g_db_lock.unlock(); }

// ---------------------------------------------------------------- areas

namespace detail {

bool AreaRange(int area, uint8_t** start, uint8_t** end) {
    uint8_t* s = nullptr;
    uint8_t* e = nullptr;
    switch (area) {
    case SEQ_AREA: s = dbMem.SeqAreaStart; e = dbMem.SpellAreaStart; break;
    case SPELL_AREA: s = dbMem.SpellAreaStart; e = dbMem.DictAreaStart; break;
    case DICT_AREA: s = dbMem.DictAreaStart; e = dbMem.ToolsAreaStart; break;
    case TOOLS_AREA: s = dbMem.ToolsAreaStart; e = dbMem.PageAreaStart; break;
    case PAGE_AREA: s = dbMem.PageAreaStart; e = dbMem.ActAreaStart; break;
    case ACT_AREA: s = dbMem.ActAreaStart; e = dbMem.EndOfDB; break;
    case IR_AREA: s = dbMem.IrAreaStart; e = dbMem.EndOfIrDB; break;
    case ALT_AREA: s = dbMem.AltDbStart; e = dbMem.EndOfAltDB; break;
    default: return false;
    }
    if (s == nullptr || e == nullptr) return false;
    *start = s;
    *end = e;
    return true;
}

uint8_t* BlockEnd(int area) {
    switch (area) {
    case IR_AREA: return dbMem.EndOfIrDB;
    case ALT_AREA: return dbMem.EndOfAltDB;
    default: return dbMem.EndOfDB;
    }
}

int ResolveArea(int area, const uint8_t* key, int keyLen) {
    if (area == PAGE_AREA && keyLen >= 2 && DbKeyNumber(key, keyLen) == 3) return TOOLS_AREA;
    return area;
}

void ShowDbMessage(const char* text) {
    plat::trace("dbase", "message %s", text);
    if (DbMessageSink) {
        DbMessageSink(text);
        return;
    }
    // The program's box refuses to run until the logic thread is up (and again while it is
    // halted for shutdown): the platform's box tells the user then. Once the close request
    // powers the device off to end, the program's box would wait for keys whose close
    // request starts the power-off again, and the program would never end: the platform's box
    // tells it then too.
    if (frame::bHalted.load() || device::bExiting.load()) {
        plat::message_box(text, "Database Error!", plat::MB_OK);
        return;
    }
    ui::message_box(ui::MB_OK, text);
}

}  // namespace detail

void ShowDatabaseFull() { ShowDbMessage(ui::PromptText(ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM)); }

int DbAreaDirtyFlag(int area) {
    switch (area) {
    case SEQ_AREA: return DIRTY_SEQ;
    case SPELL_AREA: return DIRTY_SPELL;
    case DICT_AREA: return DIRTY_DICT;
    case IR_AREA: return DIRTY_IR;
    case PAGE_AREA: return DIRTY_PAGE;
    case ACT_AREA: return DIRTY_ACT;
    default: return DIRTY_FLAGS;
    }
}

bool DbMemoryReady() {
    DbLockGuard lock;
    return g_main != nullptr && g_ir != nullptr;
}

void DbInitMemory(int allocate) {
    {
        DbLockGuard lock;
        if (allocate) {
            if (!g_main) g_main = new (std::nothrow) uint8_t[DB_MAX_MEM]();
            if (!g_ir) g_ir = new (std::nothrow) uint8_t[IRDB_MAX_MEM]();
        }
        if (!FRAME_CHECK(g_main != nullptr && g_ir != nullptr)) {
            delete[] g_main;
            delete[] g_ir;
            g_main = g_ir = nullptr;
            dbMem.SeqAreaStart = dbMem.SpellAreaStart = dbMem.DictAreaStart = dbMem.ToolsAreaStart = dbMem.PageAreaStart = dbMem.ActAreaStart = dbMem.EndOfDB =
                nullptr;
            dbMem.IrAreaStart = dbMem.EndOfIrDB = nullptr;
            dbMem.mem_used = dbMem.ir_mem_used = 0;
            return;
        }
        uint8_t* const starts[] = {g_main, g_main + 6, g_main + 12, g_main + 18, g_main + 24, g_main + 30};
        for (uint8_t* p : starts) WriteEndMark(p);
        dbMem.SeqAreaStart = starts[0];
        dbMem.SpellAreaStart = starts[1];
        dbMem.DictAreaStart = starts[2];
        dbMem.ToolsAreaStart = starts[3];
        dbMem.PageAreaStart = starts[4];
        dbMem.ActAreaStart = starts[5];
        dbMem.EndOfDB = g_main + 36;
        WriteEndMark(g_ir);
        dbMem.IrAreaStart = g_ir;
        dbMem.EndOfIrDB = g_ir + 6;
        dbMem.mem_used = 36;
        dbMem.ir_mem_used = 6;
        ++dbSearch.DbGeneration;
        RecordsChanged(-1);
        for (int f : {DIRTY_SEQ, DIRTY_SPELL, DIRTY_DICT, DIRTY_IR, DIRTY_PAGE, DIRTY_ACT}) DbDirty[f] = false;
    }
    vocabfiles::RavuAreaInit(allocate);
}

void DbFreeMemory() {
    AltDbRelease();
    {
        DbLockGuard lock;
        delete[] g_main;
        delete[] g_ir;
        g_main = g_ir = nullptr;
        dbMem.SeqAreaStart = dbMem.SpellAreaStart = dbMem.DictAreaStart = dbMem.ToolsAreaStart = dbMem.PageAreaStart = dbMem.ActAreaStart = dbMem.EndOfDB = nullptr;
        dbMem.IrAreaStart = dbMem.EndOfIrDB = nullptr;
        dbMem.mem_used = dbMem.ir_mem_used = 0;
        ++dbSearch.DbGeneration;
        RecordsChanged(-1);
    }
    vocabfiles::RavuAreaFree();
}

void AltDbCreate(int32_t size) {
    DbLockGuard lock;
    if (!FRAME_CHECK(dbMem.AltDbStart == 0)) return;
    const int32_t section = frame::bVgxBoard ? ALT_SECTION_VGX : ALT_SECTION;
    dbMem.altDbBufSize = 0;
    dbMem.EndOfAltDB = nullptr;
    if (size < 0 || static_cast<int64_t>(section) < static_cast<int64_t>(size) + MAIN_LINK_SIZE + 10 + RECORD_HEADER_SIZE) {
        frame::AssertFailed("altDbBufSize >= size + sizeof(MainLinkSTRUCT) + 10 + sizeof(RecordHeaderSTRUCT)", __FILE__,
                            __LINE__);
        return;
    }
    // The section is committed as it is touched, like the page-file-backed section of the
    // device; it is private to the program.
    g_alt = new (std::nothrow) uint8_t[static_cast<size_t>(section)];
    if (!DB_CHECK(g_alt != nullptr, "hAltDbBuf != NULL")) return;
    g_alt_section = section;
    dbMem.AltDbStart = g_alt;
    WriteEndMark(dbMem.AltDbStart);
    dbMem.EndOfAltDB = dbMem.AltDbStart + MAIN_LINK_SIZE;
    dbMem.altDbBufSize = size;
    ++dbSearch.DbGeneration;
    RecordsChanged(ALT_AREA);
}

void AltDbRelease() {
    DbLockGuard lock;
    delete[] g_alt;
    g_alt = nullptr;
    g_alt_section = 0;
    dbMem.AltDbStart = dbMem.EndOfAltDB = nullptr;
    dbMem.altDbBufSize = 0;
    ++dbSearch.DbGeneration;
    RecordsChanged(ALT_AREA);
}

int32_t DbAreaSize(int area) {
    DbLockGuard lock;
    uint8_t* start;
    uint8_t* end;
    switch (area) {
    case SEQ_AREA: case SPELL_AREA: case DICT_AREA: case IR_AREA:
    case TOOLS_AREA: case PAGE_AREA: case ACT_AREA: case ALT_AREA:
        if (!AreaRange(area, &start, &end)) return 0;
        return static_cast<int32_t>(end - start);
    default:
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return 0;
    }
}

void DbClearArea(int area) {
    DbLockGuard lock;
    if (area < SEQ_AREA || (area > ACT_AREA && area != ALT_AREA)) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return;
    }
    uint8_t* start;
    uint8_t* end;
    if (!AreaRange(area, &start, &end)) return;
    const int32_t n = static_cast<int32_t>(end - start) - MAIN_LINK_SIZE;
    if (n <= 0) return;
    uint8_t* block_end = BlockEnd(area);
    DbMoveDown(start + n, start, static_cast<int32_t>(block_end - (start + n)));
    RecordsChanged(area);
    if (area == IR_AREA) {
        dbMem.ir_mem_used -= n;
    } else if (area != ALT_AREA) {
        dbMem.mem_used -= n;
    }
}

int DbCheck() {
    bool sound;
    {
        DbLockGuard lock;
        sound = CheckBlocks();
    }
    if (sound) return 1;
    plat::trace("dbase", "check failed");
    // No input-wait counter decides about the assertion here: the prompt alone is shown.
    ShowDbMessage(ui::PromptText(ui::PROMPT_DATABASE_CORRUPT));
    return 0;
}

// ---------------------------------------------------------------- block moves

namespace {

// Moves count bytes from from to to (the caller has checked both) and the boundaries behind
// from by the same distance: the end of the import section or of the infrared area when from
// lies there, else the main block's area starts behind from and its end.
void MoveBlockBytes(uint8_t* from, uint8_t* to, int32_t count) {
    const ptrdiff_t shift = to - from;
    memmove(to, from, static_cast<size_t>(count));
    ++dbSearch.DbGeneration;
    if (Inside(from, dbMem.AltDbStart, dbMem.EndOfAltDB)) {
        dbMem.EndOfAltDB += shift;
        return;
    }
    if (Inside(from, dbMem.IrAreaStart, dbMem.EndOfIrDB)) {
        dbMem.EndOfIrDB += shift;
        return;
    }
    for (uint8_t** b : {&dbMem.SpellAreaStart, &dbMem.DictAreaStart, &dbMem.ToolsAreaStart, &dbMem.PageAreaStart, &dbMem.ActAreaStart})
        if (U(*b) > U(from)) *b += shift;
    dbMem.EndOfDB += shift;
}

// True when a move of count bytes from from to to stays inside the block that from lies in:
// from the lower of the two places to count bytes past the higher.
bool MoveInBlock(const uint8_t* from, const uint8_t* to, int32_t count) {
    uint8_t* base;
    int32_t capacity;
    if (count < 0 || !BlockOf(from, &base, &capacity)) return false;
    const uintptr_t low = std::min(U(from), U(to));
    const uintptr_t high = std::max(U(from), U(to));
    return low >= U(base) && high + static_cast<uintptr_t>(count) <= U(base) + static_cast<uintptr_t>(capacity);
}

}  // namespace

void DbMoveUp(uint8_t* from, uint8_t* to, int32_t count) {
    DbLockGuard lock;
    if (!FRAME_CHECK(to - from > 0) || !FRAME_CHECK(MoveInBlock(from, to, count))) return;
    MoveBlockBytes(from, to, count);
}

void DbMoveDown(uint8_t* from, uint8_t* to, int32_t count) {
    DbLockGuard lock;
    if (!FRAME_CHECK(from - to > 0) || !FRAME_CHECK(MoveInBlock(from, to, count))) return;
    MoveBlockBytes(from, to, count);
}

void DbCopyBytes(const void* source, void* destination, size_t count) {
    if (count > 0) memcpy(destination, source, count);
}

// ---------------------------------------------------------------- area bytes from a file

bool DbVerifyAreaBytes(const uint8_t* data, size_t n, std::string* problem, int* records) {
    char why[160];
    int count = 0;
    auto fail = [&](const char* fmt, auto... args) {
        snprintf(why, sizeof why, fmt, args...);
        if (problem) *problem = why;
        if (records) *records = count;
        return false;
    };
    size_t pos = 0;
    int previous_byte = -1;
    while (pos < n) {
        if (n - pos < MAIN_LINK_SIZE) return fail("offset %zu: a group head is cut off by the end of the data", pos);
        if (data[pos] != DB_GROUP_HEAD)
            return fail("offset %zu: byte 0x%02X where a group head (0x80) belongs", pos, data[pos]);
        const int byte = data[pos + 1];
        if (byte <= previous_byte)
            return fail("offset %zu: group %02X does not follow group %02X in ascending order", pos, byte,
                        previous_byte);
        const uint32_t glen = Get32(data + pos + 2);
        if (glen < MAIN_LINK_SIZE + 4u || glen > n - pos)
            return fail("offset %zu: group %02X has length %u, which does not fit the data (%zu bytes left)", pos,
                        byte, glen, n - pos);
        const size_t gend = pos + glen;
        size_t r = pos + MAIN_LINK_SIZE;
        const uint8_t* previous_key = nullptr;
        int previous_len = 0;
        for (;;) {
            if (gend - r < 4) return fail("offset %zu: a record header is cut off by the end of group %02X", r, byte);
            const Rec rec{data + r};
            const int size = rec.Size();
            const uint16_t flags = rec.Flags();
            const int k = flags & RF_KEYLEN;
            if (size < 4 || static_cast<size_t>(size) > gend - r)
                return fail("offset %zu: record size %d does not fit group %02X (%zu bytes left)", r, size, byte,
                            gend - r);
            const int fixed = 4 + k + ((flags & (RF_ICON | RF_LABEL)) ? 1 : 0);
            if (fixed > size) return fail("offset %zu: key length %d does not fit the record size %d", r, k + 1, size);
            const int message = rec.MessageLen();
            if (message < 0)
                return fail("offset %zu: the record's parts (%d bytes) do not fit its size %d", r,
                            rec.MessageStart() + rec.TailLen(), size);
            if (message > DB_MAX_MESSAGE)
                return fail("offset %zu: message of %d bytes is longer than %d", r, message, DB_MAX_MESSAGE);
            if (previous_key && CompareKeys(previous_key, previous_len, rec.Key(), k) >= 0)
                return fail("offset %zu: record key is out of order or repeated in group %02X", r, byte);
            previous_key = rec.Key();
            previous_len = k;
            ++count;
            if (rec.Last()) {
                if (r + static_cast<size_t>(size) != gend)
                    return fail("offset %zu: the last record of group %02X ends %zu bytes before the group's end", r,
                                byte, gend - r - static_cast<size_t>(size));
                break;
            }
            r += static_cast<size_t>(size);
            if (r == gend) return fail("offset %zu: group %02X ends without a record marked last", r, byte);
        }
        previous_byte = byte;
        pos = gend;
    }
    if (records) *records = count;
    return true;
}

}  // namespace vocab
