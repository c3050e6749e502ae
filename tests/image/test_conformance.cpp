// The image library's decoders and encoders and imgtool (image/Pic*.cpp, image/imgtool.cpp)
// against Debian's reference tools (ImageMagick, netpbm, libtiff-tools, giflib-tools,
// libjpeg-turbo-progs, pngcheck): pictures made by the tools decode to the pixels the tools
// themselves read, the file type agrees with identify, and the encoders' files pass the tools.
// A case whose tools are missing is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "image/PicDispatchDecoder.h"
#include "image/PicImageEncoder.h"
#include "image/PicJPEGEncoder.h"
#include "image/imgtool_path.h"
#include "ImageTestUtil.h"

using namespace imgtest;

namespace {

// The real tool, not a stand-in of the same name elsewhere on the path.
std::string ToolPath(const std::string& name) {
    // /usr/bin is tried before /bin. A file without execute permission counts as missing, and the
    // empty result is what Expand and the tests take as "tool missing".
    for (const char* dir : {"/usr/bin/", "/bin/"}) {
        const std::string p = dir + name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return "";
}

// Replaces @tool by the tool's path; empty when a tool is missing.
std::string Expand(const std::string& templ, const std::map<std::string, std::string>& files) {
    // For example "@pnmtopng {ppm} > {out}" becomes the full path of pnmtopng, the path of the
    // source picture, and the path of the case's output file. One missing tool empties the whole
    // result, so a pipeline is never run in part.
    std::string out;
    for (size_t i = 0; i < templ.size();) {
        if (templ[i] == '@') {
            // The name runs over letters, digits and underscores, so in "@tiffcp -c lzw" it ends
            // at the blank.
            size_t j = i + 1;
            while (j < templ.size() && (std::isalnum(static_cast<unsigned char>(templ[j])) || templ[j] == '_')) ++j;
            const std::string path = ToolPath(templ.substr(i + 1, j - i - 1));
            if (path.empty()) return "";
            out += path;
            i = j;
        } else if (templ[i] == '{') {
            // A '{' in a template opens a file name and needs its '}'. The key must be in the map,
            // since at() throws on an unknown one; a literal brace therefore cannot be used in a
            // template.
            const size_t j = templ.find('}', i);
            out += files.at(templ.substr(i + 1, j - i - 1));
            i = j + 1;
        } else {
            out += templ[i++];
        }
    }
    return out;
}

// The parentheses make the redirection cover the whole command, including each part of a pipeline
// or an && chain. The result is true only for exit status 0, which for a pipeline is that of its
// last tool.
bool Shell(const std::string& cmd) { return std::system(("(" + cmd + ") 2>/dev/null").c_str()) == 0; }

// Returns standard output and drops the exit status, so a caller that needs the status appends ";
// echo rc=$?". The redirection added here then applies to that echo alone, and an earlier 2>&1
// still brings in the error text. The result is empty when the command cannot be started.
std::string Capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r")) {
        char buf[256];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// A picture as 8-bit blue, green, red, alpha.
struct Raster {
    int w = 0, h = 0;
    // Rows follow each other from the top, so the pixel (x, y) is px[y * w + x].
    std::vector<BGRA> px;
};

// Reads P4, P5, P6 and P7 files (samples above 8 bits are rounded to 8).
bool ReadPnm(const std::string& path, Raster& r) {
    const std::vector<uint8_t> d = ReadFile(path);
    if (d.size() < 3 || d[0] != 'P') return false;
    size_t pos = 2;
    // Returns the next word of the header, passing over blanks and # comments. It stops on the
    // blank after the word without consuming it, which the steps to the pixel data rely on. At the
    // end of the data it returns an empty string.
    auto token = [&]() {
        std::string t;
        for (;;) {
            while (pos < d.size() && std::isspace(d[pos])) ++pos;
            if (pos < d.size() && d[pos] == '#') {
                while (pos < d.size() && d[pos] != '\n') ++pos;
                continue;
            }
            break;
        }
        while (pos < d.size() && !std::isspace(d[pos])) t += char(d[pos++]);
        return t;
    };
    int depth = 0, maxval = 255;
    if (d[1] == '7') {
        // The test for an empty word ends the loop when the file stops before ENDHDR.
        for (std::string t = token(); t != "ENDHDR" && !t.empty(); t = token()) {
            if (t == "WIDTH") r.w = std::stoi(token());
            else if (t == "HEIGHT") r.h = std::stoi(token());
            else if (t == "DEPTH") depth = std::stoi(token());
            else if (t == "MAXVAL") maxval = std::stoi(token());
            else if (t == "TUPLTYPE") token();
        }
    } else if (d[1] == '4') {  // a bitmap: rows of bits, 1 black
        r.w = std::stoi(token());
        r.h = std::stoi(token());
        // Exactly one blank separates the header from the bits. Skipping more could swallow pixel
        // bytes that happen to have the value of a blank.
        ++pos;
        // Rows are padded to whole bytes: a width of 37 gives 44 / 8 = 5 bytes.
        const size_t row = size_t(r.w + 7) / 8;
        if (d.size() < pos + row * size_t(r.h)) return false;
        r.px.clear();
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                // The leftmost pixel is the highest bit. For x = 10 this reads byte 1 of the row
                // with the mask 0x20.
                const uint8_t v = (d[pos + row * size_t(y) + size_t(x / 8)] & (0x80 >> (x % 8))) ? 0 : 255;
                r.px.push_back({v, v, v, 255});
            }
        return true;
    } else if (d[1] == '5' || d[1] == '6') {
        depth = d[1] == '5' ? 1 : 3;
        r.w = std::stoi(token());
        r.h = std::stoi(token());
        maxval = std::stoi(token());
    } else {
        return false;
    }
    // Steps over the single blank after the maximum value, or after ENDHDR in a P7 file, on to the
    // first sample.
    ++pos;
    const size_t bytes = maxval > 255 ? 2 : 1;
    // The whole picture is checked against the file length here because sample() reads without a
    // check of its own.
    if (d.size() < pos + size_t(r.w) * size_t(r.h) * size_t(depth) * bytes) return false;
    auto sample = [&]() {
        // Samples of two bytes are stored with the high byte first.
        int v = bytes == 2 ? (d[pos] << 8) | d[pos + 1] : d[pos];
        pos += bytes;
        // Adding half of maxval rounds to nearest. With maxval 15 a sample of 7 gives (1785 + 7) /
        // 15 = 119, and maxval itself gives 255.
        return uint8_t((v * 255 + maxval / 2) / maxval);
    };
    r.px.clear();
    for (int i = 0; i < r.w * r.h; ++i) {
        // Alpha starts at 255, so a picture with three samples per pixel comes out opaque.
        uint8_t s[4] = {0, 0, 0, 255};
        for (int c = 0; c < depth; ++c) s[c] = sample();
        // One or two samples mean grey, the second being alpha. Otherwise the file has red first
        // while BGRA has blue first, so s[0] and s[2] change places.
        if (depth <= 2) r.px.push_back({s[0], s[0], s[0], depth == 2 ? s[1] : uint8_t(255)});
        else r.px.push_back({s[2], s[1], s[0], s[3]});
    }
    return true;
}

// ColourAt goes through the pixel format and the palette, so indexed and 16-bit bitmaps can be
// compared with the tools' output just like 32-bit ones.
Raster FromBitmap(const PicPixelImage& bmp) {
    Raster r;
    r.w = bmp.GetWidth();
    r.h = bmp.GetHeight();
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) r.px.push_back(ColourAt(bmp, x, y));
    return r;
}

