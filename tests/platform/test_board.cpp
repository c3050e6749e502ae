// The board model (platform/board.cpp): registers read back what was written and trace each
// change, the GPIO pins and their range, the chip bus's transcript, the tone generator's
// square waves, the flash file and the wake alarm on the program clock.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/board.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "support/device_root.h"

namespace {

using namespace plat;

// Drives the simulated board through its register, pin, bus, tone, flash, alarm and switch calls,
// and compares both the state read back and the lines written to the trace. The board's state lies
// outside the fixture, so SetUp and TearDown reset it around each test, and time is virtual so
// that the alarm can be tested to the millisecond. Traced is the main tool: it runs an action and
// returns only the text the trace file gained meanwhile. Root_ is declared before trace_path_
// because the path is built from it.
struct Board : ::testing::Test {
    test_support::DeviceRoot root_{"board"};
    std::string trace_path_ = root_.file("trace.txt");
    void SetUp() override {
        clock_init(ClockMode::Virtual);
        // The reset comes before the trace is opened, so the file starts without anything the
        // reset might write.
        board_reset();
        trace_open(trace_path_);
    }
    void TearDown() override {
        trace_close();
        board_reset();
    }
    // The trace lines f writes.
    std::string Traced(const std::function<void()>& f) {
        // Remembers the length of the file and later cuts that much off the front, so lines from
        // earlier steps do not count. This needs each line to be in the file as soon as the call
        // that writes it returns.
        const size_t before = Trace().size();
        f();
        return Trace().substr(before);
    }
    std::string Trace() const {
        // Opens the file anew on each call, while the trace still has it open for writing.
        std::ifstream in(trace_path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Board, RegistersHoldWhatWasWrittenAndTraceEachChange) {
    // Each case writes through one call, reads back through another and gives the exact trace
    // text. The clear case sets 0x0081 and then clears 0x0001, which leaves 0x0080 and two lines.
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<uint32_t()> read;
        uint32_t value;
        const char* line;
    } cases[] = {
        {"latch A", [] { board_latch_write(0, 0x0130); }, [] { return board_latch(0); }, 0x0130,
         "board latch A 0x0130\n"},
        {"latch B", [] { board_latch_write(1, 0x0001); }, [] { return board_latch(1); }, 0x0001,
         "board latch B 0x0001\n"},
        {"port 2 set", [] { board_port2_set(0x0081); }, [] { return board_port2(); }, 0x0081,
         "board port2 0x0081\n"},
        {"port 2 clear", [] { board_port2_set(0x0081), board_port2_clear(0x0001); }, [] { return board_port2(); },
         0x0080, "board port2 0x0081\nboard port2 0x0080\n"},
        {"line register", [] { board_lines_write(0x80); }, [] { return board_lines(); }, 0x80,
         "board lines 0x00000080\n"},
        {"backlight", [] { board_backlight_write(4); }, [] { return board_backlight(); }, 4, "board backlight 4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset, a register that already held the value would write no line and the
        // case would fail. It stands outside Traced, so its own effects are not compared.
        board_reset();
        EXPECT_EQ(Traced(c.write), c.line);
        EXPECT_EQ(c.read(), c.value);
    }
    // A write that changes nothing leaves no line.
    board_reset();
    // The first write is made outside Traced and only sets the value; the captured one repeats it.
    board_latch_write(0, 0x0130);
    EXPECT_EQ(Traced([] { board_latch_write(0, 0x0130); }), "");
}

TEST_F(Board, GpioPinsKeepLevelAndDirectionWithinTheirRange) {
    EXPECT_EQ(Traced([] {
                  board_gpio_direction(68, true);
                  board_gpio_set(68);
                  board_gpio_clear(68);
              }),
              "board gpio 68 output\nboard gpio 68 high\nboard gpio 68 low\n");
    EXPECT_TRUE(board_gpio_is_output(68));
    EXPECT_FALSE(board_gpio_level(68));
    // The highest valid pin, the last one before the range ends.
    board_gpio_set(kGpioPins - 1);
    EXPECT_TRUE(board_gpio_level(kGpioPins - 1));
    // Pins past the last and below the first are ignored and read low.
    EXPECT_EQ(Traced([] {
                  board_gpio_set(kGpioPins);
                  board_gpio_set(-1);
                  board_gpio_direction(kGpioPins, true);
              }),
              "");
    EXPECT_FALSE(board_gpio_level(kGpioPins));
    EXPECT_FALSE(board_gpio_level(-1));
    EXPECT_FALSE(board_gpio_is_output(kGpioPins));
}

TEST_F(Board, ExternalPowerShowsOnItsPinAndChargingInTheStatusRegister) {
    // Full is the case that separates the two signals: external power is still there, so the pin
    // is high, but the charging bit 0x2000 is clear.
    struct Case {
        Charger charger;
        bool pin;
        bool charging;
    } cases[] = {{Charger::Off, false, false}, {Charger::On, true, true}, {Charger::Full, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.charger));
        // Taken anew for each case, so that every change of charger has to move the counter by
        // itself.
        const uint32_t changes = board_input_changes();
        board_set_charger(c.charger);
        EXPECT_EQ(board_gpio_level(kGpioExternalPower), c.pin);
        EXPECT_EQ((board_status() & 0x2000) != 0, c.charging);
        EXPECT_NE(board_input_changes(), changes);
    }
}

TEST_F(Board, TheChipBusKeepsItsTranscriptAndCanBeTakenAway) {
    const uint8_t volume[] = {0, 0, 0, 0, 0xfe, 0};
    EXPECT_EQ(Traced([&] { EXPECT_TRUE(board_i2c_write(216, volume, sizeof volume)); }),
              "board i2c 216 00 00 00 00 fe 00\n");
    EXPECT_EQ(board_i2c_last(216), std::vector<uint8_t>(std::begin(volume), std::end(volume)));
    // An address that was never written to gives an empty transcript, not an error.
    EXPECT_TRUE(board_i2c_last(34).empty());

    board_set_i2c_present(false);
    const uint8_t other[] = {1, 1};
    EXPECT_EQ(Traced([&] { EXPECT_FALSE(board_i2c_write(216, other, sizeof other)); }), "");
    // The refused write had two bytes, so a size of six shows that the earlier transcript is still
    // the one held.
    EXPECT_EQ(board_i2c_last(216).size(), sizeof volume) << "a write without a bus changes nothing";

    EXPECT_TRUE(board_codec_access(132, 225, 1));
    // The codec has a switch of its own: the same access that just succeeded now fails.
    board_set_codec_present(false);
    EXPECT_FALSE(board_codec_access(132, 225, 1));
}

// The frequency of a square wave from its rising edges over the whole of it.
double SquareWaveHz(const std::vector<int16_t>& s) {
    int rises = 0;
    // Counts steps straight from a negative to a positive sample, so silence has none. The start
    // of the wave is not counted as an edge, which can make the result one cycle short.
    for (size_t i = 1; i < s.size(); ++i) rises += s[i - 1] < 0 && s[i] > 0;
    // Edges divided by the length in seconds. The wave must not be empty, or this divides zero by
    // zero.
    return rises * static_cast<double>(kToneSampleRate) / static_cast<double>(s.size());
}

TEST_F(Board, ThePeriodRegisterSoundsASquareWaveOf100000OverThePeriod) {
    struct Case {
        uint16_t period;
        uint16_t duration;   // ms x 10
        // The frequency is 100000 / period: 100000 / 83 = 1204.8 and 100000 / 250 = 400.
        double hz;
    } cases[] = {{83, 640, 1204.8}, {1666, 2000, 60.0}, {250, 5000, 400.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        // The duration register counts tenths of a millisecond while the wave takes whole ones, so
        // 640 becomes 64 ms.
        const auto wave = board_square_wave(100000.0 / c.period, c.duration / 10, 6, 1.0);
        EXPECT_EQ(wave.size(), static_cast<size_t>(kToneSampleRate) * (c.duration / 10) / 1000);
        // Whole edges are a coarse measure in a short wave: over 64 ms one edge more or less is
        // worth about 15.6 Hz. The fixed 15 Hz and the tenth of the frequency leave room for that.
        EXPECT_NEAR(SquareWaveHz(wave), c.hz, c.hz * 0.1 + 15);
    }
    // Each level step is 2 dB quieter; level 20 is silence, and so is a volume of 0.
    const auto loud = board_square_wave(1000, 10, 0, 1.0), step = board_square_wave(1000, 10, 1, 1.0);
    // Both waves start at the same point of the cycle, so their first samples compare the
    // amplitudes. 2 dB is a ratio of about 1.26, and the tolerance takes up the rounding to whole
    // samples.
    EXPECT_NEAR(20 * std::log10(static_cast<double>(loud[0]) / step[0]), 2.0, 0.05);
    for (int16_t v : board_square_wave(1000, 10, 20, 1.0)) ASSERT_EQ(v, 0);
    for (int16_t v : board_square_wave(1000, 10, 0, 0.0)) ASSERT_EQ(v, 0);

    // Level and duration go first, because the write of the period is what puts the tone in the
    // trace, with the values held at that moment.
    board_tone_level(0x0606);
    board_tone_duration(640);
    EXPECT_EQ(Traced([] { board_tone_period(83); }), "board tone 83 640 0x0606\n");
    EXPECT_EQ(board_tone().period, 83);
}

TEST_F(Board, TheFlashStartsErasedAndProgrammingOnlyClearsBits) {
    uint8_t b[4];
    ASSERT_TRUE(board_flash_read(kFlashSize - 4, b, 4));
    for (uint8_t v : b) EXPECT_EQ(v, 0xFF);
    // The second write goes over the first without an erase, so the bits are combined with AND:
    // 0xF0 & 0x3C = 0x30 and 0x0F & 0x3C = 0x0C.
    const uint8_t first[] = {0xF0, 0x0F}, second[] = {0x3C, 0x3C};
    ASSERT_TRUE(board_flash_program(kFlashBlock + 10, first, 2));
    ASSERT_TRUE(board_flash_program(kFlashBlock + 10, second, 2));
    ASSERT_TRUE(board_flash_read(kFlashBlock + 10, b, 2));
    EXPECT_EQ(b[0], 0x30);
    EXPECT_EQ(b[1], 0x0C);
    // Erasing the block erases the whole of it and nothing of the block before it.
    ASSERT_TRUE(board_flash_program(kFlashBlock - 1, first, 1));
    // Any address inside a block selects it; this is the last byte of the second block.
    ASSERT_TRUE(board_flash_erase_block(kFlashBlock + kFlashBlock - 1));
    // The read starts one byte before the block border, so b[0] belongs to the block before and
    // b[1] is the first byte of the erased one.
    ASSERT_TRUE(board_flash_read(kFlashBlock - 1, b, 4));
    EXPECT_EQ(b[0], 0xF0);
    EXPECT_EQ(b[1], 0xFF);
    // Nothing is read or written past the end.
    EXPECT_FALSE(board_flash_read(kFlashSize - 1, b, 2));
    EXPECT_FALSE(board_flash_program(kFlashSize - 1, first, 2));
    EXPECT_FALSE(board_flash_erase_block(kFlashSize));
    // Opened at the end, so the position is the file's size. The file has the full size of the
    // flash although only a few bytes were programmed.
    std::ifstream in(board_flash_path(), std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<uint64_t>(in.tellg()), kFlashSize);
}

TEST_F(Board, TheWakeAlarmFallsDueOnTheProgramClock) {
    EXPECT_FALSE(board_wake_alarm_due());
    EXPECT_EQ(Traced([] { board_wake_alarm(30, true); }), "board wake-alarm 30\n");
    // The alarm takes seconds and the clock milliseconds: 30 s is due at 30000, so one millisecond
    // earlier it must still be quiet.
    ASSERT_TRUE(clock_advance(29999));
    EXPECT_FALSE(board_wake_alarm_due());
    ASSERT_TRUE(clock_advance(1));
    EXPECT_TRUE(board_wake_alarm_due());
    // Switching the alarm off also takes back one that has already fallen due.
    EXPECT_EQ(Traced([] { board_wake_alarm(0, false); }), "board wake-alarm off\n");
    EXPECT_FALSE(board_wake_alarm_due());
}

TEST_F(Board, SwitchPressesAreCountedSoAWatcherSeesAPressItLookedPast) {
    // The counter is compared with this starting value, so the test does not depend on where it
    // begins.
    const uint32_t changes = board_switch_changes();
    board_set_switch(5, true);
    board_set_switch(5, false);   // released before anyone looked
    board_set_switch(5, false);   // no change
    board_set_switch(7, true);
    EXPECT_EQ(board_switch_presses(5), 1u);
    EXPECT_EQ(board_switch_presses(7), 1u);
    EXPECT_EQ(board_switch_presses(6), 0u);
    // Press and release of switch 5 and the press of switch 7 make three; the repeated release
    // adds nothing.
    EXPECT_EQ(board_switch_changes() - changes, 3u);
    // Switch 10 is out of range: setting it fails, and asking for its presses gives 0 just as -1
    // does.
    EXPECT_FALSE(board_set_switch(10, true));
    EXPECT_EQ(board_switch_presses(10), 0u);
    EXPECT_EQ(board_switch_presses(-1), 0u);
}

TEST_F(Board, TheBacklightLevelSetsTheScreensBrightness) {
    struct Case {
        uint16_t level;
        double brightness;
    } cases[] = {{0, 0.2}, {2, 0.2 + 0.8 * 2 / 7}, {7, 1.0}, {9, 1.0}};
    for (const Case& c : cases) {
        board_backlight_write(c.level);
        EXPECT_DOUBLE_EQ(board_backlight_brightness(), c.brightness) << c.level;
    }
}

TEST_F(Board, KernelQueriesAnswerWhatTheModelHolds) {
    EXPECT_EQ(board_kernel_query(kKernelQueryBootLoader), "Mar  8 2006");
    // The text is kept outside the fixture and would carry over to later tests; the reset below
    // has to bring the default back.
    board_set_bootloader_date("Jan 12 2009");
    EXPECT_EQ(board_kernel_query(kKernelQueryBootLoader), "Jan 12 2009");
    // No text for the system image's build, nor for a code the model does not know.
    EXPECT_EQ(board_kernel_query(kKernelQueryOsBuild), "");
    EXPECT_EQ(board_kernel_query(0x01012008), "");
    board_reset();
    EXPECT_EQ(board_kernel_query(kKernelQueryBootLoader), "Mar  8 2006");
}

TEST_F(Board, HardwareKeyFlags) {
    EXPECT_EQ(board_key_flags(), kBoardLockableKeys | kBoardUserKeys);
    // The cases run in order without a reset between them, so they also show that a call replaces
    // the flags and does not add to them: setting 0 clears both defaults, and user keys alone give
    // 0 right after both were set.
    struct Case {
        unsigned set, got;
    } cases[] = {{0, 0},
                 {kBoardLockableKeys, kBoardLockableKeys},
                 {kBoardLockableKeys | kBoardUserKeys, kBoardLockableKeys | kBoardUserKeys},
                 // User keys without the lockable keys do not exist; unknown bits are dropped.
                 {kBoardUserKeys, 0},
                 {kBoardLockableKeys | 0x80, kBoardLockableKeys}};
    for (const Case& c : cases) {
        board_set_key_flags(c.set);
        EXPECT_EQ(board_key_flags(), c.got) << c.set;
    }
    board_reset();
    EXPECT_EQ(board_key_flags(), kBoardLockableKeys | kBoardUserKeys);
}

TEST(BoardCrc, IsZlibsCrc32) {
    // The nine digits are the usual check input for this CRC, and 0xCBF43926 is its known result.
    EXPECT_EQ(crc32_of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_of("", 0), 0u);
}

}  // namespace
