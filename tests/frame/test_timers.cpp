// The 40 software timers (frame/timers.cpp), ticked directly and through the timer thread on
// the virtual clock.
#include <algorithm>
#include <gtest/gtest.h>

#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/clock.h"

using namespace frame;

namespace {

// The callback takes no arguments, so its count has to live outside the fixture; SetUp zeroes it.
int g_calls = 0;
void count_call() { ++g_calls; }

struct Timers : ::testing::Test {
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        // The table is put back afterwards: timers other modules hold stay theirs.
        std::copy(std::begin(soft_timers), std::end(soft_timers), std::begin(saved_timers_));
        // A blank table makes allocation start at index 0, which the test that fills the table
        // relies on.
        for (auto& t : soft_timers) t = SoftTimer{};
        g_calls = 0;
        bSuspended = 0;
    }
    void TearDown() override { std::copy(std::begin(saved_timers_), std::end(saved_timers_), std::begin(soft_timers)); }
    SoftTimer saved_timers_[TIMERS];
};

// Counts the ticks until a new timer expires. The cap of 1000 ends the loop for a timer that does
// not expire, and freeing the timer gives its slot back before the next case.
int ticks_to_expire(uint32_t period) {
    int i = TimerAlloc();
    TimerStart(i, period);
    int ticks = 0;
    while (!TimerExpired(i) && ticks < 1000) {
        TimerTick();
        ++ticks;
    }
    TimerFree(&i);
    return ticks;
}

TEST_F(Timers, PeriodsCountInTensOfMillisecondsAtFivePerTick) {
    // A tick takes 5 units and a remainder costs a whole tick: 11 goes to 6, then 1, then out, so
    // 3 ticks. A period of 0 counts as 1.
    struct Case {
        uint32_t period;
        int ticks;
    } cases[] = {{1, 1}, {5, 1}, {6, 2}, {10, 2}, {11, 3}, {100, 20}, {0, 1}};
    for (const Case& c : cases) EXPECT_EQ(ticks_to_expire(c.period), c.ticks) << "period " << c.period;
}

TEST_F(Timers, ZeroPeriodIsStoredAsOne) {
    int i = TimerAlloc();
    TimerSet(i, 0, nullptr);
    EXPECT_EQ(soft_timers[i].period, 1u);
    TimerStart(i, 0);
    EXPECT_EQ(soft_timers[i].period, 1u);
    EXPECT_EQ(TimerRemaining(i), 1);
}

TEST_F(Timers, CallbackRunsOnceWhenTheCountRunsOutAndStopPreventsIt) {
    int i = TimerAlloc();
    TimerSet(i, 10, count_call);
    TimerRestart(i);
    TimerTick();
    EXPECT_EQ(g_calls, 0);
    TimerTick();
    EXPECT_EQ(g_calls, 1);
    TimerTick();
    EXPECT_EQ(g_calls, 1) << "a timer is one-shot";

    TimerRestart(i);
    // One tick leaves 5 of the 10 units, so the stop lands in mid-count; the two ticks after it
    // would otherwise have run the callback.
    TimerTick();
    TimerStop(i);
    EXPECT_EQ(TimerExpired(i), 0);
    TimerTick();
    TimerTick();
    EXPECT_EQ(g_calls, 1) << "a stopped timer runs no callback";
}

TEST_F(Timers, TheFortyFirstAllocationReportsAndReturnsTimers) {
    for (int n = 0; n < TIMERS; ++n) ASSERT_EQ(TimerAlloc(), n);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TimerAlloc(), TIMERS);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("i < TIMERS"), std::string::npos) << err;
}

TEST_F(Timers, BadIndexesAreReportedAndLeaveTheTableAlone) {
    testing::internal::CaptureStderr();
    int bad = TIMERS;
    TimerStart(bad, 10);
    TimerStop(-1);
    EXPECT_EQ(TimerSet(-1, 3, nullptr), nullptr);
    TimerFree(&bad);
    std::string err = testing::internal::GetCapturedStderr();
    // The two searches are independent: the starred text does not contain the plain one, because
    // of the star before its second "which".
    EXPECT_NE(err.find("which < TIMERS && which >= 0"), std::string::npos) << err;
    EXPECT_NE(err.find("*which < TIMERS && *which >= 0"), std::string::npos) << err;
    EXPECT_EQ(bad, -1) << "TimerFree clears the caller's index even after reporting";
    for (auto& t : soft_timers) EXPECT_EQ(t.count, 0);
}

TEST_F(Timers, TheTimerThreadTicksOnTheVirtualClockAndPausesWhileSuspended) {
    int i = TimerAlloc();
    TimerSet(i, 100, count_call);
    TimerThreadStart();
    ASSERT_TRUE(plat::clock_settle());
    TimerRestart(i);
    // 500 ms are ten ticks of 5 units, which leaves 50 of the 100.
    ASSERT_TRUE(plat::clock_advance(500));
    EXPECT_EQ(TimerRemaining(i), 50);
    bSuspended = 1;
    // 2000 ms is a whole number of 50 ms ticks, so the pause does not shift the tick phase and the
    // remaining 50 units need exactly 500 ms more, split below into 499 and 1.
    ASSERT_TRUE(plat::clock_advance(2000));
    EXPECT_EQ(TimerRemaining(i), 50) << "no timer counts down while suspended";
    bSuspended = 0;
    ASSERT_TRUE(plat::clock_advance(499));
    EXPECT_EQ(g_calls, 0);
    ASSERT_TRUE(plat::clock_advance(1));
    EXPECT_EQ(g_calls, 1) << "counting resumed where it stopped";
    // The thread must end before TearDown copies the saved table back, or it could tick timers
    // that belong to other modules.
    TimerThreadStop();
}

}  // namespace