// The test picture: 37 x 23, smooth gradients with some detail, alpha a gradient.
BGRA SourcePixel(int x, int y) {
    // The casts wrap modulo 256: at (2, 0) green is 255 + 10 = 265, stored as 9. Alpha is 0 in the
    // whole first column and rises to 252 in the last, so both fully transparent and nearly opaque
    // pixels occur.
    return {uint8_t(x * 6 + y), uint8_t(255 - y * 10 + (x % 3) * 5), uint8_t((x * y * 3) & 0xFF), uint8_t(x * 7)};
}
// The palette picture: 12 colours.
BGRA PalettePixel(int x, int y) {
    // Blocks of 4 x 3 pixels share a colour. At (10, 7) the index is 2 + 2 = 4, which gives blue
    // 80, green 195 and red 132. Index 0 is pure green, the colour that the transparency cases
    // make transparent.
    const int i = (x / 4 + y / 3) % 12;
    return {uint8_t(i * 20), uint8_t(255 - i * 15), uint8_t((i * 97) & 0xFF), 255};
}

void WritePnm(const std::string& path, int kind, BGRA (*f)(int, int)) {
    const int w = 37, h = 23;
    // The kind is the digit of the PNM signature: 5 for grey, 6 for colour, 7 for colour with
    // alpha. The size is spelled out in each header and has to agree with w and h.
    std::string head = kind == 5 ? "P5\n37 23\n255\n"
                       : kind == 6 ? "P6\n37 23\n255\n"
                                   : "P7\nWIDTH 37\nHEIGHT 23\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> d(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const BGRA p = f(x, y);
            // The grey picture is the green channel of the source; the others store red first.
            if (kind == 5) d.push_back(p.g);
            else d.insert(d.end(), {p.r, p.g, p.b});
            if (kind == 7) d.push_back(p.a);
        }
    WriteFile(path, d);
}

// Turns the name that identify prints into the number Sniff should return for the same file. PNM
// gives -1 because it does not tell PPM from PGM.
int TypeOfMagick(const std::string& m) {
    static const std::map<std::string, int> types = {
        {"BMP", 1},  {"BMP3", 1}, {"BMP2", 1}, {"PICT", 2}, {"TGA", 3},  {"TIFF", 4}, {"JPEG", 5}, {"PNG", 6},
        {"PCX", 10}, {"PGM", 11}, {"GIF", 12}, {"PPM", 13}, {"PSD", 14}, {"SGI", 15}, {"PNM", -1}};
    auto it = types.find(m);
    // A name outside the table gives 0, which makes CheckIdentify leave the file uncompared.
    return it == types.end() ? 0 : it->second;
}

struct Case {
    // Also the stem of the output file's name, which goes into shell commands without quotes, so
    // it should hold only letters, digits and underscores.
    const char* name;
    const char* make;  // builds {out} from {ppm}, {pgm}, {pam} or {pal}
    const char* ref;   // builds {ref} (PNM or PAM) from {out}; "ppm", "pgm", "pam", "pal": the source itself
    int tolerance;     // per channel
    // In RunImportCases false does not mean that alpha is ignored: the decoded alpha then has to
    // be 255.
    bool alpha;        // compare alpha as well
};

// Writes the source pictures, then runs tables of cases: a tool makes a file, the library decodes
// it, and the pixels are compared with a reference. GoogleTest builds a new fixture for each test,
// so names that a test adds to files_ do not reach the others.
class Conformance : public ::testing::Test {
protected:
    void SetUp() override {
        // The keys are the names used in braces in the templates. "out" stays empty here because
        // the runners set it anew for each case.
        files_ = {{"ppm", dir_.file("src.ppm")}, {"pgm", dir_.file("src.pgm")}, {"pam", dir_.file("src.pam")},
                  {"pal", dir_.file("pal.ppm")}, {"out", ""},                   {"ref", dir_.file("ref.pam")},
                  {"tmp", dir_.file("tmp")}};
        WritePnm(files_["ppm"], 6, SourcePixel);
        WritePnm(files_["pgm"], 5, SourcePixel);
        WritePnm(files_["pam"], 7, SourcePixel);
        WritePnm(files_["pal"], 6, PalettePixel);
    }

