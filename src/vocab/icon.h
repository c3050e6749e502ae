// Icon sets and icon drawing: the four icon sets in the device's own icon format, the shared
// picture decoder for icons, the vocabulary start-up with the icon categories, and the
// icon-sequence keys of communication mode with their display cache. Placeholders: each
// routine leaves a "stub" line in the trace.
#pragma once
#include <cstddef>
#include <cstdint>

#include "seqkeys.h"

namespace plat {
class DC;
}

namespace vocab {

// Where an icon lives: its 18-byte index record and its set.
struct IconRef {
    uint8_t record[18];
    int32_t set;
};

// Creates the shared picture decoder for icons (start-up); frees the icons at shutdown.
void IconDecoderCreate();
void IconsFree();
// Vocabulary start-up of the logic thread: the rebuild of every user area when the marker file
// asks for it, then the extra icon set definition.
void VocabStartup();
// 1 and the IconRef when the name is in an icon set (*size becomes the size found when another
// size was taken, unless exact); 0 when absent. Every icon drawn asks.
int GetIconBitsForDraw(const char* name, int* size, IconRef* ref, int exact);
// Decodes a set icon in the device's own icon format into an 8-bit buffer of its size (rows
// 4-byte aligned); 0 when it cannot.
int DrawSetZyIcon(const IconRef& ref, int size, uint8_t* pixels);
// Draws a set icon held as a picture file at x, y in the icon size of the key type (on the
// colour when use_colour is set), caching it in the slot when one is given; 0 when it cannot.
int DrawSetIconImage(const IconRef& ref, int size, int x, int y, int keytype, int use_colour, uint32_t colour,
                     int cache_slot, plat::DC* dc);
// Decodes a picture in the device's own icon format (the whole file) into an 8-bit top-down
// buffer of width x height with rows stride bytes apart, in the display palette; 0 when it
// cannot.
int DecodeZyPicture(const uint8_t* data, size_t size, int width, int height, uint8_t* pixels, size_t stride);

// What the grid key that carries an icon (0 to 143) looks like, through the icon-to-key map:
// its colour (bit 31 the fill flag), label and icon name. 0 when no key carries the icon (the
// look is then a white key with neither label nor icon).
struct IconKeyLookInfo {
    uint32_t color;
    char label[33];
    char icon[15];
};
int IconKeyLook(int icon, IconKeyLookInfo* look);

// BROWSE-ICONS.
void IconBrowseCmd();

}  // namespace vocab
