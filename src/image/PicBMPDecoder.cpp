// Decodes Windows and OS/2 bitmap files: the header variants, palettes, bit-field pixels and
// the RLE8 and RLE4 run-length encodings.
#include "image/PicBMPDecoder.h"

#include <bit>
#include <cstring>

#include "image/PicTrace.h"

namespace {

// Turns a bitmap file into an 8-bit palette picture or a 32-bit one in blue, green, red, alpha
// order, in two stages. ReadHeader fills m_header and m_palette and leaves the input at the first
// pixel. ReadPixels depends on all three, so it has to come second. Uncompressed rows go through a
// loop for their depth, while compressed 4-bit and 8-bit data goes to DecodeRLE; both find their
// target line through RowLine, which hides whether the file is stored bottom-up. A header that
// fails part way is dropped, so a set m_header has been read to its end.
constexpr uint16_t Sig(char a, char b) { return static_cast<uint16_t>(static_cast<uint8_t>(a) | (static_cast<uint8_t>(b) << 8)); }

// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more cannot reach a
// sign bit, and p needs no alignment.
uint32_t LE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// One channel of a bit-field pixel as an 8-bit value (its top bits).
inline uint8_t MaskedChannel(uint32_t v, uint32_t mask) {
    // An empty mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so it
    // has to leave here.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    uint32_t c = (v & mask) >> shift;
    // Narrow channels are shifted up without filling the low bits: mask 0x07E0 has 6 bits, so a
    // full 63 becomes 252. A 10-bit channel loses two bits: 1023 becomes 255. The bit count equals
    // the channel's width only when the mask is one unbroken run.
    return static_cast<uint8_t>(bits >= 8 ? c >> (bits - 8) : c << (8 - bits));
}

}  // namespace

// Once the header is gone, ReadPixels refuses to run until ReadHeader has succeeded again.
void PicBMPDecoder::ReleaseSource() {
    m_header.reset();
    PicImageDecoder::ReleaseSource();
}

// Needs m_header with a depth of 1 to 8 bits, which ReadHeader checks before the call. entrySize
// is 3 for the 12-byte header and 4 for the others.
void PicBMPDecoder::ReadPalette(PicInput& source, uint32_t entrySize) {
    PicTraceLog(3, "Reading palette.\n");
    const InfoHeader& h = *m_header;
    // The stored colour count is honoured only at 8 bits, where 0 means 256. A 4-bit picture takes
    // 16 entries whatever the header says; if its table was shorter, the seek in ReadHeader moves
    // back to the stated pixel offset.
    uint32_t entries = (h.colorsUsed != 0 && h.bitsPerPixel >= 8) ? h.colorsUsed : (1u << h.bitsPerPixel);
    const uint32_t stored = entries > 256 ? 256 : entries;
    const uint8_t* p = source.Read(stored * entrySize);
    // The fourth byte of a 4-byte entry is ignored and replaced by 255, so palette colours read
    // from the file are opaque.
    for (uint32_t i = 0; i < stored; ++i, p += entrySize) m_palette[i] = {p[0], p[1], p[2], 255};
    // Entries beyond 256 cannot be used by any pixel.
    if (entries > stored) {
        // The product needs 64 bits: 0x40000100 entries of 4 bytes leave 0x100000000 bytes to
        // skip, which would be 0 in 32 bits.
        const uint64_t rest = static_cast<uint64_t>(entries - stored) * entrySize;
        // Asking for one byte more than is left turns an oversized table into an overrun of the
        // input, before the narrowing cast below can shorten the distance.
        if (rest > source.GetRemaining()) source.Skip(source.GetRemaining() + 1);
        source.Skip(static_cast<uint32_t>(rest));
    }
}

