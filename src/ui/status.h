// The top strip below the message panel (y 69 to 139): on its right the status panel with the
// battery, speaker and earphone gauges, the indicator labels with their lamps, the clock and
// the small marks; on its left the icon sequence entered so far (drawn by the vocabulary,
// vocab/seq_bar.h). What the strip shows of the subsystems (the prediction list covering it,
// the battery, the Bluetooth link, the phone, the data log, the diagnostics, the clock's text,
// the calibration mark) it asks of the sources the roof installs (InstallStatusSources).
//
// Lamps are filled rectangles from (769, y) to (784, y + 5), edges inclusive: the shift lamp
// at y 78 (CapsLock; blinking while a one-shot shift waits), the second modifier lamp at y 93,
// the output lamp at y 108 and the speech lamp at y 124.
//
// Gauges: 20 bars of 3 x 6 pixels every 4 pixels from x 431 on a 0xDDDDDD field from x 430 to
// 510: battery at y 81, speaker volume at y 101, earphone volume at y 121.
//
// Threads: the strip and the lamps are drawn by the logic thread; the
// battery gauge also by the battery monitor's update, and the blinking shift lamp by the
// timer thread. Every drawing call takes the screen guard.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ui {

// ---------------------------------------------------------------- sources

// What the strip shows of the subsystems above the toolkit. Each member may be null: the strip
// then shows nothing of it (no list covers the strip, no link, no battery reading, an empty clock).
struct StatusSources {
    // The prediction display gives back the strip it covers (ui::bTopStripCovered). Whether its
    // list occupies the top strip (the gauges, the clock and the battery are then not drawn) is
    // the input queue's hook (ui::PredictionListShown).
    void (*hide_prediction_area)();
    // The phone redraws its status in the strip.
    void (*phone_status)();
    // The Bluetooth output link is connected (the output lamp turns blue).
    bool (*bluetooth_output_connected)();
    // The battery's charge in percent (valid set to 0 for a reading that is not valid), and
    // whether external power is present.
    int (*battery_percent)(int* valid);
    bool (*external_power)();
    // A hardware diagnostics test runs (the battery gauge is not drawn).
    bool (*diagnostics_running)();
    // The usage data log records (the recording mark is green).
    bool (*log_recording)();
    // The clock's text: the local time in the set format.
    void (*local_time)(char* text, size_t size);
    // The mark of a missing touch calibration.
    void (*draw_calibration_mark)();
};
// Installs the sources (start-up; the object must outlive the program's threads).
void InstallStatusSources(const StatusSources* sources);

// ---------------------------------------------------------------- lamps

inline constexpr uint32_t LAMP_ON = 0x33FF00;          // green
inline constexpr uint32_t LAMP_OFF = 0xDDDDDD;         // the strip's grey
inline constexpr uint32_t LAMP_BLUETOOTH = 0xFF3300;   // blue
inline constexpr int LAMP_LEFT = 769;
inline constexpr int LAMP_RIGHT = 784;
inline constexpr int SHIFT_LAMP_TOP = 78;
inline constexpr int SECOND_LAMP_TOP = 93;
inline constexpr int OUTPUT_LAMP_TOP = 108;
inline constexpr int SPEECH_LAMP_TOP = 124;
inline constexpr int LAMP_HEIGHT = 5;   // bottom = top + 5

// Blink periods of the shift lamp, in units of 10 ms: with CapsLock on and off.
inline constexpr uint32_t SHIFT_BLINK_CAPS = 25;
inline constexpr uint32_t SHIFT_BLINK_PLAIN = 50;

