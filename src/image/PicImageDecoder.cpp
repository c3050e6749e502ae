// The decoder frame: attaching a file, memory or resource source, decoding into a bitmap of the
// requested format, the RGB565 screen paths and the checks of header and bitmap.
#include "image/PicImageDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/PicTrace.h"

// Runs a picture through two stages: an attach call opens a source, takes ownership of it in
// m_pSource and has the format decoder fill m_info from the header, then a decode call creates the
// bitmap from m_info and has the pixels read into it. The DecodeFile, DecodeMemory and
// DecodeResource calls join both stages. A source serves one decode: DecodeToEx releases it
// whether the pixels were read or an exception came, so each further decode needs a new attach.
// The format decoder supplies ReadHeader and ReadPixels, and can override the 565 variants and
// ChooseFormat.
PicImageDecoder::~PicImageDecoder() {
    // Format decoders release their own state in their destructors; here only the source.
    if (m_pSource) {
        m_pSource->Close();
        delete m_pSource;
        m_pSource = nullptr;
    }
}

void PicImageDecoder::TraceLog(int level, const char* text) { PicTraceLog(level, text); }

void PicImageDecoder::SetTraceLog(int level, const char* path) { PicSetTraceLog(level, path); }

void PicImageDecoder::CheckImageInfo() const {
    const int32_t w = m_info.GetWidth();
    const int32_t h = m_info.GetHeight();
    if (w <= 0 || h <= 0) PicThrowDecoderErrorF(PIC_ERR_BAD_DATA, "Picture size %d x %d has no pixels.", w, h);
    // The product is taken in 64 bits, since two sides that each pass the first tests could still
    // overflow 32 bits when multiplied.
    if (w > PIC_MAX_DIMENSION || h > PIC_MAX_DIMENSION || int64_t{w} * h > PIC_MAX_PIXELS)
        PicThrowDecoderErrorF(PIC_ERR_LIMIT, "Picture of %d x %d pixels is too large.", w, h);
    if (m_info.GetPixelFormat().IsEmpty()) PicThrowDecoderError(PIC_ERR_BAD_DATA, "Picture has no pixel format.");
}

void PicImageDecoder::CheckBitmap(const PicPixelImage& bmp, uint32_t bitsPerPixel) const {
    if (bmp.GetWidth() != m_info.GetWidth() || bmp.GetHeight() != m_info.GetHeight() ||
        bmp.GetBitsPerPixel() != bitsPerPixel)
        PicThrowDecoderError(PIC_ERR_BAD_DATA, "Bitmap does not match the picture.");
}

// Ownership passes from the unique_ptr to the raw m_pSource before the header is read, so the
// catch block can free it through ReleaseSource. A source attached earlier is closed first. On
// return m_info has passed CheckImageInfo, which MakeImage relies on when it creates the bitmap.
void PicImageDecoder::Attach(std::unique_ptr<PicInput> source, bool use565) {
    ReleaseSource();
    m_pSource = source.release();
    try {
        if (use565)
            ReadHeader565(*m_pSource);
        else
            ReadHeader(*m_pSource);
        CheckImageInfo();
    } catch (...) {
        ReleaseSource();
        throw;
    }
}

// Exactly one of the two paths is used: a non-null widePath wins, otherwise path is opened. The
// new source is opened before Attach releases the old one, so when opening fails an earlier
// attached picture stays attached. The notifier is set before opening and is called again when the
// source closes, so it must live until then.
void PicImageDecoder::AttachPath(const char* path, const char16_t* widePath, PicProgressNotify* progress, bool use565) {
    const std::string shown = PicShownPath(path, widePath);
    PicTraceF(1, "--- Decoding file %s. ---\n", shown.c_str());
    auto source = std::make_unique<PicMappedFileInput>();
    source->SetProgressNotify(progress);
    int r = widePath ? source->OpenFileW(widePath) : source->OpenFile(path);
    if (r != 0) PicThrowDecoderErrorF(r, "Opening %s failed", shown.c_str());
    Attach(std::move(source), use565);
}

