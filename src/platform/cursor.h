// The device's screen cursor: an arrow of our own drawn over the screen picture while it is
// shown, at the point the pointer devices move it to, in the colour and outline colour that
// the display escape sets. It is not part of the frame buffer: screenshots and the window
// lay it over a copy of the picture, so nothing under it is ever lost.
//
// Changes are traced: "cursor show 1|0", "cursor colours 0xCCCCCC 0xOOOOOO" (colour words,
// red in the low byte). Moves are not traced (the pointer code traces what they mean).
#pragma once
#include <cstdint>

namespace plat {

struct CursorState {
    bool shown = false;
    int x = 0, y = 0;              // the arrow's tip on the screen (may lie off it)
    uint32_t colour = 0x0000FF;    // colour words
    uint32_t outline = 0x000000;
};

void cursor_show(bool on);
void cursor_move(int x, int y);
// An absolute mouse event: a point in 0..65535 on both axes, scaled to the screen.
void cursor_mouse_event_absolute(int nx, int ny);
// The display escape of the cursor's colours.
void cursor_set_colours(uint32_t colour, uint32_t outline);
CursorState cursor_state();
// Draws the arrow (when shown) into a copy of the screen: width x height RGB565 pixels.
void cursor_draw(uint16_t* pixels, int width, int height);

}  // namespace plat
