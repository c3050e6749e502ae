// The scratch buffer pool (buffer.h): fixed pools of zero-filled buffers in three size classes,
// taken and given back by caller id, with guard checks and exhaustion reports.
#include "buffer.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "crt.h"

namespace frame {

namespace {

enum Class { C8K, C256, C64, CLASSES };

constexpr size_t REC8K = BUF_HEADER + BUF8K;     // 8204
constexpr size_t REC256 = BUF_HEADER + BUF256;   // 268
constexpr size_t REC64 = BUF_HEADER + BUF64;     // 76
constexpr size_t START8K = 0;
constexpr size_t START256 = START8K + BUF8K_COUNT * REC8K;
constexpr size_t START64 = START256 + BUF256_COUNT * REC256;
constexpr size_t END_GUARD = START64 + BUF64_COUNT * REC64;
constexpr size_t POOL_BYTES = END_GUARD + 4;

struct ClassInfo {
    size_t start;           // offset of the first record
    size_t record;          // record size
    size_t data;            // data size
    int count;
    const char* name;       // file text of the guard report
    const char* in_use;     // condition text of a give-back of a free buffer
};

constexpr ClassInfo kClass[CLASSES] = {
    {START8K, REC8K, BUF8K, BUF8K_COUNT, "\\buf8k", "p8k->bInUse"},
    {START256, REC256, BUF256, BUF256_COUNT, "\\buf256", "p256->bInUse"},
    {START64, REC64, BUF64, BUF64_COUNT, "\\buf64", "p64->bInUse"},
};

constexpr size_t record_at(int c, int i) { return kClass[c].start + static_cast<size_t>(i) * kClass[c].record; }

struct PoolBytes {
    uint8_t b[POOL_BYTES];
};

constexpr void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

constexpr uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Every record headed by its guard and free, and the closing guard after the last one.
constexpr void stamp(uint8_t* pool) {
    for (int c = 0; c < CLASSES; ++c)
        for (int i = 0; i < kClass[c].count; ++i) {
            uint8_t* r = pool + record_at(c, i);
            put32(r, BUF_GUARD);
            put32(r + 4, 0);
            put32(r + 8, 0);
        }
    put32(pool + END_GUARD, BUF_GUARD);
}

constexpr PoolBytes stamped_pool() {
    PoolBytes p{};
    stamp(p.b);
    return p;
}

// The pool; stamped from the start so that it is consistent before BufInit runs.
alignas(16) constinit PoolBytes ScratchBufferPool = stamped_pool();

// Claims, give-backs and guard checks are made under this lock. It is held only for the
// scan of the headers, never while zero-filling or reporting, so that a report (which may
// wait for the user) never keeps other threads from their buffers.
std::mutex pool_lock;

uint8_t* pool() { return ScratchBufferPool.b; }

uint8_t caller_of(size_t record) { return pool()[record + 8]; }
bool in_use(size_t record) { return pool()[record + 4] != 0; }

// A broken guard found by a check: the class of the record it heads (or the 64 class for
// the closing guard) and the caller id of the record laid out before it.
struct Broken {
    const char* name;
    uint8_t caller;
};

// Checks and repairs every guard; returns the number broken, described in out[].
int check_locked(Broken* out) {
    int n = 0;
    size_t previous = 0;
    bool first = true;
    for (int c = 0; c < CLASSES; ++c)
        for (int i = 0; i < kClass[c].count; ++i) {
            size_t r = record_at(c, i);
            if (get32(pool() + r) != BUF_GUARD) {
                out[n++] = {kClass[c].name, first ? uint8_t{0} : caller_of(previous)};
                put32(pool() + r, BUF_GUARD);
            }
            previous = r;
            first = false;
        }
    if (get32(pool() + END_GUARD) != BUF_GUARD) {
        out[n++] = {kClass[C64].name, caller_of(previous)};
        put32(pool() + END_GUARD, BUF_GUARD);
    }
    return n;
}

void report_broken(const Broken* broken, int n) {
    for (int k = 0; k < n; ++k) {
        char line[8];
        snprintf(line, sizeof line, "%u", static_cast<unsigned>(broken[k].caller));
        ErrorReport("buffer error", broken[k].name, line);
    }
}

// Appends formatted text to a fixed buffer, cutting it at the buffer's end.
template <size_t N>
void append(char (&text)[N], size_t& len, const char* fmt, unsigned long long v) {
    if (len >= N - 1) return;
    int w = snprintf(text + len, N - len, fmt, v);
    if (w > 0) len += static_cast<size_t>(w) < N - len ? static_cast<size_t>(w) : N - 1 - len;
}

template <size_t N>
void append_holders(char (&text)[N], size_t& len, int c) {
    for (int i = 0; i < kClass[c].count; ++i) {
        size_t r = record_at(c, i);
        if (in_use(r)) append(text, len, "%llu ", caller_of(r));
    }
}

// Where an address lies in the pool: its class and record index when it is exactly a
// record's data address.
struct Place {
    int cls = -1;
    int index = -1;
};

Place locate(const void* p) {
    Place place;
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = reinterpret_cast<uintptr_t>(pool());
    if (a < base + BUF_HEADER || a - base >= END_GUARD) return place;
    size_t off = a - base;
    int c = off >= START64 ? C64 : off >= START256 ? C256 : C8K;
    size_t rel = off - kClass[c].start;
    if (rel < BUF_HEADER || (rel - BUF_HEADER) % kClass[c].record != 0) return place;
    place.cls = c;
    place.index = static_cast<int>((rel - BUF_HEADER) / kClass[c].record);
    return place;
}

}  // namespace

void BufInit() {
    std::lock_guard lk(pool_lock);
    stamp(pool());
}

int BufCheck() {
    Broken broken[BUF_COUNT + 1];
    int n;
    {
        std::lock_guard lk(pool_lock);
        n = check_locked(broken);
    }
    report_broken(broken, n);
    return n;
}

void* BufAlloc(int caller_id, size_t size) {
    const uint8_t id = static_cast<uint8_t>(caller_id);
    Broken broken[BUF_COUNT + 1];
    int n_broken;
    uint8_t* data = nullptr;
    size_t capacity = 0;
    char expression[128], file[96], line[64];
    {
        std::lock_guard lk(pool_lock);
        n_broken = check_locked(broken);
        // The smallest class that fits first, then the larger ones.
        const Class order[] = {C64, C256, C8K};
        for (Class c : order) {
            if (size > kClass[c].data) continue;
            for (int i = 0; i < kClass[c].count && data == nullptr; ++i) {
                size_t r = record_at(c, i);
                if (in_use(r)) continue;
                put32(pool() + r + 4, 1);
                put32(pool() + r + 8, id);
                data = pool() + r + BUF_HEADER;
                capacity = kClass[c].data;
            }
            if (data) break;
        }
        if (data == nullptr) {
            // The texts of the exhaustion report, taken while the holders are known.
            size_t len = 0;
            expression[0] = 0;
            append(expression, len, "caller: %llu", id);
            append(expression, len, " size: %llu ", static_cast<unsigned long long>(size));
            append_holders(expression, len, C8K);
            file[0] = '\\';
            file[1] = 0;
            len = 1;
            append_holders(file, len, C64);
            len = 0;
            line[0] = 0;
            append_holders(line, len, C256);
        }
    }
    report_broken(broken, n_broken);
    if (data == nullptr) {
        ErrorReport(expression, file, line);
        return nullptr;
    }
    // The record is this caller's now; nobody else touches its data.
    memset(data, 0, capacity);
    return data;
}

void BufFree(void** buffer) {
    if (buffer == nullptr) {
        AssertFailed("ppBuf != NULL", __FILE__, __LINE__);
        return;
    }
    if (*buffer == nullptr) {
        AssertFailed("*ppBuf != NULL", __FILE__, __LINE__);
        return;
    }
    Broken broken[BUF_COUNT + 1];
    int n_broken;
    Place place = locate(*buffer);
    bool was_free = false;
    {
        std::lock_guard lk(pool_lock);
        n_broken = check_locked(broken);
        if (place.cls >= 0) {
            size_t r = record_at(place.cls, place.index);
            if (in_use(r))
                put32(pool() + r + 4, 0);
            else
                was_free = true;
        }
    }
    report_broken(broken, n_broken);
    if (place.cls < 0)
        AssertFailed("bFound", __FILE__, __LINE__);
    else if (was_free)
        AssertFailed(kClass[place.cls].in_use, __FILE__, __LINE__);
    *buffer = nullptr;
}

size_t BufCapacity(const void* buffer) {
    uintptr_t a = reinterpret_cast<uintptr_t>(buffer);
    uintptr_t base = reinterpret_cast<uintptr_t>(pool());
    if (a < base || a - base >= END_GUARD) return 0;
    size_t off = a - base;
    int c = off >= START64 ? C64 : off >= START256 ? C256 : C8K;
    size_t within = (off - kClass[c].start) % kClass[c].record;
    return within >= BUF_HEADER ? kClass[c].data : 0;
}

void* BufRealloc(void** buffer, size_t size, int caller_id) {
    if (buffer == nullptr) {
        AssertFailed("ppBuf != NULL", __FILE__, __LINE__);
        return nullptr;
    }
    if (*buffer != nullptr) {
        size_t capacity = BufCapacity(*buffer);
        // A buffer that is big enough, or one that is not from the pool, is kept as it is.
        if (capacity == 0 || size <= capacity) return *buffer;
        BufFree(buffer);
    }
    *buffer = BufAlloc(caller_id, size);
    return *buffer;
}

}  // namespace frame
