// The hit-test layers of touch input: what the pen touched, asked of the layers in their order.
// The parts of the program that draw something the pen can hit (the toolkit's soft key pad,
// status keys, message window and menus, the prediction list, the on-screen keyboard, the
// device's key grid) register a layer each at start-up; touch input (device/io_touch.h) asks
// them with TouchHitTest and shows the key they found pressed.
#pragma once
#include <string>
#include <vector>

namespace ui {

// What the hit tests found at a point: the key's top-left corner, layout index, code.
struct KeyHit {
    int x = 0, y = 0;
    int layout = 0;
    int code = -1;
    int pressed = 0;
};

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
    TOUCH_HOOK = 60,           // device: its TouchHook, when one is installed
    TOUCH_MENU = 70,           // ui: a menu's items, while a menu is active (takes every point)
    TOUCH_KEYBOARD = 80,       // language: the on-screen keyboard, while shown (takes every point)
    TOUCH_KEY_GRID = 90,       // device: the key grid (takes every point)
};
// Puts the layer at its place, replacing the layer already there, and returns the layer it
// replaced (one without a test when the place was empty).
TouchLayer RegisterTouchLayer(const TouchLayer& layer);
// The names of the layers in the order they are asked.
std::vector<std::string> TouchLayerNames();
// What the layers find at a point: the key code to post, or -1; fills hit for the pressed
// look. A layer that takes the point leaves a "touch layer NAME CODE" line in the trace unless
// traced is false (the pointer devices ask at every report).
int TouchHitTest(int x, int y, KeyHit* hit, bool traced = true);

}  // namespace ui
