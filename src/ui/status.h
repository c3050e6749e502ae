// The top strip below the message panel (y 69 to 139): the icon sequence entered so far on
// its left, and on its right the status panel with the battery, speaker and earphone gauges,
// the indicator labels with their lamps, the clock and the small marks. Also the four volume
// key functions and the free-space check of the vocabulary volume.
//
// Lamps are filled rectangles from (769, y) to (784, y + 5), edges inclusive: the shift lamp
// at y 78 (CapsLock; blinking while a one-shot shift waits), the second modifier lamp at y 93,
// the output lamp at y 108 and the speech lamp at y 124.
//
// Gauges: 20 bars of 3 x 6 pixels every 4 pixels from x 431 on a 0xDDDDDD field from x 430 to
// 510: battery at y 81, speaker volume at y 101, earphone volume at y 121.
//
// Sequence bar: 5 slots 74 pixels wide from x 4; slot i's icon at x 74 * i + 9, y 73.
//
// Threads: the strip, the lamps and the sequence bar are drawn by the logic thread; the
// battery gauge also by the battery monitor's update, and the blinking shift lamp by the
// timer thread. Every drawing call takes the screen guard.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ui {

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
// The blink timer's callback: the blink state toggles, the shift lamp follows it unless status
// keys are shown, and the timer starts again.
void ShiftLampBlink();
// The output lamp: grey with the Output setting off; with it on, blue while OutMethod is 2
// (Bluetooth) and the Bluetooth link is connected, else green.
void OutputLamp();
// The speech lamp: green while SpeechOn is set, else the strip's grey.
void UpdateSpeechLamp();

// ---------------------------------------------------------------- free space

// What the vocabulary volume must keep free, in bytes.
inline constexpr uint32_t VOC_SPACE_RESERVE = 2500000;
// The free bytes of the volume of "\Storage Card\VOC\" less the reserve, 0 when that is not
// positive. A volume with more than 4 GB free counts as 4 GB free (the count is 32-bit).
uint32_t VocFreeSpace(int ignored);
// The same from a given count of free bytes (-1: the volume could not be asked).
uint32_t VocFreeSpaceFrom(int64_t free_bytes);
// 1 when VocFreeSpace is above 0; otherwise the error buzz, the prompt "Not enough total
// memory available!" in a box with the OK button, and 0.
int CheckVocSpace();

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

// Key functions 36, 35, 34 and 33: the setting one step up or down within 0 to 20 (at the
// limit it stays), the gauge redrawn and the output levels applied again (route 0).
void VolumeUp();
void VolumeDown();
void EarVolumeUp();
void EarVolumeDown();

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

// ---------------------------------------------------------------- sequence bar

inline constexpr int SEQ_SLOTS = 5;
inline constexpr uint8_t SEQ_SLOT_EMPTY = 255;
inline constexpr uint8_t SEQ_DEPENDENT = 241;   // a dependent sequence, shown as "DEPSEQ"
inline constexpr int SEQ_KEY_ICONS = 144;       // codes 0 to 143 name grid keys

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

// Draws the first count icons of the sequence (at most 5). With full, or after a redraw
// request, the bar is cleared first (with full every slot is drawn again); otherwise a slot
// that already shows the icon and has no record to show is left alone. Slots beyond the
// sequence are cleared.
void DrawSequenceBar(const uint8_t* icons, int count, int full);

// The text a key shows in place of its icon (the sequence bar's text slots, the word index's
// cells): a label that is a function element (0xA4 and a code) gives the function's name with
// each "-" as a line break (nothing when the code names no function); a label holding function
// elements elsewhere gives its display text (at most 32 characters); any other label itself.
// out receives at most size - 1 characters and the NUL.
void KeyLabelShownText(const char* label, char* out, size_t size);

}  // namespace ui
