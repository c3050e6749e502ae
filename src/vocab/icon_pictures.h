// Pictures for the icon sets: decoding through the shared picture decoder, PNG encoding,
// the display palette's nearest colour, and writing a set from icons (the icon tool and
// the tests make their sets with it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PicDispatchDecoder;

namespace vocab {

// A decoded picture: width x height 32-bit pixels 0xAARRGGBB, top row first.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
};

// The shared picture decoder: created on first use (or by IconDecoderCreate) and held
// under the icon picture lock from IconDecoderLock to IconDecoderUnlock.
PicDispatchDecoder* IconDecoderLock();
void IconDecoderUnlock();
void IconDecoderDestroy();

// Decodes a picture file held in memory; false (and the library's message) when refused.
bool DecodePicture(const uint8_t* data, size_t size, IconPicture* out, std::string* error);
// The picture as a PNG file with alpha.
bool EncodePng(const IconPicture& picture, std::vector<uint8_t>* png, std::string* error);
// A pixel laid over white (0xRRGGBB).
uint32_t BlendOverWhite(uint32_t argb);
// A display palette entry as 0xRRGGBB.
uint32_t PaletteRgb(int index);
// The display palette's entry nearest to a colour; white is always 255.
uint8_t NearestPaletteIndex(uint32_t rgb);
// The picture over white at the nearest palette colours, in the device's icon format.
std::vector<uint8_t> PictureToZyIcon(const IconPicture& picture);

// One icon of a set: its name, whether it is in the device's format (else a picture file),
// and its bytes.
struct IconPackEntry {
    std::string name;
    int zy = 1;
    std::vector<uint8_t> bytes;
};
// A set's index (sorted by the index order) and data file from icons; false with a reason
// for a name that is empty, longer than 8 characters or used twice, or an empty icon.
bool PackIconSet(std::vector<IconPackEntry> entries, std::string* tbl, std::string* zyn, std::string* error);

}  // namespace vocab
