// The strip of the device's front lamps that the window shows under the screen: the lamps of
// user keys 1, 2 and 3 and of the Tools key, left to right in the order scanning visits them
// (the user keys' element lights one after another). A scan step that lights a lamp instead of
// framing a part of the screen is seen there. The device's frame buffer is not touched: the
// strip is drawn into the window's picture only, and into a screenshot only when asked for
// ("screenshot window FILE").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace host {

constexpr int kLampStripHeight = 40;
// The window's picture: the screen's width, its height and the strip's.
constexpr int kWindowHeight = plat::kScreenHeight + kLampStripHeight;

// Where lamp i (0 to 3: user keys 1 to 3, Tools) is drawn in the window's picture: its centre.
struct LampSpot {
    int x, y;
};
LampSpot lamp_spot(int i);
// The lit lamp's colour (the scan highlight's, 255, 51, 0) and a dark lamp's.
uint16_t lamp_lit_colour();
uint16_t lamp_dark_colour();

// Draws the strip for the lamps lit (plat::kLamp... bits) into the rows below the screen of
// a picture of kScreenWidth x kWindowHeight pixels.
void draw_lamp_strip(uint16_t* picture, unsigned lamps);
// The window's picture now: the screen with the cursor, and the strip of the board's lamps.
void window_picture(std::vector<uint16_t>& picture);
// Writes that picture as a PNG file; false with a description on failure.
bool save_window_png(const std::string& host_path, std::string* error = nullptr);

}  // namespace host
