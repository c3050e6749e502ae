// The hardware diagnostics: the Tools key's five presses that save the touch calibration once,
// the squares under the pen, the serial loop-back with and without the plug and its lamps, the
// codec register dump with its two columns above the screen's edge, and the LCD colour bars.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/diag.h"
#include "access/headptr.h"
#include "access/scan.h"
#include "apps/diag_internal.h"
#include "device/board.h"
#include "device/io_touch.h"
#include "device/serial.h"
#include "platform/board.h"
#include "platform/registry.h"
#include "platform/serial.h"
#include "platform/trace.h"

#include "ui/menu_test_util.h"

namespace diag_test {

using menu_test::C;
using menu_test::Px;

// Lines of the trace that start with the text.
int CountLines(const std::string& trace, const std::string& start) {
    int n = 0;
    for (size_t at = 0; (at = trace.find(start, at)) != std::string::npos; at += start.size())
        n += at == 0 || trace[at - 1] == '\n';
    return n;
}

TEST(DiagCalibrationPresses, FiveToolsPressesInARowSaveOnce) {
    constexpr int T = 208, R = 0x8000 | 208;
    struct Case {
        const char* name;
        std::vector<int> codes;
        int saves;
    };
    const Case cases[] = {
        {"four, another key, five", {T, T, T, T, 5, T, T, T, T, T}, 1},
        {"four only", {T, T, T, T}, 0},
        {"five", {T, T, T, T, T}, 1},
        {"ten", {T, T, T, T, T, T, T, T, T, T}, 2},
        {"nine", {T, T, T, T, T, T, T, T, T}, 1},
        {"releases between presses", {T, R, T, R, T, R, T, R, T, R}, 1},
        {"no input between presses", {T, -1, T, T, -1, T, T}, 1},
        {"an item of the menu breaks the row", {T, T, 0, T, T, T}, 0},
        {"the power key breaks the row", {T, T, T, T, 209, T}, 0},
    };
    for (const Case& c : cases) {
        apps::CalibrationPresses presses;
        int saves = 0;
        for (int code : c.codes) saves += presses.Take(code);
        EXPECT_EQ(saves, c.saves) << c.name;
    }
}

int TimersInUse() {
    int n = 0;
    for (const frame::SoftTimer& t : frame::soft_timers) n += t.in_use != 0;
    return n;
}

TEST(DiagTimer, TheTouchServicesGetTheActivationTimerAndNoneIsLost) {
    const int before = TimersInUse();
    apps::DiagTimerInit();
    const int after = TimersInUse();
    EXPECT_LE(after - before, 1);
    if (apps::DiagTouchTimer >= 0) {
        EXPECT_TRUE(frame::TimerOwnedBy(apps::DiagTouchTimer, device::TouchActivate));
    }
    // Once the touch services have their timer, another one offered goes back.
    apps::DiagTimerInit();
    EXPECT_EQ(TimersInUse(), after);
}

class Diag : public menu_test::MenuFixture {
protected:
    void BeforeDisplay() override {
        MenuFixture::BeforeDisplay();
        plat::board_reset();
    }
    void TearDown() override {
        plat::serial_shutdown();
        MenuFixture::TearDown();
    }
};

TEST_F(Diag, TouchTestSavesTheCalibrationOncePerFivePresses) {
    plat::RegKey key;
    ASSERT_TRUE(key.create(plat::RegRoot::LocalMachine, "Hardware\\DeviceMap\\Touch"));
    ASSERT_TRUE(key.set_string("CalibrationData", "1,2,3"));
    StartLogic([] { apps::TouchscreenTest(); });
    for (int code : {208, 208, 208, 208, 7, 208, 208, 208, 208}) Post(code);
    EXPECT_EQ(CountLines(Trace(), "board calibration "), 0);
    Post(208);
    ASSERT_TRUE(plat::clock_advance(2000));   // the confirmation tones
    EXPECT_EQ(CountLines(Trace(), "board calibration "), 1);
    EXPECT_EQ(CountLines(Trace(), "diag touch calibration saved"), 1);
    EXPECT_FALSE(LogicDone());
    Post(1);   // Cancel
    EXPECT_TRUE(LogicDone());
    EXPECT_EQ(CountLines(Trace(), "board calibration "), 1);
}

TEST_F(Diag, TouchTestDrawsUnderThePenWithinTheScreen) {
    StartLogic([] { apps::TouchscreenTest(); });
    // Points in the middle and at the corners: the 5 x 5 square is cut at the screen's edges.
    struct Case {
        int x, y;
    };
    for (const Case& c : {Case{400, 300}, Case{0, 0}, Case{799, 599}, Case{2, 597}}) {
        device::TouchInput(c.x, c.y, 1);
        ASSERT_TRUE(plat::clock_advance(200));
        device::TouchInput(c.x, c.y, 0);
        ASSERT_TRUE(plat::clock_advance(100));
        int lit = 0;
        for (int y = c.y - 2; y <= c.y + 2; ++y)
            for (int x = c.x - 2; x <= c.x + 2; ++x)
                if (x >= 0 && x < 800 && y >= 0 && y < 600) lit += Px(x, y) == C(0x33FF);
        const int w = std::min(c.x + 2, 799) - std::max(c.x - 2, 0) + 1;
        const int h = std::min(c.y + 2, 599) - std::max(c.y - 2, 0) + 1;
        EXPECT_EQ(lit, w * h) << c.x << "," << c.y;
    }
    EXPECT_NE(Px(400 + 3, 300), C(0x33FF));
    Post(1);
    EXPECT_TRUE(LogicDone());
}

TEST_F(Diag, SwitchTestLightsAndClearsTheBoxes) {
    StartLogic([] { apps::SwitchTest(); });
    // A point inside each box, and what lights and clears it.
    struct Case {
        const char* what;
        int x, y;
        std::function<void()> press, release;
    };
    auto jack = [](int mask, bool down) { return [mask, down] { access_methods::SwitchEventPut(mask, down); }; };
    auto key = [](int code) { return [code] { ui::PostKey(code); }; };
    const Case cases[] = {
        {"SELECT", 305, 380, jack(1, true), jack(1, false)},
        {"UP", 305, 255, jack(2, true), jack(2, false)},
        {"DOWN", 305, 505, jack(4, true), jack(4, false)},
        {"LEFT", 125, 380, jack(8, true), jack(8, false)},
        {"RIGHT", 485, 380, jack(16, true), jack(16, false)},
        {"l/O", 15, 163, key(209), key(0x8000 | 209)},
        {"TOOLS", 181, 163, key(208), key(0x8000 | 208)},
        {"USER 1", 299, 163, key(232), key(0x8000 | 232)},
        {"USER 3", 535, 163, key(234), key(0x8000 | 234)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Px(c.x, c.y), C(0xFFFFFF)) << c.what;
        c.press();
        ASSERT_TRUE(plat::clock_advance(300));
        EXPECT_EQ(Px(c.x, c.y), C(0x33FF)) << c.what << " not lit";
        c.release();
        ASSERT_TRUE(plat::clock_advance(300));
        EXPECT_EQ(Px(c.x, c.y), C(0xFFFFFF)) << c.what << " not cleared";
    }
    EXPECT_FALSE(LogicDone());
    Post(2);   // Cancel
    ASSERT_TRUE(plat::clock_advance(300));
    EXPECT_TRUE(LogicDone());
}

// The trace line of a write of bytes to a chip of the codec bus ("board i2c 130 a0 d5").
std::string ChipLine(uint32_t address, std::vector<int> bytes) {
    std::string line = "board i2c " + std::to_string(address);
    char hex[8];
    for (int b : bytes) {
        std::snprintf(hex, sizeof hex, " %02x", b);
        line += hex;
    }
    return line + "\n";
}
// A 16-bit word as the chip takes it, low byte first.
std::string ChipWordLine(uint32_t address, int word) { return ChipLine(address, {word & 0xFF, word >> 8}); }

// The board's output lines in a piece of the trace (latches, port 2, GPIO pins, bus lines).
int OutputChanges(const std::string& trace) {
    return CountLines(trace, "board latch ") + CountLines(trace, "board port2 ") + CountLines(trace, "board gpio ") +
           CountLines(trace, "board lines ");
}

TEST_F(Diag, SwitchTestCyclesTheBoardSignalsUntilItEnds) {
    StartLogic([] { apps::SwitchTest(); });
    size_t before = Trace().size();
    ASSERT_TRUE(plat::clock_advance(4000));   // ten steps of 400 ms
    EXPECT_GE(OutputChanges(Trace().substr(before)), 5);
    Post(2);   // Cancel
    EXPECT_TRUE(LogicDone());
    before = Trace().size();
    ASSERT_TRUE(plat::clock_advance(4000));
    EXPECT_EQ(OutputChanges(Trace().substr(before)), 0);
}

TEST_F(Diag, PhoneTestWritesTheCodecAndPutsItBackAtTheEnd) {
    device::BoardBringUp();
    ASSERT_TRUE(device::I2cOpen());
    StartLogic([] { apps::PhoneAudioTest(); });
    // Item codes: the row, with bit 7 for its ON cell. A chip's word, or a register's value.
    struct Write {
        bool chip;
        uint32_t where;
        int value;
    };
    struct Case {
        int code;
        std::vector<Write> writes;
    };
    const Case cases[] = {
        {0x80, {{true, 130, 50848}}},
        {0x00, {{true, 130, 54688}}},
        {0x81, {{true, 130, 53157}}},
        {0x01, {{true, 130, 54689}}},
        {0x82, {{false, 38, 0}, {false, 28, 1792}, {false, 26, 0}, {false, 32, 128}}},
        {0x02, {{false, 38, 256}, {false, 28, 32768}, {false, 26, 1028}, {false, 32, 0}}},
        {0x83, {{true, 132, 50084}}},
        {0x03, {{true, 132, 54688}}},
    };
    for (const Case& c : cases) {
        const size_t before = Trace().size();
        Post(c.code);
        const std::string trace = Trace().substr(before);
        for (const Write& w : c.writes) {
            if (w.chip)
                EXPECT_NE(trace.find(ChipWordLine(w.where, w.value)), std::string::npos)
                    << "code 0x" << std::hex << c.code << ": " << ChipWordLine(w.where, w.value);
            else
                EXPECT_EQ(plat::board_codec_register(w.where), static_cast<uint32_t>(w.value))
                    << "code 0x" << std::hex << c.code << " register " << std::dec << w.where;
        }
    }
    // Left with the headphone path and the speakers on, Cancel puts the codec at rest.
    Post(0x82);
    Post(0x83);
    const size_t before = Trace().size();
    Post(5);
    EXPECT_TRUE(LogicDone());
    const std::string trace = Trace().substr(before);
    EXPECT_EQ(plat::board_codec_register(38), 256u);
    EXPECT_EQ(plat::board_codec_register(28), 32768u);
    EXPECT_EQ(plat::board_codec_register(26), 1028u);
    EXPECT_EQ(plat::board_codec_register(32), 0u);
    EXPECT_NE(trace.find(ChipWordLine(132, 54688)), std::string::npos);
    EXPECT_NE(trace.find(ChipWordLine(130, 54688)), std::string::npos);
}

TEST_F(Diag, SpeechAmpTestWritesTheToneControlsAndPutsTheSettingsBack) {
    device::BoardBringUp();
    ASSERT_TRUE(device::I2cOpen());
    using frame::status;
    frame::IntSettingSet(status.Volume, 12);
    frame::IntSettingSet(status.EarVolume, 9);
    frame::IntSettingSet(status.ExtSpeaker, 1);
    frame::IntSettingSet(status.BuiltinMainVoice, 3);
    frame::GlobalSetting* const tones[] = {&frame::Globals.Bass, &frame::Globals.Treble, &frame::Globals.EarBass,
                                           &frame::Globals.EarTreble};
    int32_t saved[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = *tones[i];
        frame::GlobalSettingSet(*tones[i], 6, 0);
    }
    StartLogic([] { apps::SpeechAmpTest(); });
    EXPECT_EQ(status.Volume, 7);
    EXPECT_EQ(status.EarVolume, 7);
    EXPECT_EQ(status.BuiltinMainVoice, 0);
    // The arrows: item codes with bit 7 for the up arrow. The codes of the tone table with the
    // control's bit: bass 32, treble 64; the speaker's chip 132, the earphone's 130.
    struct Case {
        int code;
        uint32_t chip;
        int byte;
    };
    const Case cases[] = {
        {0x86, 132, 10 | 32},   // Bass 6 -> 7
        {0x06, 132, 9 | 32},    // Bass 7 -> 6
        {0x07, 132, 8 | 64},    // Treble 6 -> 5
        {0x88, 130, 10 | 32},   // Earphone Bass 6 -> 7
        {0x09, 130, 8 | 64},    // Earphone Treble 6 -> 5
    };
    for (const Case& c : cases) {
        const size_t before = Trace().size();
        Post(c.code);
        EXPECT_NE(Trace().substr(before).find(ChipLine(c.chip, {c.byte})), std::string::npos)
            << "code 0x" << std::hex << c.code;
    }
    EXPECT_EQ(frame::Globals.Bass, 6);
    EXPECT_EQ(frame::Globals.EarTreble, 5);
    Post(0x85);   // Speaker Volume up: the earphone's follows
    EXPECT_EQ(status.Volume, 8);
    EXPECT_EQ(status.EarVolume, 8);
    Post(13);   // Cancel
    EXPECT_TRUE(LogicDone());
    EXPECT_EQ(status.Volume, 12);
    EXPECT_EQ(status.EarVolume, 9);
    EXPECT_EQ(status.ExtSpeaker, 1);
    EXPECT_EQ(status.BuiltinMainVoice, 3);
    for (int i = 0; i < 4; ++i) frame::GlobalSettingSet(*tones[i], saved[i], 0);
}

TEST_F(Diag, MenuRowsThatNeedNoScreenOfTheirOwn) {
    const apps::DiagServices saved = apps::DiagHost;
    apps::DiagHost = {};
    static int bt_menus = 0, configs = 0;
    bt_menus = configs = 0;
    StartLogic([] { apps::DiagnosticsMenu(); });
    EXPECT_NE(Trace().find("menu open 1031 \"\" items 14\n"), std::string::npos);
    // Progress Animation: the ON cell sets the device-wide setting, the OFF cell clears it.
    Post(10);
    EXPECT_EQ(frame::Globals.WWUseAnimation, 0);
    Post(10 | 0x80);
    EXPECT_EQ(frame::Globals.WWUseAnimation, 1);
    // Without Bluetooth the BlueTooth Menu buzzes; with it the menu opens.
    size_t before = Trace().size();
    Post(9);
    EXPECT_NE(Trace().substr(before).find("tone rasp\n"), std::string::npos);
    apps::DiagHost.bluetooth_present = [] { return true; };
    apps::DiagHost.bt_menu = [] { ++bt_menus; };
    Post(9);
    EXPECT_EQ(bt_menus, 1);
    // Phone Configuration: the phone's menu when there is a phone, nothing without.
    apps::DiagHost.phone_config = [] { return ++configs, false; };
    Post(8);
    EXPECT_EQ(configs, 1);
    // Calibrate Touchscreen is left alone during the random-key test.
    before = Trace().size();
    ui::testMode.TestModeWord = ui::TEST_MODE_VALUE;
    Post(5);
    ui::testMode.TestModeWord = 0;
    EXPECT_EQ(Trace().substr(before).find("touch calibrate\n"), std::string::npos);
    Post(5);
    EXPECT_NE(Trace().substr(before).find("touch calibrate\n"), std::string::npos);
    EXPECT_FALSE(LogicDone());
    Post(12);   // Cancel
    EXPECT_TRUE(LogicDone());
    apps::DiagHost = saved;
}

TEST_F(Diag, TrackerTestRunsWithThePointerTestFlagOnABlackScreen) {
    StartLogic([] { apps::TrackerTest(); });
    EXPECT_EQ(access_methods::PointerTestFlag.load(), 1);
    EXPECT_EQ(Px(100, 300), C(0));
    Post(0);   // Cancel
    EXPECT_TRUE(LogicDone());
    EXPECT_EQ(access_methods::PointerTestFlag.load(), 0);
}

TEST_F(Diag, SerialLoopbackPlugGivesThreeGoodLampsAndNoPlugThreeBad) {
    struct Case {
        const char* host_ini;   // "" leaves COM3 on its pseudo-terminal, where nothing answers
        bool good;
    };
    for (const Case& c : {Case{"COM3=loopback\n", true}, Case{"", false}}) {
        SCOPED_TRACE(c.host_ini);
        ASSERT_TRUE(plat::write_file_atomic("\\host.ini", c.host_ini));
        ASSERT_TRUE(plat::serial_startup());
        device::SerialPort port;
        ASSERT_EQ(device::SerialOpen(port, "COM3:", 57600, 0), 1);
        const apps::SerialResults r = apps::SerialTestRound(port);
        EXPECT_EQ(r.tx_rx, c.good);
        EXPECT_EQ(r.dtr_cts, c.good);
        EXPECT_EQ(r.rts_dsr, c.good);
        device::SerialClose(port);

        apps::DrawSerialLamps(r, true);
        const std::string trace = Trace();
        const char* word = c.good ? "good" : "bad";
        for (int lamp = 1; lamp <= 3; ++lamp) {
            EXPECT_NE(trace.find("diag lamp " + std::to_string(lamp) + " " + word + "\n"), std::string::npos);
            const int y = 260 + (lamp - 1) * 40;
            EXPECT_EQ(Px(430 + 12, y + 12), C(c.good ? 0xBB00 : 0x33FF)) << lamp;
        }
        plat::serial_shutdown();
    }
}

TEST_F(Diag, SerialLampsAreTracedOnlyWhenTheyChange) {
    const std::string before = Trace();
    apps::DrawSerialLamps({true, false, true}, true);
    apps::DrawSerialLamps({true, false, true}, false);
    apps::DrawSerialLamps({true, true, true}, false);
    const std::string trace = Trace().substr(before.size());
    EXPECT_EQ(CountLines(trace, "diag lamp 1 "), 1);
    EXPECT_EQ(CountLines(trace, "diag lamp 2 bad"), 1);
    EXPECT_EQ(CountLines(trace, "diag lamp 2 good"), 1);
    EXPECT_EQ(CountLines(trace, "diag lamp 3 "), 1);
}

TEST_F(Diag, CodecDumpListsTheRegistersInOrderInTwoColumnsAboveTheEdge) {
    // Each register holds a value of its own.
    for (uint8_t reg : apps::kCodecDumpRegisters) ASSERT_TRUE(plat::board_codec_access(reg, 0x1100u + reg, 1));
    const std::vector<apps::CodecDumpLine> lines = apps::CodecDumpLines();
    ASSERT_EQ(lines.size(), 25u);
    const uint8_t order[25] = {0x00, 0x02, 0x0E, 0x1A, 0x1C, 0x20, 0x26, 0x28, 0x2A, 0x2C, 0x32, 0x5A, 0x5C,
                               0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x6A, 0x6C, 0x6E, 0x70, 0x7C, 0x73};
    int second_column = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "%02Xh = %04X", order[i], 0x1100u + order[i]);
        EXPECT_EQ(lines[i].text, want);
        EXPECT_LE(lines[i].y, 589) << i;
        if (i > 0 && lines[i].x != lines[i - 1].x) {
            EXPECT_EQ(lines[i].x, lines[i - 1].x + 88);
            EXPECT_EQ(lines[i].y, lines[0].y);
            // A column moves on only where the next line would pass y 589.
            EXPECT_GT(lines[i - 1].y + 13, 589);
            second_column = static_cast<int>(i);
        } else if (i > 0) {
            EXPECT_EQ(lines[i].y, lines[i - 1].y + 13);
        }
    }
    EXPECT_GT(second_column, 0);
    EXPECT_EQ(lines.back().x, lines.front().x + 88);

    // Drawn: the panel stops at the screen's edge, and the last text rows stay grey.
    apps::DrawCodecDump();
    EXPECT_NE(Trace().find("menu preview 533 413 708 599 codec registers"), std::string::npos);
    EXPECT_EQ(Px(600, 599), C(0xDDDDDD));
    int ink = 0;
    for (int y = 598; y < 600; ++y)
        for (int x = 533; x <= 708; ++x) ink += Px(x, y) == C(0);
    EXPECT_EQ(ink, 0);
    EXPECT_GT(menu_test::Count(533, 413, 176, 187, C(0)), 0);
}

