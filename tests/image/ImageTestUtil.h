// Helpers shared by the image library's tests: byte builders for crafted files, bitmap
// helpers, and the temporary folder and host files of tests/support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "image/PicDispatchDecoder.h"
#include "image/PicError.h"
#include "image/PicImage.h"
#include "support/temp_folder.h"

namespace imgtest {

using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

// Builds a file byte by byte.
class Bytes {
public:
    Bytes& u8(uint32_t v) {
        data.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& le16(uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& le32(uint32_t v) { return le16(v).le16(v >> 16); }
    Bytes& be16(uint32_t v) { return u8(v >> 8).u8(v); }
    Bytes& be32(uint32_t v) { return be16(v >> 16).be16(v); }
    Bytes& str(const std::string& s) {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(std::initializer_list<uint8_t> b) {
        data.insert(data.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& b) {
        data.insert(data.end(), b.begin(), b.end());
        return *this;
    }
    Bytes& fill(size_t n, uint8_t v = 0) {
        data.insert(data.end(), n, v);
        return *this;
    }
    size_t size() const { return data.size(); }
    // Overwrites a big-endian or little-endian 32-bit value at a place.
    void put_be32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
    void put_le32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    std::vector<uint8_t> data;
};

struct BGRA {
    uint8_t b, g, r, a;
    bool operator==(const BGRA& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& os, const BGRA& p) {
    return os << "BGRA(" << int(p.b) << "," << int(p.g) << "," << int(p.r) << "," << int(p.a) << ")";
}

inline BGRA Pixel32(const PicImage& bmp, int x, int y) {
    const uint8_t* p = bmp.GetLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

inline uint8_t Index8(const PicImage& bmp, int x, int y) { return bmp.GetLine(y)[x]; }

inline uint16_t Word16(const PicImage& bmp, int x, int y) {
    const uint8_t* p = bmp.GetLine(y) + 2 * x;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Colour of a pixel of any bitmap as blue, green, red, alpha.
inline BGRA ColourAt(const PicImage& bmp, int x, int y) {
    std::vector<uint8_t> line(static_cast<size_t>(bmp.GetWidth()) * 4);
    PicReadLineBGRA(bmp.GetPixelFormat(), bmp.GetPalette(), bmp.GetLine(y), bmp.GetWidth(), line.data());
    return {line[4 * x], line[4 * x + 1], line[4 * x + 2], line[4 * x + 3]};
}

// A 32-bit bitmap filled by a function of the place.
inline void Fill32(PicPixelImage& bmp, int w, int h, const char* format, const std::function<BGRA(int, int)>& f) {
    bmp.Create(w, h, PicFormat(format));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BGRA p = f(x, y);
            uint8_t* d = bmp.GetLine(y) + 4 * x;
            d[0] = p.b;
            d[1] = p.g;
            d[2] = p.r;
            d[3] = p.a;
        }
}

// Set while ExpectPicError runs a call that is meant to fail.
inline int& ExpectingError() {
    static thread_local int depth = 0;
    return depth;
}

// Decodes a block of memory with a dispatcher into the format (empty: the picture's own).
// An unexpected library error fails the test with its message.
inline void Decode(const std::vector<uint8_t>& file, PicPixelImage& bmp, const char* format = "") {
    PicDispatchDecoder decoder(0);
    try {
        decoder.DecodeMemory(file.data(), static_cast<uint32_t>(file.size()), bmp, PicFormat(format));
    } catch (const PicTextException& e) {
        if (!ExpectingError()) ADD_FAILURE() << "decode failed: " << e.GetCode() << " " << e.GetMessage();
        throw;
    }
}

// Runs the call and expects a PicTextException with the code whose message holds the text; a
// failure names the line of the test that called it (the ExpectPicError macro below).
inline void ExpectPicErrorAt(const char* file, int line, const std::function<void()>& call, int code,
                             const std::string& text = "") {
    testing::ScopedTrace trace(file, line, "called here");
    struct Expecting {
        Expecting() { ++ExpectingError(); }
        ~Expecting() { --ExpectingError(); }
    } expecting;
    try {
        call();
        ADD_FAILURE() << "no exception (expected code " << code << " \"" << text << "\")";
    } catch (const PicTextException& e) {
        EXPECT_EQ(e.GetCode(), code) << e.GetMessage();
        if (!text.empty()) {
            EXPECT_NE(std::string(e.GetMessage()).find(text), std::string::npos) << e.GetMessage();
        }
    }
}
#define ExpectPicError(...) ExpectPicErrorAt(__FILE__, __LINE__, __VA_ARGS__)

}  // namespace imgtest
