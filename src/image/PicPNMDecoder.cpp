// Decodes portable pixmaps and greymaps, in text (P2, P3) and binary (P5, P6) form, scaling
// samples to 8 bits.
#include "image/PicPNMDecoder.h"

#include <string>

#include "image/PicTrace.h"

namespace {
// Turns text or binary portable maps into 8-bit samples, stored as 32-bit pixels for colour and
// 8-bit pixels for grey. ReadHeader has to run first: it fills m_header and leaves the source just
// behind the byte that ended the maximum value. ReadPixels then takes whole binary rows from
// there, or reads text samples one by one through SkipSpace and ReadNumber. The text parsing
// shares m_current, a byte already taken from the source but not yet used up, so a direct read in
// between would lose the place.
bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// Low enough that one more digit cannot overflow before the check: 134217727 * 10 + 9 is
// 1342177279, which still fits an int32_t.
constexpr int32_t kMaxNumber = 0x7FFFFFF;
}  // namespace

void PicPortableMapDecoder::Fail(const char* what) const {
    std::string text = std::string(m_colour ? "PPM decoder: " : "PGM decoder: ") + what;
    ThrowDecoderError(PIC_ERR_BAD_DATA, text.c_str());
}

// Expects the first digit in m_current and leaves the byte after the last digit there. For "255"
// and a line break it returns 255 with the line break already consumed, which in a binary file
// puts the source on the first pixel byte.
int32_t PicPortableMapDecoder::ReadNumber(PicInput& source) {
    int32_t value = 0;
    while (IsDigit(m_current)) {
        value = value * 10 + (m_current - '0');
        if (value > kMaxNumber) Fail("Number too large in file.");
        if (source.GetRemaining() == 0) {
            // A number may end the file.
            m_current = ' ';
            break;
        }
        m_current = source.ReadByte();
    }
    return value;
}

void PicPortableMapDecoder::ReadHeader(PicInput& source) {
    PicTraceLog(2, m_colour ? "Decoding PPM.\n" : "Decoding PGM.\n");
    const uint8_t* magic = source.Read(2);
    Header& h = m_header;
    h = Header{};
    m_skippedSpace = false;
    if (magic[0] == 'P' && m_colour && (magic[1] == '3' || magic[1] == '6')) {
        h.kind = magic[1] == '6' ? 1 : 0;
    } else if (magic[0] == 'P' && !m_colour && (magic[1] == '2' || magic[1] == '5')) {
        h.kind = magic[1] == '5' ? 1 : 0;
    } else {
        ThrowDecoderError(PIC_ERR_BAD_DATA, m_colour ? "PPM decoder: Is not the correct identifier P3 or P6."
                                                     : "PGM decoder: Is not the correct identifier P5 or P2.");
    }
    int32_t numbers[3] = {0, 0, 0};
    int found = 0;
    m_current = source.ReadByte();
    while (found < 3) {
        // The comment loop stops on the line break itself, which the next pass then consumes as a
        // space.
        if (m_current == '#') {
            do {
                m_current = source.ReadByte();
            } while (m_current != '\r' && m_current != '\n');
        } else if (IsDigit(m_current)) {
            numbers[found++] = ReadNumber(source);
        } else if (IsSpace(m_current)) {
            m_current = source.ReadByte();
        } else {
            Fail("Bad character in header.");
        }
    }
    h.width = numbers[0];
    h.height = numbers[1];
    h.maxValue = numbers[2];
    // Samples above 255 take two bytes in binary files and are scaled down.
    if (h.maxValue > 65535) Fail("Maximum value out of range.");
    // Scale divides by this value, so zero must not get through.
    if (h.maxValue <= 0) h.maxValue = 255;
    SetImageInfo(h.width, h.height, 0, 0, PicFormat(m_colour ? "X8R8G8B8" : "L8"));
}

// Returns at once when m_current already holds something other than a blank or '#', so it can be
// called before each sample.
void PicPortableMapDecoder::SkipSpace(PicInput& source) {
    for (;;) {
        if (IsSpace(m_current)) {
            m_current = source.ReadByte();
        } else if (m_current == '#') {
            do {
                m_current = source.ReadByte();
            } while (m_current != '\r' && m_current != '\n');
        } else {
            return;
        }
    }
}

uint8_t PicPortableMapDecoder::Scale(uint32_t value) const {
    const uint32_t maxValue = static_cast<uint32_t>(m_header.maxValue);
    // Clamping comes before the multiplication: a text sample can be as large as kMaxNumber, and
    // that times 255 would overflow 32 bits.
    if (value > maxValue) value = maxValue;
    if (maxValue == 255) return static_cast<uint8_t>(value);
    // Rounds down: with a maximum of 15, a sample of 7 gives 7 * 255 / 15 = 119.
    return static_cast<uint8_t>(value * 255 / maxValue);
}

void PicPortableMapDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_pSource) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    PicInput& source = *m_pSource;
    const Header& h = m_header;
    CheckBitmap(bmp, m_colour ? 32 : 8);
    if (h.kind != 0 && h.kind != 1)
        ThrowDecoderError(PIC_ERR_BAD_DATA, m_colour ? "Unknown PPM image type." : "Unknown PGM image type.");
    const int32_t width = h.width;
    const int32_t height = h.height;
    const uint32_t channels = m_colour ? 3 : 1;
    const uint32_t sampleBytes = h.maxValue > 255 ? 2 : 1;
    uint32_t sample[3] = {0, 0, 0};
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = bmp.GetLine(y);
        const uint8_t* row = nullptr;
        if (h.kind == 1) row = source.Read(static_cast<uint32_t>(width) * channels * sampleBytes);
        for (int32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < channels; ++c) {
                if (h.kind == 1) {
                    // Two-byte samples are stored high byte first, so 0x12 0x34 gives 0x1234.
                    sample[c] = sampleBytes == 2 ? static_cast<uint32_t>((row[0] << 8) | row[1]) : row[0];
                    row += sampleBytes;
                } else {
                    SkipSpace(source);
                    if (!IsDigit(m_current)) Fail("Bad character in pixel data.");
                    sample[c] = static_cast<uint32_t>(ReadNumber(source));
                }
            }
            if (m_colour) {
                // The file holds red, green, blue, while the bitmap wants blue first and an opaque
                // fourth byte.
                d[4 * x] = Scale(sample[2]);
                d[4 * x + 1] = Scale(sample[1]);
                d[4 * x + 2] = Scale(sample[0]);
                d[4 * x + 3] = 255;
            } else {
                d[x] = Scale(sample[0]);
            }
        }
    }
}
