// The loop-back of the serial infrared transceiver on "COM3:" to the infrared receiver, and
// the hardware diagnostics' IR Test that relies on it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "comm/ir_signal.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/ir_board.h"
#include "platform/serial.h"
#include "support/device_root.h"
#include "ui/prompts.h"

namespace {

class IrLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::board_reset();
        root_.add_folder("IR/in");
        ASSERT_TRUE(plat::serial_startup());
    }
    void TearDown() override {
        plat::serial_shutdown();
        comm::IrReleaseSamples();
        plat::ir_board_reset();
        plat::board_reset();
    }
    // The samples of `blocks` blocks read as a capture reads them.
    static std::vector<uint32_t> Receive(int blocks) {
        std::vector<uint32_t> words;
        for (int b = 0; b < blocks; ++b) {
            plat::ir_board_strobe();
            for (int i = 0; i < 8; ++i) {
                const uint32_t high = plat::ir_board_read();
                words.push_back(high << 16 | plat::ir_board_read());
            }
        }
        return words;
    }
    test_support::DeviceRoot root_{"irloop"};
};

// Two bytes written one after the other reach the receiver as UART frames at the port's baud:
// every 0 bit (the start bit among them) a burst of the carrier, the stop bit dark between the
// frames. 'A' is 0x41: start, 1, five 0 bits, 1, 0, stop.
TEST_F(IrLoopTest, BytesShineAsFramesAtThePortsBaud) {
    for (uint32_t baud : {300u, 1200u}) {
        SCOPED_TRACE(baud);
        plat::ir_board_reset();
        plat::board_latch_write(1, plat::kIrReceiverMask);
        plat::SerialPortHandle port;
        ASSERT_TRUE(port.open("COM3:"));
        plat::SerialLine line;
        line.baud = baud;
        ASSERT_TRUE(port.set_line(line));
        Receive(1);
        ASSERT_TRUE(port.write("A", 1));
        ASSERT_TRUE(port.write("A", 1));
        const std::vector<uint32_t> words = Receive(static_cast<int>(2 * 10 * plat::kIrSampleRate / baud / 256 + 8));
        port.close();
        plat::board_latch_write(1, 0);

        const plat::IrSignal got = plat::ir_signal_from_samples(words.data(), words.size());
        EXPECT_NEAR(got.carrier_hz, 38000, 400);
        const double bit = 1e6 / baud;
        const std::vector<double> want = {bit, bit, 5 * bit, bit, bit, bit, bit, bit, 5 * bit, bit, bit};
        ASSERT_EQ(got.durations.size(), want.size());
        // A burst ends with its last cycle's mark, up to a carrier period before the bit does.
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got.durations[i], want[i], 1e6 / 38000) << "duration " << i;
    }
}

// The bytes reach the receiver only while board signal 33 is off, the loop-back is not cut and
// the receiver is on.
TEST_F(IrLoopTest, LightOnlyWhileRoutedUncutAndListening) {
    const struct {
        const char* name;
        uint16_t latch_b;
        bool loop;
        bool light;
    } cases[] = {
        {"routed", plat::kIrReceiverMask, true, true},
        {"signal 33 on", plat::kIrReceiverMask | plat::kIrSerialMask, true, false},
        {"loop-back cut", plat::kIrReceiverMask, false, false},
        {"receiver off", 0, true, false},
    };
    for (const auto& c : cases) {
        plat::ir_board_reset();
        plat::board_latch_write(1, c.latch_b);
        plat::ir_board_set_loop(c.loop);
        plat::SerialPortHandle port;
        ASSERT_TRUE(port.open("COM3:")) << c.name;
        Receive(1);
        port.write("\x00", 1);
        const std::vector<uint32_t> words = Receive(16);
        port.close();
        plat::board_latch_write(1, 0);
        bool lit = false;
        for (uint32_t w : words) lit = lit || w != 0;
        EXPECT_EQ(lit, c.light) << c.name;
    }
}

int g_panels_open = 0;
std::vector<int> g_messages;

void CountPanel(int prompt) { g_panels_open = prompt ? 1 : 0; }
void RecordMessage(int prompt) { g_messages.push_back(prompt); }

TEST_F(IrLoopTest, TestReportsWhatTheReceiverSaw) {
    const struct {
        const char* name;
        bool light, loop, file;
        int want;
    } cases[] = {
        {"loop-back", false, true, false, ui::PROMPT_IR_RECEIVE_TEST_PASSED},
        {"steady light", true, true, false, ui::PROMPT_UNEXPECTED_IR_SIGNAL_DETECTED},
        {"a remote shining before the test sends", false, true, true, ui::PROMPT_UNEXPECTED_IR_SIGNAL_DETECTED},
        {"no loop-back", false, false, false, ui::PROMPT_NO_IR_SIGNAL_DETECTED},
    };
    const comm::IrTestScreens screens{CountPanel, RecordMessage};
    for (const auto& c : cases) {
        plat::ir_board_reset();
        plat::ir_board_set_light(c.light);
        plat::ir_board_set_loop(c.loop);
        if (c.file) std::ofstream(root_.path() / "IR/in/remote.txt") << "carrier 38000\npulse 9000\nspace 4500\npulse 560\n";
        g_messages.clear();
        EXPECT_EQ(comm::IrTest(&screens), c.want) << c.name;
        EXPECT_EQ(g_messages, std::vector<int>{c.want}) << c.name;
        // Everything is back as it was: no panel, the receiver off, signal 33 on, no buffer,
        // and the port free again.
        EXPECT_EQ(g_panels_open, 0) << c.name;
        EXPECT_EQ(plat::board_latch(1) & (plat::kIrReceiverMask | plat::kIrSerialMask), plat::kIrSerialMask) << c.name;
        EXPECT_EQ(comm::IrSampleBuffer, nullptr) << c.name;
        plat::SerialPortHandle port;
        EXPECT_TRUE(port.open("COM3:")) << c.name;
    }
}

}  // namespace