void PicImageDecoder::AttachFile(const char* path, PicProgressNotify* progress) {
    AttachPath(path, nullptr, progress, false);
}

void PicImageDecoder::AttachFileW(const char16_t* path, PicProgressNotify* progress) {
    // A null name becomes an empty one, because AttachPath would take a null widePath as a sign to
    // use the narrow path.
    AttachPath(nullptr, path ? path : u"", progress, false);
}

void PicImageDecoder::AttachFile565(const char* path, PicProgressNotify* progress) {
    AttachPath(path, nullptr, progress, true);
}

void PicImageDecoder::AttachFile565W(const char16_t* path, PicProgressNotify* progress) {
    AttachPath(nullptr, path ? path : u"", progress, true);
}

void PicImageDecoder::AttachData(const void* data, uint32_t size, bool use565) {
    PicTraceF(1, "--- Decoding from memory at %p. ---\n", data);
    auto source = std::make_unique<PicMemInput>();
    int r = source->Open(data, size);
    if (r != 0) PicThrowDecoderErrorF(r, "Reading from memory at %p failed", data);
    Attach(std::move(source), use565);
}

void PicImageDecoder::AttachMemory(const void* data, uint32_t size) { AttachData(data, size, false); }

void PicImageDecoder::AttachMemory565(const void* data, uint32_t size) { AttachData(data, size, true); }

void PicImageDecoder::DecodeTo(PicPixelImage& bmp, const PicPixelFormat& fmt) { DecodeToEx(bmp, fmt, 0, 0xFFFFFFFF); }

// Needs an attached source and uses it up, on success as on failure. What the header gave stays in
// m_info afterwards, so GetImageInfo still answers once the source is gone.
void PicImageDecoder::DecodeToEx(PicPixelImage& bmp, const PicPixelFormat& fmt, int useColour, uint32_t colour) {
    if (!m_pSource) PicThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    try {
        MakeImage(bmp, fmt, useColour, colour);
    } catch (...) {
        ReleaseSource();
        throw;
    }
    ReleaseSource();
}

void PicImageDecoder::DecodeFile(const char* path, PicPixelImage& bmp, const PicPixelFormat& fmt,
                                 PicProgressNotify* progress) {
    AttachFile(path, progress);
    DecodeTo(bmp, fmt);
}

void PicImageDecoder::DecodeFileW(const char16_t* path, PicPixelImage& bmp, const PicPixelFormat& fmt,
                                  PicProgressNotify* progress) {
    AttachFileW(path, progress);
    DecodeTo(bmp, fmt);
}

void PicImageDecoder::DecodeMemory(const void* data, uint32_t size, PicPixelImage& bmp, const PicPixelFormat& fmt) {
    AttachMemory(data, size);
    DecodeTo(bmp, fmt);
}

// Kept so that the interface is complete; it throws on every call and touches neither the bitmap
// nor an attached source.
void PicImageDecoder::DecodeUrl(const char*, PicPixelImage&, const PicPixelFormat&) {
    throw PicTextException(PIC_ERR_NOT_BUILT, "URL support not compiled into library.");
}

void PicImageDecoder::DecodeResource(const PicResourceModule* module, int resourceId, PicPixelImage& bmp,
                                     const PicPixelFormat& fmt, const char* resourceType) {
    PicTraceF(1, "--- Decoding resource ID %i. ---\n", resourceId);
    auto source = std::make_unique<PicResourceInput>();
    int r = source->Open(module, resourceId, resourceType);
    if (r != 0) PicThrowDecoderErrorF(r, "Opening resource %i failed", resourceId);
    Attach(std::move(source), false);
    DecodeTo(bmp, fmt);
}

