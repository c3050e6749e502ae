// The engine's typed FIFOs (pipes) between its task threads, the spin semaphore and the
// small thread layer the tasks use.
//
// A pipe is a bounded ring of fixed-size elements with one reader. A write of n elements
// waits until all n fit at once (a pipe holds at most capacity - 1 elements) and is one
// atomic step, so a multi-word message is never interleaved with another writer's. A read
// of n elements waits until n are queued. A write or read signals the other side only when
// a thread waits there for what it made possible: the events go through the program
// clock's scheduler, and signalling them on every element made the task threads spend
// their time in its lock. Closing a pipe ends its reader: the reader's next
// read throws TtsTaskExit, which the task thread's body catches to return.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/sync.h"

namespace tts {

// Thrown by PipeRead on a closing pipe; the task's thread body returns its code.
struct TtsTaskExit {
    int code = 0;
};

struct TtsPipe;

// Lets a thread wait for a chain of pipes to go idle without polling: while anyone watches,
// a reader about to block on an empty pipe of the chain looks at the whole chain and sets
// the event when every pipe is empty with its reader blocked. Without pipes, the event is
// set by whoever makes the awaited progress.
struct PipeWatch {
    std::atomic<uint32_t> watchers{0};
    plat::Event event{true, false};
    TtsPipe* pipes[5] = {};
    uint32_t pipe_count = 0;
};

enum PipeType : uint32_t {
    PIPE_BYTE = 0,      // one byte
    PIPE_U16 = 1,       // two bytes
    PIPE_U32 = 2,       // four bytes (also 3 and 4)
    PIPE_U64 = 5,       // eight bytes
    PIPE_POINTER = 6,   // a pointer
};

constexpr uint32_t kPipeMagicFirst = 35757;   // 0x8BAD
constexpr uint32_t kPipeMagicLast = 61453;    // 0xF00D

struct TtsPipe {
    uint32_t magic_first = kPipeMagicFirst;
    uint8_t* buffer = nullptr;
    uint32_t write_index = 0;
    uint32_t read_index = 0;
    uint32_t capacity = 0;
    std::atomic<uint32_t> count{0};     // changed under the lock; read without it while spinning
    uint32_t type = 0;
    uint32_t elem_size = 0;
    std::atomic<uint32_t> state{0};   // 0 open, 2 closing
    plat::Event not_empty{true, false};
    plat::Event not_full{true, true};
    std::recursive_mutex lock;
    // The threads blocked on the pipe and the fewest elements (readers) or free places
    // (writers) any of them waits for, so that a read or write wakes them only when one of
    // them can go on. A need may be smaller than any left waiting (a spare wake-up then),
    // never larger.
    uint32_t readers_waiting = 0;
    uint32_t writers_waiting = 0;
    uint32_t read_need = UINT32_MAX;
    uint32_t write_need = UINT32_MAX;
    PipeWatch* watch = nullptr;         // set when the pipe is one of an instance's task pipes
    uint32_t magic_last = kPipeMagicLast;
};

// A pipe of a given type (0..6) and capacity, or null for a bad type or capacity.
TtsPipe* PipeCreate(uint32_t type, uint32_t capacity);
// A pipe of elements of any size (the audio layer's request and reply queues).
TtsPipe* PipeCreateSized(uint32_t elem_size, uint32_t capacity);
void PipeFree(TtsPipe* pipe);

// Waits until n elements fit, then copies them in. A write to a closing pipe, or one that
// could never fit, is dropped.
void PipeWrite(TtsPipe* pipe, const void* elements, uint32_t n);
// Waits until n elements are queued, then copies them out; on a closing pipe throws
// TtsTaskExit{0} instead.
void PipeRead(TtsPipe* pipe, void* elements, uint32_t n);
// Like PipeRead, but gives up after timeout ms (false); never throws.
bool PipeReadTimed(TtsPipe* pipe, void* elements, uint32_t n, plat::Millis timeout);
uint32_t PipeCount(TtsPipe* pipe);
// True when the pipe is empty and its reader is blocked waiting for elements: nothing that
// went through the pipe is still being worked on by its reader.
bool PipeIdle(TtsPipe* pipe);
void PipeLock(TtsPipe* pipe);
void PipeUnlock(TtsPipe* pipe);
// Drops everything queued and wakes a waiting writer.
void PipeReset(TtsPipe* pipe);
// Marks the pipe closing; its reader ends at its next read.
void PipeClose(TtsPipe* pipe);

// The process-wide spin semaphore: {lock word, depth, owner}. Its owner may take it again.
struct SpinSemaphore {
    std::atomic<uint32_t> lock{0};
    std::atomic<uint32_t> depth{0};
    std::atomic<uint32_t> owner{0};
};
// 1 when taken, 0 when it could not be had within the time-out (tries every 20 ms).
int SpinSemaphoreLock(SpinSemaphore& sem, int timeout_s);
void SpinSemaphoreUnlock(SpinSemaphore& sem);

// The dictionary semaphore (instance count, shared main dictionary) and the audio
// semaphore (opening and closing audio devices).
SpinSemaphore& DictionarySemaphore();
SpinSemaphore& AudioSemaphore();

// 0 when the strings are equal ignoring letter case, else 1.
int StrCaseDiffer(const char* a, const char* b);

}  // namespace tts