    // Runs the cases whose tools exist; skips the test when none could run.
    void RunCases(const std::vector<Case>& cases, const char* extension) {
        int ran = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            files_["out"] = dir_.file(std::string(c.name) + "." + extension);
            const std::string make = Expand(c.make, files_);
            // A reference without '@' is taken as a key of files_, not as a command, so the
            // decoded file is compared with the source picture itself. A plain "cp" command would
            // therefore not work as a reference here, though it does in RunImportCases.
            const bool refIsSource = std::strchr(c.ref, '@') == nullptr;
            const std::string ref = refIsSource ? files_[c.ref] : Expand(c.ref, files_);
            // Only a missing tool passes over a case. A tool that exists but fails is a test
            // failure, through the assertions that follow.
            if (make.empty() || ref.empty()) continue;
            ASSERT_TRUE(Shell(make)) << make;
            if (!refIsSource) {
                ASSERT_TRUE(Shell(ref)) << ref;
            }
            Raster expected;
            ASSERT_TRUE(ReadPnm(refIsSource ? ref : files_["ref"], expected)) << c.name;
            const std::vector<uint8_t> file = ReadFile(files_["out"]);
            PicMemImage ours;
            // Without a format the bitmap keeps the picture's own one, so palettes and grey levels
            // are tested as decoded; FromBitmap then turns them into colours.
            Decode(file, ours);
            const Raster got = FromBitmap(ours);
            // The sizes have to match before the loop, which uses one index for both pixel lists.
            ASSERT_EQ(got.w, expected.w);
            ASSERT_EQ(got.h, expected.h);
            int worst = 0, bad = 0;
            for (size_t i = 0; i < got.px.size(); ++i) {
                const BGRA a = got.px[i], b = expected.px[i];
                // A pixel's difference is that of its worst channel. With tolerance 1, differences
                // of 0, 1 and 3 give bad = 1 and worst = 3; worst serves only the message.
                int d = std::max({std::abs(a.b - b.b), std::abs(a.g - b.g), std::abs(a.r - b.r)});
                if (c.alpha) d = std::max(d, std::abs(a.a - b.a));
                worst = std::max(worst, d);
                if (d > c.tolerance) ++bad;
            }
            EXPECT_EQ(bad, 0) << c.name << ": worst difference " << worst;
            CheckIdentify(file);
            ++ran;
        }
        // The test is skipped only when not one case ran, so a machine with some of the tools
        // still checks what it can.
        if (ran == 0) GTEST_SKIP() << "reference tools missing";
    }

    // identify names the same type as the dispatcher's recognition.
    void CheckIdentify(const std::vector<uint8_t>& file) {
        // Uses {out}, so it has to run while files_ still points at the current case's file.
        const std::string cmd = Expand("@identify -format %m {out}", files_);
        if (cmd.empty()) return;
        std::string magick = Capture(cmd);
        // Keeps the first word only. If there is no blank or newline, find_first_of gives npos and
        // the whole string stays.
        magick = magick.substr(0, magick.find_first_of("\n "));
        const int type = TypeOfMagick(magick);
        // Recognition gets at most the first 1024 bytes, however long the file is.
        const int ours = PicDispatchDecoder::Sniff(file.data(), uint32_t(std::min<size_t>(file.size(), 1024)));
        // identify reads IFF-85 only through a netpbm delegate and then names its output.
        if (type == 0 || ours == PicDispatchDecoder::TYPE_IFF85) return;
        // The general name PNM is satisfied by either of the two portable map types.
        if (type == -1) {
            EXPECT_TRUE(ours == PicDispatchDecoder::TYPE_PPM || ours == PicDispatchDecoder::TYPE_PGM) << magick;
        } else {
            EXPECT_EQ(ours, type) << "identify says " << magick;
        }
    }

    // Pictures with transparency or orientation as a new user's files bring them: each is
    // decoded to "A8R8G8B8" and by `imgtool decode` (its PNG read back with pngtopam), and
    // both are compared with the reference. Colours under alpha 0 are not compared.
    void RunImportCases(const std::vector<Case>& cases, const char* extension) {
        // When imgtool or pngtopam is missing, the cases still run but check the library's decoder
        // alone.
        const std::string tool = TOLVERN_IMGTOOL, pngtopam = ToolPath("pngtopam");
        int ran = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            files_["out"] = dir_.file(std::string(c.name) + "." + extension);
            // The reference is always a command here. A case measured against a source picture
            // copies it with "cp {pam} {ref}".
            const std::string make = Expand(c.make, files_), ref = Expand(c.ref, files_);
            if (make.empty() || ref.empty()) continue;
            ASSERT_TRUE(Shell(make)) << make;
            ASSERT_TRUE(Shell(ref)) << ref;
            Raster expected;
            ASSERT_TRUE(ReadPnm(files_["ref"], expected));
            PicMemImage ours;
            // A fixed format with alpha makes opacity visible for files without transparency too,
            // which the check against 255 in ExpectSame needs.
            Decode(ReadFile(files_["out"]), ours, "A8R8G8B8");
            ExpectSame(FromBitmap(ours), expected, c);
            if (::access(tool.c_str(), X_OK) == 0 && !pngtopam.empty()) {
                const std::string png = dir_.file(std::string(c.name) + ".imgtool.png");
                ASSERT_TRUE(Shell(tool + " decode " + files_["out"] + " " + png));
                // {tmp} may have served as a scratch file for the make command; that step is over,
                // so it can be overwritten.
                ASSERT_TRUE(Shell(pngtopam + " -alphapam " + png + " > " + files_["tmp"]));
                Raster fromTool;
                ASSERT_TRUE(ReadPnm(files_["tmp"], fromTool));
                // Marks the failures below as coming from the tool's route, since the same
                // comparison has already run on the library's result.
                SCOPED_TRACE("imgtool decode");
                ExpectSame(fromTool, expected, c);
            }
            ++ran;
        }
        if (ran == 0) GTEST_SKIP() << "reference tools missing";
    }

    static void ExpectSame(const Raster& got, const Raster& expected, const Case& c) {
        ASSERT_EQ(got.w, expected.w);
        ASSERT_EQ(got.h, expected.h);
        int worst = 0, bad = 0;
        for (size_t i = 0; i < got.px.size(); ++i) {
            const BGRA a = got.px[i], b = expected.px[i];
            // A transparent pixel has no defined colour, so its channels count as equal. This
            // holds only where the reference's alpha is meant, that is with c.alpha set.
            int d = b.a == 0 && c.alpha ? 0 : std::max({std::abs(a.b - b.b), std::abs(a.g - b.g), std::abs(a.r - b.r)});
            // Alpha is always checked, against the reference or against 255. If the zero fourth
            // bytes of the bmp32_zero_fourth_byte case came through as alpha, the difference would
            // be 255 and the case would fail.
            d = std::max(d, std::abs(a.a - (c.alpha ? b.a : 255)));
            worst = std::max(worst, d);
            if (d > c.tolerance) ++bad;
        }
        EXPECT_EQ(bad, 0) << c.name << ": worst difference " << worst;
    }

    TempFolder dir_;
    // Maps the names in braces to paths. A test may add its own before it runs its cases, as the
    // GIF test does with "desc".
    std::map<std::string, std::string> files_;
};