TEST_F(Diag, CodecDumpWithoutTheCodecAccessSaysSo) {
    plat::board_set_codec_present(false);
    const std::vector<apps::CodecDumpLine> lines = apps::CodecDumpLines();
    plat::board_set_codec_present(true);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0].text, "00h = ????");
    EXPECT_EQ(lines[24].text, "73h = ????");
}

TEST_F(Diag, LcdBarIShowsRedI) {
    apps::DrawLcdBars();
    struct Case {
        int i, x, y;
    };
    const Case cases[] = {{0, 5, 150}, {1, 5, 185}, {5, 5, 325}, {6, 19, 150}, {127, 5 + 21 * 14, 150 + 35},
                          {200, 5 + 33 * 14, 150 + 2 * 35}, {255, 5 + 42 * 14, 150 + 3 * 35}};
    for (const Case& c : cases) {
        const apps::LcdBar bar = apps::LcdBarAt(c.i);
        EXPECT_EQ(bar.x, c.x) << c.i;
        EXPECT_EQ(bar.y, c.y) << c.i;
        EXPECT_EQ(bar.colour, static_cast<uint32_t>(c.i)) << c.i;
        // Red alone, at the screen's five bits: the bar's corners and middle.
        const uint16_t want = static_cast<uint16_t>((c.i >> 3) << 11);
        EXPECT_EQ(Px(c.x, c.y), want) << c.i;
        EXPECT_EQ(Px(c.x + 12, c.y + 34), want) << c.i;
        EXPECT_EQ(Px(c.x + 6, c.y + 17), want) << c.i;
    }
    // The column pitch leaves one pixel of the background between bars.
    EXPECT_EQ(Px(5 + 13, 150), C(0xDDDDDD));
    // The three blocks below the bars.
    EXPECT_EQ(Px(5 + 50, 420), static_cast<uint16_t>((65 >> 3) << 11));
    EXPECT_EQ(Px(115 + 50, 420), static_cast<uint16_t>((113 >> 3) << 11));
    EXPECT_EQ(Px(225 + 50, 420), static_cast<uint16_t>((236 >> 3) << 11));
}

}  // namespace diag_test
