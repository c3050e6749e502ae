// The program clock. One clock serves the whole program: real time by default, or a
// virtual clock that only the test driver moves forward. Every sleep, every wait with a
// time-out, the tick count and the local time go through it, so that timing behaves the
// same way in tests as on the device, only without waiting for it.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

using Millis = int64_t;
constexpr Millis kInfinite = -1;

enum class ClockMode { Real, Virtual };

// Chooses the clock; called once at process start before any program thread runs.
void clock_init(ClockMode mode);
bool clock_is_virtual();

// Milliseconds since the clock was initialised.
Millis now_ms();
// The device's 32-bit millisecond tick count (wraps like the device's).
uint32_t tick_count();

// Sleeps the calling thread for the given time on the program clock (0 returns at once).
// On a virtual clock, a sleep of the thread that chose it (the driver) moves the clock on by
// that time, as clock_advance does; any other thread waits for the driver to move it.
void sleep_ms(Millis ms);

// Local time of the device: the host's local time plus an offset that setting the
// device's clock changes (the host's own clock is never touched).
struct LocalTime {
    int year, month, day;     // month 1..12, day 1..31
    int hour, minute, second;
    int weekday;              // 0 = Sunday
};
LocalTime local_time();
void set_local_time(const LocalTime& t);

// ---- Control of the virtual clock (the test driver) ----
//
// A virtual clock moves only when the driver says so. Program threads block in the
// platform's wait primitives; when every program thread is blocked ("quiescent") the
// driver can move time to the next deadline a thread waits for. Time never moves while
// any program thread is still running, so what happens at each moment is repeatable.

// Waits (in real time, at most real_limit_ms) until every program thread is blocked.
// Returns false when the limit ran out first (a thread is busy or stuck).
bool clock_settle(Millis real_limit_ms = 20000);

// Moves the virtual clock forward by ms, stopping at every deadline on the way so that
// each waiting thread runs at its own time. Returns false when settling failed.
bool clock_advance(Millis ms);

// Moves the virtual clock from deadline to deadline until pred() holds when the
// program is quiescent, or until max_virtual_ms of virtual time passed. Returns true when
// pred() held.
bool clock_run_until(const std::function<bool()>& pred, Millis max_virtual_ms);

// Real time on a virtual clock: while on, the clock follows the wall clock, and clock_advance
// and clock_run_until wait in real time for each deadline (a wait of the program takes as long
// as it says, so a peer outside the program can answer within it); off, the clock goes on
// stepping from where the wall clock took it. Nothing on a real clock.
void clock_set_realtime(bool on);
bool clock_is_realtime();

// The virtual time of the earliest pending deadline, or kInfinite when none.
Millis clock_next_deadline();

}  // namespace plat
