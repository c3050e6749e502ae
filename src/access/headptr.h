// Pointer devices (head pointer, serial and USB mouse) with dwell selection, and the head
// pointer's gestures. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace access_methods {

// Set while a pointer device drives the cursor: the main window then keeps its own cursor and
// the status strip is not drawn. Written by the pointer code; read by the UI thread and the
// logic thread.
extern std::atomic<int32_t> bPointerCursor;

// Start-up of the pointer devices; the pointer poll timer; the gesture detector.
void PointerInit();
void PointerTimerStart();
void GestureInit();
// Whether a pointer access method is in force (touch input, UI thread).
bool PointerMethodActive();
// The main window's mouse messages while a pointer device is active: a button event with its
// flags, a click at a point, the key-hit table cleared, the filter of move and button-up
// messages (true: handled), the cursor colours from the HpColor setting.
void PointerButton(int x, int y, uint32_t flags);
void PointerClick(int x, int y);
void PointerHitsClear();
bool PointerMouseMessage(uint32_t message, uintptr_t wParam);
void PointerSetCursorColor();
// The key code of a position in the hardware key zone at the top edge; -1 elsewhere.
int PointerZoneKey(int x);

// The head-pointer gesture detector: a repeated back-and-forth movement of one raw coordinate
// (a nod or a shake) within a set time sounds a 3000 Hz tone. Switched on by the Gesturing
// setting; fed with every head-pointer packet.
struct GestureDetector {
    bool enabled = false;
    int repetitions = 2;
    int distance = 1000;      // raw position units
    int orientation = 0;      // 1 the raw x, 0 the raw y
    int period = 250;         // timer ticks
    bool armed = false;
    int low = 0, high = 0;
    int count = 0;            // swings completed
    bool rise_expected = true;
    int timer = -1;
};
extern GestureDetector Gesture;
// The tone of a recognised gesture (installed by the frame; none in tests without it).
extern void (*GestureTone)(int frequency, int duration_ms);
void GestureReset();
// One sample: true when it completes a gesture.
bool GestureFeed(int v);
// A head-pointer packet's raw position.
void GestureInput(int rawX, int rawY);

// DISABLE-HEADPTR: the notice during which head-pointer dwell selects nothing; the box's answer.
int HeadPointerDisableMessage();

// CC-HP-MODE-ON and CC-HP-MODE-OFF: the CCHPMode setting, re-centring the head pointer when on.
void CCHPModeOn();
void CCHPModeOff();

}  // namespace access_methods
