// Pictures for the icon sets: decoding a picture file through the image library, the
// nearest display-palette colour, PNG encoding, and writing a set (index and data file) from
// icons. Used by the icon tool, the tests and the drawing of set icons held as pictures.
#include <algorithm>
#include <cstring>
#include <memory>

#include "icon.h"
#include "icon_pictures.h"
#include "image/PicDispatchDecoder.h"
#include "image/PicImage.h"
#include "image/PicImageEncoder.h"
#include "image/PicOutput.h"
#include "image/PicPixelFormat.h"
#include "ui/display.h"

namespace vocab {

// Takes picture files to pixels and on to storable icons. A picture is decoded to 0xAARRGGBB
// pixels, which can be written as PNG or laid over white, matched to the display palette and
// encoded in the device's format. Icons in either form are then packed into a sorted index and a
// data file, in the record layout that the set search and IconRefData read back. Decoding holds
// the shared decoder's lock throughout; the other steps share only the display palette, which they
// read. The image library's text exceptions end here as false with a message.
bool DecodePicture(const uint8_t* data, size_t size, IconPicture* out, std::string* error) {
    out->width = out->height = 0;
    out->argb.clear();
    if (!data || size == 0 || size > 0xFFFFFFFFu) {
        if (error) *error = "empty picture";
        return false;
    }
    try {
        PicDispatchDecoder& decoder = *IconDecoderLock();
        // Releases the lock on an early return and on an exception too. The images below are
        // declared after it, so they are destroyed while the lock is still held.
        struct Unlock {
            ~Unlock() { IconDecoderUnlock(); }
        } unlock;
        PicMemImage own, bmp;
        decoder.DecodeMemory(data, static_cast<uint32_t>(size), own, PicPixelFormat());
        bool alpha = own.HasAlpha();
        // A palette picture can carry its transparency in the palette entries, so one entry with
        // alpha other than 255 is enough to keep the alpha channel.
        if (!alpha && own.GetBitsPerPixel() <= 8 && own.GetPalette())
            for (uint32_t i = 0; i < own.GetNumColors() && i < 256; ++i)
                if (own.GetPalette()[i].alpha != 255) alpha = true;
        bmp.CreateCopy(own, PicFormat(alpha ? "A8R8G8B8" : "X8R8G8B8"));
        const int w = bmp.GetWidth(), h = bmp.GetHeight();
        if (w <= 0 || h <= 0) {
            if (error) *error = "empty picture";
            return false;
        }
        out->argb.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            memcpy(&out->argb[static_cast<size_t>(y) * static_cast<size_t>(w)], bmp.GetLine(y),
                   static_cast<size_t>(w) * 4);
            // Without alpha the top byte carries no meaning, so it is set to 255; blending would
            // otherwise read it as transparency.
            if (!alpha)
                for (int x = 0; x < w; ++x) out->argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] |= 0xFF000000u;
        }
        out->width = w;
        out->height = h;
        return true;
    } catch (const PicTextException& e) {
        if (error) *error = e.GetMessage();
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
    }
    // An exception may come after the resize, so the pixels are dropped to agree with the width
    // and height still at 0.
    out->argb.clear();
    return false;
}

bool EncodePng(const IconPicture& picture, std::vector<uint8_t>* png, std::string* error) {
    try {
        PicMemImage bmp;
        bmp.Create(picture.width, picture.height, PicFormat("A8R8G8B8"));
        for (int y = 0; y < picture.height; ++y)
            memcpy(bmp.GetLine(y), &picture.argb[static_cast<size_t>(y) * static_cast<size_t>(picture.width)],
                   static_cast<size_t>(picture.width) * 4);
        // Five bytes a pixel plus 64 KB, more than the four raw bytes: 148 x 124 gives 91760 +
        // 65536 = 157296.
        const size_t capacity = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 5 + 65536;
        std::vector<uint8_t> buffer(capacity);
        PicOutput sink;
        sink.Open("icon.png", buffer.data(), static_cast<uint32_t>(capacity));
        PicPNGEncoder encoder;
        encoder.SetCompressionLevel(6);
        encoder.Encode(bmp, sink);
        // Shrinking a vector does not move its storage, so the sink's pointer stays good until
        // Close.
        buffer.resize(sink.GetBytesWritten());
        sink.Close();
        *png = std::move(buffer);
        return true;
    } catch (const PicTextException& e) {
        if (error) *error = e.GetMessage();
    }
    return false;
}

