// The input queue (ui/input.cpp): the ring, the keyboard mailbox, the full ring and
// auto-repeat; with the device services' dispatch the program installs (device/io.cpp): the
// power key, the pump's flags, the random-key test.
#include <algorithm>
#include <gtest/gtest.h>

#include <string>

#include <set>
#include <thread>
#include <vector>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "device/io_tools.h"
#include "ui/input.h"
#include "frame/timers.h"
#include "platform/board.h"
#include "platform/clock.h"

using namespace frame;
using device::bPowerKeyDisabled;
using namespace ui;

namespace {

struct Input : ::testing::Test {
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        // The table is put back afterwards. Timers other modules hold (the sound timer a key
        // click starts) stay theirs meanwhile: emptied, their numbers would go to this test's
        // own timers, and a click would start the repeat.
        std::copy(std::begin(soft_timers), std::end(soft_timers), std::begin(saved_timers_));
        InputQueue = InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        InputMailbox = 0;
        SettingsReset(status);
        KeyRepeatInit();
    }
    void TearDown() override {
        // Drain the ring and forget dropped presses so tests stay independent.
        drain();
        std::copy(std::begin(saved_timers_), std::end(saved_timers_), std::begin(soft_timers));
    }
    SoftTimer saved_timers_[TIMERS];
    static std::vector<int> drain() {
        // A code dropped on reading also reads as -1, so go on while anything is pending.
        std::vector<int> out;
        while (InputPending() > 0 || InputMailbox != 0) {
            int c = ReadInput(1);
            if (c != -1) out.push_back(c);
        }
        return out;
    }
};

TEST_F(Input, CodesComeOutInOrderWithTheRingBeforeTheMailbox) {
    InputMailbox = 'a';
    PostKey(232);
    PostKey(232 + KEY_RELEASE);
    EXPECT_EQ(ReadInput(0), 232);
    EXPECT_EQ(ReadInput(0), 0x80E8);
    EXPECT_EQ(ReadInput(0), 0) << "a keyboard word is reported as 0";
    EXPECT_EQ(KeyboardWord, static_cast<uint32_t>('a'));
    EXPECT_EQ(ReadInput(0), -1);
    EXPECT_EQ(KeyboardWord, 0u) << "every read clears the current keyboard word";
}

// Words typed faster than the logic thread reads them wait behind the mailbox and come out in
// the order typed; the cursor keys' words too.
TEST_F(Input, KeyboardWordsTypedQuicklyAreAllReadInOrder) {
    const std::string typed = "Hello, world";
    for (char c : typed) MailboxPut(static_cast<uint8_t>(c));
    MailboxPut(0x4B00);   // Left
    std::string got;
    for (size_t i = 0; i < typed.size(); ++i) {
        ASSERT_EQ(ReadInput(0), 0);
        got += static_cast<char>(KeyboardWord);
    }
    EXPECT_EQ(got, typed);
    EXPECT_EQ(ReadInput(0), 0);
    EXPECT_EQ(KeyboardWord, 0x4B00u);
    EXPECT_EQ(ReadInput(0), -1);
    EXPECT_EQ(InputMailbox, 0u);
}

TEST_F(Input, IndexByteHoldsWriteAndReadIndexes) {
    InputQueue.index = 0xC0;   // bits 6 and 7 are kept
    PostKey(5);
    PostKey(6);
    EXPECT_EQ(InputQueue.index & 7, 2);
    EXPECT_EQ(ReadInput(0), 5);
    EXPECT_EQ((InputQueue.index >> 3) & 7, 1);
    EXPECT_EQ(InputQueue.index & 0xC0, 0xC0);
}

TEST_F(Input, AFullRingNeverOverwritesAndNeverLosesARelease) {
    // Seven presses fill the ring; the eighth is dropped whole, with its release.
    for (int k = 1; k <= 7; ++k) PostKey(k);
    PostKey(8);
    PostKey(8 + KEY_RELEASE);
    // Releases of keys in the ring wait beside it until there is room.
    PostKey(1 + KEY_RELEASE);
    PostKey(2 + KEY_RELEASE);
    std::vector<int> want = {1, 2, 3, 4, 5, 6, 7, 1 + KEY_RELEASE, 2 + KEY_RELEASE};
    EXPECT_EQ(drain(), want);
}

TEST_F(Input, StatusAndPredictionCodesAreDroppedWhenTheirScreensAreHidden) {
    PostKey(217);
    PostKey(241);
    PostKey(3);
    EXPECT_EQ(drain(), std::vector<int>{3});
}

TEST_F(Input, UnreadCodesAreReadNextInTheGivenOrder) {
    PostKey(9);
    const uint8_t back[] = {0x12, 0x13};
    InputUnread(back, 2);
    EXPECT_EQ(drain(), (std::vector<int>{0x12, 0x13, 9}));
}

