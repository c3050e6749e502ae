// The head-pointer gesture detector: nods and shakes of the raw position counted within the
// set time, on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "access/headptr.h"
#include "frame/Settings.h"
#include "frame/timers.h"
#include "platform/clock.h"

namespace {

using namespace access_methods;

class GestureTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        for (auto& t : frame::soft_timers) t = frame::SoftTimer{};
        frame::SettingsReset(frame::status);
        Gesture = GestureDetector{};
        GestureTone = nullptr;
        GestureInit();   // repetitions 2, distance 1000, period 250 units
    }
    void TearDown() override {
        GestureReset();
        GestureTone = nullptr;
    }
    // The samples after which a gesture was reported.
    static std::vector<int> Feed(const std::vector<int>& samples) {
        std::vector<int> hits;
        for (size_t i = 0; i < samples.size(); ++i)
            if (GestureFeed(samples[i])) hits.push_back(static_cast<int>(i));
        return hits;
    }
};

TEST_F(GestureTest, TwoSwingsWithinThePeriodAreAGesture) {
    EXPECT_EQ(Feed({5000, 4000, 6000, 4500, 6000}), std::vector<int>{4});
    // The detector starts afresh: one more swing is not a gesture.
    EXPECT_EQ(Feed({4000, 6000}), std::vector<int>{});
}

TEST_F(GestureTest, SamplesAboveTheOldResetValueStillCount) {
    // The head pointer's coordinates run to 131071: samples above 75000 arm it as well.
    EXPECT_EQ(Feed({100000, 99000, 101000, 99500, 101000}), std::vector<int>{4});
}

TEST_F(GestureTest, ASwingAfterThePeriodStartsAgain) {
    EXPECT_EQ(Feed({5000, 4000, 6000}), std::vector<int>{});
    // The period runs out (250 units of 10 ms): the next full swing resets and counts from it.
    for (int i = 0; i < 60; ++i) frame::TimerTick();
    EXPECT_EQ(Feed({4500}), std::vector<int>{});
    EXPECT_FALSE(Gesture.armed);
    EXPECT_EQ(Feed({3000, 4500, 3200, 4500}), std::vector<int>{3});
}

TEST_F(GestureTest, SmallMovesAndSettings) {
    EXPECT_EQ(Feed({5000, 4000, 4900, 4100, 4900, 4100}), std::vector<int>{});   // below the distance
    IntSettingSet(frame::status.GestReps, 0);
    GestureInit();
    EXPECT_EQ(Feed({5000, 5000}), (std::vector<int>{0, 1}));   // no repetitions: every sample
}

TEST_F(GestureTest, OnlyTheGesturingSettingSwitchesTheToneOn) {
    static int tones;
    tones = 0;
    GestureTone = [](int frequency, int ms) {
        EXPECT_EQ(frequency, 3000);
        EXPECT_EQ(ms, 500);
        ++tones;
    };
    // Orientation 0 watches the raw y.
    for (int y : {5000, 4000, 6000, 4500, 6000}) GestureInput(0, y);
    EXPECT_EQ(tones, 0);
    IntSettingSet(frame::status.Gesturing, 1);
    GestureInit();
    for (int y : {5000, 4000, 6000, 4500, 6000}) GestureInput(0, y);
    EXPECT_EQ(tones, 1);
    // Orientation 1 watches the raw x: moving y alone is nothing.
    IntSettingSet(frame::status.GestOrientation, 1);
    GestureInit();
    for (int y : {5000, 4000, 6000, 4500, 6000}) GestureInput(7000, y);
    EXPECT_EQ(tones, 1);
}

}  // namespace
