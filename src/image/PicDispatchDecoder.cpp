// The dispatching decoder: the registry of format decoders, recognising the file type from its
// first bytes, and forwarding every decoder call to the chosen format decoder.
#include "image/PicDispatchDecoder.h"

#include <cstring>
#include <vector>

#include "image/PicBMPDecoder.h"
#include "image/PicGIFDecoder.h"
#include "image/PicIFF85Decoder.h"
#include "image/PicJPEGDecoder.h"
#include "image/PicMemChunk.h"
#include "image/PicPCXDecoder.h"
#include "image/PicPICTDecoder.h"
#include "image/PicPNGDecoder.h"
#include "image/PicPNMDecoder.h"
#include "image/PicPSDDecoder.h"
#include "image/PicSGIDecoder.h"
#include "image/PicTGADecoder.h"
#include "image/PicTIFFDecoder.h"

namespace {
// Recognises a picture's format from at most its first 1024 bytes and passes decoder calls on to
// one format decoder at a time. Reading a header drops the previous choice, picks a decoder, lends
// it the source and copies its image information back; pixel reads and format choices then go
// through m_chosen and repeat that copy. Built-in decoders live as long as the dispatcher, while
// those made by the process-wide list of factories belong to one picture and are deleted with it.
std::vector<std::unique_ptr<PicDecoderFactory>>& Registry() {
    static std::vector<std::unique_ptr<PicDecoderFactory>> registry;
    return registry;
}
}  // namespace

PicDispatchDecoder::PicDispatchDecoder(int64_t chunkSize) {
    // A negative size selects the default, and anything above 32 bits is capped first: 0x100000000
    // would otherwise be cut to 0 by the cast.
    const int64_t size = chunkSize < 0 ? kDefaultChunkSize : chunkSize;
    PicMemChunk::CreateShared(size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(size));
    m_bmp = std::make_unique<PicBMPDecoder>();
    m_tga = std::make_unique<PicTGADecoder>();
    m_tiff = std::make_unique<PicTIFFDecoder>();
    m_jpeg = std::make_unique<PicJPEGDecoder>();
    // Takes a plain pointer to the JPEG decoder, so m_jpeg must already exist here and must
    // outlive m_pict.
    m_pict = std::make_unique<PicPICTDecoder>(m_jpeg.get());
    m_png = std::make_unique<PicPNGDecoder>();
    m_pcx = std::make_unique<PicPCXDecoder>();
    m_pgm = std::make_unique<PicPGMDecoder>();
    m_gif = std::make_unique<PicGIFDecoder>();
    m_ppm = std::make_unique<PicPPMDecoder>();
    m_psd = std::make_unique<PicPSDDecoder>();
    m_sgi = std::make_unique<PicSGIDecoder>();
    m_iff = std::make_unique<PicIFF85Decoder>();
}

PicDispatchDecoder::~PicDispatchDecoder() {
    // Must come before the resets, since m_chosen may point into one of the decoders they destroy.
    PicDispatchDecoder::ReleaseSource();
    m_bmp.reset();
    // Goes before m_jpeg, whose pointer it was given.
    m_pict.reset();
    m_tga.reset();
    m_tiff.reset();
    m_jpeg.reset();
    m_png.reset();
    m_pcx.reset();
    m_pgm.reset();
    m_gif.reset();
    m_ppm.reset();
    m_psd.reset();
    m_sgi.reset();
    m_iff.reset();
}

void PicDispatchDecoder::RegisterFactory(std::unique_ptr<PicDecoderFactory> factory) {
    if (factory) Registry().push_back(std::move(factory));
}

