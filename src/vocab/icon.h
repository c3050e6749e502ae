// Icon sets and icon drawing: the four icon sets in the device's own icon format, the shared
// picture decoder for icons, the vocabulary start-up with the icon categories, and the
// icon-sequence keys of communication mode with their display cache.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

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
// The named icon of a key for the toolkit's key drawing (ui::ToolkitHooks::KeyIcon): a set
// icon in the device's own format decoded into pixels (ui::KEY_ICON_DECODED), a set icon held
// as a picture or an icon picture file drawn at x, y (ui::KEY_ICON_DRAWN), else
// ui::KEY_ICON_MISSING; *size is the icon size asked for, then the one found.
int FindKeyIcon(const char* name, int* size, uint8_t* pixels, int x, int y, int keytype, int fill, uint32_t background,
                int slot, plat::DC* dc);
// Decodes a picture in the device's own icon format (the whole file) into an 8-bit top-down
// buffer of width x height with rows stride bytes apart, in the display palette; 0 when it
// cannot.
int DecodeZyPicture(const uint8_t* data, size_t size, int width, int height, uint8_t* pixels, size_t stride);

// ---- Icon sets (icon_sets.cpp) ----

// Four sets (0 high quality, 1 standard, 2 PCS symbols, 3 the extra set) in three sizes
// (0 53 x 44, 1 74 x 62, 2 148 x 124), each a name index "\Storage Card\ICONS\NAME.tbl" of
// 18-byte records and a data file NAME.zyn.
constexpr int kIconSets = 4;
constexpr int kIconSizes = 3;
constexpr int kIconRecordSize = 18;
constexpr int kIconNameField = 9;
constexpr int64_t kMaxIndexBytes = 64 * 1024 * 1024;
inline uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
// The file name (without extension) of a set and size; null when the set has none.
const char* IconSetFileName(int set, int size);
// The order of the indexes: case folded over A to Z and the Latin-1 capitals, at most the
// 9 bytes of a record's name field.
int IconNameCompare(const char* a, const char* b);
// The last character that sends a name to the extra set (from "XTRA.def"); 0 when none.
void SetXtraIconMarker(char marker);
char XtraIconMarker();
// 1 when the name is in the icon sets (any size), else 0.
int FindIcon(const char* name);
// 1 and the IconRef when the name is in that one set and size.
int FindIconInSet(int set, int size, const char* name, IconRef* ref);
// The loaded index of a set and size (loading it on first use); count 0 when absent.
struct IconIndexView {
    const uint8_t* records = nullptr;
    uint32_t count = 0;
};
IconIndexView IconSetIndex(int set, int size);
// The mapped data file of a set and size (mapped on first use, *length its size); null
// when the set has no such file or it cannot be mapped.
const uint8_t* MapIconSet(int set, int size, size_t* length = nullptr);
// Frees every index and unmaps every data file (exit).
void IconSetsCloseAll();
// The bytes of a set icon: from its offset to its recorded length or, for an icon in the
// device's format without one, to the end of the file. 0 (with a trace) when the record
// points outside the file.
int IconRefData(const IconRef& ref, int size, const uint8_t** data, size_t* length);

// ---- The device's icon format (icon_zy.cpp) ----

// Decodes a picture in the device's own icon format of size bytes into a top-down 8-bit
// buffer of exactly width x height pixels, rows stride bytes apart. 0 when the header
// does not match the buffer or a code would read past the data or write outside a row.
int DrawZyIcon(const uint8_t* data, size_t size, uint8_t* pixels, int width, int height, size_t stride);
// Encodes a top-down 8-bit picture (rows stride bytes apart) in the device's icon format.
std::vector<uint8_t> EncodeZyIcon(const uint8_t* pixels, int width, int height, size_t stride);
// The same picture as an 8-bit run-length BMP file with the display palette; 0 when the
// header does not agree with the data.
int ZyIconToBmp(const uint8_t* data, size_t size, std::vector<uint8_t>* bmp);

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
