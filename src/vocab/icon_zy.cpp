// The device's own icon format: an 18-byte header ("ZY", 4 free bytes, width, height and
// the length of the pixel data, little-endian) and 8-bit palette pixels in the codes of the
// BMP run-length compression, bottom row first. Decoding is bounded by the end of the data
// and by the caller's buffer: a damaged picture fails, it never reads or writes outside.
#include <cstring>
#include <vector>

#include "icon.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"

namespace vocab {

namespace {

constexpr size_t kZyHeader = 18;
constexpr size_t kBmpHeader = 1078;
constexpr uint32_t kMaxZySide = 65535;

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Decodes into a buffer whose stride is a multiple of 4, as the format's end-of-row code
// assumes (it aligns the position to 4 bytes from the buffer start).
int decode_aligned(const uint8_t* data, size_t size, uint8_t* pixels, int height, size_t stride) {
    const int64_t total = static_cast<int64_t>(stride) * height;
    const int64_t row = static_cast<int64_t>(stride);
    int64_t pos = static_cast<int64_t>(height - 1) * row;
    size_t at = kZyHeader;
    for (;;) {
        if (at + 2 > size) return 0;   // no end code before the end of the data
        const uint8_t n = data[at], v = data[at + 1];
        at += 2;
        if (n) {
            // A run: inside the buffer and inside its row.
            if (pos < 0 || pos + n > total || (pos % row) + n > row) return 0;
            memset(pixels + pos, v, n);
            pos += n;
            continue;
        }
        if (v == 0) {
            pos = (pos + 3) & ~int64_t{3};
            if (pos > total) return 0;
            pos -= 2 * row;
            continue;
        }
        if (v == 1 || v == 2) return 1;
        // A literal of v pixels and a pad byte when v is odd.
        const size_t bytes = static_cast<size_t>(v) + (v & 1);
        if (pos < 0 || pos + v > total || (pos % row) + v > row || bytes > size - at) return 0;
        memcpy(pixels + pos, data + at, v);
        pos += v;
        at += bytes;
    }
}

}  // namespace

int DrawZyIcon(const uint8_t* data, size_t size, uint8_t* pixels, int width, int height, size_t stride) {
    if (!data || !pixels || size < kZyHeader || data[0] != 'Z' || data[1] != 'Y') return 0;
    if (width <= 0 || height <= 0 || stride < static_cast<size_t>(width)) return 0;
    if (ReadLE32(data + 6) != static_cast<uint32_t>(width) || ReadLE32(data + 10) != static_cast<uint32_t>(height))
        return 0;
    if (stride % 4 == 0) return decode_aligned(data, size, pixels, height, stride);
    // The caller's rows are not 4-byte aligned: decode aside and copy the rows.
    const size_t aligned = (static_cast<size_t>(width) + 3) & ~size_t{3};
    std::vector<uint8_t> aside(aligned * static_cast<size_t>(height));
    if (!decode_aligned(data, size, aside.data(), height, aligned)) return 0;
    for (int y = 0; y < height; ++y)
        memcpy(pixels + stride * static_cast<size_t>(y), aside.data() + aligned * static_cast<size_t>(y),
               static_cast<size_t>(width));
    return 1;
}

int DecodeZyPicture(const uint8_t* data, size_t size, int width, int height, uint8_t* pixels, size_t stride) {
    return DrawZyIcon(data, size, pixels, width, height, stride);
}

int DrawSetZyIcon(const IconRef& ref, int size, uint8_t* pixels) {
    if (size < 0 || size >= kIconSizes || ref.set < 0 || ref.set >= kIconSets || ref.record[9] == 0) return 0;
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!IconRefData(ref, size, &data, &length)) return 0;
    const ui::IconDims& dims = ui::IconSizes[size];
    const size_t stride = (static_cast<size_t>(dims.width) + 3) & ~size_t{3};
    if (DrawZyIcon(data, length, pixels, dims.width, dims.height, stride)) return 1;
    plat::trace("icons", "%.9s: not a %dx%d icon in the device's format, or damaged",
                reinterpret_cast<const char*>(ref.record), dims.width, dims.height);
    return 0;
}

std::vector<uint8_t> EncodeZyIcon(const uint8_t* pixels, int width, int height, size_t stride) {
    std::vector<uint8_t> out(kZyHeader, 0);
    out[0] = 'Z';
    out[1] = 'Y';
    put32(out, 6, static_cast<uint32_t>(width));
    put32(out, 10, static_cast<uint32_t>(height));
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* line = pixels + stride * static_cast<size_t>(y);
        int x = 0;
        while (x < width) {
            int run = 1;
            while (x + run < width && run < 255 && line[x + run] == line[x]) ++run;
            if (run >= 2) {
                out.push_back(static_cast<uint8_t>(run));
                out.push_back(line[x]);
                x += run;
                continue;
            }
            // A literal up to the next pair of equal pixels; shorter than 3 goes as runs of 1.
            int lit = 1;
            while (x + lit < width && lit < 255 && !(x + lit + 1 < width && line[x + lit] == line[x + lit + 1])) ++lit;
            if (lit < 3) {
                for (int i = 0; i < lit; ++i) {
                    out.push_back(1);
                    out.push_back(line[x + i]);
                }
            } else {
                out.push_back(0);
                out.push_back(static_cast<uint8_t>(lit));
                out.insert(out.end(), line + x, line + x + lit);
                if (lit & 1) out.push_back(0);
            }
            x += lit;
        }
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(0);
    out.push_back(1);
    put32(out, 14, static_cast<uint32_t>(out.size() - kZyHeader));
    return out;
}

int ZyIconToBmp(const uint8_t* data, size_t size, std::vector<uint8_t>* bmp) {
    if (!data || !bmp || size < kZyHeader || data[0] != 'Z' || data[1] != 'Y') return 0;
    const uint32_t width = ReadLE32(data + 6), height = ReadLE32(data + 10), length = ReadLE32(data + 14);
    // The header must agree with the file: a real size and pixel data that the file holds.
    if (width == 0 || height == 0 || width > kMaxZySide || height > kMaxZySide || length == 0 ||
        length > size - kZyHeader) {
        plat::trace("icons", "icon header (%ux%u, %u bytes) does not fit a file of %zu bytes", width, height, length,
                    size);
        return 0;
    }
    std::vector<uint8_t>& out = *bmp;
    out.assign(kBmpHeader, 0);
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, length + kBmpHeader);
    put32(out, 10, kBmpHeader);
    put32(out, 14, 40);
    put32(out, 18, width);
    put32(out, 22, height);
    put16(out, 26, 1);
    put16(out, 28, 8);
    put32(out, 30, 1);   // run-length, 8 bits
    put32(out, 34, length);
    put32(out, 46, 256);
    // The display palette in file order: blue, green, red, reserved.
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t colour = ui::Palette256[i];   // red in the low byte
        out[54 + 4 * i] = static_cast<uint8_t>(colour >> 16);
        out[54 + 4 * i + 1] = static_cast<uint8_t>(colour >> 8);
        out[54 + 4 * i + 2] = static_cast<uint8_t>(colour);
    }
    out.insert(out.end(), data + kZyHeader, data + kZyHeader + length);
    return 1;
}

}  // namespace vocab