// Redraws the strip: nothing while a modal sub-screen shows status keys or a pointer device
// drives the cursor; unless the prediction list is shown, the strip is marked as drawn, given
// back by the prediction display when it covers it, the three gauges are drawn and the phone
// redraws its status; then the two modifier lamps, the speech lamp and the output lamp.
void RedrawStatusArea();
// Redraws the two modifier lamps: with a one-shot shift the shift lamp blinks (every 250 ms
// with CapsLock on, 500 ms with it off), otherwise it shows CapsLock; the second lamp shows
// the second modifier. The blink timer is taken on first use.
void UpdateShiftLamps();
// Takes the second modifier: true when it was set, which it no longer is, the shift lamps
// showing so.
bool TakeSecondModifier();
// The blink timer's callback: the blink state toggles, the shift lamp follows it unless status
// keys are shown, and the timer starts again.
void ShiftLampBlink();
// The output lamp: grey with the Output setting off; with it on, blue while OutMethod is 2
// (Bluetooth) and the Bluetooth link is connected, else green.
void OutputLamp();
// The speech lamp: green while SpeechOn is set, else the strip's grey.
void UpdateSpeechLamp();

// ---------------------------------------------------------------- gauges and status panel

inline constexpr int GAUGE_FIELD_LEFT = 430;
inline constexpr int GAUGE_FIELD_RIGHT = 510;
inline constexpr int GAUGE_FIRST_BAR = 431;
inline constexpr int GAUGE_BARS = 20;
inline constexpr int BATTERY_GAUGE_TOP = 81;
inline constexpr int VOLUME_GAUGE_TOP = 101;
inline constexpr int EAR_VOLUME_GAUGE_TOP = 121;
inline constexpr uint32_t GAUGE_BAR_COLOR = 0x999900;
inline constexpr uint32_t BATTERY_RED = 0x0033FF;
inline constexpr uint32_t BATTERY_ORANGE = 0x00CCFF;
inline constexpr uint32_t BATTERY_GREEN = 0x00BB00;
// The DV indicator's green: darker than the battery's, so that its small letters read at 3:1
// or more on the strip's grey.
inline constexpr uint32_t DV_GREEN = 0x008000;

// The speaker and earphone gauges: one bar per step of Volume / EarVolume (0 to 20).
// Nothing while the prediction list occupies the top strip.
void DrawVolumeGauge();
void DrawEarVolumeGauge();
// The battery gauge: percent / 5 + 1 bars (at most 20), black for a reading that is not
// valid, 0x999900 on external power, else red, orange and green by position. Nothing while
// the prediction list occupies the strip, the soft key pad covers the screen, before the
// strip was first drawn, or while a hardware diagnostics test runs.
void DrawBatteryGauge();

// The status panel: its picture (410 x 70 at (389, 69)), the labels "Caps Lock", "Ctrl",
// "Output" and "Speech" right-aligned before the lamps, then the clock, the missing
// calibration mark, the recording mark and the DV indicator.
void DrawStatusPanel();
// The clock of the panel: the local time drawn on its grey field (537, 74) to (672, 91),
// unless the prediction list covers the strip. DrawClockText draws a given text there, padded
// with blanks to 16 characters, and writes `clock "TEXT"` to the trace (the idle work draws
// the clock when its text changes).
void DrawClock();
void DrawClockText(const char* text);
// A label of the panel in the small bitmap font, black on grey, right-aligned to end at
// x 762: x = 674 + (11 - length) * 8.
void StatusLabelRight(int y, const char* text);
// An L-shaped mark at (691, 121): green while the usage data log records, else grey.
void DrawRecordMark();
// "DV" at (685, 91): dark green on grey while VocabMasking is on, else grey on grey.
void DrawDvIndicator();

// The status strip's modifier and drawing flags.
struct StatusStripState {
    // A one-shot shift waits for the next character (set by the SHIFT function, consumed by the
    // next character or function that gives it a meaning).
    std::atomic<int32_t> bShiftOnce{0};
    // The second latched modifier, shown by the second lamp: while it is set a typed space
    // becomes 0xA0.
    std::atomic<int32_t> bSecondModifier{0};
    // Set once the status strip has been drawn (the battery gauge waits for it).
    std::atomic<int32_t> bStatusAreaDrawn{0};
    // Set by vocabulary masking: the next DrawSequenceBar clears the bar first.
    std::atomic<int32_t> SeqBarRedrawRequest{0};
    // Set by the icon-sequence engine while it previews what a key would add: the bar is left
    // as it is.
    std::atomic<int32_t> SeqBarSuppress{0};
};
extern StatusStripState statusStrip;

}  // namespace ui