// A 32-bit BMP without masks (40-byte header, bottom-up) of the test picture; the fourth
// byte is the picture's alpha or 0.
void WriteBmp32(const std::string& path, bool withAlpha) {
    const int w = 37, h = 23;
    Bytes b;
    // The pixels start at 54, after the 14-byte file header and the 40-byte info header. They take
    // 37 * 23 * 4 = 3404 bytes, so the file has 3458. At 32 bits a row needs no padding.
    b.str("BM").le32(54 + w * h * 4).le32(0).le32(54);
    b.le32(40).le32(w).le32(h).le16(1).le16(32).le32(0).le32(w * h * 4).le32(2835).le32(2835).le32(0).le32(0);
    // The height in the header is positive, which in a BMP means that the bottom row comes first.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const BGRA p = SourcePixel(x, y);
            b.u8(p.b).u8(p.g).u8(p.r).u8(withAlpha ? p.a : 0);
        }
    WriteFile(path, b.data);
}

// A 32-bit true-colour TGA (top-down) whose descriptor announces no attribute bits; the
// fourth bytes hold the picture's alpha, which is not meant as alpha.
void WriteTga32(const std::string& path) {
    const int w = 37, h = 23;
    Bytes b;
    // The header has 18 bytes. Type 2 is uncompressed true colour. The descriptor 0x20 sets only
    // the bit for a top-left origin, and its low four bits, the number of attribute bits, stay 0.
    b.u8(0).u8(0).u8(2).le16(0).le16(0).u8(0).le16(0).le16(0).le16(w).le16(h).u8(32).u8(0x20);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const BGRA p = SourcePixel(x, y);
            b.u8(p.b).u8(p.g).u8(p.r).u8(p.a);
        }
    WriteFile(path, b.data);
}

}  // namespace

// Checks which pictures count as transparent and which as opaque. The '=' before a colour asks
// pnmtopng for an exact match. In the orientation case the picture is flipped top to bottom and
// then tagged 274 = 4, which says that its first row is the bottom one, so it should decode
// upright again.
TEST_F(Conformance, ImportedTransparency) {
    files_["bmp0"] = dir_.file("zero.bmp");
    files_["bmpa"] = dir_.file("alpha.bmp");
    files_["tga0"] = dir_.file("noattr.tga");
    // The two BMP files differ only in the fourth byte. Where it is 0 throughout, the picture has
    // to come out opaque; where it varies, it has to be read as alpha.
    WriteBmp32(files_["bmp0"], false);
    WriteBmp32(files_["bmpa"], true);
    WriteTga32(files_["tga0"]);
    // Two readers for the references. Both write a PAM, which can carry alpha to ReadPnm.
    const char* png = "@pngtopam -alphapam {out} > {ref}";
    const char* im = "@convert {out} -depth 8 pam:{ref}";
    // (0, 0) of the palette picture is green, of the colour picture green, of the grey one
    // white. pngtopam 11.1 keeps an RGB picture's transparent colour opaque; convert reads it.
    RunImportCases({{"png_palette_trns", "@pnmtopng -transparent =rgb:00/ff/00 {pal} > {out}", png, 0, true},
                    {"png_grey_trns", "@pnmtopng -transparent =rgb:ff/ff/ff {pgm} > {out}", png, 0, true},
                    {"png_rgb_trns", "@pnmtopng -transparent =rgb:00/ff/00 {ppm} > {out}", im, 0, true},
                    {"bmp32_zero_fourth_byte", "cp {bmp0} {out}", "@bmptopnm {out} > {ref}", 0, false},
                    {"bmp32_alpha", "cp {bmpa} {out}", "cp {pam} {ref}", 0, true},
                    {"bmp32_alpha_mask", "@convert {pam} bmp:{out}", "cp {pam} {ref}", 0, true},
                    {"tga32_no_attribute_bits", "cp {tga0} {out}", "@tgatoppm {out} > {ref}", 0, false},
                    {"gif_transparent", "@convert {pal} -transparent 'rgb(0,255,0)' gif:{out}", im, 0, true},
                    {"tiff_associated", "@convert {pam} -define tiff:alpha=associated tiff:{out}", im, 1, true},
                    {"tiff_rgba16", "@convert {pam} -depth 16 tiff:{out}", "cp {pam} {ref}", 0, true},
                    {"tiff_grey_alpha", "@convert {pam} -colorspace gray -depth 8 tiff:{out}", im, 0, true},
                    {"tiff_orientation4", "@pamflip -tb {pgm} | @pnmtotiff > {tmp} && @tiffset -s 274 4 {tmp} && cp {tmp} {out}",
                     "@tifftopnm {out} > {ref}", 0, false},
                    {"psd_grey_alpha", "@convert {pam} -colorspace gray psd:{out}", im, 0, true}},
                   "pic");
}