// The order follows the file: signature, headers, masks, palette, then the jump to the pixels.
// SetImageInfo comes last, when the size and depth are known and the height has lost its sign.
void PicBMPDecoder::ReadHeader(PicInput& source) {
    m_header = std::make_unique<InfoHeader>();
    // Entries the file does not supply stay all zero, also when the decoder is used for a second
    // file.
    std::memset(m_palette, 0, sizeof m_palette);
    try {
        // Bitmap arrays: only the first picture is read; offsets count from the file start.
        uint16_t sig = source.ReadLE16();
        while (sig == Sig('B', 'A')) {
            // With the two signature bytes already read, these 12 complete the 14-byte array
            // header; the next signature follows directly.
            source.Skip(4 + 2 + 2 + 4);
            sig = source.ReadLE16();
        }
        source.ReadLE32();  // file size
        source.ReadLE16();
        source.ReadLE16();
        const uint32_t pixelOffset = source.ReadLE32();
        if (sig != Sig('B', 'A') && sig != Sig('B', 'M') && sig != Sig('I', 'C') && sig != Sig('C', 'P') &&
            sig != Sig('C', 'I'))
            ThrowDecoderError(PIC_ERR_WRONG_FORMAT, "Bitmap decoder: This isn't a bitmap.");
        PicTraceLog(2, "Bitmap file signature found\n");

        InfoHeader& h = *m_header;
        h.pixelOffset = pixelOffset;
        h.headerSize = source.ReadLE32();
        uint32_t entrySize = 4;
        // The 12-byte header holds unsigned 16-bit sizes, so its height cannot be negative and
        // such a picture is always bottom-up.
        if (h.headerSize == 12) {
            h.width = source.ReadLE16();
            h.height = source.ReadLE16();
            h.planes = source.ReadLE16();
            h.bitsPerPixel = source.ReadLE16();
            entrySize = 3;
        } else if (h.headerSize >= 16) {
            // The fields of the 40-byte header; shorter OS/2 headers leave the rest 0.
            const uint32_t present = h.headerSize < 40 ? h.headerSize - 4 : 36;
            // The size field has been read already, so the array starts at the width. A 16-byte
            // header supplies 12 bytes, up to the bit depth, and the zeros that remain mean
            // uncompressed with a full palette.
            uint8_t f[36] = {};
            std::memcpy(f, source.Read(present), present);
            h.width = static_cast<int32_t>(LE32(f));
            h.height = static_cast<int32_t>(LE32(f + 4));
            h.planes = static_cast<uint16_t>(f[8] | (f[9] << 8));
            h.bitsPerPixel = static_cast<uint16_t>(f[10] | (f[11] << 8));
            h.compression = LE32(f + 12);
            h.imageSize = LE32(f + 16);
            h.xPelsPerMeter = static_cast<int32_t>(LE32(f + 20));
            h.yPelsPerMeter = static_cast<int32_t>(LE32(f + 24));
            h.colorsUsed = LE32(f + 28);
            h.colorsImportant = LE32(f + 32);
            // Compression 3 announces red, green and blue masks; 6 adds one for alpha.
            const bool bitFields = h.compression == 3 || h.compression == 6;
            if (h.headerSize >= 52) {
                // Version 2 and later headers carry the masks (and from version 3 the alpha mask).
                const uint32_t extra = h.headerSize - 40;
                // A 52-byte header leaves 12 bytes, just the three colour masks; from 56 bytes on
                // there are 16 or more and the alpha mask is read too.
                const uint8_t* e = source.Read(extra);
                h.masks[0] = LE32(e);
                h.masks[1] = LE32(e + 4);
                h.masks[2] = LE32(e + 8);
                if (extra >= 16) h.masks[3] = LE32(e + 12);
                // Masks in a long header count only when the compression asks for them; otherwise
                // the default layouts apply.
                h.hasMasks = bitFields;
            } else {
                if (h.headerSize > 40) source.Skip(h.headerSize - 40);
                // With the 40-byte header the masks are not part of the header but follow it, so
                // they must be consumed before the palette.
                if (bitFields && h.headerSize == 40) {
                    const uint8_t* e = source.Read(h.compression == 6 ? 16 : 12);
                    h.masks[0] = LE32(e);
                    h.masks[1] = LE32(e + 4);
                    h.masks[2] = LE32(e + 8);
                    if (h.compression == 6) h.masks[3] = LE32(e + 12);
                    h.hasMasks = true;
                }
            }
        } else {
            ThrowDecoderError(PIC_ERR_BAD_DATA, "Unexpected header size.");
        }
        // Taken after the masks but before the palette, so a pixel offset that falls inside the
        // table just read is still accepted below.
        const uint32_t headerEnd = source.GetBytesRead();
        // INT32_MIN has no positive counterpart in 32 bits, and negating it would overflow.
        if (h.height < 0 && h.height != INT32_MIN) {
            h.height = -h.height;
            h.topDown = true;
        }
        if (h.bitsPerPixel <= 8 && h.bitsPerPixel != 0) ReadPalette(source, entrySize);
        // The pixels start at the stated offset when it lies behind the headers.
        if (h.pixelOffset >= headerEnd && h.pixelOffset <= source.GetSize()) source.Seek(h.pixelOffset);
        PicTraceLog(2, "Bitmap header is ok.\n");

        // Depths of 1 and 4 bits are widened to 8, and 16 and 24 to 32, matching what ReadPixels
        // asks of the target. Illegal depths are refused only there.
        const char* format = h.bitsPerPixel <= 8 ? "I8" : (h.bitsPerPixel == 32 ? "A8R8G8B8" : "X8R8G8B8");
        SetImageInfo(h.width, h.height, PicDpiFromPixelsPerMetre(h.xPelsPerMeter),
                     PicDpiFromPixelsPerMetre(h.yPelsPerMeter), PicFormat(format));
    } catch (...) {
        m_header.reset();
        throw;
    }
}