uint32_t BlendOverWhite(uint32_t argb) {
    const uint32_t a = argb >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (argb >> shift) & 255;
        // Adding 127 rounds to the nearest value: black at alpha 128 gives (0 + 32385 + 127) / 255
        // = 127. Alpha 255 returns c itself and alpha 0 returns 255.
        out |= ((c * a + 255 * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Swaps the outer bytes, so a stored 0x0000FF (red) becomes 0xFF0000. The index wraps at 256.
uint32_t PaletteRgb(int index) {
    const uint32_t colour = ui::Palette256[index & 255];   // red in the low byte
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

uint8_t NearestPaletteIndex(uint32_t rgb) {
    rgb &= 0xFFFFFF;
    // The search below keeps the lowest index on a tie, so white is settled first to give 255
    // whatever the other entries hold.
    if (rgb == 0xFFFFFF) return 255;
    int best = 0;
    int64_t best_distance = INT64_MAX;
    for (int i = 0; i < 256; ++i) {
        const uint32_t p = PaletteRgb(i);
        int64_t d = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int64_t diff = static_cast<int64_t>((rgb >> shift) & 255) - static_cast<int64_t>((p >> shift) & 255);
            d += diff * diff;
        }
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> PictureToZyIcon(const IconPicture& picture) {
    // Rows are rounded up to 4 bytes, so a width of 53 takes 56; the spare bytes keep the fill
    // value 255, the index used for white.
    const size_t stride = (static_cast<size_t>(picture.width) + 3) & ~size_t{3};
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(picture.height), 255);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            pixels[stride * static_cast<size_t>(y) + static_cast<size_t>(x)] = NearestPaletteIndex(
                BlendOverWhite(picture.argb[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)]));
    return EncodeZyIcon(pixels.data(), picture.width, picture.height, stride);
}

// Eight characters at most leave a zero in the 9-byte name field. The bytes are taken as unsigned
// so that those from 0x80 up pass the test against the space.
bool ValidIconSetName(const std::string& name) {
    if (name.empty() || name.size() > 8) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

bool PackIconSet(std::vector<IconPackEntry> entries, std::string* tbl, std::string* zyn, std::string* error) {
    for (const IconPackEntry& e : entries)
        if (!ValidIconSetName(e.name) || e.bytes.empty()) {
            if (error) *error = "bad icon name or empty icon: \"" + e.name + "\"";
            return false;
        }
    // The index is searched by halves, so it must be sorted with the same comparison as the
    // search; read_index treats an index out of order as empty.
    std::stable_sort(entries.begin(), entries.end(), [](const IconPackEntry& a, const IconPackEntry& b) {
        return IconNameCompare(a.name.c_str(), b.name.c_str()) < 0;
    });
    // After sorting, equal names are neighbours. The comparison folds case, so "Cat" and "CAT"
    // count as duplicates.
    for (size_t i = 1; i < entries.size(); ++i)
        if (IconNameCompare(entries[i - 1].name.c_str(), entries[i].name.c_str()) == 0) {
            if (error) *error = "duplicate icon name: \"" + entries[i].name + "\"";
            return false;
        }
    tbl->clear();
    zyn->clear();
    for (const IconPackEntry& e : entries) {
        // Keeps each offset and length within the record's 32-bit fields.
        if (zyn->size() + e.bytes.size() > 0xFFFFFFFFu) {
            if (error) *error = "set too large";
            return false;
        }
        uint8_t record[kIconRecordSize] = {};
        memcpy(record, e.name.data(), e.name.size());
        record[9] = e.zy ? 1 : 0;
        // The offset is the data size before this icon is appended: icons of 300 and 50 bytes
        // start at 0 and 300. Both numbers are stored low byte first, 300 as 2C 01 00 00, as
        // ReadLE32 expects.
        const uint32_t offset = static_cast<uint32_t>(zyn->size()), length = static_cast<uint32_t>(e.bytes.size());
        for (int i = 0; i < 4; ++i) {
            record[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
            record[14 + i] = static_cast<uint8_t>(length >> (8 * i));
        }
        tbl->append(reinterpret_cast<const char*>(record), kIconRecordSize);
        zyn->append(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size());
    }
    return true;
}

}  // namespace vocab