TEST_F(Conformance, TransparentGifOnTheIconPath) {
    // The 16-bit icon path over a key colour: the key colour where the GIF is transparent,
    // the GIF's colours elsewhere.
    const std::string make = Expand("@convert {pal} -transparent 'rgb(0,255,0)' gif:{tmp}", files_);
    const std::string ref = Expand("@convert {tmp} -depth 8 pam:{ref}", files_);
    if (make.empty() || ref.empty()) GTEST_SKIP() << "reference tools missing";
    ASSERT_TRUE(Shell(make));
    ASSERT_TRUE(Shell(ref));
    Raster expected;
    ASSERT_TRUE(ReadPnm(files_["ref"], expected));
    const std::vector<uint8_t> gif = ReadFile(files_["tmp"]);
    PicDispatchDecoder d(0);
    PicMemImage out;
    d.AttachMemory565(gif.data(), uint32_t(gif.size()));
    d.DecodeToEx(out, PicFormat("R5G6B5"), 1, 0xFF3366CCu);  // red 0xCC, green 0x66, blue 0x33
    // The expected key value comes from the library's own blend function, while opaque pixels are
    // packed by the plain shifts below.
    const uint16_t key = PicBlendInto565(0, 0, 0, 0, 0xCC, 0x66, 0x33);
    int transparent = 0;
    for (int y = 0; y < expected.h; ++y)
        for (int x = 0; x < expected.w; ++x) {
            const BGRA p = expected.px[size_t(y * expected.w + x)];
            // Keeps the upper 5, 6 and 5 bits: pure green gives 0x07E0, and red 132, green 195,
            // blue 80 give 0x860A.
            const uint16_t want = p.a == 0 ? key : uint16_t(((p.r & 0xF8) << 8) | ((p.g & 0xFC) << 3) | (p.b >> 3));
            transparent += p.a == 0;
            ASSERT_EQ(Word16(out, x, y), want) << x << "," << y;
        }
    // Without one transparent pixel in the GIF the key colour would never be tested, and the loop
    // would pass all the same.
    EXPECT_GT(transparent, 0);
}

TEST_F(Conformance, Bmp) {
    // Cases that reduce the colours cannot be held against the source, so convert reads the same
    // file as the reference. The tolerance of 7 is the largest gap for 5 bits: 31 shifted up is
    // 248, against 255. For 6 bits it is 252 against 255, a gap of 3.
    RunCases({{"im24", "@convert {ppm} bmp3:{out}", "ppm", 0, false},
              {"im32alpha", "@convert {pam} bmp:{out}", "pam", 0, true},
              {"netpbm", "@ppmtobmp {ppm} > {out}", "ppm", 0, false},
              {"os2", "@ppmtobmp -os2 {ppm} > {out}", "ppm", 0, false},
              {"os2pal", "@ppmtobmp -os2 {pal} > {out}", "pal", 0, false},
              {"pal8", "@convert {pal} -type palette bmp3:{out}", "pal", 0, false},
              {"pal8v5", "@convert {pal} -type palette bmp:{out}", "pal", 0, false},
              {"rle8", "@convert {pal} -type palette -compress rle bmp3:{out}", "pal", 0, false},
              {"pal4", "@convert {ppm} -colors 16 -type palette bmp3:{out}", "@convert {out} -depth 8 pam:{ref}", 0, false},
              {"rle4", "@convert {ppm} -colors 16 -type palette -compress rle bmp3:{out}", "@convert {out} -depth 8 pam:{ref}", 0,
               false},
              {"mono", "@convert {ppm} -monochrome bmp3:{out}", "@convert {out} -depth 8 pam:{ref}", 0, false},
              // 5- and 6-bit values are shifted up where ImageMagick repeats their top bits
              {"rgb565", "@convert {ppm} -define bmp:subtype=RGB565 bmp:{out}", "@convert {out} -depth 8 pam:{ref}", 7,
               false},
              {"rgb555", "@convert {ppm} -define bmp:subtype=RGB555 bmp:{out}", "@convert {out} -depth 8 pam:{ref}", 7,
               false}},
             "bmp");
}

TEST_F(Conformance, Png) {
    // The 2-bit case loses grey levels and is measured against pngtopam's reading of the same
    // file. The 16-bit cases allow 1 for the rounding to 8 bits.
    RunCases({{"netpbm", "@pnmtopng {ppm} > {out}", "ppm", 0, false},
              {"interlaced", "@pnmtopng -interlace {ppm} > {out}", "ppm", 0, false},
              {"grey", "@pnmtopng {pgm} > {out}", "pgm", 0, false},
              {"palette", "@pnmtopng {pal} > {out}", "pal", 0, false},
              {"grey2", "@convert {pgm} -depth 2 png:{out}", "@pngtopam {out} > {ref}", 0, false},
              {"grey16", "@convert {pgm} -depth 16 png:{out}", "@pngtopam {out} > {ref}", 1, false},
              {"rgb16", "@convert {ppm} -depth 16 png:{out}", "@pngtopam {out} > {ref}", 1, false},
              {"rgba", "@convert {pam} png:{out}", "@pngtopam -alphapam {out} > {ref}", 0, true},
              {"grey_alpha", "@convert {pam} -colorspace gray -define png:color-type=4 png:{out}",
               "@pngtopam -alphapam {out} > {ref}", 0, true},
              {"pal_im", "@convert {pal} png8:{out}", "pal", 0, false}},
             "png");
}