namespace {

// Two formats of one depth whose channels lie alike, apart from padding taken as alpha.
bool SameLayout(const PicPixelFormat& a, const PicPixelFormat& b) {
    if (a.GetBitsPerPixel() != b.GetBitsPerPixel()) return false;
    for (int c = 0; c < PicPixelFormat::CH_COUNT; ++c) {
        // Alpha and padding are left out here and compared as one joined mask below, so a 32-bit
        // format with its top byte as alpha matches one with the same byte unused, while a
        // different order of red and blue does not.
        if (c == PicPixelFormat::CH_A || c == PicPixelFormat::CH_X) continue;
        auto ch = static_cast<PicPixelFormat::Channel>(c);
        if (a.GetMask(ch) != b.GetMask(ch)) return false;
    }
    return (a.GetMask(PicPixelFormat::CH_A) | a.GetMask(PicPixelFormat::CH_X)) ==
           (b.GetMask(PicPixelFormat::CH_A) | b.GetMask(PicPixelFormat::CH_X));
}

// Lays the pixels of the decoded picture that have alpha over the colour word (red in bits 0
// to 7, green 8 to 15, blue 16 to 23) in the converted "R5G6B5" bitmap, as the PNG decoder's
// screen path does; opaque pixels keep their plain conversion.
void LayOverColour(const PicPixelImage& decoded, PicPixelImage& bmp, uint32_t colour) {
    // Blending writes 16-bit words, so a bitmap of any other format is left as converted.
    if (bmp.GetPixelFormat().GetName() != "R5G6B5") return;
    const int32_t width = std::min(decoded.GetWidth(), bmp.GetWidth());
    const int32_t height = std::min(decoded.GetHeight(), bmp.GetHeight());
    if (width <= 0 || height <= 0) return;
    // One line buffer of four bytes a pixel, in the order blue, green, red, alpha, is reused for
    // each row.
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * 4);
    const uint8_t red = static_cast<uint8_t>(colour), green = static_cast<uint8_t>(colour >> 8),
                  blue = static_cast<uint8_t>(colour >> 16);
    for (int32_t y = 0; y < height; ++y) {
        PicReadLineBGRA(decoded.GetPixelFormat(), decoded.GetPalette(), decoded.GetLine(y), width, bgra.data());
        uint8_t* line = bmp.GetLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = &bgra[static_cast<size_t>(x) * 4];
            // The converted word already holds an opaque pixel, so only alpha 0 to 254 is blended
            // anew, from the decoded colours and not from the word in bmp.
            if (p[3] == 255) continue;
            const uint16_t word = PicBlendInto565(p[2], p[1], p[0], p[3], red, green, blue);
            // The word is stored low byte first, whatever the byte order of the host: 0xF800
            // becomes the bytes 00 F8.
            line[2 * x] = static_cast<uint8_t>(word);
            line[2 * x + 1] = static_cast<uint8_t>(word >> 8);
        }
    }
}

}  // namespace

// Three outcomes follow from the requested format. An empty, equal or like-laid format is read
// straight into the caller's bitmap; another layout of the same or greater depth is read into a
// temporary image and converted; a shallower one is refused. With an 8-bit picture, a 16-bit
// request takes the temporary image, while a 16-bit request for a 24-bit picture throws unless
// ChooseFormat has changed the picture's format.
void PicImageDecoder::MakeImage(PicPixelImage& bmp, const PicPixelFormat& fmt, int useColour, uint32_t colour) {
    // This has to run before own is read, as the decoder may put a different format into m_info
    // here.
    ChooseFormat(fmt);
    const PicPixelFormat own = m_info.GetPixelFormat();
    PicPixelImage* target = &bmp;
    std::unique_ptr<PicMemImage> temporary;
    if (fmt.IsEmpty() || fmt == own) {
        // the caller's bitmap
    } else if (SameLayout(fmt, own)) {
        // The bits lie alike, so giving the picture the requested format makes CreateFromInfo
        // build the caller's bitmap in it without a conversion.
        m_info.SetPixelFormat(fmt);
    } else if (fmt.GetBitsPerPixel() >= own.GetBitsPerPixel()) {
        temporary = std::make_unique<PicMemImage>();
        target = temporary.get();
    } else {
        throw PicTextException(PIC_ERR_UNSUPPORTED, "Image bit depth doesn't match request.");
    }
    target->CreateFromInfo(m_info);
    ReadPixelsAs(*target, useColour, colour);
    // The layout is compared again after reading, because m_info is open to the format decoder
    // while it reads; the requested name is taken over only if the bits still agree.
    if (!fmt.IsEmpty() && m_info.GetPixelFormat().GetBitsPerPixel() == fmt.GetBitsPerPixel() &&
        SameLayout(fmt, m_info.GetPixelFormat()))
        m_info.SetPixelFormat(fmt);
    if (temporary) {
        bmp.CreateCopy(*temporary, fmt);
        // The screen path with a colour: a palette's transparent entries show the colour.
        if (useColour) LayOverColour(*temporary, bmp, colour);
    }
}

