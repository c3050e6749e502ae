// Touch input (frame/io.cpp): the hit test of the key grid, the activation delays on the
// virtual clock, key-release mode.
#include <gtest/gtest.h>

#include <vector>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/io.h"
#include "frame/timers.h"
#include "platform/clock.h"

using namespace frame;

namespace {

// Runs touch input against reset settings on a virtual clock. The timer thread has to run as well,
// since the activation delays pass only as the clock is advanced.
struct Touch : ::testing::Test {
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        InputQueue = InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        SettingsReset(status);
        IntSettingSet(status.AudPrompts, 0);
        bHalted = 0;
        TimerThreadStart();
        ASSERT_TRUE(plat::clock_settle());
    }
    void TearDown() override {
        TimerThreadStop();
        bHalted = 1;
        codes();
    }
    // Drains the queue, dropping negative results, so a call returns just the codes posted since
    // the previous one.
    static std::vector<int> codes() {
        std::vector<int> out;
        while (InputPending() > 0) {
            int c = ReadInput(1);
            if (c >= 0) out.push_back(c);
        }
        return out;
    }
};

TEST_F(Touch, PointToKeyFollowsTheLayout) {
    // The pairs probe edges: x 92 is still key 0x00 and 93 is already 0x01, while points in the
    // margins give -1. Locations 6 gives -1 even in mid-screen.
    struct Case {
        int locations, x, y, code;
    } cases[] = {
        {1, 5, 146, 0x00},  {1, 92, 146, 0x00},  {1, 93, 146, 0x01}, {1, 797, 599, 0x48},
        {1, 3, 300, -1},    {1, 400, 140, -1},   {1, 798, 300, -1},  {5, 797, 300, 0x2B},
        {5, 797, 599, 0x6B}, {2, 797, 599, 0x13}, {4, 797, 599, 0x11}, {6, 400, 300, -1},
    };
    IntSettingSet(status.SpCom, 2);
    for (const Case& c : cases) {
        IntSettingSet(status.Locations, c.locations);
        KeyHit hit;
        EXPECT_EQ(PointToKey(c.x, c.y, &hit), c.code) << "Locations " << c.locations << " at " << c.x << "," << c.y;
    }
    IntSettingSet(status.Locations, 1);
    KeyHit hit;
    // The hit reports the key's corner, not the point touched: 200,300 lies in the key that starts
    // at 181,237.
    PointToKey(200, 300, &hit);
    EXPECT_EQ(hit.x, 181);
    EXPECT_EQ(hit.y, 237);
}

TEST_F(Touch, APressWaitsForItsActivationDelay) {
    IntSettingSet(status.AccTime, 4);   // 40 units: 400 ms
    TouchInput(50, 200, 1);
    // 350 ms is one 50 ms timer tick short of the delay; the next 50 ms complete the 400.
    ASSERT_TRUE(plat::clock_advance(350));
    EXPECT_TRUE(codes().empty());
    ASSERT_TRUE(plat::clock_advance(50));
    EXPECT_EQ(codes(), std::vector<int>{0x00});
    // A release is the key's code with 0x8000 set: 0x00 gives 0x8000, 0x01 gives 0x8001.
    TouchInput(50, 200, 0);
    EXPECT_EQ(codes(), std::vector<int>{0x8000}) << "a release without a ReleaseTime delay is posted at once";
}

TEST_F(Touch, ALiftBeforeTheDelayPostsNothing) {
    IntSettingSet(status.AccTime, 4);
    TouchInput(50, 200, 1);
    ASSERT_TRUE(plat::clock_advance(200));
    TouchInput(50, 200, 0);
    // Far beyond the 400 ms delay, so a countdown that survived the lift would show up as a code.
    ASSERT_TRUE(plat::clock_advance(2000));
    EXPECT_TRUE(codes().empty());
}

TEST_F(Touch, AnAccessMethodOtherThanTouchSkipsTheDelays) {
    IntSettingSet(status.AccTime, 10);
    IntSettingSet(status.SelTech, 1);
    // The clock is not advanced here, so both codes must be posted directly, despite the AccTime
    // of 10.
    TouchInput(50, 200, 1);
    TouchInput(50, 200, 0);
    EXPECT_EQ(codes(), (std::vector<int>{0x00, 0x8000}));
}

TEST_F(Touch, KeyReleaseModePostsTheKeyUnderThePenWhenLifted) {
    IntSettingSet(status.UseKeyRelease, 1);
    IntSettingSet(status.ReleaseTime, 0);
    TouchInput(50, 200, 1);     // key A
    TouchInput(140, 200, 1);    // slide to key B
    EXPECT_TRUE(codes().empty());
    // Press and release are both posted for the key under the pen at the lift, B, and nothing for
    // A, where the pen came down.
    TouchInput(140, 200, 0);
    ASSERT_TRUE(plat::clock_advance(50));
    EXPECT_EQ(codes(), (std::vector<int>{0x01, 0x8001}));
}

TEST_F(Touch, MovesWithThePenHeldAreNoNewPresses) {
    TouchInput(50, 200, 1);
    // The pen is now over key 0x01, yet the release still carries the code of the key first
    // pressed, 0x00.
    TouchInput(140, 200, 1);
    TouchInput(140, 200, 0);
    EXPECT_EQ(codes(), (std::vector<int>{0x00, 0x8000}));
}

TEST_F(Touch, ALayoutWithoutAGridTakesNoKeys) {
    IntSettingSet(status.SpCom, 2);
    IntSettingSet(status.Locations, 6);
    TouchInput(400, 300, 1);
    TouchInput(400, 300, 0);
    // Asking by code involves no point, so this checks that the missing grid stops that path too.
    TouchKeyByCode(0x12);
    EXPECT_TRUE(codes().empty());
}

}  // namespace
