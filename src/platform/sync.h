// Threads and synchronisation of the platform stand-in: events (auto and manual reset,
// set, reset, pulse, waits on one or several), the re-entrant lock and threads with exit
// codes and cooperative stop. All blocking goes through the program clock's scheduler,
// so that waits with time-outs follow the virtual clock in tests.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"

namespace plat {

// Result values of waits, in the device's numbering.
constexpr int kWaitObject0 = 0;
constexpr int kWaitTimeout = 258;
constexpr int kWaitFailed = -1;

class Event {
public:
    explicit Event(bool manual_reset = false, bool initially_set = false, std::string name = {});
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set();
    void reset();
    // Releases the threads waiting now (all for a manual-reset event, one for an
    // auto-reset event) and leaves the event clear.
    void pulse();
    bool is_set() const;
    const std::string& name() const { return name_; }

    // Waits up to timeout ms (kInfinite: for ever). kWaitObject0 or kWaitTimeout.
    int wait(Millis timeout);

private:
    friend int wait_any(std::initializer_list<Event*> events, Millis timeout);
    friend int wait_any(const std::vector<Event*>& events, Millis timeout);
    friend struct SchedAccess;
    bool manual_;
    bool signalled_;
    std::string name_;
    std::vector<struct Waiter*> waiters_;
};

// Waits until one of the events is signalled: kWaitObject0 + its index, or kWaitTimeout.
int wait_any(const std::vector<Event*>& events, Millis timeout);
int wait_any(std::initializer_list<Event*> events, Millis timeout);

// Named events are shared by name inside the process (the device's kernel objects).
std::shared_ptr<Event> open_named_event(const std::string& name, bool manual_reset, bool initially_set);

// A lock that its owner thread may take again (the device's critical section).
class RecursiveLock {
public:
    RecursiveLock() = default;
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;
    void lock();
    bool try_lock();
    void unlock();
    bool held_by_me() const;
private:
    std::atomic<std::thread::id> owner_{};
};

// Marks a stretch in which the calling program thread blocks outside the platform's own
// primitives (a host system call such as a read from a terminal), so that the virtual
// clock does not wait for it.
class ExternalBlock {
public:
    ExternalBlock();
    ~ExternalBlock();
    ExternalBlock(const ExternalBlock&) = delete;
    ExternalBlock& operator=(const ExternalBlock&) = delete;
};

// A program thread. The body receives a stop token-like flag it should poll; stopping is
// always cooperative (request, then join), never forced.
class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread; the body's result is the thread's exit code.
    bool start(std::string name, std::function<int()> body);
    bool running() const;
    bool started() const { return started_; }
    // Waits up to timeout ms for the thread to end; true when it ended (and was joined).
    bool join(Millis timeout = kInfinite);
    int exit_code() const;
    std::thread::id id() const { return id_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::thread thread_;
    std::thread::id id_{};
    bool started_ = false;
    std::shared_ptr<struct ThreadState> state_;
};

// Identifies the calling thread (stable for its life).
uint32_t current_thread_id();
// True on threads started through Thread (the ones the virtual clock waits for).
bool is_program_thread();

}  // namespace plat