// The first matching test wins, so the order decides between formats. Every test checks count
// before it reads, so short or empty data ends as TYPE_UNKNOWN.
int PicDispatchDecoder::Sniff(const uint8_t* b, uint32_t count) {
    auto has = [count](uint32_t n) { return count >= n; };
    auto match = [&](uint32_t at, std::initializer_list<uint8_t> bytes) {
        if (!has(at + static_cast<uint32_t>(bytes.size()))) return false;
        uint32_t i = at;
        for (uint8_t v : bytes)
            if (b[i++] != v) return false;
        return true;
    };
    if (has(2) && ((b[0] == 'B' && (b[1] == 'A' || b[1] == 'M')) || (b[0] == 'I' && b[1] == 'C') ||
                   (b[0] == 'C' && (b[1] == 'I' || b[1] == 'P'))))
        return TYPE_BMP;
    // TGA has no leading signature, so four header bytes must all hold accepted values: 0, 2, 0
    // and 24 at offsets 1, 2, 7 and 16 pass as a 24-bit picture. The 17 bytes cover the highest
    // index, 16.
    if (has(17) && (b[1] == 0 || b[1] == 1) &&
        (b[2] == 0 || b[2] == 1 || b[2] == 2 || b[2] == 3 || b[2] == 9 || b[2] == 10 || b[2] == 11) &&
        (b[7] == 0 || b[7] == 8 || b[7] == 15 || b[7] == 16 || b[7] == 24 || b[7] == 32) &&
        (b[16] == 8 || b[16] == 15 || b[16] == 16 || b[16] == 24 || b[16] == 32))
        return TYPE_TGA;
    if (match(0, {'G', 'I', 'F', '8'})) return TYPE_GIF;
    if (match(0, {0x49, 0x49, 0x2A, 0x00}) || match(0, {0x4D, 0x4D, 0x00, 0x2A})) return TYPE_TIFF;
    // PICT files start with a 512-byte header, followed by a 2-byte size and an 8-byte frame,
    // which puts the version marker at 522.
    if (count > 540 &&
        (match(522, {0x00, 0x11, 0x02, 0xFF}) || match(522, {0x00, 0x11, 0x01}) || match(522, {0x11, 0x01, 0x01, 0x00})))
        return TYPE_PICT;
    if (match(0, {0xFF, 0xD8, 0xFF})) return TYPE_JPEG;
    if (match(0, {0x89, 'P', 'N', 'G'})) return TYPE_PNG;
    // An EPS file with a binary header counts only if its TIFF preview has a nonzero offset (bytes
    // 20 to 23) and length (24 to 27), both little-endian: 20 00 00 00 gives 32. With either zero,
    // no later test fits and the type stays unknown.
    if ((match(0, {0xC5, 0xD0, 0xD3, 0xC6}) || match(0, {0xC6, 0xD3, 0xD0, 0xC5})) && has(28)) {
        const uint32_t a = static_cast<uint32_t>(b[20] | (b[21] << 8) | (b[22] << 16)) | (static_cast<uint32_t>(b[23]) << 24);
        const uint32_t l = static_cast<uint32_t>(b[24] | (b[25] << 8) | (b[26] << 16)) | (static_cast<uint32_t>(b[27]) << 24);
        if (a != 0 && l != 0) return TYPE_EPS_TIFF;
    }
    if (has(3) && b[0] == 10 && b[2] == 1) return TYPE_PCX;
    if (has(2) && b[0] == 'P' && (b[1] == '2' || b[1] == '5')) return TYPE_PGM;
    if (has(2) && b[0] == 'P' && (b[1] == '3' || b[1] == '6')) return TYPE_PPM;
    if (match(0, {'8', 'B', 'P', 'S'})) return TYPE_PSD;
    if (match(0, {0x01, 0xDA})) return TYPE_SGI;
    if (match(0, {'F', 'O', 'R', 'M'})) return TYPE_IFF85;
    return TYPE_UNKNOWN;
}