TEST_F(Conformance, Jpeg) {
    // The decoder equals djpeg with the integer DCT and without smoothing, byte for byte.
    const char* ref = "@djpeg -dct int -nosmooth -pnm {out} > {ref}";
    // JPEG is lossy, so each case is compared with djpeg's reading of the same file, not with the
    // source. Neither 37 nor 23 is a multiple of 8, so the cut-off blocks at the right and bottom
    // edges are covered as well.
    RunCases({{"baseline", "@cjpeg -quality 85 {ppm} > {out}", ref, 0, false},
              {"progressive", "@cjpeg -progressive {ppm} > {out}", ref, 0, false},
              {"grey", "@cjpeg -grayscale {ppm} > {out}", ref, 0, false},
              {"greyinput", "@cjpeg {pgm} > {out}", ref, 0, false},
              {"h1v1", "@cjpeg -sample 1x1 {ppm} > {out}", ref, 0, false},
              {"h2v1", "@cjpeg -sample 2x1 {ppm} > {out}", ref, 0, false},
              {"restart", "@cjpeg -restart 1 {ppm} > {out}", ref, 0, false},
              {"arithmetic", "@cjpeg -arithmetic {ppm} > {out}", ref, 0, false},
              {"optimized", "@cjpeg -optimize -quality 40 {ppm} > {out}", ref, 0, false},
              {"imagemagick", "@convert {ppm} -quality 90 jpg:{out}", ref, 0, false}},
             "jpg");
}

TEST_F(Conformance, Gif) {
    // gifbuild makes pictures from a text description; gif2rgb and giftopnm read them back.
    const std::string text =
        "screen width 6\nscreen height 5\nscreen colors 4\nscreen background 3\nscreen map\n"
        "\trgb 000 000 000 is 0\n\trgb 255 000 000 is 1\n\trgb 000 255 000 is 2\n\trgb 000 000 255 is 3\nend\n"
        "image # 1\nimage left 1\nimage top 1\nimage interlaced\nimage bits 4 by 3\n0120\n1201\n2012\n";
    WriteFile(dir_.file("desc.txt"), std::vector<uint8_t>(text.begin(), text.end()));
    // Makes the description available to the templates as {desc}; it has to be set before RunCases
    // expands them.
    files_["desc"] = dir_.file("desc.txt");
    // gif2rgb writes bare RGB bytes, so printf puts a P6 header in front. Its 6 5 has to match the
    // screen size in the description. The image itself is only 4 x 3 at (1, 1), so the case also
    // covers the screen around it.
    RunCases({{"gifbuild", "@gifbuild {desc} > {out}",
               "@gif2rgb -1 -o {tmp} {out} && (printf 'P6\\n6 5\\n255\\n'; cat {tmp}) > {ref}", 0, false},
              {"im", "@convert {pal} gif:{out}", "pal", 0, false},
              {"im_interlaced", "@convert {pal} -interlace GIF gif:{out}", "pal", 0, false},
              {"im_many", "@convert {ppm} -colors 64 gif:{out}", "@giftopnm {out} > {ref}", 0, false}},
             "gif");
}

TEST_F(Conformance, Tiff) {
    const char* ref = "@tifftopnm {out} > {ref}";
    // Where the compression is lossless the source is the reference. The JPEG, bilevel and CMYK
    // cases change the pixels and are read back by a tool instead. Tiles of 16 x 16 cut the 37 x
    // 23 picture into 3 x 2, with partly filled ones at the edges.
    RunCases({{"ppm2tiff", "@ppm2tiff {ppm} {out}", "ppm", 0, false},
              {"netpbm", "@pnmtotiff {ppm} > {out}", "ppm", 0, false},
              {"grey", "@pnmtotiff {pgm} > {out}", "pgm", 0, false},
              {"lzw", "@ppm2tiff {ppm} {tmp} && @tiffcp -c lzw {tmp} {out}", "ppm", 0, false},
              {"deflate", "@ppm2tiff {ppm} {tmp} && @tiffcp -c zip {tmp} {out}", "ppm", 0, false},
              {"packbits", "@ppm2tiff {ppm} {tmp} && @tiffcp -c packbits {tmp} {out}", "ppm", 0, false},
              {"jpeg", "@ppm2tiff {ppm} {tmp} && @tiffcp -c jpeg {tmp} {out}", "@convert {out} -depth 8 pam:{ref}", 0,
               false},
              {"tiled", "@ppm2tiff {ppm} {tmp} && @tiffcp -t -w 16 -l 16 {tmp} {out}", "ppm", 0, false},
              {"separate", "@ppm2tiff {ppm} {tmp} && @tiffcp -p separate {tmp} {out}", "ppm", 0, false},
              {"palette", "@convert {pal} -type palette tiff:{out}", "pal", 0, false},
              {"bilevel", "@convert {pgm} -monochrome -compress group4 tiff:{out}", ref, 0, false},
              {"grey16", "@convert {pgm} -depth 16 tiff:{out}", ref, 0, false},
              {"rgba", "@convert {pam} tiff:{out}", "pam", 0, true},
              {"cmyk", "@convert {ppm} -colorspace cmyk tiff:{out}", "@convert {out} -colorspace srgb -depth 8 pam:{ref}", 1,
               false}},
             "tif");
}

TEST_F(Conformance, Tga) {
    // The same pictures go through run-length and raw storage, with and without a colour map, so a
    // failure in one case alone points to that storage form.
    RunCases({{"rle", "@pamtotga {ppm} > {out}", "ppm", 0, false},
              {"raw", "@pamtotga -norle {ppm} > {out}", "ppm", 0, false},
              {"cmap", "@pamtotga -cmap {pal} > {out}", "pal", 0, false},
              {"cmap_raw", "@pamtotga -cmap -norle {pal} > {out}", "pal", 0, false},
              {"mono", "@pamtotga -mono {pgm} > {out}", "pgm", 0, false},
              {"imagemagick", "@convert {ppm} -compress rle tga:{out}", "@tgatoppm {out} > {ref}", 0, false}},
             "tga");
}