uint8_t* PicBMPDecoder::RowLine(PicPixelImage& bmp, int32_t fileRow) const {
    return bmp.GetLine(m_header->topDown ? fileRow : bmp.GetHeight() - 1 - fileRow);
}

void PicBMPDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_header || !m_pSource) ThrowDecoderError(PIC_ERR_BAD_DATA, "No bitmap attached.");
    PicInput& source = *m_pSource;
    const InfoHeader& h = *m_header;
    const int32_t width = h.width;
    const int32_t height = h.height;
    const uint32_t bpp = h.bitsPerPixel;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Decoding bmp: Illegal bpp value.");
    CheckBitmap(bmp, bpp <= 8 ? 8 : 32);
    if (bmp.GetBitsPerPixel() == 8) bmp.SetPalette(m_palette);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, which
    // gives 16 bytes. The 64-bit product keeps wide rows from overflowing.
    const uint32_t rowBytes = static_cast<uint32_t>(((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4);

    // Compressed rows have no fixed length, so they cannot use the row loop below. The depth alone
    // selects RLE8 or RLE4.
    if ((bpp == 8 || bpp == 4) && h.compression != 0) {
        PicTraceLog(2, bpp == 8 ? "Decoding RLE8-compressed bitmap.\n" : "Decoding RLE4-compressed bitmap.\n");
        DecodeRLE(source, bmp, bpp);
        return;
    }
    switch (bpp) {
        case 1:
            PicTraceLog(2, "Decoding 1 bit per pixel bitmap.\n");
            break;
        case 4:
            PicTraceLog(2, "Decoding uncompressed 4 bit per pixel bitmap.\n");
            break;
        case 8:
            PicTraceLog(2, "Decoding uncompressed 8 bit per pixel bitmap.\n");
            break;
        default:
            PicTraceLog(2, "Decoding true-color bitmap.\n");
            break;
    }
    // Bit fields: the classic 5-5-5 and 5-6-5 layouts, or any other masks.
    enum { RGB555, RGB565, MASKS, COPY } mode16 = RGB555, mode32 = COPY;
    if (h.hasMasks) {
        if (h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F)
            mode16 = RGB555;
        else if (h.masks[0] == 0xF800 && h.masks[1] == 0x07E0 && h.masks[2] == 0x001F)
            mode16 = RGB565;
        else
            mode16 = MASKS;
        // A plain copy is right only when the file's bytes already lie in the target's order, with
        // alpha on top or absent.
        if (!(h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF &&
              (h.masks[3] == 0xFF000000 || h.masks[3] == 0)))
            mode32 = MASKS;
    }
    // The fourth byte of 32-bit pixels is alpha when the masks give an alpha mask; without
    // masks most writers leave it 0, so it is alpha only when some pixel's is not 0.
    enum { NO_ALPHA, ALPHA, ALPHA_IF_USED } alpha32 = ALPHA_IF_USED;
    if (h.hasMasks) alpha32 = h.masks[3] ? ALPHA : NO_ALPHA;
    // Gathered over all rows, since a single non-zero alpha anywhere decides for the whole
    // picture.
    bool alphaSeen = false;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = source.Read(rowBytes);
        uint8_t* d = RowLine(bmp, row);
        switch (bpp) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                for (int32_t x = 0; x < width; ++x) d[x] = (s[x / 8] >> (7 - x % 8)) & 1;
                break;
            case 4:
                for (int32_t x = 0; x < width; ++x) d[x] = (x & 1) ? (s[x / 2] & 0x0F) : (s[x / 2] >> 4);
                break;
            case 8:
                std::memcpy(d, s, static_cast<size_t>(width));
                break;
            case 16:
                for (int32_t x = 0; x < width; ++x, d += 4) {
                    const uint32_t v = static_cast<uint32_t>(s[2 * x] | (s[2 * x + 1] << 8));
                    if (mode16 == RGB555) {
                        PicBGRFrom555(v, d);
                    } else if (mode16 == RGB565) {
                        d[0] = static_cast<uint8_t>((v & 0x1F) * 8);
                        // Green has six bits but keeps its top five here: 0x07E0 >> 3 is 0xFC, and
                        // the mask makes it 0xF8.
                        d[1] = static_cast<uint8_t>((v >> 3) & 0xF8);
                        d[2] = static_cast<uint8_t>((v >> 8) & 0xF8);
                    } else {
                        d[0] = MaskedChannel(v, h.masks[2]);
                        d[1] = MaskedChannel(v, h.masks[1]);
                        d[2] = MaskedChannel(v, h.masks[0]);
                    }
                    d[3] = 255;
                }
                break;
            case 24:
                for (int32_t x = 0; x < width; ++x, d += 4, s += 3) PicBGRAFromBGR(s, d);
                break;
            case 32:
                if (mode32 == COPY) {
                    std::memcpy(d, s, static_cast<size_t>(width) * 4);
                    if (alpha32 == NO_ALPHA) {
                        for (int32_t x = 0; x < width; ++x) d[4 * x + 3] = 255;
                    } else if (alpha32 == ALPHA_IF_USED && !alphaSeen) {
                        // Once an alpha value has been found, later rows need no scan.
                        for (int32_t x = 0; x < width; ++x) alphaSeen |= d[4 * x + 3] != 0;
                    }
                } else {
                    for (int32_t x = 0; x < width; ++x, d += 4) {
                        const uint32_t v = LE32(s + 4 * x);
                        d[0] = MaskedChannel(v, h.masks[2]);
                        d[1] = MaskedChannel(v, h.masks[1]);
                        d[2] = MaskedChannel(v, h.masks[0]);
                        d[3] = h.masks[3] ? MaskedChannel(v, h.masks[3]) : 255;
                    }
                }
                break;
        }
    }
    // Only after the last row is it certain that no alpha was used; left at 0, every pixel would
    // count as fully transparent.
    if (bpp == 32 && mode32 == COPY && alpha32 == ALPHA_IF_USED && !alphaSeen)
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* d = bmp.GetLine(y);
            for (int32_t x = 0; x < width; ++x) d[4 * x + 3] = 255;
        }
}

