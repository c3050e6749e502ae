// Decodes IFF-85 pictures: the FORM chunks of ILBM (bit planes, hold-and-modify) and PBM
// (chunky) files, with their compressed rows.
#include "image/PicIFF85Decoder.h"

#include <cstring>
#include <vector>

#include "image/PicTrace.h"

namespace {
// Codes are compared as numbers in the byte order that ReadBE32 yields; FORM is 0x464F524D.
constexpr uint32_t kForm = MakeFourCC('F', 'O', 'R', 'M');
constexpr uint32_t kIlbm = MakeFourCC('I', 'L', 'B', 'M');
// Codes have four characters, so the shorter name is filled up with a space.
constexpr uint32_t kPbm = MakeFourCC('P', 'B', 'M', ' ');
constexpr uint32_t kBmhd = MakeFourCC('B', 'M', 'H', 'D');
constexpr uint32_t kCmap = MakeFourCC('C', 'M', 'A', 'P');
constexpr uint32_t kCamg = MakeFourCC('C', 'A', 'M', 'G');
constexpr uint32_t kBody = MakeFourCC('B', 'O', 'D', 'Y');
}  // namespace

// Walks the chunks up to BODY, gathering header, colour map and mode, then checks them together.
// The source is left at the first body byte, where ReadPixels takes over.
void PicIFF85Decoder::ReadHeader(PicInput& source) {
    PicTraceLog(2, "Decoding IFF-85 header.\n");
    const uint8_t* peek = source.Peek(4);
    if (MakeFourCC(static_cast<char>(peek[0]), static_cast<char>(peek[1]), static_cast<char>(peek[2]),
                   static_cast<char>(peek[3])) != kForm)
        ThrowDecoderError(PIC_ERR_WRONG_FORMAT, "File is not a single-form IFF.");
    source.ReadBE32();
    // The stored length does not count the 8 bytes of code and length before it. The sum is held
    // in 64 bits so that a length near the 32-bit limit does not wrap.
    const uint64_t formEnd = static_cast<uint64_t>(source.ReadBE32()) + 8;
    m_formType = source.ReadBE32();
    if (m_formType == kPbm)
        PicTraceLog(2, "Form type: PBM\n");
    else if (m_formType == kIlbm)
        PicTraceLog(2, "Form type: ILBM\n");
    else
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Unknown form type.");
    // Clears what an earlier picture may have left, since CAMG is optional and a colour map may
    // fill only part of the table.
    m_camg = 0;
    m_paletteEntries = 0;
    std::memset(m_palette, 0, sizeof m_palette);
    bool haveHeader = false, haveMap = false, haveBody = false;
    uint32_t bodyLength = 0, bodyStart = 0;
    // The FORM code, its length and the form type take the first 12 bytes.
    uint64_t offset = 12;
    while (offset + 8 <= formEnd) {
        const uint32_t code = source.ReadBE32();
        const uint32_t length = source.ReadBE32();
        if (code == kBmhd) {
            // The fields read below add up to exactly 20 bytes, so even those not used later must
            // be read to reach the next chunk.
            if (length != 20) ThrowDecoderError(PIC_ERR_BAD_DATA, "Unexpected header size.");
            BitmapHeader& b = m_bmhd;
            b.width = source.ReadBE16();
            b.height = source.ReadBE16();
            b.x = static_cast<int16_t>(source.ReadBE16());
            b.y = static_cast<int16_t>(source.ReadBE16());
            b.planes = source.ReadByte();
            b.masking = source.ReadByte();
            b.compression = source.ReadByte();
            b.pad = source.ReadByte();
            b.transparentColour = source.ReadBE16();
            b.xAspect = source.ReadByte();
            b.yAspect = source.ReadByte();
            b.pageWidth = static_cast<int16_t>(source.ReadBE16());
            b.pageHeight = static_cast<int16_t>(source.ReadBE16());
            static const char* const kMasking[] = {"No masking.\n", "Has mask plane.\n", "Has transparent colour.\n",
                                                   "Lasso"};
            // Must come before the lookup, as kMasking has entries for 0 to 3 only.
            if (b.masking > 3) ThrowDecoderError(PIC_ERR_BAD_DATA, "Unknown masking technique.");
            PicTraceLog(2, kMasking[b.masking]);
            if (b.compression == 0)
                PicTraceLog(2, "No compression.\n");
            else if (b.compression == 1)
                PicTraceLog(2, "Byte run encoding.\n");
            else
                ThrowDecoderError(PIC_ERR_BAD_DATA, "Unknown compression method.");
            haveHeader = true;
        } else if (code == kCmap) {
            const uint8_t* p = source.Read(length);
            // The full count is kept for the check against the number of planes, though at most
            // 256 entries are stored. The file holds red, green, blue; the entries hold blue,
            // green, red, alpha.
            m_paletteEntries = length / 3;
            for (uint32_t i = 0; i < m_paletteEntries && i < 256; ++i)
                m_palette[i] = {p[3 * i + 2], p[3 * i + 1], p[3 * i], 255};
            haveMap = true;
        } else if (code == kCamg) {
            if (length != 4) ThrowDecoderError(PIC_ERR_BAD_DATA, "Unexpected CAMG size.");
            m_camg = source.ReadBE32();
        } else if (code == kBody) {
            bodyLength = length;
            bodyStart = source.GetBytesRead();
            haveBody = true;
            // Chunks after the body are not read, so a colour map has to come before it.
            break;
        } else {
            source.Skip(length);
        }
        // A chunk of length 5 moves the offset by 14: 8 for its header, 5 for its data and 1 for
        // the pad byte.
        offset += 8 + static_cast<uint64_t>(length);
        // Chunks of odd length are followed by a pad byte.
        if (length & 1) {
            source.Skip(1);
            ++offset;
        }
    }
    if (!haveHeader) ThrowDecoderError(PIC_ERR_BAD_DATA, "Header not found.");
    const BitmapHeader& b = m_bmhd;
    // Up to 8 planes index a colour map; deep pictures hold 8 bits of red, green, blue (and
    // alpha) in 24 (32) planes. Other depths (direct colour of 5 bits a component and the
    // like) would come out as garbage and are refused.
    if (b.planes == 0 || (b.planes > 8 && b.planes != 24 && b.planes != 32))
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Unexpected number of planes.");
    if (m_formType == kPbm && b.planes != 8) ThrowDecoderError(PIC_ERR_BAD_DATA, "Unexpected number of planes.");
    if (!haveMap && b.planes <= 8) ThrowDecoderError(PIC_ERR_BAD_DATA, "Palette not found.");
    if (!haveBody) ThrowDecoderError(PIC_ERR_BAD_DATA, "Body not found.");
    // Hold-and-modify uses two planes for control, so at least a third is needed to carry data.
    if (IsHam() && (b.planes < 3 || b.planes > 8)) ThrowDecoderError(PIC_ERR_BAD_DATA, "Unexpected number of planes.");

    // Each plane row is padded to whole 16-bit words: a width of 320 takes 40 bytes, a width of 17
    // takes 4.
    m_planeRow = ((static_cast<uint32_t>(b.width) + 15) / 16) * 2;
    if (m_formType == kPbm)
        m_rowSize = (static_cast<uint32_t>(b.width) + 1) & ~1u;
    else
        m_rowSize = m_planeRow * (b.planes + (b.masking == 1 ? 1u : 0u));
    // Only an uncompressed body has a size that follows from the dimensions.
    if (b.compression == 0 && static_cast<uint64_t>(b.height) * m_rowSize != bodyLength)
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Unexpected body size.");
    if (static_cast<uint64_t>(bodyStart) + bodyLength > formEnd)
        ThrowDecoderError(PIC_ERR_BAD_DATA, "Body extends beyond form.");
    // The two control planes do not take part in the palette index, so 6 planes in hold-and-modify
    // allow 16 colours. The test against 32 below avoids a shift by the full width of the type,
    // which is undefined.
    const uint32_t mapBits = IsHam() ? b.planes - 2u : b.planes;
    if (mapBits < 32 && m_paletteEntries > (1u << mapBits)) ThrowDecoderError(PIC_ERR_BAD_DATA, "Too many CMAP entries.");

    const char* format = "X8R8G8B8";
    // Hold-and-modify makes colours that are not in the palette, and a transparent colour is
    // delivered through alpha, so neither can stay indexed.
    if (b.planes <= 8 && !IsHam() && b.masking != 2)
        format = "I8";
    else if (b.masking == 2)
        format = "A8R8G8B8";
    SetImageInfo(b.width, b.height, 0, 0, PicFormat(format));
}

