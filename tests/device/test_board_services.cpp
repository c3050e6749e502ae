// The board services on the board model: the battery converter's reading, the chip
// bus and codec access refusing without their drivers, the bounded hardware strobe wait, the
// alarm giving its timer back, and the battery monitor's thread setting the low flag and the
// low-battery output.
#include <gtest/gtest.h>

#include <algorithm>

#include "frame/Settings.h"
#include "device/battery.h"
#include "device/board.h"
#include "frame/globals.h"
#include "device/io.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "speech/Digspch.h"
#include "speech/synth.h"
#include "support/device_root.h"
#include "vocab/dbase.h"

using namespace frame;
using namespace device;

namespace {

struct BoardServices : ::testing::Test {
    test_support::DeviceRoot root_{"board-services"};
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::board_reset();
        plat::set_msgbox_mode(plat::MsgBoxMode::Scripted);
        SettingsReset(status);
        StopFlag = 0;
    }
    void TearDown() override {
        plat::board_reset();
        StopFlag = 0;
    }
    static int TimersInUse() {
        return static_cast<int>(std::count_if(std::begin(soft_timers), std::end(soft_timers),
                                              [](const SoftTimer& t) { return t.in_use != 0; }));
    }
};

TEST_F(BoardServices, TheConverterGivesTheVoltageIn1024thsOf13200mV) {
    struct Case {
        int mv, reading;
    } cases[] = {
        {12500, 12503},   // 970 steps
        {10300, 10299},   // 799
        {9800, 9796},     // 760
        {0, 0},
        {13199, 13187},   // 1023, the top of its range
        {20000, 13187},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mv);
        plat::board_set_battery_mv(c.mv);
        EXPECT_EQ(BatteryReadAdc(), c.reading);
    }
}

TEST_F(BoardServices, TheChipBusAndTheCodecRefuseWithoutTheirDrivers) {
    const uint8_t volume[] = {0, 0, 0, 0, 0xfe, 0};
    ASSERT_TRUE(I2cOpen());
    EXPECT_EQ(CodecBusWrite(216, volume, sizeof volume), 1);
    EXPECT_EQ(CodecBusWrite(216, nullptr, 6), 0);
    EXPECT_EQ(CodecBusWrite(216, volume, 0), 0);
    plat::board_set_i2c_present(false);
    EXPECT_FALSE(I2cOpen());
    EXPECT_EQ(CodecBusWrite(216, volume, sizeof volume), 0) << "a write without the bus driver failed";
    EXPECT_EQ(CodecWriteBytes(216, 1), 0);

    IoInit();
    EXPECT_EQ(CodecRegAccess(132, 225, 1), 1);
    plat::board_set_codec_present(false);
    plat::msgbox_script_answer(plat::IDOK);
    IoInit();
    EXPECT_EQ(CodecRegAccess(132, 225, 1), 0) << "an access without the wave driver failed";
    plat::board_set_codec_present(true);
    IoInit();
}

TEST_F(BoardServices, TheHardwareStrobeWaitIsBounded) {
    // The status register reads 0 without the charger: the wait gives up after 100 ms.
    const plat::Millis start = plat::now_ms();
    EXPECT_FALSE(WaitHwStrobe());
    EXPECT_GE(plat::now_ms() - start, 100);
    EXPECT_LE(plat::now_ms() - start, 110);
    plat::board_set_charger(plat::Charger::On);
    const plat::Millis again = plat::now_ms();
    EXPECT_TRUE(WaitHwStrobe());
    EXPECT_EQ(plat::now_ms(), again);
}

TEST_F(BoardServices, TheAlarmGivesItsTimerBackHoweverItEnds) {
    TimerThreadStart();
    SoundTimerInit();
    IdleWork(0);   // the idle work's clock takes its timer once, for good
    struct Case {
        const char* name;
        bool key;
        plat::Millis least, most;   // its length on the program clock (a wait ends on a 50 ms tick)
    } cases[] = {
        {"played out", false, 2000 + 22 * 500 - 23 * 50, 2000 + 22 * 500 + 3000},
        {"ended by a key", true, 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::InputQueue = ui::InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        if (c.key) ui::PostKey(232);
        const int before = TimersInUse();
        const int32_t volume = status.Volume;
        const plat::Millis start = plat::now_ms();
        PlayAlarm();
        EXPECT_EQ(TimersInUse(), before);
        EXPECT_EQ(static_cast<int32_t>(status.Volume), volume) << "the volume is put back";
        EXPECT_GE(plat::now_ms() - start, c.least);
        EXPECT_LE(plat::now_ms() - start, c.most);
    }
    // The alarm queued its recorded message: the player's threads end before the test does.
    speech::RspPlayStop();
    EXPECT_TRUE(speech::RspWaitIdle(5000));
    TimerThreadStop();
}

TEST_F(BoardServices, TheMonitorThreadSetsTheLowFlagAndOutputWithin32Seconds) {
    plat::board_set_charger(plat::Charger::Off);
    plat::board_set_battery_mv(10300);
    BatteryMonitorStart();
    ASSERT_TRUE(plat::clock_advance(32000));
    EXPECT_EQ(Battery.bLow.load(), 1);
    EXPECT_EQ(Battery.bCritical.load(), 0);
    EXPECT_EQ(Battery.average_mv.load(), 10299);
    EXPECT_NE(plat::board_latch(0) & 0x100, 0);
    // A charged battery clears both within the next 15-second average.
    plat::board_set_battery_mv(12500);
    ASSERT_TRUE(plat::clock_advance(15000));
    EXPECT_EQ(Battery.bLow.load(), 0);
    EXPECT_EQ(plat::board_latch(0) & 0x100, 0);
    StopFlag = 1;
    ASSERT_TRUE(plat::clock_advance(250));
    BatteryMonitorStop();
}

// With the battery low and the charger in, the idle check saves what is dirty. A card that
// refuses the save gets its message box, whose wait runs the idle work again: the check must
// not save (and open a box) once more inside it, nor at every check after it.
TEST_F(BoardServices, ALowBatterySaveTheCardRefusesIsNotRepeatedAtEveryCheck) {
    root_.add_folder("Storage Card/VOC");
    GlobalSettingSet(Globals.Area, 1, 0);
    vocab::SetDbSubdir(nullptr);
    vocab::DbInitMemory(1);
    for (auto& f : vocab::DbDirty) f = false;
    const char* kSeq = "\\Storage Card\\VOC\\SEQUICON.1";
    ASSERT_TRUE(plat::write_file_atomic(kSeq, std::string("DB1")));
    ASSERT_TRUE(plat::set_attributes(kSeq, plat::kAttrReadOnly));
    vocab::DbDirty[vocab::DIRTY_SEQ] = true;
    static int messages;
    messages = 0;
    vocab::DbMessageSink = [](const char*) {
        // The box waits: the logic thread's idle work goes on meanwhile.
        if (++messages < 4) BatteryDisplayStep();
    };
    plat::board_set_charger(plat::Charger::On);
    Battery.bLow = 1;
    BatteryDisplayStep();
    BatteryDisplayStep();
    BatteryDisplayStep();
    Battery.bLow = 0;
    vocab::DbMessageSink = nullptr;
    ASSERT_TRUE(plat::set_attributes(kSeq, plat::kAttrNormal));
    vocab::DbDirty[vocab::DIRTY_SEQ] = false;
    EXPECT_EQ(messages, 1);
}

}  // namespace
