// The program clock's scheduler (platform/sched.cpp): events, waits with time-outs, the
// re-entrant lock and threads, on the virtual clock (the driver moves time; nothing sleeps for
// real).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"

using namespace plat;

namespace {

// Initialising the clock before each test starts virtual time at 0, so tests can compare now_ms
// with absolute values.
class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { clock_init(ClockMode::Virtual); }
};

TEST_F(VirtualClock, SleepEndsExactlyAtItsDeadline) {
    // Written by the sleeper and read by the test only after clock_advance has returned, when the
    // sleeper is waiting again or has finished.
    std::vector<Millis> woke;
    Thread t;
    t.start("sleeper", [&] {
        for (int i = 0; i < 3; ++i) {
            sleep_ms(50);
            woke.push_back(now_ms());
        }
        return 7;
    });
    // Moves time through the deadlines at 50 and 100. The third, at 150, lies beyond 120 and stays
    // pending.
    ASSERT_TRUE(clock_advance(120));
    EXPECT_EQ(woke, (std::vector<Millis>{50, 100}));
    ASSERT_TRUE(clock_advance(30));
    EXPECT_EQ(woke, (std::vector<Millis>{50, 100, 150}));
    // A zero time-out is enough, since the thread has returned by the time the clock stands at
    // 150.
    ASSERT_TRUE(t.join(0));
    EXPECT_EQ(t.exit_code(), 7);
    EXPECT_EQ(now_ms(), 150);
}

TEST_F(VirtualClock, WaitTimesOutOrSeesTheEvent) {
    Event ev(false, false);
    // -2 marks a wait that has not returned yet.
    std::atomic<int> result{-2};
    Thread t;
    t.start("waiter", [&] {
        result = ev.wait(100);
        return 0;
    });
    // One millisecond short of the time-out; the next step to 100 must end the wait exactly.
    ASSERT_TRUE(clock_advance(99));
    EXPECT_EQ(result.load(), -2);
    ASSERT_TRUE(clock_advance(1));
    EXPECT_EQ(result.load(), kWaitTimeout);
    t.join(0);

    Thread t2;
    result = -2;
    t2.start("waiter2", [&] {
        result = ev.wait(kInfinite);
        return 0;
    });
    // clock_settle lets the new thread run up to its wait without moving virtual time.
    ASSERT_TRUE(clock_settle());
    EXPECT_EQ(result.load(), -2);
    ev.set();
    ASSERT_TRUE(clock_settle());
    EXPECT_EQ(result.load(), kWaitObject0);
    EXPECT_FALSE(ev.is_set()) << "an auto-reset event is consumed by the waiter it released";
    t2.join(0);
}

TEST_F(VirtualClock, ManualResetReleasesAllAndPulseLeavesItClear) {
    // The first argument makes the event manual-reset, the second is its initial state.
    Event ev(true, false);
    std::atomic<int> released{0};
    Thread a, b;
    auto body = [&] {
        ev.wait(kInfinite);
        ++released;
        return 0;
    };
    a.start("a", body);
    b.start("b", body);
    // Both threads must be waiting before the pulse. It releases only those already there, and a
    // thread arriving later would wait until the event is set.
    ASSERT_TRUE(clock_settle());
    ev.pulse();
    ASSERT_TRUE(clock_settle());
    EXPECT_EQ(released.load(), 2);
    EXPECT_FALSE(ev.is_set());
    ev.set();
    // A zero time-out makes the wait a poll that returns at once. The result shows whether the
    // event is set and, for an auto-reset one, consumes it.
    EXPECT_EQ(ev.wait(0), kWaitObject0);
    EXPECT_EQ(ev.wait(0), kWaitObject0) << "a manual-reset event stays set";
    ev.reset();
    EXPECT_EQ(ev.wait(0), kWaitTimeout);
    a.join(0);
    b.join(0);
}

TEST_F(VirtualClock, AutoResetPulseWithoutWaitersIsLost) {
    Event ev(false, false);
    ev.pulse();
    EXPECT_EQ(ev.wait(0), kWaitTimeout);
    // Unlike a pulse, set is remembered with no one waiting, and then satisfies exactly one wait.
    ev.set();
    EXPECT_EQ(ev.wait(0), kWaitObject0);
    EXPECT_EQ(ev.wait(0), kWaitTimeout);
}

