// ITU-T G.711 A-law (the decoder is the media player's): 13-bit segments of the 16-bit linear sample, even bits inverted (0x55).
#include "Digspch.h"

#include "platform/media.h"

namespace speech {

namespace {

// The top of each segment, in the 13-bit range the encoder works in.
constexpr int kSegmentEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

}  // namespace

uint8_t AlawEncode(int16_t sample) {
    int v = sample >> 3;
    int mask;
    if (v >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        v = -v - 1;
    }
    int seg = 0;
    while (seg < 8 && v > kSegmentEnd[seg]) ++seg;
    if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
    int code = seg << 4;
    code |= seg < 2 ? (v >> 1) & 0x0F : (v >> seg) & 0x0F;
    return static_cast<uint8_t>(code ^ mask);
}

int16_t AlawDecode(uint8_t code) { return plat::alaw_decode(code); }

}  // namespace speech
