// Hardware diagnostics: the service menu of the maintenance menu that checks the touch screen,
// the switches and keys, the serial port, speech and the amplifiers with the audio codec, the
// LCD colours, the touch calibration, Bluetooth, the head-pointer tracker, the phone audio paths
// and the infrared link; and the touch activation timer taken at start-up. Everything runs on
// the logic thread as nested menus.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace device {
class SerialPort;
}

namespace apps {

// Set while a hardware diagnostics test runs; the battery gauge is not drawn meanwhile.
extern std::atomic<int32_t> bDiagRunning;
// The touch activation timer DiagTimerInit took (-1 before).
extern std::atomic<int32_t> DiagTouchTimer;
// Takes the touch activation timer at start-up (period 0 with TouchActivate) and hands it to
// the touch services.
void DiagTimerInit();
// The hardware diagnostics menu (menu 1031); draw is the menu run's clear flag.
void DiagnosticsMenu(int draw = 1);

// What the diagnostics need of the radio links (Bluetooth, the phone, infrared), which live
// beside the applications: the frame fills it at start-up; an empty entry gives the neutral
// answer (no Bluetooth, no phone, nothing to run).
struct DiagServices {
    // Whether the Bluetooth hardware is present.
    bool (*bluetooth_present)() = nullptr;
    // The BlueTooth Menu and the Bluetooth test menu.
    void (*bt_menu)() = nullptr;
    void (*bt_test_menu)() = nullptr;
    // The current phone's configuration menu; false when no phone object exists.
    bool (*phone_config)() = nullptr;
    // The infrared loop-back test.
    void (*ir_test)() = nullptr;
    // The pairing of a Bluetooth switch (action, key).
    void (*switch_pair)(int action, int key) = nullptr;
    // The Bluetooth switch link's state: false when no link exists, else its firmware version
    // byte and its switch data.
    bool (*bt_switch)(uint8_t* version, uint32_t* data) = nullptr;
    // Closes the infrared port when it is open (it shares the main port's device).
    void (*ir_port_close)() = nullptr;
};
extern DiagServices DiagHost;

// ---- The rules of the tests (also used by the unit tests)

// The touch test's count of the device button 208: five presses in a row save the touch
// calibration once; any other input starts the count again (releases of keys do not count).
class CalibrationPresses {
public:
    // Takes one input code; true when it completes a row of five (the count starts again).
    bool Take(int code);
    int count() const { return count_; }

private:
    int count_ = 0;
};

// The serial test's three results, in lamp order.
struct SerialResults {
    bool tx_rx = false;     // "howdy\r\n" came back byte for byte
    bool dtr_cts = false;   // CTS followed DTR
    bool rts_dsr = false;   // DSR followed RTS
};
// One round of the serial test on an open port.
SerialResults SerialTestRound(device::SerialPort& port);
// The lamps at (430, 260), (430, 300), (430, 340): green 0xBB00 good, 0x33FF failure; each
// lamp whose state is new or changed leaves "diag lamp N good|bad" in the trace.
void DrawSerialLamps(const SerialResults& results, bool force);

// The codec registers of the dump, in the order listed.
extern const uint8_t kCodecDumpRegisters[25];
// A line of the codec dump: where it is drawn and what it says.
struct CodecDumpLine {
    int x, y;
    std::string text;
};
// The dump's lines from the registers' values (read through the codec access).
std::vector<CodecDumpLine> CodecDumpLines();
// Draws the grey panel and the lines; the panel ends at the screen's bottom edge.
void DrawCodecDump();

// The colour word and the top-left corner of LCD bar i (0 to 255).
struct LcdBar {
    int x, y;
    uint32_t colour;
};
LcdBar LcdBarAt(int i);
// The 256 bars and the three blocks.
void DrawLcdBars();

// The tone controls' codes by setting 0 to 9.
extern const uint8_t kDiagToneTable[10];

}  // namespace apps
