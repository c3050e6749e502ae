// Touch input: the pen's points from the window procedure, turned into key codes after the
// activation delays (press or release mode) by asking the hit-test layers in their order, and
// the pressed look of the key under the pen. The subsystems that draw something the pen can hit
// (the soft key pad, the prediction list, the status keys, the message window, menus, the
// on-screen keyboard) register a layer each at start-up; the head pointer's zone is made by
// the roof from the access methods' answers.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace device {

// What the hit tests found at a point: the key's top-left corner, layout index, code.
struct KeyHit {
    int x = 0, y = 0;
    int layout = 0;
    int code = -1;
    int pressed = 0;
};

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
int PointToKey(int x, int y, KeyHit* hit);
// The QWERTY key table entry whose 70 x 62 cell holds the point, -1 when none.
int HitTestKeyTable(int x, int y, KeyHit* hit);
// Acts on a grid key as if it were touched: its code is read next from the input ring.
void TouchKeyByCode(int key);
// Mode 0 shows the key pressed, mode 1 releases it.
void KeyPressShow(int mode, const KeyHit* hit);
void KeyPressCancel();
int HasTouchCalibration();
void CalibrateTouch(int a, int b);
// Without calibration, a small cross in the status strip.
void DrawNoCalMark();

// ---- Hit-test layers

// A layer's test of a point: true when the layer takes it; *code is then the key code to post
// (-1: the point is taken and nothing is posted) and *hit, when hit is given, the key to show
// pressed (a code below 0 in it shows nothing).
using TouchLayerTest = bool (*)(int x, int y, int* code, KeyHit* hit);
struct TouchLayer {
    const char* name = "";   // for the trace
    int order = 0;           // its place among the layers (TouchLayerOrder)
    TouchLayerTest test = nullptr;
};
// The places of the layers, in the order touch asks them; the first layer that takes the point
// decides what it is. The subsystems that own what is drawn register their layers at start-up.
enum TouchLayerOrder : int {
    TOUCH_SOFT_KEY_PAD = 10,   // ui: the soft key pad, while it runs (takes every point)
    TOUCH_PREDICTION = 20,     // language: the prediction list above the grid
    TOUCH_STATUS_KEYS = 30,    // ui: the status keys above the grid
    TOUCH_POINTER_ZONE = 40,   // access (made by the roof): the head pointer's key zone at the top edge
    TOUCH_SPEAK_KEY = 50,      // ui: the message window's speak key (takes every point above the grid)
    TOUCH_HOOK = 60,           // device: TouchHook, when one is installed
    TOUCH_MENU = 70,           // ui: a menu's items, while a menu is active (takes every point)
    TOUCH_KEYBOARD = 80,       // language: the on-screen keyboard, while shown (takes every point)
    TOUCH_KEY_GRID = 90,       // device: the key grid (takes every point)
};
// Puts the layer at its place, replacing the layer already there, and returns the layer it
// replaced (one without a test when the place was empty). The device services' own two layers
// (TOUCH_HOOK, TOUCH_KEY_GRID) are there from the start.
TouchLayer RegisterTouchLayer(const TouchLayer& layer);
// The names of the layers in the order they are asked.
std::vector<std::string> TouchLayerNames();
// What the layers find at a point: the key code to post, or -1; fills hit for the pressed
// look. A layer that takes the point leaves a "touch layer NAME CODE" line in the trace unless
// traced is false (the pointer devices ask at every report).
int TouchHitTest(int x, int y, KeyHit* hit, bool traced = true);

}  // namespace device