// RLE8 (8 bits per pixel) and RLE4 (4 bits): a non-zero count repeats the next byte's pixels
// (in RLE4 its high and low nibble in turn); a zero count is followed by an escape: 0 ends
// the row, 1 the picture, 2 (delta) is refused, and any other n copies n pixels stored
// literally, padded to an even number of bytes.
void PicBMPDecoder::DecodeRLE(PicInput& source, PicPixelImage& bmp, uint32_t bitsPerPixel) {
    const bool nibbles = bitsPerPixel == 4;
    // Pixel i of packed bytes: a byte, or a nibble, the high one first.
    const auto pixel = [nibbles](const uint8_t* p, int i) -> uint8_t {
        if (!nibbles) return p[i];
        return (i & 1) ? (p[i / 2] & 0x0F) : (p[i / 2] >> 4);
    };
    const int32_t width = bmp.GetWidth();
    const int32_t height = bmp.GetHeight();
    int32_t row = 0, x = 0;
    // Only an end-of-row escape advances the row. Pixels past the right edge are dropped while x
    // counts on, so the input stays in step.
    while (row < height) {
        const uint8_t count = source.ReadByte();
        uint8_t* line = RowLine(bmp, row);
        if (count != 0) {
            const uint8_t value = source.ReadByte();
            // The nibbles alternate from the start of the run, not by column: count 3 with value
            // 0x12 gives 1, 2, 1.
            for (int i = 0; i < count; ++i, ++x)
                if (x < width) line[x] = pixel(&value, nibbles ? (i & 1) : 0);   // its pixels in turn
            continue;
        }
        const uint8_t escape = source.ReadByte();
        if (escape == 0) {
            ++row;
            x = 0;
        } else if (escape == 1) {
            return;
        } else if (escape == 2) {
            ThrowDecoderError(PIC_ERR_UNSUPPORTED, "Encountered delta escape.");
        } else {
            // Five literal RLE4 pixels take 3 bytes, which is odd, so one padding byte is skipped
            // after them.
            const uint32_t bytes = nibbles ? (escape + 1u) / 2u : escape;
            const uint8_t* data = source.Read(bytes);
            for (int i = 0; i < escape; ++i, ++x)
                if (x < width) line[x] = pixel(data, i);
            if (bytes & 1) source.Skip(1);
        }
    }
}
