// The shared picture decoder of icons and scenes with its lock, set icons held as picture
// files drawn on a key, and the named icon of a key found for the toolkit's key drawing.
#include <cstring>
#include <memory>
#include <mutex>

#include "dbase.h"
#include "frame/globals.h"
#include "icon.h"
#include "icon_pictures.h"
#include "imprtico.h"
#include "image/PicDispatchDecoder.h"
#include "image/PicImage.h"
#include "platform/gdi.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/toolkit_hooks.h"

namespace vocab {

namespace {

std::recursive_mutex g_decoder_lock;
std::unique_ptr<PicDispatchDecoder> g_decoder;

// The decoder's memory chunk follows the board, like the database's import section.
int64_t chunk_size() { return frame::bVgxBoard ? ALT_SECTION_VGX : ALT_SECTION; }

void create_decoder() {
    if (!g_decoder) g_decoder = std::make_unique<PicDispatchDecoder>(chunk_size());
}

uint16_t to565(uint32_t rgb) {
    return static_cast<uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) | ((rgb >> 3) & 0x001F));
}

}  // namespace

PicDispatchDecoder* IconDecoderLock() {
    g_decoder_lock.lock();
    create_decoder();
    return g_decoder.get();
}

void IconDecoderUnlock() { g_decoder_lock.unlock(); }

void IconDecoderCreate() {
    std::lock_guard<std::recursive_mutex> hold(g_decoder_lock);
    create_decoder();
}

void IconDecoderDestroy() {
    std::lock_guard<std::recursive_mutex> hold(g_decoder_lock);
    g_decoder.reset();
}

int DrawSetIconImage(const IconRef& ref, int size, int x, int y, int keytype, int use_colour, uint32_t colour,
                     int cache_slot, plat::DC* dc) {
    if (size < 0 || size >= kIconSizes || ref.set < 0 || ref.set >= kIconSets || ref.record[9] != 0) return 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!IconRefData(ref, size, &data, &length)) return 0;
    if (length >= 2 && data[0] == 'Z' && data[1] == 'Y') return 0;   // flagged as a picture but in the device's format
    IconPicture picture;
    std::string error;
    if (!DecodePicture(data, length, &picture, &error)) {
        plat::trace("icons", "%.9s: picture refused: %s", reinterpret_cast<const char*>(ref.record), error.c_str());
        return 0;
    }
    // The picture over the key's colour (or white) in a 16-bit bitmap of its own size.
    // The key colour is a colour word (red in the low byte); the picture's pixels are 0xAARRGGBB.
    const uint32_t word = use_colour ? (colour & 0xFFFFFF) : 0xFFFFFF;
    const uint32_t under = (word & 0xFF) << 16 | (word & 0xFF00) | (word >> 16 & 0xFF);
    plat::Bitmap bmp = plat::Bitmap::create(picture.width, picture.height, plat::PixelFormat::Rgb565);
    if (!bmp.valid()) return 0;
    // Most pixels of an icon are opaque or fully transparent: they take the picture's or the
    // background's colour without the blend (which gives the same values for them). The rows are
    // written whole, not pixel by pixel.
    const uint16_t under565 = to565(under);
    for (int py = 0; py < picture.height; ++py) {
        const uint32_t* in = picture.argb.data() + static_cast<size_t>(py) * static_cast<size_t>(picture.width);
        uint8_t* out = bmp.row(py);
        if (!out) return 0;
        for (int px = 0; px < picture.width; ++px) {
            const uint32_t p = in[px];
            const uint32_t a = p >> 24;
            uint16_t v = under565;
            if (a == 255) {
                v = to565(p & 0xFFFFFF);
            } else if (a != 0) {
                uint32_t rgb = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const uint32_t c = (p >> shift) & 255, u = (under >> shift) & 255;
                    rgb |= ((c * a + u * (255 - a) + 127) / 255) << shift;
                }
                v = to565(rgb);
            }
            std::memcpy(out + static_cast<ptrdiff_t>(px) * 2, &v, 2);
        }
    }
    const int target_size = ui::IconSizeForKey(keytype);
    const ui::IconDims& target = ui::IconSizes[target_size < 0 || target_size > 2 ? 2 : target_size];
    {
        ui::ScreenDC guard;
        plat::DC& t = guard.target(dc);
        plat::DC& mem = ui::MemoryDC();
        plat::Bitmap* previous = mem.select(&bmp);
        if (picture.width == target.width && picture.height == target.height)
            t.blit(x, y, target.width, target.height, mem, 0, 0);
        else
            t.stretch_blit(x, y, target.width, target.height, mem, 0, 0, picture.width, picture.height);
        mem.select(previous);
        if (!dc) ui::ScreenAreaChanged(guard, x, y, target.width, target.height);
    }
    if (cache_slot >= 0 && target_size >= 0 && target_size <= 1) ui::CacheIconBitmap(x, y, cache_slot, target_size, dc);
    return 1;
}

int FindKeyIcon(const char* name, int* size, uint8_t* pixels, int x, int y, int keytype, int fill, uint32_t background,
                int slot, plat::DC* dc) {
    const int target = *size;
    IconRef ref{};
    if (!GetIconBitsForDraw(name, size, &ref, 0))
        return LoadIconFile(x, y, name, keytype, fill, background, slot, dc) ? ui::KEY_ICON_DRAWN : ui::KEY_ICON_MISSING;
    if (*size < 0 || *size > 2) *size = target;
    if (ref.record[9] != 0) return DrawSetZyIcon(ref, *size, pixels) ? ui::KEY_ICON_DECODED : ui::KEY_ICON_MISSING;
    return DrawSetIconImage(ref, *size, x, y, keytype, fill, background, slot, dc) ? ui::KEY_ICON_DRAWN
                                                                                    : ui::KEY_ICON_MISSING;
}

}  // namespace vocab
