// The IR Test of the hardware diagnostics (see ir_signal.h): the serial infrared transmitter
// of "COM3:" is looped back to the infrared receiver. Board output 33 off routes the port to
// the transceiver; the port belongs to Bluetooth module B, so both modules are closed for the
// test and started again afterwards.
//
// Trace:
//   ir test PROMPT        the test ended with the message of that prompt (0: none shown)
#include <memory>

#include "BTModule.h"
#include "device/board.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "ir_signal.h"
#include "platform/serial.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

namespace {

constexpr int kIrTestReceiver = 15, kIrTestRoute = 33;
constexpr int kIrTestRequester = 4, kIrTestPath = 2;
constexpr uint32_t kIrTestBaud = 300;
constexpr char kIrTestPort[] = "COM3:";

// The program's own panels and boxes.
std::unique_ptr<ui::ProgressBox> g_irTestPanel;

void IrTestPanel(int prompt) {
    if (g_irTestPanel) g_irTestPanel->Close();
    g_irTestPanel.reset();
    if (prompt) g_irTestPanel = std::make_unique<ui::ProgressBox>(ui::PromptText(prompt), 0, ui::ProgressBox::MODE_MESSAGE);
}

void IrTestMessage(int prompt) { ui::PromptBox(ui::MB_OK, prompt); }

constexpr IrTestScreens kIrTestProgramScreens{IrTestPanel, IrTestMessage};

// Module B's port opened for the transceiver alone: no reader and no event thread, since
// nothing answers on it. False when the port cannot be had.
bool IrTestOpenPort(BTModule& b) {
    if (!b.m_hComm.open(kIrTestPort)) {
        plat::trace("ir", "test: %s cannot be opened", kIrTestPort);
        return false;
    }
    plat::SerialLine line;
    line.baud = kIrTestBaud;
    if (!b.m_hComm.set_line(line)) {
        b.m_hComm.close();
        return false;
    }
    // The bytes go to the transceiver, not to a link of the module: command mode.
    b.m_selected = 255;
    b.m_portIsOpen = 1;
    return true;
}

}  // namespace

int IrTest(const IrTestScreens* screens) {
    const IrTestScreens& ui = screens ? *screens : kIrTestProgramScreens;
    auto panel = [&](int prompt) {
        if (ui.panel) ui.panel(prompt);
    };
    device::AudioPathOn(kIrTestPath, kIrTestRequester);
    panel(ui::PROMPT_TESTING_IR);

    // Real-time priority, kernel mode and the interrupt mask are the board model's business.
    BtModuleClose(g_btModuleA, 1);
    BtModuleClose(g_btModuleB, 1);
    IrTestOpenPort(g_btModuleB);
    device::SignalOff(kIrTestRoute);
    IrGpioHold gpio;
    gpio.Take();

    // Nothing may shine before the test sends: light now comes from elsewhere.
    device::SignalOn(kIrTestReceiver);
    IrReceiverWarmUp();
    const bool unexpected = IrReceiveBlocks(nullptr, true) != 0;
    device::SignalOff(kIrTestReceiver);

    int result = 0;
    if (unexpected) {
        panel(0);
        result = ui::PROMPT_UNEXPECTED_IR_SIGNAL_DETECTED;
    } else if (uint32_t* samples = IrZeroedSamples()) {
        device::SignalOn(kIrTestReceiver);
        IrReceiverWarmUp();
        BtModuleSendRaw(g_btModuleB, "AT\n", 0, 255);
        const int words = IrReceiveBlocks(samples, true);
        device::SignalOff(kIrTestReceiver);
        panel(0);
        if (words == 0)
            result = ui::PROMPT_NO_IR_SIGNAL_DETECTED;
        else
            result = IrIsCarrier(samples, words) ? ui::PROMPT_IR_RECEIVE_TEST_PASSED : ui::PROMPT_INVALID_IR_SIGNAL_DETECTED;
        IrReleaseSamples();
    } else {
        panel(0);
    }
    plat::trace("ir", "test %d", result);
    if (result && ui.message) ui.message(result);

    panel(ui::PROMPT_PLEASE_WAIT);
    // Closing module B stops what runs on its port and closes it.
    BtModuleClose(g_btModuleB, 1);
    gpio.Give();
    device::SignalOn(kIrTestRoute);
    BtModulesStart(1);
    device::AudioPathOff(kIrTestPath, kIrTestRequester);
    if (device::SoundTimer() >= 0) frame::TimerStop(device::SoundTimer());
    panel(0);
    return result;
}

}  // namespace comm
