// The 40 software timers. Periods are counted in units of 10 ms; one timer thread
// subtracts 5 from every running count each 50 ms under ProgramLock and, when a count
// runs out, marks the timer expired and runs its callback on the timer thread. Owners
// otherwise poll the expired flag or the remaining count.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sync.h"

namespace frame {

constexpr int TIMERS = 40;

using TimerCallback = void (*)();

struct SoftTimer {
    uint32_t period;     // reload value, units of 10 ms
    int32_t count;       // remaining, units of 10 ms; 0 = not running
    uint8_t in_use;
    uint8_t expired;
    TimerCallback callback;
};

extern SoftTimer soft_timers[TIMERS];

int TimerAlloc();
// Returns the address of the timer's expired flag (null for a bad index).
const uint8_t* TimerSet(int which, uint32_t period, TimerCallback callback);
int TimerRestart(int which);
int TimerStart(int which, uint32_t period);
void TimerStop(int which);
void TimerFree(int* which);
int32_t TimerRemaining(int which);
int TimerExpired(int which);
// Whether the timer is allocated and calls this callback.
bool TimerOwnedBy(int which, TimerCallback callback);
// One tick of the timer thread (also called directly by tests).
void TimerTick();
// Called first in every tick while the program is not halted, with ProgramLock held: the
// access methods install their switch poll here at start-up. Null until then.
extern std::atomic<void (*)()> TickHook;

// The rates of the access settings (ScanSpeed, AccTime, ReleaseTime, ActivationDelay,
// AutoRepeat, AccTimeHp: an index 0 to 21), in units of 10 ms: 100 is the menus' "1.0" s.
extern const uint16_t RateTable[22];

// The timer thread: started before the main routine, stopped at process exit.
void TimerThreadStart();
void TimerThreadStop();
uint32_t TimerThreadId();

// The log queue worker of a log port: a ring of 256 queued messages drained by a worker.
class LogQueue {
public:
    LogQueue(const std::u16string& name, uintptr_t owner);
    ~LogQueue();
    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    // Queues one message; false when the ring is full.
    bool Put(std::string message);
    // Sleeps in steps of 10 ms until the worker has taken everything queued.
    void Drain();
    // Starts the worker that hands each message to the sink.
    void Start(void (*sink)(uintptr_t owner, const std::string& message));

private:
    plat::RecursiveLock lock_;
    bool running_ = false;
    plat::Thread thread_;
    uintptr_t owner_;
    std::u16string name_;
    std::vector<std::string> messages_;
    uint32_t read_ = 0, write_ = 0;
    plat::Event work_{false, false};
    void (*sink_)(uintptr_t, const std::string&) = nullptr;
};

}  // namespace frame