TEST_F(Input, AutoRepeatFollowsTheTableOnTheVirtualClock) {
    struct Case {
        int setting;
        int first_ms, repeat_ms;
    } cases[] = {{1, 800, 100}, {4, 1250, 400}, {21, 10000, 5000}};
    TimerThreadStart();
    ASSERT_TRUE(plat::clock_settle());
    for (const Case& c : cases) {
        IntSettingSet(status.AutoRepeat, c.setting);
        PostKey(0x21);
        EXPECT_EQ(ReadInput(0), 0x21);
        ASSERT_TRUE(plat::clock_advance(c.first_ms - 50));
        EXPECT_EQ(ReadInput(0), -1) << "setting " << c.setting;
        ASSERT_TRUE(plat::clock_advance(50));
        EXPECT_EQ(ReadInput(0), 0x21) << "first repeat, setting " << c.setting;
        ASSERT_TRUE(plat::clock_advance(c.repeat_ms));
        EXPECT_EQ(ReadInput(0), 0x21) << "second repeat, setting " << c.setting;
        PostKey(0x21 + KEY_RELEASE);
        EXPECT_EQ(ReadInput(0), 0x21 + KEY_RELEASE);
        ASSERT_TRUE(plat::clock_advance(c.first_ms + c.repeat_ms));
        EXPECT_EQ(ReadInput(0), -1) << "the release stops the repeat";
    }
    IntSettingSet(status.AutoRepeat, 0);
    PostKey(0x22);
    ASSERT_TRUE(plat::clock_advance(20000));
    EXPECT_EQ(drain(), std::vector<int>{0x22}) << "no repeat with AutoRepeat 0";
    TimerThreadStop();
}

TEST_F(Input, ADroppedReleaseStillStopsTheRepeat) {
    IntSettingSet(status.AutoRepeat, 1);
    TimerThreadStart();
    ASSERT_TRUE(plat::clock_settle());
    for (int k = 1; k <= 6; ++k) PostKey(k);
    PostKey(0x30);                  // the seventh code: still fits, starts the repeat
    PostKey(0x31);                  // dropped, ring full
    PostKey(0x31 + KEY_RELEASE);    // dropped with it, and stops the repeat timer
    ASSERT_TRUE(plat::clock_advance(3000));
    std::vector<int> got = drain();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 6, 0x30}));
    TimerThreadStop();
}

TEST_F(Input, AuditoryPromptsOnTouchNeedASecondPress) {
    IntSettingSet(status.AudPrompts, 1);
    EXPECT_EQ(PostKey(0x11), 0);
    EXPECT_EQ(PostKey(0x11 + KEY_RELEASE), 0);
    EXPECT_EQ(PostKey(0x12), 0) << "another key is only prompted";
    EXPECT_EQ(PostKey(0x12), 1) << "the same key again is posted";
    EXPECT_EQ(drain(), std::vector<int>{0x12});

    // What must still go in whole: the power key's release after its posted press (the power-off
    // waits for it) and the abbreviation's hand-over, which no person pressed.
    struct Case {
        const char* what;
        std::vector<int> posted;
        std::vector<int> read;
    };
    const Case cases[] = {
        {"power key", {KEY_POWER, KEY_POWER, KEY_POWER | KEY_RELEASE}, {KEY_POWER, KEY_POWER | KEY_RELEASE}},
        {"hand-over", {KEY_HANDOVER, KEY_HANDOVER | KEY_RELEASE}, {KEY_HANDOVER, KEY_HANDOVER | KEY_RELEASE}},
        {"grid key release", {0x13, 0x13, 0x13 | KEY_RELEASE}, {0x13}},
    };
    for (const Case& c : cases) {
        for (int code : c.posted) PostKey(code);
        EXPECT_EQ(drain(), c.read) << c.what;
    }
}

}  // namespace

#include <fstream>
#include <sstream>

#include "platform/trace.h"

namespace {

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(Input, ThePowerKeyActsOnItsRelease) {
    std::string path = ::testing::TempDir() + "power_trace.txt";
    ASSERT_TRUE(plat::trace_open(path));
    plat::board_wake_alarm(0, true);   // the device comes back at once
    PostKey(KEY_POWER);
    PostKey(KEY_POWER | KEY_RELEASE);
    PostKey(5);
    // The power-off and the wake wait on the program clock, which a driver moves on.
    std::atomic<bool> done{false};
    std::thread driver([&] {
        while (!done) plat::clock_run_until([&] { return done.load(); }, 600000);
    });
    EXPECT_EQ(ReadInput(0), -1) << "the power key is taken, not returned";
    done = true;
    driver.join();
    plat::board_wake_alarm(0, false);
    EXPECT_EQ(ReadInput(0), -1) << "the wake empties the input queue";
    plat::trace_close();
    const std::string trace = read_all(path);
    EXPECT_NE(trace.find("power off exit=0 key=1"), std::string::npos);
    EXPECT_NE(trace.find("power wake wake alarm"), std::string::npos) << trace;

    PostKey(KEY_POWER);
    EXPECT_EQ(ReadInput(1), KEY_POWER) << "raw reads return the power key itself";
}

}  // namespace

#include "platform/board.h"
#include "platform/random.h"
#include "support/device_root.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "vocab/page.h"