TEST_F(VirtualClock, WaitAnyReportsWhichEvent) {
    Event a(false, false), b(false, false);
    std::atomic<int> r{-2};
    Thread t;
    t.start("any", [&] {
        r = wait_any({&a, &b}, 500);
        return 0;
    });
    ASSERT_TRUE(clock_advance(10));
    b.set();
    ASSERT_TRUE(clock_settle());
    // The result is kWaitObject0 plus the position in the list, and b is at position 1.
    EXPECT_EQ(r.load(), kWaitObject0 + 1);
    EXPECT_EQ(a.wait(0), kWaitTimeout) << "the other event was not consumed";
    t.join(0);
}

TEST_F(VirtualClock, ALockHolderSleepingLetsTimeMoveForItsWaiter) {
    RecursiveLock lock;
    std::vector<std::string> order;
    // Guards order with a lock of its own, apart from the one under test, so that noting a step
    // doesn't affect who holds that lock.
    std::mutex order_m;
    auto note = [&](const char* s) {
        std::lock_guard g(order_m);
        order.push_back(s);
    };
    Thread holder, waiter;
    holder.start("holder", [&] {
        lock.lock();
        lock.lock();   // re-entrant for its owner
        note("held");
        // The holder sleeps with the lock taken twice. Time must be able to move while the waiter
        // is blocked on the lock, or this sleep would never end.
        sleep_ms(200);
        lock.unlock();
        lock.unlock();
        note("released");
        return 0;
    });
    // Makes sure the holder owns the lock before the waiter starts; otherwise the waiter could
    // take it first.
    ASSERT_TRUE(clock_settle());
    waiter.start("waiter", [&] {
        lock.lock();
        note("taken");
        lock.unlock();
        return 0;
    });
    ASSERT_TRUE(clock_advance(200));
    ASSERT_TRUE(holder.join(0));
    ASSERT_TRUE(waiter.join(0));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], "held");
    // The holder unlocks before it notes "released", so the waiter may get its note in first and
    // both orders are right.
    EXPECT_EQ(order[2] == "taken" || order[1] == "taken", true);
    EXPECT_FALSE(lock.held_by_me());
}

TEST_F(VirtualClock, RunUntilStopsWhenThePredicateHolds) {
    std::atomic<int> ticks{0};
    std::atomic<bool> stop{false};
    Thread t;
    t.start("ticker", [&] {
        // stop is looked at only between sleeps, so ending the thread takes one more deadline
        // after stop is set.
        while (!stop) {
            sleep_ms(50);
            ++ticks;
        }
        return 0;
    });
    EXPECT_TRUE(clock_run_until([&] { return ticks.load() >= 4; }, 10000));
    EXPECT_EQ(ticks.load(), 4);
    EXPECT_EQ(now_ms(), 200);
    // Starting at 200, the limit is 320. The ticker's deadlines at 250 and 300 are served, and the
    // one at 350 lies beyond.
    EXPECT_FALSE(clock_run_until([] { return false; }, 120));
    EXPECT_EQ(now_ms(), 300) << "time stops at the last deadline within the limit";
    stop = true;
    // Reaches the deadline at 350, where the ticker wakes, sees stop and returns.
    clock_advance(50);
    t.join(0);
}

TEST_F(VirtualClock, NamedEventsAreSharedByName) {
    auto a = open_named_event("TestNamedEvent", true, false);
    // The name decides: the existing event comes back although the manual-reset flag differs. An
    // empty name gives a new event each time.
    auto b = open_named_event("TestNamedEvent", false, false);
    EXPECT_EQ(a.get(), b.get());
    auto c = open_named_event("", true, false);
    auto d = open_named_event("", true, false);
    EXPECT_NE(c.get(), d.get());
}

TEST_F(VirtualClock, LocalTimeFollowsTheClockAndItsOffset) {
    LocalTime t0 = local_time();
    clock_advance(61000);
    LocalTime t1 = local_time();
    EXPECT_EQ((t1.minute - t0.minute + 60) % 60, 1);
    LocalTime want{2027, 3, 4, 15, 16, 17, 0};
    set_local_time(want);
    LocalTime got = local_time();
    EXPECT_EQ(got.year, 2027);
    EXPECT_EQ(got.month, 3);
    EXPECT_EQ(got.day, 4);
    EXPECT_EQ(got.hour, 15);
    EXPECT_EQ(got.minute, 16);
    EXPECT_EQ(got.second, 17);
    // The weekday follows from the date: 4 March 2027 is a Thursday, which is 4 when Sunday is 0.
    EXPECT_EQ(got.weekday, 4);
}

