// imgtool: a command-line tool over the image class library, for tests and reviewers.
//   imgtool info FILE
//   imgtool decode FILE OUT.png
//   imgtool jpeg FILE OUT.jpg [--quality Q]
//   imgtool resize FILE W H OUT.png
//   imgtool rotate FILE TURNS OUT.png
//   imgtool quantize FILE OUT.png
// A file the library refuses makes the tool exit with status 1 and the library's message.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/PicDispatchDecoder.h"
#include "image/PicFilter.h"
#include "image/PicImageEncoder.h"
#include "image/PicJPEGEncoder.h"
#include "image/PicQuantizeFilter.h"

namespace {

// Runs one image command per call. main passes the arguments to Run, which picks the command by
// its name and exact argument count, decodes the input through a PicDispatchDecoder, filters it if
// asked and writes a PNG or JPEG. The info command only attaches the file and prints what the
// header says. Exit status 0 means done, 2 wrong usage, and 1 an exception from the library, which
// main prints to stderr.
const char* TypeName(int type) {
    switch (type) {
        case PicDispatchDecoder::TYPE_BMP: return "BMP";
        case PicDispatchDecoder::TYPE_PICT: return "PICT";
        case PicDispatchDecoder::TYPE_TGA: return "TGA";
        case PicDispatchDecoder::TYPE_TIFF: return "TIFF";
        case PicDispatchDecoder::TYPE_JPEG: return "JPEG";
        case PicDispatchDecoder::TYPE_PNG: return "PNG";
        case PicDispatchDecoder::TYPE_EPS_TIFF: return "EPS (TIFF preview)";
        case PicDispatchDecoder::TYPE_PCX: return "PCX";
        case PicDispatchDecoder::TYPE_PGM: return "PGM";
        case PicDispatchDecoder::TYPE_GIF: return "GIF";
        case PicDispatchDecoder::TYPE_PPM: return "PPM";
        case PicDispatchDecoder::TYPE_PSD: return "PSD";
        case PicDispatchDecoder::TYPE_SGI: return "SGI";
        case PicDispatchDecoder::TYPE_IFF85: return "IFF-85";
        default: return "unknown";
    }
}

int Usage() {
    std::fprintf(stderr,
                 "usage: imgtool info FILE\n"
                 "       imgtool decode FILE OUT.png\n"
                 "       imgtool jpeg FILE OUT.jpg [--quality Q]\n"
                 "       imgtool resize FILE W H OUT.png\n"
                 "       imgtool rotate FILE TURNS OUT.png\n"
                 "       imgtool quantize FILE OUT.png\n");
    // Differs from the 1 used for refused files, so a calling script can tell a wrong command line
    // from a bad picture.
    return 2;
}

bool ParseInt(const char* text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // An empty text also leaves end on the terminator, so it needs its own test; "12x" fails
    // because end stops at the x. out is written only on success.
    if (!text[0] || *end || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

// Decodes into 32 bits, with alpha when the picture carries any.
void Decode32(PicDispatchDecoder& decoder, const char* path, PicMemImage& out) {
    PicMemImage own;
    // Decoded with a default PicPixelFormat first, so that the alpha can be looked for before the
    // 32-bit format is chosen.
    decoder.DecodeFile(path, own, PicPixelFormat());
    bool alpha = own.HasAlpha();
    // An indexed picture may have its transparency in the palette alone, so one entry with an
    // alpha other than 255 is enough to keep an alpha channel.
    if (!alpha && own.GetBitsPerPixel() <= 8 && own.GetPalette()) {
        for (uint32_t i = 0; i < own.GetNumColors() && i < 256; ++i)
            if (own.GetPalette()[i].alpha != 255) alpha = true;
    }
    out.CreateCopy(own, PicFormat(alpha ? "A8R8G8B8" : "X8R8G8B8"));
}

void WritePng(const char* path, const PicPixelImage& bmp) {
    PicPNGEncoder encoder;
    encoder.SetCompressionLevel(6);
    encoder.EncodeFile(path, bmp);
}

int Run(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    PicDispatchDecoder decoder;
    // A known command with the wrong number of arguments matches no branch and ends at the usage
    // text.
    if (command == "info" && argc == 3) {
        decoder.AttachFile(argv[2]);
        // This is a reference and not a copy, so everything is printed before the source is
        // released.
        const PicImageInfo& info = decoder.GetImageInfo();
        std::printf("type: %s (%d)\n", TypeName(decoder.GetDetectedType()), decoder.GetDetectedType());
        std::printf("size: %d x %d\n", info.GetWidth(), info.GetHeight());
        std::printf("format: %s\n", info.GetPixelFormat().GetNameText());
        std::printf("resolution: %d x %d\n", info.GetXResolution(), info.GetYResolution());
        decoder.ReleaseSource();
        return 0;
    }
    if (command == "decode" && argc == 4) {
        PicMemImage bmp;
        Decode32(decoder, argv[2], bmp);
        WritePng(argv[3], bmp);
        return 0;
    }
    if (command == "jpeg" && (argc == 4 || argc == 6)) {
        // Without --quality the 0 goes on to SetQuality. The option itself accepts only 1 to 100,
        // so 0 cannot be asked for explicitly.
        int quality = 0;
        if (argc == 6 && (std::strcmp(argv[4], "--quality") != 0 || !ParseInt(argv[5], quality) || quality < 1 ||
                          quality > 100))
            return Usage();
        PicMemImage bmp;
        decoder.DecodeFile(argv[2], bmp, PicFormat("X8R8G8B8"));
        PicJPEGEncoder encoder;
        encoder.SetQuality(quality);
        encoder.EncodeFile(argv[3], bmp);
        return 0;
    }
    if (command == "resize" && argc == 6) {
        int w = 0, h = 0;
        // Sizes are checked before the input is opened, so a bad argument gives the usage text
        // even when the file is unreadable.
        if (!ParseInt(argv[3], w) || !ParseInt(argv[4], h) || w <= 0 || h <= 0) return Usage();
        PicMemImage bmp, out;
        Decode32(decoder, argv[2], bmp);
        PicResizeFilter filter(w, h);
        filter.Apply(bmp, out);
        WritePng(argv[5], out);
        return 0;
    }
    if (command == "rotate" && argc == 5) {
        int turns = 0;
        // Only 0, 1 and 2 are accepted; 3 gives the usage text.
        if (!ParseInt(argv[3], turns) || turns < 0 || turns > 2) return Usage();
        PicMemImage bmp, out;
        Decode32(decoder, argv[2], bmp);
        PicRotateFilter filter(turns);
        filter.Apply(bmp, out);
        WritePng(argv[4], out);
        return 0;
    }
    if (command == "quantize" && argc == 4) {
        PicMemImage bmp, out;
        Decode32(decoder, argv[2], bmp);
        PicQuantizeFilter filter(PicQuantizeFilter::MEDIAN_CUT, PicQuantizeFilter::DITHER_ORDERED);
        filter.Apply(bmp, out);
        WritePng(argv[3], out);
        return 0;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const PicTextException& e) {
        std::fprintf(stderr, "imgtool: %s", e.GetMessage());
        const size_t n = std::strlen(e.GetMessage());
        // Some messages already end in a line break, such as those the TIFF decoder takes from
        // libtiff, so one is added only where needed. Testing n first avoids reading before an
        // empty text.
        if (n == 0 || e.GetMessage()[n - 1] != '\n') std::fputc('\n', stderr);
        return 1;
    } catch (const PicPixelFormat::UnsupportedPixelFormat& e) {
        std::fprintf(stderr, "imgtool: unsupported pixel format \"%s\"\n", e.GetName().c_str());
        return 1;
    }
}
