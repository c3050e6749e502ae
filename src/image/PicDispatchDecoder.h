// The one decoder the program uses: recognises the file type from the first bytes and
// forwards every operation to the format decoder it chose.
#pragma once

#include <memory>

#include "image/PicImageDecoder.h"

class PicBMPDecoder;
class PicTGADecoder;
class PicTIFFDecoder;
class PicJPEGDecoder;
class PicPICTDecoder;
class PicPNGDecoder;
class PicPCXDecoder;
class PicPGMDecoder;
class PicGIFDecoder;
class PicPPMDecoder;
class PicPSDDecoder;
class PicSGIDecoder;
class PicIFF85Decoder;

// A decoder offered from outside the library for data no built-in decoder recognises.
class PicDecoderFactory {
public:
    virtual ~PicDecoderFactory() = default;
    virtual bool CanDecode(const uint8_t* bytes, uint32_t count) const = 0;
    virtual PicImageDecoder* CreateDecoder() const = 0;
};

class PicDispatchDecoder : public PicImageDecoder {
public:
    enum FileType {
        TYPE_UNKNOWN = 0,
        TYPE_BMP = 1,
        TYPE_PICT = 2,
        TYPE_TGA = 3,
        TYPE_TIFF = 4,
        TYPE_JPEG = 5,
        TYPE_PNG = 6,
        TYPE_EPS_TIFF = 7,
        TYPE_PCX = 10,
        TYPE_PGM = 11,
        TYPE_GIF = 12,
        TYPE_PPM = 13,
        TYPE_PSD = 14,
        TYPE_SGI = 15,
        TYPE_IFF85 = 16,
    };
    static constexpr int64_t kDefaultChunkSize = 0x2400000;

    // Creates the shared memory chunk of the size (-1: the default size) and the decoders.
    explicit PicDispatchDecoder(int64_t chunkSize = -1);
    ~PicDispatchDecoder() override;

    void ReleaseSource() override;
    void ReadHeader(PicInput& source) override;
    void ReadHeader565(PicInput& source) override;
    void ReadPixels(PicPixelImage& bmp) override;
    void ReadPixels565OnColor(PicPixelImage& bmp, uint32_t colour) override;
    void ReadPixels565Blend(PicPixelImage& bmp, int alpha) override;
    void ChooseFormat(const PicPixelFormat& requested) override;

    int GetDetectedType() const { return m_detectedType; }
    // The format decoder of the present picture, or none.
    PicImageDecoder* GetChosenDecoder() const { return m_chosen; }
    // The JPEG decoder, for settings such as a reduced decode that hold until changed back.
    PicJPEGDecoder& GetJpegDecoder() { return *m_jpeg; }
    // The type that the first bytes of a file show (the table of recognition).
    static int Sniff(const uint8_t* bytes, uint32_t count);
    // Appends a factory to the program-wide registry, which owns it.
    static void RegisterFactory(std::unique_ptr<PicDecoderFactory> factory);

private:
    void Choose(PicInput& source);
    void Open(PicInput& source, bool use565);

    int m_detectedType = TYPE_UNKNOWN;
    PicImageDecoder* m_chosen = nullptr;
    bool m_fromRegistry = false;
    std::unique_ptr<PicBMPDecoder> m_bmp;
    std::unique_ptr<PicTGADecoder> m_tga;
    std::unique_ptr<PicTIFFDecoder> m_tiff;
    std::unique_ptr<PicJPEGDecoder> m_jpeg;
    std::unique_ptr<PicPICTDecoder> m_pict;
    std::unique_ptr<PicPNGDecoder> m_png;
    std::unique_ptr<PicPCXDecoder> m_pcx;
    std::unique_ptr<PicPGMDecoder> m_pgm;
    std::unique_ptr<PicGIFDecoder> m_gif;
    std::unique_ptr<PicPPMDecoder> m_ppm;
    std::unique_ptr<PicPSDDecoder> m_psd;
    std::unique_ptr<PicSGIDecoder> m_sgi;
    std::unique_ptr<PicIFF85Decoder> m_iff;
};
