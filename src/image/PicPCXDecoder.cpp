// Decodes run-length encoded PCX pictures: the header, the colour planes and the palette.
#include "image/PicPCXDecoder.h"

#include <cstring>
#include <new>
#include <vector>

#include "image/PicTrace.h"

// Turns a PCX file into a 32-bit bitmap in two steps that must run in order. ReadHeader consumes
// the 128-byte header, rejects layouts it cannot handle and keeps the fields in m_header.
// ReadPixels continues at the source's present position, unpacks all run-length data into one
// buffer, and then settles the palette, which for 256-colour pictures follows the pixel data.
// Finally it converts line by line: three 8-bit planes are copied as colours, while the other
// layouts become palette indices first.
void PicPCXDecoder::ReadHeader(PicInput& source) {
    PicTraceLog(2, "Decoding PCX.\n");
    Header& h = m_header;
    h.manufacturer = source.ReadByte();
    h.version = source.ReadByte();
    h.encoding = source.ReadByte();
    h.bitsPerPixel = source.ReadByte();
    h.xMin = source.ReadLE16();
    h.yMin = source.ReadLE16();
    h.xMax = source.ReadLE16();
    h.yMax = source.ReadLE16();
    h.hRes = source.ReadLE16();
    h.vRes = source.ReadLE16();
    // Read returns a pointer into the source's data, so the 16 header colours are copied to remain
    // available to ReadPixels.
    std::memcpy(h.palette, source.Read(48), 48);
    source.Skip(1);
    h.planes = source.ReadByte();
    h.bytesPerLine = source.ReadLE16();
    h.paletteInfo = source.ReadLE16();
    // The fields so far take 70 bytes; skipping 58 puts the position at 128, where the pixel data
    // begins.
    source.Skip(58);
    // The checks run after the full header was read, so a source shorter than 128 bytes ends with
    // code 11 from the source instead.
    if (h.manufacturer != 10) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, "Error decoding pcx: Not a PCX file.");
    if (h.encoding != 1) ThrowDecoderError(PIC_ERR_WRONG_FORMAT, "File has unknown encoding scheme.");
    // Accepted are 1 bit with up to 4 planes, and 2, 4 or 8 bits with 1 or 3 planes. ReadPixels
    // narrows this further for 3 planes.
    if (h.bitsPerPixel == 1 && h.planes > 4)
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Can't handle image with more than 4 planes.");
    if (h.bitsPerPixel != 1 &&
        !((h.bitsPerPixel == 2 || h.bitsPerPixel == 4 || h.bitsPerPixel == 8) && (h.planes == 1 || h.planes == 3)))
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Can't handle bits per pixel image with planes.");
    if (h.planes == 0) ThrowDecoderError(PIC_ERR_BAD_DATA, "Can't handle image without planes.");
    // Both corners belong to the picture, so 0 to 639 gives a width of 640.
    const int32_t width = static_cast<int32_t>(h.xMax) - h.xMin + 1;
    const int32_t height = static_cast<int32_t>(h.yMax) - h.yMin + 1;
    // Every plane line must hold the width's pixels.
    if (width > 0 && static_cast<uint64_t>(h.bytesPerLine) * 8 < static_cast<uint64_t>(width) * h.bitsPerPixel)
        ThrowDecoderError(PIC_ERR_BAD_DATA, "PCX line length is shorter than the picture width.");
    SetImageInfo(width, height, h.hRes, h.vRes, PicFormat("X8R8G8B8"));
}

void PicPCXDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_pSource) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    PicInput& source = *m_pSource;
    const Header& h = m_header;
    CheckBitmap(bmp, 32);
    PicTraceLog(2, "PCX getimage.\n");
    const int32_t width = bmp.GetWidth();
    const int32_t height = bmp.GetHeight();
    // The planes of a line are stored one after another: 3 planes of 640 bytes make a line of
    // 1920.
    const size_t lineBytes = static_cast<size_t>(h.bytesPerLine) * h.planes;
    const uint64_t total = static_cast<uint64_t>(lineBytes) * static_cast<uint64_t>(height);
    // The size comes from header fields, so it is limited before memory is requested.
    if (total > static_cast<uint64_t>(PIC_MAX_PIXELS) * 4) ThrowDecoderError(PIC_ERR_LIMIT, "PCX picture is too large.");
    std::vector<uint8_t> image;
    try {
        // Zero filling gives defined values to the part that a short file never reaches.
        image.assign(static_cast<size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        ThrowDecoderError(PIC_ERR_NO_MEMORY, "Out of memory.");
    }
    // Run-length data; a file that ends early keeps what was read (the rest stays black).
    size_t filled = 0;
    // Records that the data ended early; a palette behind the pixels cannot be read then.
    bool cut = false;
    while (filled < image.size()) {
        if (source.GetRemaining() == 0) {
            cut = true;
            break;
        }
        const uint8_t b = source.ReadByte();
        // Two set top bits mark a run whose length is in the low six bits: 0xC5 0x07 gives five
        // bytes of 7. Other bytes stand for themselves, so a single 0xFF is stored as 0xC1 0xFF.
        // Runs may cross line ends, as the buffer holds the whole picture.
        if ((b & 0xC0) == 0xC0) {
            const size_t count = b & 0x3F;
            if (source.GetRemaining() == 0) {
                cut = true;
                break;
            }
            const uint8_t value = source.ReadByte();
            // Tested before the fill, which would otherwise run past the buffer. A count of 0
            // consumes its value byte and adds nothing.
            if (count > image.size() - filled) ThrowDecoderError(PIC_ERR_LIMIT, "repeat count spans end of image.");
            std::memset(&image[filled], value, count);
            filled += count;
        } else {
            image[filled++] = b;
        }
    }

    // File colours are red, green, blue, while the entries are filled blue first. Those not set
    // below stay zero, so any 8-bit index has an entry.
    PicPaletteEntry palette[256] = {};
    for (int i = 0; i < 16; ++i)
        palette[i] = {h.palette[3 * i + 2], h.palette[3 * i + 1], h.palette[3 * i], 255};
    if (h.bitsPerPixel == 8 && h.planes == 1) {
        if (cut) {
            // The palette at the end is lost with the data: grey levels stand in.
            for (int i = 0; i < 256; ++i)
                palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255};
        } else {
            // One byte separates the pixel data from the palette of 256 colours at 3 bytes each,
            // 768 in all. It is read from where the pixels ended.
            source.Skip(1);
            const uint8_t* p = source.Read(768);
            for (int i = 0; i < 256; ++i) palette[i] = {p[3 * i + 2], p[3 * i + 1], p[3 * i], 255};
        }
    } else if (h.bitsPerPixel == 1 && h.planes == 1) {
        // One-plane, 1-bit pictures are shown in black and white, whatever colours the header
        // holds.
        palette[0] = {0, 0, 0, 255};
        palette[1] = {255, 255, 255, 255};
    }

    // One line of palette indices, reused for every row.
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    const size_t bpl = h.bytesPerLine;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = &image[lineBytes * static_cast<size_t>(y)];
        uint8_t* d = bmp.GetLine(y);
        // The planes hold red, green and blue in this order, each bpl bytes long including any
        // padding, and are written as blue, green, red.
        if (h.bitsPerPixel == 8 && h.planes == 3) {
            for (int32_t x = 0; x < width; ++x, d += 4) {
                d[0] = row[2 * bpl + x];
                d[1] = row[bpl + x];
                d[2] = row[x];
                d[3] = 255;
            }
            continue;
        }
        if (h.planes == 1) {
            const int bits = h.bitsPerPixel;
            const int mask = (1 << bits) - 1;
            for (int32_t x = 0; x < width; ++x) {
                // Pixels are packed from the high bits down. With 2 bits, x = 5 starts at bit 10:
                // byte 1, shifted right by 8 - 2 - 2 = 4.
                const size_t bit = static_cast<size_t>(x) * bits;
                indices[static_cast<size_t>(x)] =
                    bits == 8 ? row[x] : static_cast<uint8_t>((row[bit / 8] >> (8 - bits - bit % 8)) & mask);
            }
        } else {
            if (h.planes > 4) ThrowDecoderError(PIC_ERR_LIMIT, "Can't handle more than 4 planes.");
            // The header check lets 2 and 4 bits with 3 planes through; they are refused here
            // because the loop below reads one bit per plane.
            if (h.bitsPerPixel > 1) ThrowDecoderError(PIC_ERR_LIMIT, "Can't handle more than 1 bit per pixel.");
            // The planes are combined with OR, so bits of the previous line must be cleared.
            std::fill(indices.begin(), indices.end(), 0);
            // Plane p supplies bit p of the index: a pixel set in planes 0 and 2 gets index 5.
            // Four planes reach 15, the last of the header's colours.
            for (int p = 0; p < h.planes; ++p) {
                const uint8_t* plane = row + bpl * static_cast<size_t>(p);
                for (int32_t x = 0; x < width; ++x)
                    if (plane[x / 8] & (0x80 >> (x % 8))) indices[static_cast<size_t>(x)] |= static_cast<uint8_t>(1 << p);
            }
        }
        for (int32_t x = 0; x < width; ++x, d += 4) {
            const PicPaletteEntry& e = palette[indices[static_cast<size_t>(x)]];
            d[0] = e.blue;
            d[1] = e.green;
            d[2] = e.red;
            d[3] = 255;
        }
    }
}