// Delivers one row of m_rowSize bytes, unpacking byte runs if the body is compressed. Rows follow
// each other in the source, so they must be read in order.
void PicIFF85Decoder::ReadRow(PicInput& source, uint8_t* row) {
    if (m_bmhd.compression != 1) {
        std::memcpy(row, source.Read(m_rowSize), m_rowSize);
        return;
    }
    uint32_t done = 0;
    while (done < m_rowSize) {
        const int8_t n = static_cast<int8_t>(source.ReadByte());
        // A count byte of 0 to 127 is followed by that many bytes plus one to copy: 2 means three
        // literal bytes.
        if (n >= 0) {
            const uint32_t count = static_cast<uint32_t>(n) + 1;
            const uint8_t* p = source.Read(count);
            // A run that reaches past the row is still consumed in full from the source, but only
            // the part that fits is stored.
            const uint32_t copy = count < m_rowSize - done ? count : m_rowSize - done;
            std::memcpy(row + done, p, copy);
            done += copy;
        } else if (n != -128) {
            // A negative count repeats the next byte 1 - n times: 0xFD is -3 and gives four
            // copies. The value -128 is skipped and produces nothing.
            const uint32_t count = 1u - static_cast<uint32_t>(static_cast<int32_t>(n));
            const uint8_t value = source.ReadByte();
            const uint32_t copy = count < m_rowSize - done ? count : m_rowSize - done;
            std::memset(row + done, value, copy);
            done += copy;
        }
    }
}

