// The program clock and the scheduler beneath every blocking primitive of the platform.
//
// All events, the re-entrant lock, sleeps and thread joins block through one scheduler
// mutex. In real mode a waiter waits on its condition variable until it is woken or its
// deadline passes. In virtual mode time stands still: a waiter records its deadline and
// the scheduler counts how many program threads are blocked. When all of them are, the
// driver may move time to the earliest deadline and wake the waiters due then. Whoever
// wakes a waiter counts it as running again at once, so the count never shows a quiet
// program while a woken thread has yet to run.
//
// A virtual clock can follow the wall clock ("real time" on): its time is then the virtual time
// at the switch plus the real time since, and the driver, instead of jumping to the next
// deadline, waits in real time until the deadline comes (or a thread starts running, woken
// from outside the program). Waits then take as long as they say, so peers outside the program
// answer within them; the order of events stays that of the virtual clock.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "clock.h"
#include "sync.h"

namespace plat {

struct Waiter {
    std::condition_variable cv;
    Millis deadline = kInfinite;        // absolute, on the program clock
    bool woken = false;                 // set by whoever ends the wait
    int which = -1;                     // index of the event that ended it, -1 for time-out
    bool counted = false;               // counted among the blocked program threads
    std::vector<Event*> events;
};

struct SchedAccess {
    static std::vector<Waiter*>& waiters(Event* e) { return e->waiters_; }
    static bool& signalled(Event* e) { return e->signalled_; }
    static bool manual(const Event* e) { return e->manual_; }
};

namespace {

thread_local bool t_program_thread = false;

struct Scheduler {
    std::mutex m;
    ClockMode mode = ClockMode::Real;
    std::atomic<Millis> vnow{0};
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int registered = 0;                 // live program threads
    int blocked = 0;                    // of them, blocked in the scheduler
    std::vector<Waiter*> timed;         // waiters with a finite deadline
    std::condition_variable settle_cv;
    std::atomic<int64_t> time_offset_s{0};
    std::thread::id driver;             // the thread that chose the virtual clock
    // Real time on a virtual clock: vnow is then rt_vbase plus the real time since rt_rbase.
    std::atomic<bool> realtime{false};
    std::atomic<Millis> rt_vbase{0}, rt_rbase{0};
};

Scheduler& S() {
    static Scheduler* s = new Scheduler;   // never destroyed: threads may outlive statics
    return *s;
}

Millis real_now(const Scheduler& s) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s.start)
        .count();
}

// The virtual clock's time: where the driver moved it, or, in real time, where the wall clock
// has taken it.
Millis virtual_now(const Scheduler& s) {
    const Millis v = s.vnow.load();
    if (!s.realtime.load(std::memory_order_acquire)) return v;
    return std::max(v, s.rt_vbase.load() + real_now(s) - s.rt_rbase.load());
}

Millis now_locked(const Scheduler& s) {
    return s.mode == ClockMode::Virtual ? virtual_now(s) : real_now(s);
}

// With the scheduler mutex held: ends a wait.
void wake_locked(Scheduler& s, Waiter* w, int which) {
    if (w->woken) return;
    w->woken = true;
    w->which = which;
    if (w->counted) {
        w->counted = false;
        --s.blocked;
        s.settle_cv.notify_all();   // a driver waiting in real time sees the program run again
    }
    w->cv.notify_one();
}

// With the scheduler mutex held: waits until the waiter is woken or its deadline passed.
// Returns the index of the event that woke it, or -1 for a time-out.
int block_locked(Scheduler& s, Waiter& w, std::unique_lock<std::mutex>& lk) {
    if (w.deadline != kInfinite) s.timed.push_back(&w);
    if (t_program_thread) {
        w.counted = true;
        ++s.blocked;
        s.settle_cv.notify_all();
    }
    for (Event* e : w.events) SchedAccess::waiters(e).push_back(&w);

    if (s.mode == ClockMode::Virtual || w.deadline == kInfinite) {
        w.cv.wait(lk, [&] { return w.woken; });
    } else {
        auto until = s.start + std::chrono::milliseconds(w.deadline);
        if (!w.cv.wait_until(lk, until, [&] { return w.woken; })) wake_locked(s, &w, -1);
    }

    if (w.deadline != kInfinite) {
        auto it = std::find(s.timed.begin(), s.timed.end(), &w);
        if (it != s.timed.end()) s.timed.erase(it);
    }
    for (Event* e : w.events) {
        auto& v = SchedAccess::waiters(e);
        v.erase(std::remove(v.begin(), v.end(), &w), v.end());
    }
    if (w.counted) {
        w.counted = false;
        --s.blocked;
    }
    return w.which;
}