TEST_F(Conformance, Pcx) {
    // Four bits per pixel allow 16 colours at most, so pnmquant limits the picture before the
    // planar and packed cases. Their references come from pcxtoppm, as does that of the
    // thresholded one.
    RunCases({{"rgb", "@ppmtopcx {ppm} > {out}", "ppm", 0, false},
              {"pal8", "@ppmtopcx -8bit {pal} > {out}", "pal", 0, false},
              {"planes4", "@pnmquant 16 {pal} > {tmp} && @ppmtopcx -planes 4 {tmp} > {out}", "@pcxtoppm {out} > {ref}",
               0, false},
              {"packed", "@pnmquant 16 {pal} > {tmp} && @ppmtopcx -packed {tmp} > {out}", "@pcxtoppm {out} > {ref}", 0,
               false},
              {"mono", "@pamditherbw -threshold {pgm} | @pamtopnm > {tmp} && @ppmtopcx {tmp} > {out}",
               "@pcxtoppm {out} > {ref}", 0, false},
              {"imagemagick", "@convert {pal} pcx:{out}", "pal", 0, false}},
             "pcx");
}

TEST_F(Conformance, PortableMaps) {
    // A maximum of 15 leaves 16 levels, so that reference is the reduced file scaled back to 255.
    // A maximum of 65535 loses nothing from 8 bits, so there the source serves. The tolerance of 1
    // covers rounding.
    RunCases({{"p6", "cp {ppm} {out}", "ppm", 0, false},
              {"p3", "@pnmtoplainpnm {ppm} > {out}", "ppm", 0, false},
              {"p5", "cp {pgm} {out}", "pgm", 0, false},
              {"p2", "@pnmtoplainpnm {pgm} > {out}", "pgm", 0, false},
              {"max15", "@pamdepth 15 {ppm} > {out}", "@pamdepth 255 {out} > {ref}", 1, false},
              {"max65535", "@pamdepth 65535 {pgm} > {out}", "pgm", 1, false},
              {"plain65535", "@pamdepth 65535 {ppm} | @pnmtoplainpnm > {out}", "ppm", 1, false}},
             "pnm");
}

TEST_F(Conformance, Sgi) {
    // Compressed and verbatim files are held to the same source with no tolerance, as are the grey
    // picture and the one with alpha.
    RunCases({{"rle", "@pnmtosgi {ppm} > {out}", "ppm", 0, false},
              {"verbatim", "@pnmtosgi -verbatim {ppm} > {out}", "ppm", 0, false},
              {"grey", "@pnmtosgi {pgm} > {out}", "pgm", 0, false},
              {"rgba", "@convert {pam} sgi:{out}", "pam", 0, true}},
             "sgi");
}

TEST_F(Conformance, Psd) {
    // The composite has to match the source exactly in each colour mode, with and without
    // compression; only the RGBA case compares alpha.
    RunCases({{"rgb", "@convert {ppm} psd:{out}", "ppm", 0, false},
              {"rgba", "@convert {pam} psd:{out}", "pam", 0, true},
              {"grey", "@convert {pgm} psd:{out}", "pgm", 0, false},
              {"palette", "@convert {pal} -type palette psd:{out}", "pal", 0, false},
              {"raw", "@convert {ppm} -compress none psd:{out}", "ppm", 0, false}},
             "psd");
}

TEST_F(Conformance, Pict) {
    // ppmtopict gets the 12-colour picture, while the gradients and the alpha go through convert.
    RunCases({{"netpbm", "@ppmtopict {pal} > {out}", "pal", 0, false},
              {"im_rgb", "@convert {ppm} pict:{out}", "ppm", 0, false},
              {"im_rgba", "@convert {pam} pict:{out}", "pam", 0, true},
              {"im_palette", "@convert {pal} -type palette pict:{out}", "pal", 0, false}},
             "pict");
}

TEST_F(Conformance, Iff) {
    // Hold-and-modify puts its 4-bit (6 planes) or 6-bit (8 planes) levels in the
    // upper bits, where ilbmtoppm scales them to the full range.
    const char* ref = "@ilbmtoppm {out} > {ref}";
    // The tolerances are the gap at full level: a 4-bit 15 in the upper bits is 240, 15 below 255,
    // and a 6-bit 63 is 252, 3 below. The other cases have to match exactly.
    RunCases({{"deep", "@ppmtoilbm {ppm} > {out}", "ppm", 0, false},
              {"deep_raw", "@ppmtoilbm -nocompress {ppm} > {out}", "ppm", 0, false},
              {"palette", "@ppmtoilbm {pal} > {out}", "pal", 0, false},
              {"palette_raw", "@ppmtoilbm -nocompress {pal} > {out}", "pal", 0, false},
              {"ham6", "@ppmtoilbm -ham6 {ppm} > {out}", ref, 15, false},
              {"ham8", "@ppmtoilbm -ham8 {ppm} > {out}", ref, 3, false},
              {"ecs", "@ppmtoilbm -ecs {ppm} > {out}", ref, 0, false}},
             "iff");
}

TEST_F(Conformance, PngEncoderOutputPassesTheTools) {
    const std::string pngcheck = ToolPath("pngcheck"), pngtopam = ToolPath("pngtopam");
    if (pngcheck.empty() || pngtopam.empty()) GTEST_SKIP() << "pngcheck or pngtopam missing";
    for (const char* format : {"X8R8G8B8", "A8R8G8B8", "I8"}) {
        SCOPED_TRACE(format);
        PicMemImage src, conv;
        Fill32(src, 37, 23, "A8R8G8B8", [](int x, int y) { return SourcePixel(x, y); });
        conv.SetQuantizeSettings(0, 0);
        // The conversion happens before the encoder sees the picture. For I8 it can change
        // colours, so the written file is compared with conv and not with src.
        conv.CreateCopy(src, PicFormat(format));
        conv.SetResolution(72, 72);
        const std::string out = dir_.file(std::string(format) + ".png");
        PicPNGEncoder enc;
        enc.SetCompressionLevel(9);
        enc.EncodeFile(out.c_str(), conv);
        EXPECT_TRUE(Shell(pngcheck + " -q " + out));
        ASSERT_TRUE(Shell(pngtopam + " -alphapam " + out + " > " + files_["ref"]));
        Raster ref;
        ASSERT_TRUE(ReadPnm(files_["ref"], ref));
        const Raster ours = FromBitmap(conv);
        const bool alpha = conv.HasAlpha();
        for (size_t i = 0; i < ref.px.size(); ++i) {
            BGRA a = ours.px[i], b = ref.px[i];
            // Without an alpha channel the fourth byte has no meaning, so it is cleared on both
            // sides and only the colours count.
            if (!alpha) a.a = b.a = 0;
            ASSERT_EQ(a, b) << i;
        }
    }
}

