// Touch input: the pen's points from the window procedure, turned into key codes after the
// activation delays (press or release mode) by asking the hit-test layers in their order, and
// the pressed look of the key under the pen. The layers are the toolkit's (ui/touch_layers.h):
// the subsystems that draw something the pen can hit (the soft key pad, the prediction list, the
// status keys, the message window, menus, the on-screen keyboard) register a layer each at
// start-up; the head pointer's zone is made by the roof from the access methods' answers.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/touch_layers.h"

namespace device {

// From the window procedure: down 1 on pen down and drag, 0 on release.
void TouchInput(int x, int y, int down);
// A touch hook another part of the program installs over the key grid (the layer TOUCH_HOOK):
// true claims the point (nothing is posted). Null while none is installed; called on the UI
// thread.
extern std::atomic<bool (*)(int x, int y)> TouchHook;
// Whether the pen is down now, with its last point (any thread; the diagnostics' touch test
// draws under the pen).
bool TouchPenState(int* x, int* y);
// Hands the touch services their activation timer (taken at start-up); false when they have
// one already, and the caller keeps the timer it offered.
bool TouchUseActivationTimer(int timer);
// Converts the stored point now (the activation timer's callback).
void TouchActivate();
// A wait of the logic thread that a tap ends (PressWaitOpen, io.h): from TouchWaitOpen to
// TouchWaitClose a press of the pen, once its activation delay has run (with key release, its
// lift), goes to the wait and wakes the logic thread instead of becoming a key; the press and
// its lift post nothing. TouchWaitTapped tells whether a tap came; TouchWaitClose too, as it
// ends the wait.
void TouchWaitOpen();
bool TouchWaitTapped();
bool TouchWaitClose();
// The grid key code at a point (row << 4 | column), -1 outside the grid; fills hit.
int PointToKey(int x, int y, ui::KeyHit* hit);
// The QWERTY key table entry whose 70 x 62 cell holds the point, -1 when none.
int HitTestKeyTable(int x, int y, ui::KeyHit* hit);
// Acts on a grid key as if it were touched: its code is read next from the input ring.
void TouchKeyByCode(int key);
// Mode 0 shows the key pressed, mode 1 releases it.
void KeyPressShow(int mode, const ui::KeyHit* hit);
void KeyPressCancel();
int HasTouchCalibration();
void CalibrateTouch(int a, int b);
// Without calibration, a small cross in the status strip.
void DrawNoCalMark();

// Registers the device services' own two layers: TOUCH_HOOK and TOUCH_KEY_GRID (at start-up,
// InstallToolkitHooks).
void RegisterDeviceTouchLayers();

}  // namespace device
