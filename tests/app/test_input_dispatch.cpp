// The input queue with the device services' dispatch the program installs (device/io.cpp,
// device/io_tools.cpp): the power key, the pump's flags and the random-key test on the
// vocabulary's grid sizes.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/io_tools.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "support/device_root.h"
#include "ui/fonts.h"
#include "ui/input.h"
#include "ui/input_fixture.h"
#include "ui/menu.h"

using namespace frame;
using device::bPowerKeyDisabled;
using namespace ui;
using input_test::Input;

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
