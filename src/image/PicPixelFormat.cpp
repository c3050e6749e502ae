// Pixel formats: the registered named layouts, parsing a name such as "A8R8G8B8" into channel
// masks, and the channel bits and shifts.
#include "image/PicPixelFormat.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace {

// Turns format names into channel masks and keeps a list of registered formats that can be found
// by name. A constructor parses its name first and then, if asked to, enters the object's address
// in the list. Lookup builds the static formats on first use and returns a reference to a
// registered object, valid for as long as that object lives. FromChannels and UseAlpha compose a
// name and go through Lookup, so they can only return formats that are registered.
const char* const kTokens[PicPixelFormat::CH_COUNT] = {"R", "G", "B", "A", "I", "L", "Cbr", "Cb", "Cr", "C", "M", "Y", "K", "X"};

// Created during the constructor of the first registered static format, so it is destroyed after
// the static formats, whose destructors still use it.
std::vector<PicPixelFormat*>& FormatList() {
    static std::vector<PicPixelFormat*> list;
    return list;
}

// The named static formats, registered first and in this order.
const PicPixelFormat* StaticFormats() {
    // The elements are constructed in place, so the addresses they register are their final ones.
    // Coming first in the list, they win over formats registered later under the same name.
    static const PicPixelFormat formats[] = {
        PicPixelFormat(""),         PicPixelFormat("L1"),       PicPixelFormat("I8"),       PicPixelFormat("L8"),
        PicPixelFormat("I16"),      PicPixelFormat("L16"),      PicPixelFormat("X1R5G5B5"), PicPixelFormat("A1R5G5B5"),
        PicPixelFormat("R5G6B5"),   PicPixelFormat("R8G8B8"),   PicPixelFormat("A8R8G8B8"), PicPixelFormat("X8R8G8B8"),
        PicPixelFormat("R16G16B16"), PicPixelFormat("B5G5R5X1"), PicPixelFormat("B5G5R5A1"), PicPixelFormat("B5G6R5"),
        PicPixelFormat("B8G8R8"),   PicPixelFormat("B8G8R8A8"), PicPixelFormat("B8G8R8X8"), PicPixelFormat("A8B8G8R8"),
        PicPixelFormat("X8B8G8R8"), PicPixelFormat("B16G16R16"), PicPixelFormat("L8Cbr8"),  PicPixelFormat("L8Cb8Cr8"),
    };
    return formats;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

PicPixelFormat::PicPixelFormat() : PicPixelFormat(Lookup("")) {}

PicPixelFormat::PicPixelFormat(std::string_view name) : PicPixelFormat(name, true) {}

PicPixelFormat::PicPixelFormat(std::string_view name, bool registerIt) : m_name(name) {
    // Parse throws on a bad name, so it has to run before registration; otherwise the list would
    // keep a pointer to an object that was never completed.
    Parse();
    if (registerIt) {
        FormatList().push_back(this);
        m_registered = true;
    }
}

// A copy is not entered in the list, and m_registered is left out because it belongs to the
// object, not to the format.
PicPixelFormat::PicPixelFormat(const PicPixelFormat& other)
    : PicObject(other), m_name(other.m_name), m_bitsPerPixel(other.m_bitsPerPixel) {
    std::copy(std::begin(other.m_masks), std::end(other.m_masks), m_masks);
}

// The target keeps its own registration, so a registered object that is assigned to is found under
// its new name from then on.
PicPixelFormat& PicPixelFormat::operator=(const PicPixelFormat& other) {
    if (this != &other) {
        m_name = other.m_name;
        m_bitsPerPixel = other.m_bitsPerPixel;
        std::copy(std::begin(other.m_masks), std::end(other.m_masks), m_masks);
    }
    return *this;
}

PicPixelFormat::~PicPixelFormat() {
    if (m_registered) {
        auto& list = FormatList();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// Reads pairs of channel token and bit count, the leftmost pair taking the highest bits. "R5G6B5"
// totals 16 bits: red is shifted by 16 - 5 - 0 = 11 to 0xF800, green by 16 - 6 - 5 = 5 to 0x07E0,
// and blue by 0 to 0x001F.
void PicPixelFormat::Parse() {
    struct Part {
        int channel;
        uint32_t bits;
    };
    std::vector<Part> parts;
    size_t pos = 0;
    const std::string& n = m_name;
    while (pos < n.size()) {
        size_t tokEnd = pos;
        while (tokEnd < n.size() && !IsDigit(n[tokEnd])) ++tokEnd;
        size_t numEnd = tokEnd;
        while (numEnd < n.size() && IsDigit(n[numEnd])) ++numEnd;
        std::string_view token(n.data() + pos, tokEnd - pos);
        int channel = -1;
        for (int c = 0; c < CH_COUNT; ++c)
            if (token == kTokens[c]) channel = c;
        // At most two digits are accepted, which also keeps the bit count from overflowing.
        if (channel < 0 || numEnd == tokEnd || numEnd - tokEnd > 2) throw UnsupportedPixelFormat(n);
        uint32_t bits = 0;
        for (size_t i = tokEnd; i < numEnd; ++i) bits = bits * 10 + static_cast<uint32_t>(n[i] - '0');
        if (bits == 0) throw UnsupportedPixelFormat(n);
        parts.push_back({channel, bits});
        pos = numEnd;
    }
    uint32_t total = 0;
    for (const Part& p : parts) total += p.bits;
    if (total > 64) throw UnsupportedPixelFormat(n);
    m_bitsPerPixel = total;
    uint32_t offset = 0;
    for (const Part& p : parts) {
        // Shifting a 64-bit value by 64 is undefined, so a full-width channel is handled apart.
        uint64_t ones = p.bits >= 64 ? ~0ull : ((1ull << p.bits) - 1);
        m_masks[p.channel] = ones << (total - p.bits - offset);
        offset += p.bits;
    }
}

// Compares names exactly and does not build new formats: a name Parse would accept still throws if
// nobody registered it.
const PicPixelFormat& PicPixelFormat::Lookup(std::string_view name) {
    StaticFormats();
    for (const PicPixelFormat* f : FormatList())
        if (f->m_name == name) return *f;
    throw UnsupportedPixelFormat(name);
}

// Shares the bits equally, highest channel first: "RGB" with 24 bits becomes "R8G8B8". A remainder
// is dropped, so 16 bits would ask for "R5G5B5".
const PicPixelFormat& PicPixelFormat::FromChannels(std::string_view letters, uint32_t totalBits) {
    std::vector<int> tokens;
    size_t pos = 0;
    while (pos < letters.size()) {
        int found = -1;
        // The first matching prefix wins, so kTokens must list "Cbr" before "Cb" and both before
        // "C". Its order must also match the channel numbers, which index m_masks.
        for (int c = 0; c < CH_COUNT && found < 0; ++c)
            if (letters.substr(pos).starts_with(kTokens[c])) found = c;
        if (found < 0) throw UnsupportedPixelFormat(letters);
        tokens.push_back(found);
        pos += std::string_view(kTokens[found]).size();
    }
    if (tokens.empty()) return Lookup("");
    std::string name;
    uint32_t each = totalBits / static_cast<uint32_t>(tokens.size());
    for (int t : tokens) name += kTokens[t] + std::to_string(each);
    return Lookup(name);
}

uint32_t PicPixelFormat::GetChannelBits(Channel ch) const { return static_cast<uint32_t>(std::popcount(m_masks[ch])); }

uint32_t PicPixelFormat::GetChannelShift(Channel ch) const {
    // countr_zero gives 64 for an empty mask; a missing channel reports 0 instead.
    return m_masks[ch] ? static_cast<uint32_t>(std::countr_zero(m_masks[ch])) : 0;
}

uint32_t PicPixelFormat::GetNumColors() const {
    int64_t power = static_cast<int64_t>(m_bitsPerPixel) - GetChannelBits(CH_X) + GetChannelBits(CH_A);
    // The result has 32 bits, so 0 stands for counts it cannot hold; the shift would also be
    // undefined from 32 on.
    if (power >= 32 || power < 0) return 0;
    return 1u << power;
}

bool PicPixelFormat::IsGreyscale() const {
    // Without this, a format of zero bits would compare an empty mask with an empty mask and pass
    // as grey.
    if (m_bitsPerPixel == 0) return false;
    uint64_t all = m_bitsPerPixel >= 64 ? ~0ull : ((1ull << m_bitsPerPixel) - 1);
    return m_masks[CH_L] == all;
}

// Swaps the letter only, so "X1R5G5B5" becomes "A1R5G5B5" with the same bit positions. A format
// with neither channel, such as "R8G8B8", keeps its name.
const PicPixelFormat& PicPixelFormat::UseAlpha(bool flag) const {
    std::string name = m_name;
    if (flag && m_masks[CH_X] && !m_masks[CH_A]) {
        name[name.find('X')] = 'A';
    } else if (!flag && m_masks[CH_A]) {
        name[name.find('A')] = 'X';
    }
    return Lookup(name);
}

// Returned by value and unregistered, so the swapped layout need not be in the list. The widths
// stay in place: "X8R8G8B8" gives "X8B8G8R8".
PicPixelFormat PicPixelFormat::SwapRedBlue() const {
    std::string name = m_name;
    size_t r = name.find('R');
    size_t b = name.find('B');
    if (r != std::string::npos && b != std::string::npos) std::swap(name[r], name[b]);
    return PicPixelFormat(name, false);
}

// Tests masks, not names, and leaves the top byte open: "A8R8G8B8" and "X8R8G8B8" pass, while
// "B8G8R8A8" has blue in the highest byte and fails.
bool IsBGRA32(const PicPixelFormat& f) {
    return f.GetBitsPerPixel() == 32 && f.GetMask(PicPixelFormat::CH_B) == 0xFF && f.GetMask(PicPixelFormat::CH_G) == 0xFF00 &&
           f.GetMask(PicPixelFormat::CH_R) == 0xFF0000;
}