Millis deadline_from(const Scheduler& s, Millis timeout) {
    return timeout < 0 ? kInfinite : now_locked(s) + timeout;
}

}  // namespace

// ---------------------------------------------------------------- clock

void clock_init(ClockMode mode) {
    auto& s = S();
    std::lock_guard lk(s.m);
    s.mode = mode;
    s.vnow = 0;
    s.realtime = false;
    s.start = std::chrono::steady_clock::now();
    s.driver = std::this_thread::get_id();
}

bool clock_is_virtual() { return S().mode == ClockMode::Virtual; }

Millis now_ms() {
    auto& s = S();
    return s.mode == ClockMode::Virtual ? virtual_now(s) : real_now(s);
}

void clock_set_realtime(bool on) {
    auto& s = S();
    std::lock_guard lk(s.m);
    if (s.mode != ClockMode::Virtual || s.realtime.load() == on) return;
    if (on) {
        s.rt_vbase = s.vnow.load();
        s.rt_rbase = real_now(s);
        s.realtime.store(true, std::memory_order_release);
    } else {
        // The stepped clock goes on from where the wall clock took it.
        s.vnow = virtual_now(s);
        s.realtime.store(false, std::memory_order_release);
    }
}

bool clock_is_realtime() { return S().realtime.load(); }

uint32_t tick_count() { return static_cast<uint32_t>(now_ms()); }

void sleep_ms(Millis ms) {
    if (ms <= 0) return;
    auto& s = S();
    // On a virtual clock only the driver moves time; were the driver itself to wait, nothing
    // would ever end the wait. Its sleep moves the clock on by the time asked for instead, so
    // that the program's threads run through that time as they would around any other sleep.
    if (s.mode == ClockMode::Virtual && !t_program_thread && std::this_thread::get_id() == s.driver) {
        clock_advance(ms);
        return;
    }
    std::unique_lock lk(s.m);
    Waiter w;
    w.deadline = deadline_from(s, ms);
    block_locked(s, w, lk);
}

namespace {
// The virtual clock starts at a fixed local time so that runs under test are repeatable:
// Monday 5 January 2026, 09:00:00.
constexpr int64_t kVirtualEpoch = 1767603600;

int64_t device_seconds() {
    auto& s = S();
    int64_t base;
    if (s.mode == ClockMode::Virtual) {
        base = kVirtualEpoch + virtual_now(s) / 1000;
        // The virtual epoch is given as local time; keep it independent of the host zone.
        return base + s.time_offset_s.load();
    }
    base = static_cast<int64_t>(std::time(nullptr));
    return base + s.time_offset_s.load();
}
}  // namespace

LocalTime local_time() {
    time_t t = static_cast<time_t>(device_seconds());
    struct tm tmv {};
    if (clock_is_virtual())
        gmtime_r(&t, &tmv);     // the virtual epoch is already a local wall-clock value
    else
        localtime_r(&t, &tmv);
    return LocalTime{tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec,
                     tmv.tm_wday};
}

void set_local_time(const LocalTime& lt) {
    struct tm tmv {};
    tmv.tm_year = lt.year - 1900;
    tmv.tm_mon = lt.month - 1;
    tmv.tm_mday = lt.day;
    tmv.tm_hour = lt.hour;
    tmv.tm_min = lt.minute;
    tmv.tm_sec = lt.second;
    tmv.tm_isdst = -1;
    int64_t wanted = clock_is_virtual() ? static_cast<int64_t>(timegm(&tmv)) : static_cast<int64_t>(mktime(&tmv));
    auto& s = S();
    int64_t current = device_seconds() - s.time_offset_s.load();
    s.time_offset_s = wanted - current;
}

bool clock_settle(Millis real_limit_ms) {
    auto& s = S();
    std::unique_lock lk(s.m);
    return s.settle_cv.wait_for(lk, std::chrono::milliseconds(real_limit_ms),
                                [&] { return s.blocked >= s.registered; });
}

Millis clock_next_deadline() {
    auto& s = S();
    std::lock_guard lk(s.m);
    Millis d = kInfinite;
    for (Waiter* w : s.timed)
        if (!w->woken && (d == kInfinite || w->deadline < d)) d = w->deadline;
    return d;
}

