// The typed pipes between the engine's tasks, their idle watch, the spin semaphore and the
// tasks' thread layer (see pipe.h).
#include "pipe.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "platform/clock.h"

namespace tts {

namespace {
uint32_t size_of_type(uint32_t type) {
    switch (type) {
    case 0: return 1;
    case 1: return 2;
    case 2:
    case 3:
    case 4: return 4;
    case 5: return 8;
    case 6: return sizeof(void*);
    default: return 0;
    }
}

// How long a reader or writer that would block looks first whether the other side, busy on
// another processor, brings the elements or places it needs. The task threads hand each
// other single elements; a hand-over found while looking costs no sleep and wake-up through
// the scheduler. The blocking itself is unchanged: only how the first moments are spent.
constexpr auto kSpin = std::chrono::microseconds(40);
constexpr int kPauseRounds = 8;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// True once ready() holds within kSpin, looked at without the pipe's lock.
template <class Ready>
bool spin_until(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int round = 0;; ++round) {
        for (int i = 0; i < 32; ++i) {
            if (ready()) return true;
            cpu_relax();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        // Past the first rounds the processor is given up between looks: on a busy machine
        // the other side may be waiting for it.
        if (round >= kPauseRounds) std::this_thread::yield();
    }
}

// Copies n elements into the ring at the write index, wrapping at the end.
void copy_in(TtsPipe* p, const uint8_t* src, uint32_t n) {
    const uint32_t first = std::min(n, p->capacity - p->write_index);
    std::memcpy(p->buffer + size_t{p->write_index} * p->elem_size, src, size_t{first} * p->elem_size);
    if (first < n) std::memcpy(p->buffer, src + size_t{first} * p->elem_size, size_t{n - first} * p->elem_size);
    p->write_index = (p->write_index + n) % p->capacity;
}

void copy_out(TtsPipe* p, uint8_t* dst, uint32_t n) {
    const uint32_t first = std::min(n, p->capacity - p->read_index);
    std::memcpy(dst, p->buffer + size_t{p->read_index} * p->elem_size, size_t{first} * p->elem_size);
    if (first < n) std::memcpy(dst + size_t{first} * p->elem_size, p->buffer, size_t{n - first} * p->elem_size);
    p->read_index = (p->read_index + n) % p->capacity;
}
}  // namespace

TtsPipe* PipeCreateSized(uint32_t elem_size, uint32_t capacity) {
    if (elem_size == 0 || capacity == 0) return nullptr;
    auto* p = new (std::nothrow) TtsPipe;
    if (!p) return nullptr;
    p->buffer = new (std::nothrow) uint8_t[size_t{elem_size} * capacity];
    if (!p->buffer) {
        delete p;
        return nullptr;
    }
    p->elem_size = elem_size;
    p->capacity = capacity;
    return p;
}

TtsPipe* PipeCreate(uint32_t type, uint32_t capacity) {
    const uint32_t size = size_of_type(type);
    if (size == 0) return nullptr;
    TtsPipe* p = PipeCreateSized(size, capacity);
    if (p) p->type = type;
    return p;
}

void PipeFree(TtsPipe* pipe) {
    if (!pipe) return;
    delete[] pipe->buffer;
    delete pipe;
}

void PipeWrite(TtsPipe* p, const void* elements, uint32_t n) {
    if (!p || n == 0) return;
    std::unique_lock lk(p->lock);
    // A pipe holds at most capacity - 1 elements; a larger write could never go in.
    if (n >= p->capacity) return;
    bool spun = false;
    while (p->count + n >= p->capacity) {
        if (p->state.load() == 2) return;
        if (!spun) {
            spun = true;
            lk.unlock();
            spin_until([p, n] { return p->count.load(std::memory_order_relaxed) + n < p->capacity || p->state.load() == 2; });
            lk.lock();
            continue;
        }
        p->not_full.reset();
        ++p->writers_waiting;
        p->write_need = std::min(p->write_need, n);
        lk.unlock();
        p->not_full.wait(plat::kInfinite);
        lk.lock();
        if (--p->writers_waiting == 0) p->write_need = UINT32_MAX;
    }
    copy_in(p, static_cast<const uint8_t*>(elements), n);
    p->count += n;
    if (p->readers_waiting != 0 && p->count >= p->read_need) p->not_empty.set();
}

namespace {
// Returns 1 when the elements were read, 0 on time-out, -1 when the pipe is closing.
int read_impl(TtsPipe* p, void* elements, uint32_t n, plat::Millis timeout) {
    std::unique_lock lk(p->lock);
    const plat::Millis deadline = timeout < 0 ? plat::kInfinite : plat::now_ms() + timeout;
    bool spun = timeout >= 0;   // a timed read (the drain's) does not look ahead
    while (p->count < n) {
        if (p->state.load() == 2) return -1;
        if (!spun) {
            spun = true;
            lk.unlock();
            spin_until([p, n] { return p->count.load(std::memory_order_relaxed) >= n || p->state.load() == 2; });
            lk.lock();
            continue;
        }
        p->not_empty.reset();
        plat::Millis wait = plat::kInfinite;
        if (deadline != plat::kInfinite) {
            wait = deadline - plat::now_ms();
            if (wait <= 0) return 0;
        }
        ++p->readers_waiting;
        p->read_need = std::min(p->read_need, n);
        const bool look = p->count == 0 && p->watch && p->watch->watchers.load() != 0;
        lk.unlock();
        // Counted as waiting first: of readers going idle at once, the last to look sees all.
        if (look) {
            PipeWatch* w = p->watch;
            bool idle = true;
            for (uint32_t i = 0; i < w->pipe_count && idle; ++i) idle = PipeIdle(w->pipes[i]);
            if (idle) w->event.set();
        }
        p->not_empty.wait(wait);
        lk.lock();
        if (--p->readers_waiting == 0) p->read_need = UINT32_MAX;
    }
    if (p->state.load() == 2) return -1;
    copy_out(p, static_cast<uint8_t*>(elements), n);
    p->count -= n;
    // A writer waiting for n places goes on once count + n is below the capacity.
    if (p->writers_waiting != 0 && p->count + p->write_need < p->capacity) p->not_full.set();
    return 1;
}
}  // namespace

void PipeRead(TtsPipe* p, void* elements, uint32_t n) {
    if (read_impl(p, elements, n, plat::kInfinite) < 0) throw TtsTaskExit{0};
}

bool PipeReadTimed(TtsPipe* p, void* elements, uint32_t n, plat::Millis timeout) {
    return read_impl(p, elements, n, timeout) > 0;
}

uint32_t PipeCount(TtsPipe* p) {
    if (!p) return 0;
    std::lock_guard lk(p->lock);
    return p->count;
}

bool PipeIdle(TtsPipe* p) {
    if (!p) return true;
    std::lock_guard lk(p->lock);
    return p->count == 0 && p->readers_waiting != 0;
}

void PipeLock(TtsPipe* p) { p->lock.lock(); }
void PipeUnlock(TtsPipe* p) { p->lock.unlock(); }

void PipeReset(TtsPipe* p) {
    if (!p) return;
    std::lock_guard lk(p->lock);
    p->write_index = p->read_index = 0;
    p->count = 0;
    p->not_empty.reset();
    p->not_full.set();
}

void PipeClose(TtsPipe* p) {
    if (!p) return;
    std::lock_guard lk(p->lock);
    p->state = 2;
    // Wake the reader and any writer so that both see the closing state.
    p->not_empty.set();
    p->not_full.set();
}

int SpinSemaphoreLock(SpinSemaphore& sem, int timeout_s) {
    const uint32_t me = plat::current_thread_id();
    int tries = 0;
    while (sem.lock.exchange(1) != 0) {
        if (sem.owner.load() == me) break;   // taken again by its owner
        if (++tries > timeout_s * 50) return 0;
        plat::sleep_ms(20);
    }
    if (sem.depth.fetch_add(1) + 1 == 1) sem.owner = me;
    return 1;
}

void SpinSemaphoreUnlock(SpinSemaphore& sem) {
    if (sem.depth.load() == 0) return;
    if (sem.depth.fetch_sub(1) - 1 == 0) {
        sem.owner = 0;
        sem.lock.exchange(0);
    }
}

SpinSemaphore& DictionarySemaphore() {
    static SpinSemaphore s;
    return s;
}

SpinSemaphore& AudioSemaphore() {
    static SpinSemaphore s;
    return s;
}

int StrCaseDiffer(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = std::toupper(static_cast<unsigned char>(*a));
        const int cb = std::toupper(static_cast<unsigned char>(*b));
        if (ca != cb) return 1;
        if (ca == 0) return 0;
    }
}

}  // namespace tts