// Real time on the virtual clock: a program wait of 1 s hears an answer that comes from outside
// the program 300 ms of wall time later; on the stepped clock the same wait is over at once.
TEST_F(VirtualClock, RealTimeWaitsLastTheirWallTime) {
    for (const bool realtime : {true, false}) {
        SCOPED_TRACE(realtime ? "real time" : "stepped");
        clock_init(ClockMode::Virtual);
        clock_set_realtime(realtime);
        EXPECT_EQ(clock_is_realtime(), realtime);
        Event answer(false, false);
        std::atomic<int> result{-2};
        Thread waiter;
        ASSERT_TRUE(waiter.start("waiter", [&] {
            result = answer.wait(1000);
            return 0;
        }));
        // Puts the waiter into its wait at virtual time 0, so its deadline is 1000 before the peer
        // starts.
        ASSERT_TRUE(clock_settle());
        // The peer: a host thread outside the program.
        std::thread peer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            answer.set();
        });
        // In real time this call lasts about a second, so the peer's answer after 300 ms falls
        // within the wait. Stepped, the clock jumps to 1000 and the wait times out long before the
        // peer wakes.
        ASSERT_TRUE(clock_advance(1000));
        EXPECT_EQ(result.load(), realtime ? kWaitObject0 : kWaitTimeout);
        // The peer uses answer by reference, so it has to finish before the loop body ends and
        // destroys the event.
        peer.join();
        EXPECT_TRUE(waiter.join(kInfinite));
        EXPECT_GE(now_ms(), 1000);
    }
    clock_set_realtime(false);
}

TEST_F(VirtualClock, RealTimeServesDeadlinesInOrderAndSteppingGoesOnFromIt) {
    // Both sleeps start at virtual time 0 (time stands while the threads start), then the clock
    // follows the wall: the earlier deadline is served first, each at its time.
    std::vector<int> order;
    std::mutex m;
    Thread late, early;
    // Started first although its deadline is later, so the order {20, 40} can't come from the
    // order of starting.
    ASSERT_TRUE(late.start("late", [&] {
        sleep_ms(40);
        std::lock_guard lk(m);
        order.push_back(40);
        return 0;
    }));
    ASSERT_TRUE(early.start("early", [&] {
        sleep_ms(20);
        std::lock_guard lk(m);
        order.push_back(20);
        return 0;
    }));
    ASSERT_TRUE(clock_settle());
    // Switched on only after both threads have settled, so their deadlines are 20 and 40 from a
    // common start.
    clock_set_realtime(true);
    const auto wall0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(clock_advance(60));
    // The bound is 5 ms below the 60 asked for, to leave room for inexact timing.
    EXPECT_GE(std::chrono::steady_clock::now() - wall0, std::chrono::milliseconds(55));
    EXPECT_EQ(order, (std::vector<int>{20, 40}));
    EXPECT_TRUE(late.join(kInfinite));
    EXPECT_TRUE(early.join(kInfinite));

    // Off again: time goes on from where the wall clock took it, a step at a time.
    clock_set_realtime(false);
    // The wall clock may have carried time past 60, so the hour that follows is checked against
    // this reading.
    const Millis t = now_ms();
    EXPECT_GE(t, 60);
    ASSERT_TRUE(clock_advance(3600000));
    EXPECT_EQ(now_ms(), t + 3600000);
}

TEST(RealClock, WaitWithTimeoutReturns) {
    clock_init(ClockMode::Real);
    Event ev(false, false);
    Millis t0 = now_ms();
    EXPECT_EQ(ev.wait(20), kWaitTimeout);
    // One millisecond of slack below the 20 ms time-out.
    EXPECT_GE(now_ms() - t0, 19);
    clock_set_realtime(true);   // a real clock has no other mode
    EXPECT_FALSE(clock_is_realtime());
    // Leaves the virtual clock in place for whatever runs next.
    clock_init(ClockMode::Virtual);
}

}  // namespace