namespace {
// One step of virtual time: with the program settled, moves to the earliest deadline if it
// lies at or before limit and wakes everything due then. False when no deadline is due.
bool step_to_next(Millis limit) {
    auto& s = S();
    std::unique_lock lk(s.m);
    Millis d = kInfinite;
    for (Waiter* w : s.timed)
        if (!w->woken && (d == kInfinite || w->deadline < d)) d = w->deadline;
    if (s.realtime.load()) {
        // Real time: the deadlines that have come are served earliest first; until the next one
        // (or the limit) comes, the driver waits, unless a thread woken from outside runs first.
        const Millis now = virtual_now(s);
        if (d == kInfinite || d > now) {
            if (now >= limit) return false;
            const Millis until = d == kInfinite ? limit : std::min(d, limit);
            const auto wall = s.start + std::chrono::milliseconds(s.rt_rbase.load() + until - s.rt_vbase.load());
            s.settle_cv.wait_until(lk, wall, [&] { return s.blocked < s.registered || !s.realtime.load(); });
            return true;
        }
        for (Waiter* w : std::vector<Waiter*>(s.timed))
            if (!w->woken && w->deadline <= d) wake_locked(s, w, -1);
        return true;
    }
    if (d == kInfinite || d > limit) return false;
    if (d > s.vnow) s.vnow = d;
    Millis now = s.vnow;
    for (Waiter* w : std::vector<Waiter*>(s.timed))
        if (!w->woken && w->deadline <= now) wake_locked(s, w, -1);
    return true;
}
}  // namespace

bool clock_advance(Millis ms) {
    auto& s = S();
    if (s.mode != ClockMode::Virtual) {
        sleep_ms(ms);
        return true;
    }
    Millis target = now_ms() + ms;
    for (;;) {
        if (!clock_settle()) return false;
        if (!step_to_next(target)) break;
    }
    {
        std::lock_guard lk(s.m);
        if (!s.realtime.load() && s.vnow < target) s.vnow = target;
    }
    return clock_settle();
}

bool clock_run_until(const std::function<bool()>& pred, Millis max_virtual_ms) {
    Millis limit = now_ms() + max_virtual_ms;
    for (;;) {
        if (!clock_settle()) return false;
        if (pred()) return true;
        if (!step_to_next(limit)) return pred();
    }
}

// ---------------------------------------------------------------- events

Event::Event(bool manual_reset, bool initially_set, std::string name)
    : manual_(manual_reset), signalled_(initially_set), name_(std::move(name)) {}

Event::~Event() = default;

namespace {
int index_in(const Waiter* w, const Event* e) {
    for (size_t i = 0; i < w->events.size(); ++i)
        if (w->events[i] == e) return static_cast<int>(i);
    return 0;
}
}  // namespace

void Event::set() {
    auto& s = S();
    std::lock_guard lk(s.m);
    if (manual_) {
        signalled_ = true;
        for (Waiter* w : waiters_) wake_locked(s, w, index_in(w, this));
        return;
    }
    for (Waiter* w : waiters_) {
        if (!w->woken) {
            wake_locked(s, w, index_in(w, this));
            return;
        }
    }
    signalled_ = true;
}

void Event::reset() {
    auto& s = S();
    std::lock_guard lk(s.m);
    signalled_ = false;
}

void Event::pulse() {
    auto& s = S();
    std::lock_guard lk(s.m);
    for (Waiter* w : waiters_) {
        if (w->woken) continue;
        wake_locked(s, w, index_in(w, this));
        if (!manual_) break;
    }
    signalled_ = false;
}

bool Event::is_set() const {
    auto& s = S();
    std::lock_guard lk(s.m);
    return signalled_;
}

int Event::wait(Millis timeout) { return wait_any(std::vector<Event*>{this}, timeout); }

int wait_any(std::initializer_list<Event*> events, Millis timeout) {
    return wait_any(std::vector<Event*>(events), timeout);
}

int wait_any(const std::vector<Event*>& events, Millis timeout) {
    auto& s = S();
    std::unique_lock lk(s.m);
    for (size_t i = 0; i < events.size(); ++i) {
        Event* e = events[i];
        if (SchedAccess::signalled(e)) {
            if (!SchedAccess::manual(e)) SchedAccess::signalled(e) = false;
            return kWaitObject0 + static_cast<int>(i);
        }
    }
    if (timeout == 0) return kWaitTimeout;
    Waiter w;
    w.deadline = deadline_from(s, timeout);
    w.events = events;
    int which = block_locked(s, w, lk);
    return which < 0 ? kWaitTimeout : kWaitObject0 + which;
}

std::shared_ptr<Event> open_named_event(const std::string& name, bool manual_reset, bool initially_set) {
    static std::mutex m;
    static std::map<std::string, std::weak_ptr<Event>> table;
    std::lock_guard lk(m);
    if (!name.empty()) {
        auto it = table.find(name);
        if (it != table.end())
            if (auto ev = it->second.lock()) return ev;
    }
    auto ev = std::make_shared<Event>(manual_reset, initially_set, name);
    if (!name.empty()) table[name] = ev;
    return ev;
}