// A colour flag selects blending over a colour. Without it, 0xFFFFFFFF, the value DecodeTo passes,
// means a plain read, and any other value gives its top byte as the blend strength: 0x80FFFFFF
// passes 128. A decoder that overrides neither 565 method ends in ReadPixels in all three cases.
void PicImageDecoder::ReadPixelsAs(PicPixelImage& bmp, int useColour, uint32_t colour) {
    if (useColour)
        ReadPixels565OnColor(bmp, colour);
    else if (colour == 0xFFFFFFFF)
        ReadPixels(bmp);
    else
        ReadPixels565Blend(bmp, static_cast<int>(colour >> 24));
}

// Does nothing when no source is attached, so it can be called repeatedly. The source is deleted
// here, so one handed to SetDataSource must come from new and must not be freed by its giver.
void PicImageDecoder::ReleaseSource() {
    if (m_pSource) {
        m_pSource->Close();
        delete m_pSource;
        m_pSource = nullptr;
    }
}

// A control byte below 0x80 copies the next c + 1 bytes, one above it repeats the next byte 257 -
// c times, and 0x80 itself is skipped. So 02 0A 0B 0C FE 07 gives 0A 0B 0C 07 07 07. Both input
// and output are bounded, and data cut short ends the loop with what was produced so far.
uint32_t PicImageDecoder::UnpackBits(uint8_t* dest, uint32_t destLength, const uint8_t* packed, uint32_t packedLength) {
    uint32_t in = 0, out = 0;
    while (in < packedLength) {
        const uint8_t c = packed[in++];
        if (c == 0x80) continue;
        if (c > 0x80) {
            if (in >= packedLength) break;
            const uint8_t v = packed[in++];
            uint32_t n = 257u - c;
            if (n > destLength - out) n = destLength - out;
            std::memset(dest + out, v, n);
            out += n;
        } else {
            uint32_t n = c + 1u;
            if (n > packedLength - in) n = packedLength - in;
            // Only the copy is limited by the room left; the input still advances by the full
            // literal run, so the next control byte is found in the right place.
            uint32_t copy = n > destLength - out ? destLength - out : n;
            std::memcpy(dest + out, packed + in, copy);
            out += copy;
            in += n;
        }
    }
    return out;
}

const uint8_t* PicImageDecoder::UnpackRow(uint8_t* dest, PicInput& source, uint32_t destLength, uint32_t rowBytes,
                                          uint32_t packedLength) {
    // The pointer returned here lies in the source's own data and dest is not written, so callers
    // must use the return value, and only while the source is open.
    if (rowBytes < 8) return source.Read(rowBytes);
    const uint8_t* packed = source.Read(packedLength);
    UnpackBits(dest, destLength, packed, packedLength);
    return dest;
}

// Computes in float first and rounds in double: 2835 pixels per metre give about 72.01 and so 72.
// Zero, negative values and results below 2 come back as 0, so 59 gives 0 and 60 gives 2.
int32_t PicDpiFromPixelsPerMetre(int32_t ppm) {
    if (ppm <= 0) return 0;
    const float factor = 0.025400052f;
    int32_t dpi = static_cast<int32_t>(static_cast<double>(static_cast<float>(ppm) * factor) + 0.5);
    return dpi < 2 ? 0 : dpi;
}
