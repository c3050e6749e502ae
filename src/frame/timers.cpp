// The software timers (timers.h): a table of countdowns ticked by the 50 ms timer thread.
#include "timers.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "crt.h"
#include "globals.h"

namespace frame {

std::atomic<void (*)()> TickHook{nullptr};

SoftTimer soft_timers[TIMERS];
// Set while a tick runs. TimerTick touches it only under the program lock, so a tick that finds it
// set was entered from within another one.
static int32_t in_timerint = 0;
const uint16_t RateTable[22] = {3, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 170, 200, 250, 300, 400, 500};

namespace {
bool valid(int which) { return FRAME_CHECK(which < TIMERS && which >= 0); }

// Guards the timer table: the timer thread ticks it while any thread sets, stops or frees
// timers. Callbacks run with it released (they often restart their own timer); the timer
// thread takes the program lock first, so the order is always program lock, then this one.
std::mutex& table_lock() {
    // Allocated once and never deleted, so a timer call made while static destructors run still
    // finds a live mutex.
    static auto* m = new std::mutex;
    return *m;
}
using TableGuard = std::lock_guard<std::mutex>;

struct TimerThread {
    std::atomic<int32_t> quit{0};
    std::unique_ptr<plat::Thread> thread;
    std::atomic<uint32_t> id{0};
};
TimerThread& timer_thread() {
    static auto* t = new TimerThread;
    return *t;
}
}  // namespace

// Takes the lowest free slot. A full table gives TIMERS, an index that valid() refuses. Period and
// count need no reset here: the table starts zeroed and TimerFree clears them.
int TimerAlloc() {
    TableGuard guard(table_lock());
    int i;
    for (i = 0; i < TIMERS; ++i) {
        if (soft_timers[i].in_use == 0) break;
    }
    if (!FRAME_CHECK(i < TIMERS)) return TIMERS;
    soft_timers[i].callback = nullptr;
    soft_timers[i].in_use = 1;
    return i;
}

// Leaves the timer stopped: it counts only after TimerRestart or TimerStart. A period of 0 becomes
// 1, because a count of 0 means not running and such a timer would never expire.
const uint8_t* TimerSet(int which, uint32_t period, TimerCallback callback) {
    if (!valid(which)) return nullptr;
    TableGuard guard(table_lock());
    SoftTimer& t = soft_timers[which];
    t.count = 0;
    t.expired = 0;
    t.period = period ? period : 1;
    t.callback = callback;
    return &t.expired;
}

namespace {
// The caller holds the table lock. Clearing the flag here makes an earlier expiry invisible to
// owners that poll.
void restart(int which) {
    soft_timers[which].count = static_cast<int32_t>(soft_timers[which].period);
    soft_timers[which].expired = 0;
}
}  // namespace

int TimerRestart(int which) {
    if (!valid(which)) return 0;
    TableGuard guard(table_lock());
    restart(which);
    return 0;
}

int TimerStart(int which, uint32_t period) {
    if (!valid(which)) return 0;
    TableGuard guard(table_lock());
    soft_timers[which].period = period ? period : 1;
    restart(which);
    return 0;
}

// Keeps the period and the callback, so TimerRestart can run the timer again.
void TimerStop(int which) {
    if (!valid(which)) return;
    TableGuard guard(table_lock());
    soft_timers[which].count = 0;
    soft_timers[which].expired = 0;
}

// The caller's index becomes -1 even when it was out of range, so a later use of it fails the
// range check instead of reaching a slot that has a new owner.
void TimerFree(int* which) {
    if (FRAME_CHECK(*which < TIMERS && *which >= 0)) {
        TableGuard guard(table_lock());
        SoftTimer& t = soft_timers[*which];
        t.period = 0;
        t.count = 0;
        t.in_use = 0;
        t.expired = 0;
    }
    *which = -1;
}

int32_t TimerRemaining(int which) {
    if (!valid(which)) return 0;
    TableGuard guard(table_lock());
    return soft_timers[which].count;
}

int TimerExpired(int which) {
    if (!valid(which)) return 0;
    TableGuard guard(table_lock());
    return soft_timers[which].expired;
}

// Tests the range without FRAME_CHECK, so asking about a freed index (-1) is simply answered with
// false.
bool TimerOwnedBy(int which, TimerCallback callback) {
    if (which < 0 || which >= TIMERS) return false;
    TableGuard guard(table_lock());
    return soft_timers[which].in_use && soft_timers[which].callback == callback;
}

void TimerTick() {
    ProgramLockGuard guard;
    FRAME_CHECK(!in_timerint);
    in_timerint = 1;
    if (!bHalted) {
        if (auto* poll = TickHook.load()) poll();
    }
    // Count down under the table lock, then call the expired timers' callbacks without it.
    TimerCallback due[TIMERS];
    int ndue = 0;
    {
        TableGuard table(table_lock());
        for (int i = 0; i < TIMERS; ++i) {
            SoftTimer& t = soft_timers[i];
            if (t.count == 0) continue;
            // Testing against 5 first keeps the count from passing below 0. A count of 12 goes to
            // 7, then 2, and expires on the third tick; 5 or less expires on the next one.
            if (t.count > 5) {
                t.count -= 5;
            } else {
                t.count = 0;
                t.expired = 1;
                if (t.callback) due[ndue++] = t.callback;
            }
        }
    }
    // The list is complete before the first callback runs, so a timer restarted by a callback is
    // not counted down again until the next tick.
    for (int i = 0; i < ndue; ++i) due[i]();
    in_timerint = 0;
}

void TimerThreadStart() {
    auto& tt = timer_thread();
    if (tt.thread && tt.thread->running()) return;
    tt.quit = 0;
    tt.thread = std::make_unique<plat::Thread>();
    tt.thread->start("timers", [&tt] {
        tt.id = plat::current_thread_id();
        // Ticks fall on every 50 ms of the program clock, so a slow tick does not make
        // the following ones late.
        plat::Millis next = plat::now_ms();
        while (!tt.quit) {
            // While suspended the counts stand still, but the schedule below moves on, so no ticks
            // are made up afterwards.
            if (!bSuspended) TimerTick();
            next += 50;
            plat::Millis now = plat::now_ms();
            // Missed ticks are dropped and the next one stays on the grid: with next 1050 and now
            // 1170 the result is 1170 + 50 - 20 = 1200.
            if (next <= now) next = now + 50 - (now - next) % 50;
            plat::sleep_ms(next - now);
        }
        return 0;
    });
}

void TimerThreadStop() {
    auto& tt = timer_thread();
    if (!tt.thread) return;
    tt.quit = 1;
    // The virtual clock has to be run for the thread's sleep to end and the thread to see quit;
    // the join after it then needs no waiting time of its own.
    if (plat::clock_is_virtual()) plat::clock_run_until([&tt] { return !tt.thread->running(); }, 150);
    // If the join times out the thread object is kept, and TimerThreadStart can still see whether
    // it runs.
    if (tt.thread->join(plat::clock_is_virtual() ? 0 : 150)) tt.thread.reset();
}

uint32_t TimerThreadId() { return timer_thread().id.load(); }

// ---------------------------------------------------------------- log queue

LogQueue::LogQueue(const std::u16string& name, uintptr_t owner) : owner_(owner), name_(name), messages_(256) {}

// Drains while running_ is still set, since Drain returns at once without it. The event then wakes
// the worker from its endless wait so that it sees the cleared flag.
LogQueue::~LogQueue() {
    Drain();
    if (running_) {
        running_ = false;
        work_.set();
        thread_.join(3000);
    }
}

// One slot stays free, because read_ == write_ means empty; the ring therefore holds at most 255
// messages. With read_ at 0 and write_ at 255, next is 0 and the message is refused.
bool LogQueue::Put(std::string message) {
    lock_.lock();
    uint32_t next = (write_ + 1) % 256;
    bool ok = next != read_;
    if (ok) {
        messages_[write_] = std::move(message);
        write_ = next;
    }
    lock_.unlock();
    if (ok) work_.set();
    return ok;
}

// Returns at once when no worker runs, as nothing would empty the ring. An empty ring means the
// last message was taken; the sink may still be handling it.
void LogQueue::Drain() {
    for (;;) {
        lock_.lock();
        bool empty = read_ == write_;
        lock_.unlock();
        if (empty || !running_) return;
        plat::sleep_ms(10);
    }
}

void LogQueue::Start(void (*sink)(uintptr_t, const std::string&)) {
    if (running_) return;
    sink_ = sink;
    running_ = true;
    thread_.start("log", [this] {
        while (running_) {
            work_.wait(plat::kInfinite);
            for (;;) {
                std::string m;
                lock_.lock();
                bool have = read_ != write_;
                if (have) {
                    // Moved out under the lock and handed over after it, so a slow sink does not
                    // hold up Put.
                    m = std::move(messages_[read_]);
                    read_ = (read_ + 1) % 256;
                }
                lock_.unlock();
                if (!have) break;
                if (sink_) sink_(owner_, m);
            }
        }
        return 0;
    });
}

}  // namespace frame