// ---------------------------------------------------------------- re-entrant lock

namespace {
struct LockState {
    std::thread::id owner{};
    int depth = 0;
    std::vector<Waiter*> waiters;
};
std::map<const void*, LockState>& lock_states() {
    static auto* m = new std::map<const void*, LockState>;
    return *m;
}
}  // namespace

// The lock's state lives in the scheduler so that a thread waiting for it counts as
// blocked: a holder that sleeps on the virtual clock then lets time move on.
void RecursiveLock::lock() {
    auto& s = S();
    std::unique_lock lk(s.m);
    auto& st = lock_states()[this];
    auto me = std::this_thread::get_id();
    while (st.depth > 0 && st.owner != me) {
        Waiter w;
        st.waiters.push_back(&w);
        block_locked(s, w, lk);
        auto& st2 = lock_states()[this];
        st2.waiters.erase(std::remove(st2.waiters.begin(), st2.waiters.end(), &w), st2.waiters.end());
    }
    auto& st3 = lock_states()[this];
    st3.owner = me;
    ++st3.depth;
    owner_ = me;
}

bool RecursiveLock::try_lock() {
    auto& s = S();
    std::lock_guard lk(s.m);
    auto& st = lock_states()[this];
    auto me = std::this_thread::get_id();
    if (st.depth > 0 && st.owner != me) return false;
    st.owner = me;
    ++st.depth;
    owner_ = me;
    return true;
}

void RecursiveLock::unlock() {
    auto& s = S();
    std::lock_guard lk(s.m);
    auto& st = lock_states()[this];
    if (st.depth <= 0 || st.owner != std::this_thread::get_id()) return;
    if (--st.depth == 0) {
        st.owner = {};
        owner_ = std::thread::id{};
        for (Waiter* w : st.waiters)
            if (!w->woken) {
                wake_locked(s, w, 0);
                break;
            }
    }
}

bool RecursiveLock::held_by_me() const { return owner_.load() == std::this_thread::get_id(); }

RecursiveLock::~RecursiveLock() {
    auto& s = S();
    std::lock_guard lk(s.m);
    lock_states().erase(this);
}

// ---------------------------------------------------------------- external blocks

ExternalBlock::ExternalBlock() {
    if (!t_program_thread) return;
    auto& s = S();
    std::lock_guard lk(s.m);
    ++s.blocked;
    s.settle_cv.notify_all();
}

ExternalBlock::~ExternalBlock() {
    if (!t_program_thread) return;
    auto& s = S();
    std::lock_guard lk(s.m);
    --s.blocked;
    s.settle_cv.notify_all();
}

// ---------------------------------------------------------------- threads

struct ThreadState {
    std::atomic<bool> finished{false};
    std::atomic<int> exit_code{0};
    Event done{true, false};
};

bool Thread::start(std::string name, std::function<int()> body) {
    if (started_) return false;
    name_ = std::move(name);
    state_ = std::make_shared<ThreadState>();
    auto& s = S();
    {
        std::lock_guard lk(s.m);
        ++s.registered;
        s.settle_cv.notify_all();
    }
    auto st = state_;
    try {
        thread_ = std::thread([st, body = std::move(body)] {
            t_program_thread = true;
            int code = body();
            st->exit_code = code;
            st->finished = true;
            st->done.set();
            auto& sc = S();
            std::lock_guard lk(sc.m);
            --sc.registered;
            t_program_thread = false;
            sc.settle_cv.notify_all();
        });
    } catch (...) {
        std::lock_guard lk(s.m);
        --s.registered;
        return false;
    }
    id_ = thread_.get_id();
    started_ = true;
    return true;
}

bool Thread::running() const { return started_ && !state_->finished.load(); }

int Thread::exit_code() const { return state_ ? state_->exit_code.load() : 0; }

bool Thread::join(Millis timeout) {
    if (!started_) return true;
    if (!thread_.joinable()) return true;
    if (thread_.get_id() == std::this_thread::get_id()) return false;
    if (state_->done.wait(timeout) != kWaitObject0) return false;
    thread_.join();
    return true;
}

Thread::~Thread() {
    if (thread_.joinable()) {
        if (state_->finished.load())
            thread_.join();
        else
            thread_.detach();   // its state is shared, so a late finish touches nothing freed
    }
}

uint32_t current_thread_id() {
    static std::atomic<uint32_t> next{1};
    thread_local uint32_t id = next++;
    return id;
}

bool is_program_thread() { return t_program_thread; }

}  // namespace plat
