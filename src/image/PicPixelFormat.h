// Named pixel layouts ("I8", "R5G6B5", "A8R8G8B8" ...) turned into channel masks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "image/PicError.h"

class PicPixelFormat : public PicObject {
public:
    // Thrown for a name that is unknown or cannot be parsed; carries the name.
    class UnsupportedPixelFormat : public PicObject {
    public:
        explicit UnsupportedPixelFormat(std::string_view name) : m_name(name) {}
        const std::string& GetName() const { return m_name; }

    private:
        std::string m_name;
    };

    // Channel tokens in their fixed order (the order of the masks and of the token search).
    enum Channel { CH_R, CH_G, CH_B, CH_A, CH_I, CH_L, CH_CBR, CH_CB, CH_CR, CH_C, CH_M, CH_Y, CH_K, CH_X, CH_COUNT };

    // The no-format value: empty name, no channels, 0 bits.
    PicPixelFormat();
    // Parses the name and appends the format to the program-wide format list; the
    // destructor takes it out again.
    explicit PicPixelFormat(std::string_view name);
    PicPixelFormat(const PicPixelFormat& other);
    PicPixelFormat& operator=(const PicPixelFormat& other);
    ~PicPixelFormat() override;

    bool operator==(const PicPixelFormat& other) const { return m_name == other.m_name; }
    bool operator!=(const PicPixelFormat& other) const { return m_name != other.m_name; }

    // The first registered format of that name; throws UnsupportedPixelFormat when none.
    static const PicPixelFormat& Lookup(std::string_view name);
    // The format named by the channel letters, each followed by totalBits / number of
    // tokens ("RGB", 24 gives "R8G8B8"), looked up.
    static const PicPixelFormat& FromChannels(std::string_view letters, uint32_t totalBits);

    const std::string& GetName() const { return m_name; }
    const char* GetNameText() const { return m_name.c_str(); }
    uint32_t GetBitsPerPixel() const { return m_bitsPerPixel; }
    uint64_t GetMask(Channel ch) const { return m_masks[ch]; }
    uint32_t GetChannelBits(Channel ch) const;
    uint32_t GetChannelShift(Channel ch) const;
    bool IsEmpty() const { return m_name.empty(); }

    // 2 ^ (bits - X bits + A bits), 0 when that power is 32 or more.
    uint32_t GetNumColors() const;
    bool IsGreyscale() const;
    bool HasAlpha() const { return m_masks[CH_A] != 0; }
    // With the flag: an X format without A gives its A twin; without: an A format gives
    // its X twin; else the same format.
    const PicPixelFormat& UseAlpha(bool flag) const;
    // A new (unregistered) format with the first "R" and "B" exchanged in the name.
    PicPixelFormat SwapRedBlue() const;

private:
    PicPixelFormat(std::string_view name, bool registerIt);
    void Parse();

    std::string m_name;
    uint32_t m_bitsPerPixel = 0;
    uint64_t m_masks[CH_COUNT] = {};
    bool m_registered = false;
};

// True for 32 bits per pixel with blue in the low byte, then green and red: the layout the
// filters and encoders work on directly.
bool IsBGRA32(const PicPixelFormat& f);

// Shorthand for a lookup by name.
inline const PicPixelFormat& PicFormat(std::string_view name) { return PicPixelFormat::Lookup(name); }
