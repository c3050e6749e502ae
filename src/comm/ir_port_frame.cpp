// The infrared port's frames: the check bytes, building frames and the byte-by-byte receiver
// (ir_port.h). Pure code over bytes, shared by the port, the tool and the fuzz target.
#include <cstring>

#include "ir_port.h"

namespace comm {

// Frames end in two check bytes chosen so that two running sums modulo 255 both come out at zero,
// which lets a receiver sum a whole frame and simply compare with zero. The builders lay out
// header and data and then append those bytes. The receiver takes one byte at a time, waits for a
// zero start byte, and sets complete when a frame passes its tests; after that it takes nothing
// more until ClearFrame or Reset is called.
void IrCheckBytes(const uint8_t* bytes, size_t n, uint8_t* c1, uint8_t* c2) {
    unsigned s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        s1 = (s1 + bytes[i]) % 255;
        s2 = (s2 + s1) % 255;
    }
    // The single byte 01 leaves s1 = s2 = 1, so first is 253 and the second check byte is 255 -
    // 254 = 1. Summing 01 FD 01 then ends with both sums at zero.
    const unsigned first = 255 - (s1 + s2) % 255;
    *c1 = static_cast<uint8_t>(first);
    *c2 = static_cast<uint8_t>(255 - (s1 + first) % 255);
}

bool IrSumsZero(const uint8_t* bytes, size_t n) {
    unsigned s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        s1 = (s1 + bytes[i]) % 255;
        s2 = (s2 + s1) % 255;
    }
    return s1 == 0 && s2 == 0;
}

uint8_t IrDestinationByte(int irr_id, int delayed) {
    return static_cast<uint8_t>((irr_id & 0x0F) | 0x10 | (delayed ? 0x04 : 0));
}

uint8_t IrSourceByte(int our_id, int ask_ack) {
    return static_cast<uint8_t>((our_id & 0x0F) | 0x80 | (ask_ack ? kIrAskAck : 0));
}

// The caller's out needs room for n + 8 bytes: six of header, the data and two check bytes. A
// refused length or null data returns 0 and leaves out untouched.
size_t IrBuildDataFrame(uint8_t dest, uint8_t source, uint8_t seq, const uint8_t* data, size_t n, uint8_t* out) {
    if (n < 1 || n > static_cast<size_t>(kIrMaxData) || !data) return 0;
    out[0] = 0;
    out[1] = dest;
    out[2] = source;
    out[3] = kIrTypeData;
    out[4] = seq;
    out[5] = static_cast<uint8_t>(n);
    memcpy(out + 6, data, n);
    IrCheckBytes(out, n + 6, &out[n + 6], &out[n + 7]);
    return n + kIrDataOverhead;
}

size_t IrBuildControlFrame(uint8_t b1, uint8_t b2, uint8_t type, uint8_t seq, uint8_t* out) {
    out[0] = 0;
    out[1] = b1;
    out[2] = b2;
    out[3] = type;
    out[4] = seq;
    IrCheckBytes(out, 5, &out[5], &out[6]);
    return kIrControlLength;
}

void IrFrameReceiver::ClearFrame() {
    receiving = false;
    complete = false;
    pos = 0;
    s1 = s2 = 0;
    first = second = type = seq = 0;
    // -1 stands for a length not known yet; with 0 here Feed would end the frame on the byte after
    // the start.
    remaining = -1;
    length = 0;
}

void IrFrameReceiver::Reset() {
    ClearFrame();
    memset(bytes, 0, sizeof bytes);
    last_seq = -1;
    status = kIrRxOk;
}

bool IrFrameReceiver::Feed(uint8_t byte, bool stale) {
    if (complete) return false;
    if (receiving && stale) ClearFrame();
    if (!receiving) {
        if (byte != 0) {
            status = kIrRxBadStart;
            return false;
        }
        ClearFrame();
        receiving = true;
        bytes[0] = 0;
        pos = 1;
        return false;
    }
    bytes[pos & 63] = byte;
    // The zero start byte is not summed, which changes nothing because both sums are still zero
    // there.
    s1 = static_cast<uint8_t>((s1 + byte) % 255);
    s2 = static_cast<uint8_t>((s2 + s1) % 255);
    switch (pos) {
    case 1: first = byte; break;
    case 2: second = byte; break;
    case 3: type = byte; break;
    case 4:
        seq = byte;
        // A control frame has no length: only its two check bytes follow.
        if (type != kIrTypeData) remaining = 2;
        break;
    case 5:
        if (type == kIrTypeData) {
            if (byte < 1 || byte > kIrMaxData) {
                status = kIrRxBadLength;
                ClearFrame();
                return false;
            }
            length = byte;
            // Three data bytes give 5, for the data and the check bytes, so the frame ends with
            // its eleventh byte.
            remaining = byte + 2;
        } else {
            --remaining;
        }
        break;
    default: --remaining; break;
    }
    ++pos;
    if (remaining != 0) return false;
    receiving = false;
    if (s1 != 0 || s2 != 0) {
        status = kIrRxChecksum;
    } else if ((first & 0xF0) != (own & 0xF0)) {
        status = kIrRxWrongStation;
    } else if (seq == last_seq) {
        status = kIrRxRepeated;
    } else {
        status = kIrRxOk;
        // Only an accepted frame moves last_seq, so one that failed its sums can come again under
        // the same number.
        last_seq = seq;
        complete = true;
        return true;
    }
    return false;
}

}  // namespace comm