// Leaves m_chosen set or throws. It overwrites m_chosen without freeing it, so Open clears the old
// decoder first.
void PicDispatchDecoder::Choose(PicInput& source) {
    const uint32_t count = source.GetSize() < 1024 ? source.GetSize() : 1024;
    source.Seek(0);
    const uint8_t* bytes = source.Peek(count);
    m_detectedType = Sniff(bytes, count);
    m_fromRegistry = false;
    switch (m_detectedType) {
        case TYPE_UNKNOWN:
            // Factories are asked in order of registration, and one that accepts the bytes but
            // returns null is passed over. The detected type stays TYPE_UNKNOWN even when a
            // factory supplies the decoder.
            for (const auto& factory : Registry())
                if (factory->CanDecode(bytes, count)) {
                    m_chosen = factory->CreateDecoder();
                    // Marks the decoder as owned by this object, so that Open and ReleaseSource
                    // delete it; built-in ones belong to their unique_ptr.
                    m_fromRegistry = m_chosen != nullptr;
                    if (m_chosen) return;
                }
            ThrowDecoderError(PIC_ERR_UNKNOWN_TYPE, "Unknown file type.");
        case TYPE_BMP:
            m_chosen = m_bmp.get();
            break;
        case TYPE_PICT:
            m_chosen = m_pict.get();
            break;
        case TYPE_TGA:
            m_chosen = m_tga.get();
            break;
        case TYPE_TIFF:
            m_chosen = m_tiff.get();
            break;
        case TYPE_JPEG:
            m_chosen = m_jpeg.get();
            break;
        case TYPE_PNG:
            m_chosen = m_png.get();
            break;
        case TYPE_EPS_TIFF: {
            const uint8_t* head = source.Peek(30);
            const uint32_t offset = static_cast<uint32_t>(head[20] | (head[21] << 8) | (head[22] << 16)) |
                                    (static_cast<uint32_t>(head[23]) << 24);
            // The preview offset counts from the start of the file, where Seek(0) put the source,
            // so the TIFF decoder begins at its own header.
            source.Skip(offset);
            m_chosen = m_tiff.get();
            break;
        }
        case TYPE_PCX:
            m_chosen = m_pcx.get();
            break;
        case TYPE_PGM:
            m_chosen = m_pgm.get();
            break;
        case TYPE_GIF:
            m_chosen = m_gif.get();
            break;
        case TYPE_PPM:
            m_chosen = m_ppm.get();
            break;
        case TYPE_PSD:
            m_chosen = m_psd.get();
            break;
        case TYPE_SGI:
            m_chosen = m_sgi.get();
            break;
        case TYPE_IFF85:
            m_chosen = m_iff.get();
            break;
        // Sniff returns no value that lands here; this catches a type added there without a case.
        default:
            ThrowDecoderError(PIC_ERR_NOT_BUILT, "Library not compiled for this file type.");
    }
}

void PicDispatchDecoder::Open(PicInput& source, bool use565) {
    if (m_chosen) {
        // The borrowed source is detached before the release, so the old decoder no longer holds
        // it while cleaning up.
        m_chosen->SetDataSource(nullptr);
        m_chosen->ReleaseSource();
        if (m_fromRegistry) delete m_chosen;
        // Cleared before Choose, which can throw; otherwise a deleted decoder could be released a
        // second time.
        m_chosen = nullptr;
    }
    Choose(source);
    // The chosen decoder reads from the dispatcher's source, which the dispatcher owns.
    m_chosen->SetDataSource(&source);
    // If the header read throws, m_chosen stays set and the next Open or ReleaseSource cleans it
    // up.
    if (use565)
        m_chosen->ReadHeader565(source);
    else
        m_chosen->ReadHeader(source);
    SetImageInfo(m_chosen->GetImageInfo());
}

void PicDispatchDecoder::ReadHeader(PicInput& source) { Open(source, false); }

void PicDispatchDecoder::ReadHeader565(PicInput& source) { Open(source, true); }

void PicDispatchDecoder::ReadPixels(PicPixelImage& bmp) {
    if (!m_chosen) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    m_chosen->ReadPixels(bmp);
    // Copied again so that the dispatcher reports any change the decoder made while reading.
    SetImageInfo(m_chosen->GetImageInfo());
}

void PicDispatchDecoder::ReadPixels565OnColor(PicPixelImage& bmp, uint32_t colour) {
    if (!m_chosen) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    m_chosen->ReadPixels565OnColor(bmp, colour);
    SetImageInfo(m_chosen->GetImageInfo());
}

void PicDispatchDecoder::ReadPixels565Blend(PicPixelImage& bmp, int alpha) {
    if (!m_chosen) ThrowDecoderError(PIC_ERR_BAD_DATA, "No picture attached.");
    m_chosen->ReadPixels565Blend(bmp, alpha);
    SetImageInfo(m_chosen->GetImageInfo());
}

void PicDispatchDecoder::ChooseFormat(const PicPixelFormat& requested) {
    // Without a picture the request is dropped silently, whereas the pixel reads throw.
    if (!m_chosen) return;
    m_chosen->ChooseFormat(requested);
    SetImageInfo(m_chosen->GetImageInfo());
}

// Can be called repeatedly: the chosen decoder is let go once, then the base class releases its
// own part. The detected type keeps its last value.
void PicDispatchDecoder::ReleaseSource() {
    if (m_chosen) {
        m_chosen->SetDataSource(nullptr);
        m_chosen->ReleaseSource();
        if (m_fromRegistry) delete m_chosen;
        m_chosen = nullptr;
        m_fromRegistry = false;
    }
    PicImageDecoder::ReleaseSource();
}