// Relies on the fields ReadHeader filled in and on the source still standing at the start of the
// body.
void PicIFF85Decoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_pSource) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    PicInput& source = *m_pSource;
    PicTraceLog(2, "Decoding IFF-85 body.\n");
    const BitmapHeader& b = m_bmhd;
    const bool indexed = m_info.GetPixelFormat().GetBitsPerPixel() == 8;
    CheckBitmap(bmp, indexed ? 8 : 32);
    if (indexed) bmp.SetPalette(m_palette);
    const int32_t width = b.width;
    const uint32_t planes = b.planes;
    // The extra byte keeps the buffer from being empty when the width is 0, so that row[0] still
    // exists.
    std::vector<uint8_t> row(m_rowSize + 1);
    std::vector<uint32_t> chunky(static_cast<size_t>(width));
    const bool ham = IsHam();
    // With 6 planes there are 4 data bits, shifted left by 4 to fill a byte; with 8 planes there
    // are 6, shifted by 2.
    const uint32_t hamData = planes - 2;
    const uint32_t hamShift = ham ? 8 - hamData : 0;
    for (int32_t y = 0; y < b.height; ++y) {
        ReadRow(source, row.data());
        if (m_formType == kPbm) {
            for (int32_t x = 0; x < width; ++x) chunky[static_cast<size_t>(x)] = row[static_cast<size_t>(x)];
        } else {
            std::fill(chunky.begin(), chunky.end(), 0u);
            // Gathers bit p of each pixel from plane p. Pixel 10 is found in byte 1 under the mask
            // 0x20. A mask plane was read with the row, but the loop stops before it.
            for (uint32_t p = 0; p < planes; ++p) {
                const uint8_t* plane = &row[p * m_planeRow];
                for (int32_t x = 0; x < width; ++x)
                    if (plane[x / 8] & (0x80 >> (x % 8))) chunky[static_cast<size_t>(x)] |= 1u << p;
            }
        }
        uint8_t* d = bmp.GetLine(y);
        if (indexed) {
            for (int32_t x = 0; x < width; ++x) d[x] = static_cast<uint8_t>(chunky[static_cast<size_t>(x)]);
            continue;
        }
        std::memset(d, 0, static_cast<size_t>(width) * 4);
        // Each row starts from opaque black, so held components never carry over from the row
        // above.
        uint8_t previous[4] = {0, 0, 0, 255};
        for (int32_t x = 0; x < width; ++x, d += 4) {
            const uint32_t v = chunky[static_cast<size_t>(x)];
            if (ham) {
                // The top two bits choose what changes and the other components are held. With 6
                // planes the value 0x2A has control 2 and data 10, so red becomes 0xA0 while blue
                // and green stay.
                const uint32_t control = v >> hamData;
                const uint32_t data = v & ((1u << hamData) - 1);
                const uint8_t level = static_cast<uint8_t>(data << hamShift);
                switch (control) {
                    case 0:
                        // Copies a whole entry, which relies on its four bytes lying in the
                        // pixel's order of blue, green, red, alpha.
                        std::memcpy(previous, &m_palette[data], 4);
                        break;
                    case 1:
                        previous[0] = level;
                        break;
                    case 2:
                        previous[2] = level;
                        break;
                    default:
                        previous[1] = level;
                        break;
                }
                std::memcpy(d, previous, 4);
            } else if (planes <= 8) {
                const PicPaletteEntry& e = m_palette[v & 0xFF];
                d[0] = e.blue;
                d[1] = e.green;
                d[2] = e.red;
                // Transparency is decided by the index, not the colour, so another entry of the
                // same colour stays opaque.
                d[3] = (b.masking == 2 && v == b.transparentColour) ? 0 : 255;
            } else {
                // Deep pictures: planes 0 to 7 red, 8 to 15 green, 16 to 23 blue, 24 to 31 alpha.
                d[0] = static_cast<uint8_t>(v >> 16);
                d[1] = static_cast<uint8_t>(v >> 8);
                d[2] = static_cast<uint8_t>(v);
                // With 24 planes there are no alpha bits, so the pixel is made opaque.
                d[3] = planes >= 32 ? static_cast<uint8_t>(v >> 24) : 255;
            }
        }
    }
}