namespace {

constexpr int kSentinel = 0x05;   // a grid key after the code under test: every flag accepts it

// Each device code and the keyboard word against the pump's flags: a refused code is dropped
// and the pump goes on to the next input.
TEST_F(Input, ThePumpTakesACodeOnlyWithItsFlag) {
    struct Case {
        int code;
        int flag;
    } cases[] = {
        {KEY_SPEAK, IW_SPEAK}, {KEY_MENU, IW_MENU}, {KEY_UDK1, IW_UDK1},
        {KEY_UDK2, IW_UDK2},   {KEY_UDK3, IW_UDK3}, {KEY_POWER, IW_RAW},
    };
    const int all = IW_SPEAK | IW_MENU | IW_RAW | IW_UDK1 | IW_UDK2 | IW_UDK3 | IW_MAIN | IW_KEYBOARD;
    bPowerKeyDisabled = 1;   // a power key read without IW_RAW is dropped instead of acted on
    for (const Case& c : cases) {
        for (bool with : {true, false}) {
            const int flags = with ? c.flag | IW_KEYBOARD : all & ~c.flag;
            PostKey(c.code);
            PostKey(kSentinel);
            EXPECT_EQ(InputWait(flags), with ? c.code : kSentinel) << c.code << (with ? " with" : " without");
            drain();
        }
    }
    bPowerKeyDisabled = 0;
    // Grid keys, releases and prediction entries need no flag.
    PostKey(0x6B);
    PostKey(0x6B | KEY_RELEASE);
    EXPECT_EQ(InputWait(0), 0x6B);
    EXPECT_EQ(InputWait(0), 0x6B | KEY_RELEASE);
}

TEST_F(Input, AKeyboardWordNeedsItsFlagAndComesAfterTheRing) {
    InputMailbox = 'q';
    PostKey(kSentinel);
    EXPECT_EQ(InputWait(IW_KEYBOARD), kSentinel) << "the ring first";
    EXPECT_EQ(InputWait(IW_KEYBOARD), 0);
    EXPECT_EQ(KeyboardWord, static_cast<uint32_t>('q'));

    // Without the flag the word is dropped: the pump waits on until the ring has a code.
    InputMailbox = 'q';
    int got = -2;
    plat::Thread pump;
    pump.start("pump", [&got] {
        got = InputWait(IW_MENU);
        return 0;
    });
    while (InputMailbox != 0) std::this_thread::yield();
    PostKey(kSentinel);
    ASSERT_TRUE(pump.join(10000));
    EXPECT_EQ(got, kSentinel);
}

// The hidden random-key test: the pump makes paced grid keys of the current layout, repeatable
// from the seed; real input is read only at the paced polls; Escape or user key 1 ends it.
TEST_F(Input, TheRandomKeyTestIsPacedAndRepeatable) {
    test_support::DeviceRoot root("random-keys");   // the fonts the test line is drawn with
    root.add_image_fonts();
    ui::LoadFonts();
    struct Case {
        int locations;
        int rows, columns;
    } cases[] = {{4, 2, 2}, {2, 2, 4}, {3, 3, 5}, {1, 5, 9}, {7, 6, 10}, {5, 7, 12}};
    for (const Case& c : cases) {
        IntSettingSet(status.Locations, c.locations);
        std::vector<int> runs[2];
        for (auto& run : runs) {
            plat::random_seed(1234);
            ui::testMode.TestModeWord = ui::TEST_MODE_VALUE;
            for (int i = 0; i < 40; ++i) {
                const int code = InputWait(IW_KEYBOARD);
                EXPECT_LT(code >> 4, c.rows) << c.locations;
                EXPECT_LT(code & 15, c.columns) << c.locations;
                run.push_back(code);
            }
        }
        EXPECT_EQ(runs[0], runs[1]) << "the same seed gives the same keys";
        EXPECT_GT(std::set<int>(runs[0].begin(), runs[0].end()).size(), 3u) << c.locations;
        ui::testMode.TestModeWord = 0;
    }

    // Pacing: a code in the ring waits for the paced poll, and real input comes first there.
    ui::testMode.TestModeWord = ui::TEST_MODE_VALUE;
    PostKey(0x33);
    int polls = 0;
    while (ReadInput(0) == -1) ++polls;
    EXPECT_EQ(polls, TEST_PACING) << "the polls between two paced ones give nothing";
    PostKey(0x33);
    EXPECT_EQ(InputWait(0), 0x33);

    // Escape and user key 1 end the test at the next paced poll; the pump then waits for real
    // input.
    for (int leave : {-27, KEY_UDK1}) {
        ui::testMode.TestModeWord = ui::TEST_MODE_VALUE;
        if (leave < 0)
            InputMailbox = static_cast<uint32_t>(-leave);
        else
            PostKey(leave);
        int got = -2;
        plat::Thread pump;
        pump.start("pump", [&got] {
            got = InputWait(IW_KEYBOARD | IW_UDK1);
            return 0;
        });
        while (ui::TestModeOn()) std::this_thread::yield();
        PostKey(kSentinel);
        ASSERT_TRUE(pump.join(10000));
        EXPECT_EQ(got, kSentinel) << leave;
    }
    ui::FreeFonts();
}

}  // namespace
