// The scratch buffer pool: short-lived working memory (message texts, formatted lines, file
// names, editor runs) taken from a fixed pool of zero-filled buffers in three size classes
// instead of the heap. A buffer is taken for an 8-bit caller id, which only appears in
// reports, and is given back explicitly in the same routine.
//
// The pool is one byte array of records laid out one after the other: 10 records of the
// 8 KB class, then 10 of the 256 class, then 20 of the 64 class. A record is
//
//     offset 0   guard word 0xABCDDCBA (32-bit, little-endian)
//     offset 4   in-use byte, in a 32-bit slot (bytes 5 to 7 stay 0)
//     offset 8   caller id, 32-bit little-endian, holding the 8-bit id
//     offset 12  data: 8192, 256 or 64 bytes
//
// so records are 8204, 268 and 76 bytes long and each guard word directly follows the data
// of the record before it: a write past the end of one buffer breaks the next guard. A
// closing guard word follows the last record, so that an overrun of the last 64-byte
// buffer is caught too and never leaves the pool. Data addresses are 4-byte aligned.
//
// The pool is safe for the UI, timer and logic threads at once: records are claimed and
// given back under a lock of its own, which is never held while a report is shown.
#pragma once
#include <cstddef>
#include <cstdint>

namespace frame {

constexpr uint32_t BUF_GUARD = 0xABCDDCBA;
constexpr size_t BUF_HEADER = 12;

constexpr size_t BUF8K = 8192;
constexpr size_t BUF256 = 256;
constexpr size_t BUF64 = 64;
constexpr int BUF8K_COUNT = 10;
constexpr int BUF256_COUNT = 10;
constexpr int BUF64_COUNT = 20;
constexpr int BUF_COUNT = BUF8K_COUNT + BUF256_COUNT + BUF64_COUNT;

// Stamps the guard words and marks every record free. Called first by the main routine
// (the pool is stamped from the start too, so buffers taken before it are safe).
void BufInit();

// Tests every guard word. A broken guard is reported ("buffer error", the class of the
// record it heads as the file, the caller id of the record whose data ends at it as the
// line) and written back. Returns the number of broken guards found.
int BufCheck();

// A zero-filled buffer of at least size bytes from the smallest class that fits, falling
// through to the larger classes when that class is exhausted; null, after a report with the
// caller ids of all holders, when nothing fits.
void* BufAlloc(int caller_id, size_t size);

// A buffer of at least size bytes for the one *buffer holds: the same buffer, contents kept,
// when its capacity suffices or when it is not a pool buffer; otherwise the held buffer is
// given back and a new zero-filled one taken (contents not kept). A null *buffer takes a new
// one. *buffer is set to the result as well; null means the request failed and no buffer is
// held any more.
void* BufRealloc(void** buffer, size_t size, int caller_id);

// 8192, 256 or 64 for an address inside the data of that class; 0 outside the pool's data.
size_t BufCapacity(const void* buffer);

// Gives a buffer back and sets *buffer to null. A null pointer, an address that is not a
// buffer's data address, and a buffer that is not in use are reported and change nothing
// else (the pointer is still cleared).
void BufFree(void** buffer);

// Typed forms of the two calls that take the caller's pointer.
template <class T>
inline void BufFree(T** buffer) {
    if (buffer == nullptr) {
        BufFree(static_cast<void**>(nullptr));
        return;
    }
    void* p = const_cast<void*>(static_cast<const void*>(*buffer));
    BufFree(&p);
    *buffer = static_cast<T*>(p);
}

template <class T>
inline T* BufRealloc(T** buffer, size_t size, int caller_id) {
    if (buffer == nullptr) return static_cast<T*>(BufRealloc(static_cast<void**>(nullptr), size, caller_id));
    void* p = const_cast<void*>(static_cast<const void*>(*buffer));
    T* result = static_cast<T*>(BufRealloc(&p, size, caller_id));
    *buffer = result;
    return result;
}

}  // namespace frame