TEST_F(Conformance, JpegEncoderWritesTheScanDataOfCjpeg) {
    const std::string cjpeg = ToolPath("cjpeg"), djpeg = ToolPath("djpeg");
    if (cjpeg.empty() || djpeg.empty()) GTEST_SKIP() << "cjpeg or djpeg missing";
    struct Setting {
        int quality;
        bool optimize;
        const char* flags;
    };
    // Each flags string has to say the same as the two fields before it, since the fields set up
    // our encoder and the flags set up cjpeg.
    for (const Setting& s : {Setting{80, false, "-quality 80"}, Setting{80, true, "-quality 80 -optimize"},
                             Setting{35, false, "-quality 35"}}) {
        SCOPED_TRACE(s.flags);
        PicMemImage src;
        Fill32(src, 37, 23, "X8R8G8B8", [](int x, int y) { return SourcePixel(x, y); });
        const std::string out = dir_.file("ours.jpg");
        PicJPEGEncoder enc;
        enc.SetQuality(s.quality);
        enc.SetOptimizeCoding(s.optimize);
        enc.EncodeFile(out.c_str(), src);
        // cjpeg reads the PPM that SetUp wrote from the same SourcePixel function, so both
        // encoders start from equal pixels.
        ASSERT_TRUE(Shell(cjpeg + " -dct int " + s.flags + " " + files_["ppm"] + " > " + dir_.file("theirs.jpg")));
        const std::vector<uint8_t> ours = ReadFile(out), theirs = ReadFile(dir_.file("theirs.jpg"));
        // From the first quantization table on, the streams are the same (the JFIF header
        // differs only in its density fields).
        const uint8_t dqt[2] = {0xFF, 0xDB};
        auto a = std::search(ours.begin(), ours.end(), dqt, dqt + 2);
        auto b = std::search(theirs.begin(), theirs.end(), dqt, dqt + 2);
        ASSERT_NE(a, ours.end());
        // With both end iterators given, std::equal compares the lengths too, so missing or extra
        // bytes at the end of either file fail.
        EXPECT_TRUE(std::equal(a, ours.end(), b, theirs.end()));
        EXPECT_TRUE(Shell(djpeg + " " + out + " > /dev/null"));
    }
}

TEST_F(Conformance, Imgtool) {
    const std::string tool = TOLVERN_IMGTOOL;
    if (::access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "imgtool not built";
    const std::string in = dir_.file("in.png");
    PicMemImage src;
    Fill32(src, 37, 23, "A8R8G8B8", [](int x, int y) { return SourcePixel(x, y); });
    PicPNGEncoder().EncodeFile(in.c_str(), src);
    const std::string info = Capture(tool + " info " + in);
    // The 6 is the same type number that TypeOfMagick lists for PNG.
    EXPECT_NE(info.find("type: PNG (6)"), std::string::npos) << info;
    EXPECT_NE(info.find("size: 37 x 23"), std::string::npos) << info;
    EXPECT_NE(info.find("format: A8R8G8B8"), std::string::npos) << info;
    struct ToolRun {
        std::string args;
        int w, h;
    };
    // The last two numbers are the expected size. The rotate run with argument 0 expects 23 x 37,
    // so 0 has to stand for a quarter turn and not for an unchanged picture.
    for (const ToolRun& r : {ToolRun{"decode " + in + " " + dir_.file("a.png"), 37, 23},
                         ToolRun{"resize " + in + " 10 8 " + dir_.file("b.png"), 10, 8},
                         ToolRun{"rotate " + in + " 0 " + dir_.file("c.png"), 23, 37},
                         ToolRun{"quantize " + in + " " + dir_.file("d.png"), 37, 23},
                         ToolRun{"jpeg " + in + " " + dir_.file("e.jpg") + " --quality 90", 37, 23}}) {
        SCOPED_TRACE(r.args);
        // Calls std::system directly instead of Shell, so the tool's error messages stay visible
        // in the test's output.
        ASSERT_EQ(std::system((tool + " " + r.args).c_str()), 0);
        // The output path is the last word of the arguments, except in the jpeg run, which ends in
        // "--quality 90". Another run with a trailing option would need its own case here.
        const std::string out = r.args.substr(r.args.rfind(' ') + 1) == "90"
                                    ? dir_.file("e.jpg")
                                    : r.args.substr(r.args.rfind(' ') + 1);
        PicMemImage back;
        Decode(ReadFile(out), back);
        EXPECT_EQ(back.GetWidth(), r.w);
        EXPECT_EQ(back.GetHeight(), r.h);
    }
    // Only the signature and three more bytes, so the file is recognized as a BMP but ends inside
    // its header.
    WriteFile(dir_.file("bad.bmp"), {'B', 'M', 1, 2, 3});
    // The 2>&1 belongs to the tool and brings its message into the captured text; the echo adds
    // its exit status.
    const std::string err = Capture(tool + " decode " + dir_.file("bad.bmp") + " " + dir_.file("x.png") + " 2>&1; echo rc=$?");
    EXPECT_NE(err.find("End of file reached while decoding."), std::string::npos) << err;
    EXPECT_NE(err.find("rc=1"), std::string::npos) << err;
    // Without arguments the tool has to exit with 2, which a script can tell from the 1 of a
    // failed decode.
    EXPECT_NE(Capture(tool + " 2>&1; echo rc=$?").find("rc=2"), std::string::npos);
}
