// Icon import (vocab/imprtico.cpp): fitting, rotation, naming, colour levels as tables, and
// whole imports of pictures made at test time with ImageMagick: the PNG icon file, its
// letter-box, the names and the import list's companion, and the messages of failed imports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "frame/globals.h"
#include "image/PicDispatchDecoder.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/trace.h"
#include "ui/texts.h"
#include "vocab/iconcats.h"
#include "vocab/icon.h"
#include "vocab/imprtico.h"

#include "support/device_root.h"
#include "platform/msgbox.h"
#include "ui/menu_test_util.h"

namespace {

using namespace vocab;

TEST(IconFit, SourcesFitTheLargeIconSize) {
    struct Case {
        int sw, sh;
        bool keep;
        int w, h, x, y, resized;
    } cases[] = {
        {3000, 2000, true, 148, 98, 0, 13, 1},    // shrunk, letter-boxed top and bottom
        {3000, 2000, false, 148, 124, 0, 0, 1},   // stretched
        {100, 100, true, 124, 124, 12, 0, 1},     // enlarged
        {146, 122, true, 146, 122, 1, 1, 0},      // within 4 pixels: kept
        {148, 124, false, 148, 124, 0, 0, 0},
        {1000, 5000, true, 24, 124, 62, 0, 1},    // tall: the height limits
        {20000, 1, true, 148, 1, 0, 61, 1},       // a sliver keeps one row
    };
    for (const Case& c : cases) {
        IconFit fit;
        const int resized = FitImage(&fit, c.sw, c.sh, c.keep, 148, 124);
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + (c.keep ? " keep" : ""));
        EXPECT_EQ(fit.width, c.w);
        EXPECT_EQ(fit.height, c.h);
        EXPECT_EQ(fit.x_offset, c.x);
        EXPECT_EQ(fit.y_offset, c.y);
        EXPECT_EQ(resized, c.resized);
    }
}

TEST(IconFit, RotationsAddUpModulo360) {
    struct Case {
        int rotation, angle, result;
    } cases[] = {
        {IMG_ROTATE_0, IMG_ROTATE_90, IMG_ROTATE_90},
        {IMG_ROTATE_180, IMG_ROTATE_270, IMG_ROTATE_90},
        {IMG_ROTATE_270, IMG_ROTATE_0, IMG_ROTATE_270},
        {IMG_ROTATE_90, IMG_ROTATE_270, IMG_ROTATE_0},
        {IMG_ROTATE_180, 7, IMG_ROTATE_180},   // a bad angle changes nothing
        {IMG_ROTATE_90, -1, IMG_ROTATE_90},
    };
    for (const Case& c : cases) EXPECT_EQ(RotateImageBy(c.rotation, c.angle), c.result) << c.rotation << "+" << c.angle;
    // Left, left, right: 270 degrees.
    int r = IMG_ROTATE_0;
    r = RotateImageBy(r, IMG_ROTATE_270);
    r = RotateImageBy(r, IMG_ROTATE_270);
    r = RotateImageBy(r, IMG_ROTATE_90);
    EXPECT_EQ(r, IMG_ROTATE_270);
}

TEST(IconFit, SizesAndColourLevels) {
    const int key_sizes[][2] = {{1, 1}, {3, 1}, {5, 0}, {7, 0}, {0, 2}, {2, 2}, {4, 2}, {6, 2}, {99, 2}};
    for (const auto& k : key_sizes) EXPECT_EQ(IconSizeForKey(k[0]), k[1]) << k[0];

    const int snaps[][4] = {// v, six levels, sixteen levels, eleven levels
                            {6, 12, 8, 8},   {5, 0, 4, 4},   {70, 63, 63, 63}, {0, 0, 0, 0},
                            {12, 12, 12, 17}, {44, 51, 46, 46}, {13, 12, 12, 17}, {-3, 0, 0, 0}};
    for (const auto& s : snaps) {
        EXPECT_EQ(SnapColorLevel(s[0]), s[1]) << s[0];
        EXPECT_EQ(SnapColorLevelB(s[0]), s[2]) << s[0];
        EXPECT_EQ(SnapColorLevelC(s[0]), s[3]) << s[0];
    }

    struct Order {
        uint32_t rgb;  // 0x00BBGGRR
        int first, second, third;
    } orders[] = {
        {0x000000FF, 0, 1, 2},  // red only: red, then green (not below blue), blue
        {0x00FF0010, 2, 0, 1},  // blue over red
        {0x0000FF00, 1, 0, 2},  // green over red, red not below blue
        {0x00FF2000, 1, 2, 0},  // green over red, blue over red
        {0x00400080, 0, 2, 1},  // red first, blue over green
    };
    for (const Order& o : orders) {
        int a = -1, b = -1, c = -1;
        ColorComponentOrder(o.rgb, &a, &b, &c);
        EXPECT_EQ(a, o.first) << std::hex << o.rgb;
        EXPECT_EQ(b, o.second) << std::hex << o.rgb;
        EXPECT_EQ(c, o.third) << std::hex << o.rgb;
    }
}

// An icon in the device's own format becomes a BMP with the display palette in file order
// blue, green, red, which the image library decodes to the icon's colours; damaged headers are
// refused.
TEST(ZyIcons, ZyDataBecomesADecodableBmpAndDamageIsRefused) {
    auto zy = [](uint32_t w, uint32_t h, uint32_t size, const std::string& data) {
        std::string b = "ZY";
        b.resize(18, '\0');
        for (int i = 0; i < 4; ++i) {
            b[6 + i] = static_cast<char>((w >> (8 * i)) & 0xFF);
            b[10 + i] = static_cast<char>((h >> (8 * i)) & 0xFF);
            b[14 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
        return b + data;
    };
    auto to_bmp = [](const std::string& data, std::vector<uint8_t>* bmp) {
        return ZyIconToBmp(reinterpret_cast<const uint8_t*>(data.data()), data.size(), bmp);
    };
    // Two rows of two pixels, bottom row first: index 5 (yellow), then 245 (red F0, green and blue
    // FF: the empty icon field's colour).
    const std::string rle("\x02\x05\x00\x00\x02\xF5\x00\x01", 8);
    std::vector<uint8_t> bmp;
    ASSERT_EQ(to_bmp(zy(2, 2, 8, rle), &bmp), 1);
    ASSERT_EQ(bmp.size(), 1078u + 8);
    // The palette's entries in file order: blue, green, red.
    const uint32_t entries[][2] = {{0, 0x000000}, {1, 0xFFFFCC}, {5, 0xFFFF00}, {214, 0x000033}, {215, 0xEE0000},
                                   {224, 0x110000}, {225, 0x00EE00}, {235, 0x0000EE}, {244, 0x000011},
                                   {245, 0xF0FFFF}, {246, 0xDDDDDD}, {254, 0x111111}, {255, 0xFFFFFF}};
    for (const auto& e : entries) {
        const size_t at = 54 + 4 * e[0];
        EXPECT_EQ(static_cast<uint32_t>(bmp[at + 2] << 16 | bmp[at + 1] << 8 | bmp[at]), e[1]) << e[0];
    }
    PicDispatchDecoder decoder;
    PicMemImage picture;
    decoder.DecodeMemory(bmp.data(), static_cast<uint32_t>(bmp.size()), picture, PicFormat("A8R8G8B8"));
    ASSERT_EQ(picture.GetWidth(), 2);
    ASSERT_EQ(picture.GetHeight(), 2);
    const uint8_t* top = picture.GetLine(0);
    const uint8_t* bottom = picture.GetLine(1);
    EXPECT_EQ(top[2], 0xF0);   // red of entry 245
    EXPECT_EQ(top[0], 0xFF);   // its blue
    EXPECT_EQ(bottom[2], 0xFF);
    EXPECT_EQ(bottom[0], 0x00);   // yellow has no blue

    struct Bad {
        const char* why;
        std::string data;
    } bad[] = {
        {"short", std::string("ZY\x01", 3)},
        {"not ZY", "ZZ" + zy(2, 2, 8, rle).substr(2)},
        {"size past the end", zy(2, 2, 9, rle)},
        {"huge size", zy(2, 2, 0xFFFFFFF0u, rle)},
        {"no width", zy(0, 2, 8, rle)},
        {"huge height", zy(2, 100000, 8, rle)},
    };
    for (const Bad& b : bad) EXPECT_EQ(to_bmp(b.data, &bmp), 0) << b.why;
}

class IconImport : public ::testing::Test {
protected:
    void SetUp() override {
        frame::bReportingOff = 1;
        root_.add_folder("Storage Card/ICONS/CATS");
        root_.add_folder("USB Storage/one");
        root_.add_folder("USB Storage/two");
        trace_path_ = root_.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace_path_));
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        iconImport.ImportedIconCount = 0;
    }
    void TearDown() override {
        plat::trace_close();
        std::filesystem::remove(trace_path_);
    }

    std::string Host(const std::string& device) { return plat::host_path(device); }
    std::vector<std::string> TraceLines(const std::string& prefix) {
        std::vector<std::string> out;
        std::ifstream f(trace_path_);
        for (std::string line; std::getline(f, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
    static std::string Convert() {
        for (const char* c : {"/usr/bin/convert", "/bin/convert"})
            if (std::filesystem::exists(c)) return c;
        return "";
    }
    // A picture made by ImageMagick: a red field of that size.
    bool MakePicture(const std::string& device, int w, int h, const char* colour = "red") {
        const std::string cmd = Convert() + " -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:" + colour +
                                " '" + Host(device) + "' 2>/dev/null";
        return std::system(cmd.c_str()) == 0;
    }
    // The icon file's pixels, decoded by the image library (B, G, R, A per pixel).
    void Decode(const std::string& device, PicMemImage& picture) {
        std::string bytes;
        ASSERT_TRUE(plat::read_file(device, &bytes)) << device;
        PicDispatchDecoder decoder;
        decoder.DecodeMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), picture, PicFormat("A8R8G8B8"));
    }
    // Fully transparent: the key's colour shows there.
    static bool IsClear(const PicMemImage& p, int x, int y) { return p.GetLine(y)[x * 4 + 3] == 0; }
    static bool IsRed(const PicMemImage& p, int x, int y) {
        const uint8_t* px = p.GetLine(y) + x * 4;
        return px[0] < 16 && px[1] < 16 && px[2] > 240;
    }

    test_support::DeviceRoot root_;
    std::string trace_path_;
};

TEST_F(IconImport, NamesComeFromTheFileAndAvoidTakenNames) {
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\ICONS\\D"));
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\ICONS\\D\\OS"));
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\ICONS\\D\\OS\\DOG1.ZYN", std::string("x")));
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\ICONS\\E"));
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\ICONS\\E\\IN"));
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\ICONS\\E\\IN\\ELEPHANT.ZYN", std::string("x")));
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"\\USB Storage\\12cats.jpg", "I12CATS"},
        {"\\USB Storage\\one\\dog1.bmp", "DOG2"},          // DOG1 is taken: the digit goes, then 2
        {"\\USB Storage\\\xC9" "cole.png", "ECOLE"},       // E acute becomes E
        {"\\USB Storage\\__cat food!.gif", "CATFOOD!"},    // leading marks skipped, blank dropped
        {"\\USB Storage\\elephants.png", "ELEPHAN2"},      // the base is cut for the counter
        {"/host/folder/zebra.tif", "ZEBRA"},
        {"\\USB Storage\\....png", "ICON"},
        {"\\USB Storage\\a.b.c", "A"},
    };
    for (const Case& c : cases) {
        char name[9] = "########";
        MakeIconName(c.path, name);
        EXPECT_STREQ(name, c.name) << c.path;
    }
}

TEST_F(IconImport, IconFilePathsFollowTheSecondLetter) {
    const char* cases[][2] = {
        {"DOG1", "\\Storage Card\\ICONS\\D\\OS\\DOG1.ZYN"}, {"ABC", "\\Storage Card\\ICONS\\A\\AD\\ABC.ZYN"},
        {"ZEBRA", "\\Storage Card\\ICONS\\Z\\EH\\ZEBRA.ZYN"}, {"MIX", "\\Storage Card\\ICONS\\M\\IN\\MIX.ZYN"},
        {"STUFF", "\\Storage Card\\ICONS\\S\\TZ\\STUFF.ZYN"}, {"X", "\\Storage Card\\ICONS\\X\\AD\\X.ZYN"},
        {"A\xF1" "B", "\\Storage Card\\ICONS\\A\\TZ\\A~B.ZYN"},
    };
    for (const auto& c : cases) EXPECT_EQ(IconFilePath(c[0]), c[1]);
}

TEST_F(IconImport, ALargePhotoBecomesALetterBoxedPngIcon) {
    if (Convert().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_TRUE(MakePicture("\\USB Storage\\one\\dog1.jpg", 3000, 2000));
    ASSERT_TRUE(MakePicture("\\USB Storage\\two\\dog1.jpg", 300, 200));
    ASSERT_TRUE(MakePicture("\\USB Storage\\12cats.jpg", 50, 50));

    std::string made;
    ASSERT_EQ(IconImportFile("\\USB Storage\\one\\dog1.jpg", nullptr, IMG_ROTATE_0, true, &made), 1);
    EXPECT_EQ(made, "DOG1");
    const std::string path = "\\Storage Card\\ICONS\\D\\OS\\DOG1.ZYN";
    std::string bytes;
    ASSERT_TRUE(plat::read_file(path, &bytes));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    PicMemImage icon;
    Decode(path, icon);
    ASSERT_EQ(icon.GetWidth(), 148);
    ASSERT_EQ(icon.GetHeight(), 124);
    // 98 rows of picture, 13 transparent rows above and below.
    for (int x : {0, 74, 147}) {
        EXPECT_TRUE(IsClear(icon, x, 0));
        EXPECT_TRUE(IsClear(icon, x, 12));
        EXPECT_TRUE(IsRed(icon, x, 13));
        EXPECT_TRUE(IsRed(icon, x, 110));
        EXPECT_TRUE(IsClear(icon, x, 111));
        EXPECT_TRUE(IsClear(icon, x, 123));
    }
    if (std::filesystem::exists("/usr/bin/pngcheck")) {
        EXPECT_EQ(std::system(("pngcheck -q '" + Host(path) + "' >/dev/null").c_str()), 0);
    }
    if (std::filesystem::exists("/usr/bin/identify")) {
        const std::string out = root_.path().string() + ".identify";
        ASSERT_EQ(std::system(("identify -format '%w %h %m' '" + Host(path) + "' > '" + out + "'").c_str()), 0);
        std::ifstream f(out);
        std::string line;
        std::getline(f, line);
        EXPECT_EQ(line, "148 124 PNG");
        std::filesystem::remove(out);
    }

    // Another dog1 picture, and a name that starts with a digit.
    ASSERT_EQ(IconImportFile("\\USB Storage\\two\\dog1.jpg", nullptr, IMG_ROTATE_0, true, &made), 1);
    EXPECT_EQ(made, "DOG2");
    ASSERT_EQ(IconImportFile("\\USB Storage\\12cats.jpg", nullptr, IMG_ROTATE_0, false, &made), 1);
    EXPECT_EQ(made, "I12CATS");
    EXPECT_TRUE(plat::file_exists("\\Storage Card\\ICONS\\I\\AD\\I12CATS.ZYN"));

    std::string list;
    ASSERT_TRUE(plat::read_file(ImportListTmpPath(), &list));
    EXPECT_EQ(list, "DOG1\r\nDOG2\r\nI12CATS\r\n");
    EXPECT_EQ(iconImport.ImportedIconCount, 3);
    // A name the list already holds is not added again.
    EXPECT_EQ(AddToImportList("DOG2"), 1);
    ASSERT_TRUE(plat::read_file(ImportListTmpPath(), &list));
    EXPECT_EQ(list, "DOG1\r\nDOG2\r\nI12CATS\r\n");

    // Without keeping the aspect the picture fills the icon.
    ASSERT_EQ(IconImportFile("\\USB Storage\\one\\dog1.jpg", "WIDE", IMG_ROTATE_0, false, &made), 1);
    PicMemImage wide;
    Decode(IconFilePath("WIDE"), wide);
    EXPECT_TRUE(IsRed(wide, 0, 0));
    EXPECT_TRUE(IsRed(wide, 147, 123));
}

TEST_F(IconImport, AQuarterTurnLetterBoxesTheSides) {
    if (Convert().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_TRUE(MakePicture("\\USB Storage\\wide.png", 300, 200));
    std::string made;
    ASSERT_EQ(IconImportFile("\\USB Storage\\wide.png", nullptr, IMG_ROTATE_90, true, &made), 1);
    EXPECT_EQ(made, "WIDE");
    PicMemImage icon;
    Decode(IconFilePath("WIDE"), icon);
    ASSERT_EQ(icon.GetWidth(), 148);
    ASSERT_EQ(icon.GetHeight(), 124);
    // Fitted into 124 x 148 as 124 x 82 (33 rows above and below), then turned: 33
    // transparent columns at each side.
    EXPECT_TRUE(IsClear(icon, 32, 60));
    EXPECT_TRUE(IsRed(icon, 33, 60));
    EXPECT_TRUE(IsRed(icon, 114, 60));
    EXPECT_TRUE(IsClear(icon, 115, 60));
    EXPECT_TRUE(IsRed(icon, 74, 0));
    EXPECT_TRUE(IsRed(icon, 74, 123));
}

TEST_F(IconImport, PictureIconsDrawInTheKeySize) {
    if (Convert().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_TRUE(MakePicture("\\USB Storage\\pic.png", 300, 200));
    std::string made;
    ASSERT_EQ(IconImportFile("\\USB Storage\\pic.png", nullptr, IMG_ROTATE_0, true, &made), 1);
    ASSERT_EQ(made, "PIC");
    struct Case {
        const char* name;
        int keytype;
        int inside_x, inside_y;   // a pixel of the picture
        int box_x, box_y;         // a pixel of the letter-box, white
        int outside_x, outside_y; // beyond the drawn size, untouched
    } cases[] = {
        {"PIC", 0, 80, 60, 80, 11, 170, 60},            // 148 x 124 one to one
        {"PIC", 1, 37, 31, 37, 1, 80, 31},              // stretched to 74 x 62
        {"\\USB Storage\\pic.png", 0, 80, 60, 80, 150, 170, 60},   // a path; any size is stretched to 148 x 124
    };
    for (const Case& c : cases) {
        plat::Bitmap target = plat::Bitmap::create(200, 200, plat::PixelFormat::Bgrx32);
        plat::DC dc(target);
        ASSERT_EQ(LoadIconFile(0, 0, c.name, c.keytype, 0, 0, -1, &dc), 1) << c.name;
        EXPECT_EQ(target.pixel(c.inside_x, c.inside_y) & 0xFFFFFF, 0xFF0000u) << c.name << " " << c.keytype;
        if (c.box_y < 150) {   // the raw picture has no letter-box
            EXPECT_EQ(target.pixel(c.box_x, c.box_y) & 0xFFFFFF, 0xFFFFFFu) << c.name << " " << c.keytype;
        }
        EXPECT_EQ(target.pixel(c.outside_x, c.outside_y) & 0xFFFFFF, 0u) << c.name << " " << c.keytype;
    }
    plat::Bitmap target = plat::Bitmap::create(200, 200, plat::PixelFormat::Bgrx32);
    plat::DC dc(target);
    EXPECT_EQ(LoadIconFile(0, 0, "NOSUCH", 0, 0, 0, -1, &dc), 0);
    EXPECT_EQ(LoadIconFile(0, 0, "\\USB Storage\\..\\..\\..\\etc\\passwd", 0, 0, 0, -1, &dc), 0);
}

TEST_F(IconImport, TheFileFilterOffersOnlyDecodablePictures) {
    if (Convert().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    std::vector<std::string> patterns;
    for (const char* p = kImportPictureFilter; *p; p += std::strlen(p) + 1) patterns.push_back(p);
    EXPECT_EQ(patterns, (std::vector<std::string>{"*.bmp", "*.gif", "*.jpg", "*.png", "*.tif", "*.tiff"}));
    // Every type offered imports.
    for (const std::string& pattern : patterns) {
        const std::string file = "\\USB Storage\\pic" + pattern.substr(1);
        ASSERT_TRUE(MakePicture(file, 60, 40)) << file;
        std::string made;
        EXPECT_EQ(IconImportFile(file.c_str(), nullptr, IMG_ROTATE_0, true, &made), 1) << file;
    }
}

TEST_F(IconImport, FailuresSayWhatWentWrong) {
    ASSERT_TRUE(plat::write_file_atomic("\\USB Storage\\notes.jpg", std::string("this is not a picture")));
    std::string made = "unchanged";
    // Not a picture: the file is named, not the megapixel limit.
    EXPECT_EQ(IconImportFile("\\USB Storage\\notes.jpg", nullptr, IMG_ROTATE_0, true, &made), 0);
    // A missing file.
    EXPECT_EQ(IconImportFile("\\USB Storage\\gone.jpg", nullptr, IMG_ROTATE_0, true, &made), 0);
    // A name that is not an icon name.
    EXPECT_EQ(IconImportFile("\\USB Storage\\notes.jpg", "9LIVES", IMG_ROTATE_0, true, &made), 0);
    EXPECT_EQ(IconImportFile("\\USB Storage\\notes.jpg", "TOOLONGNAME", IMG_ROTATE_0, true, &made), 0);
    std::vector<std::string> told = TraceLines("import ");
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0], "import The picture notes.jpg cannot be read.");
    EXPECT_EQ(told[1], "import Error opening file gone.jpg.");
    EXPECT_EQ(told[2], "import Icon names must begin with an alphabetic character.");
    EXPECT_EQ(made, "unchanged");
    EXPECT_FALSE(plat::file_exists(ImportListTmpPath()));

    if (Convert().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    // Over the limit (6.2 megapixels): the megapixel message.
    ASSERT_TRUE(MakePicture("\\USB Storage\\huge.png", 4000, 3000));
    EXPECT_EQ(IconImportFile("\\USB Storage\\huge.png", nullptr, IMG_ROTATE_0, true, &made), 0);
    told = TraceLines("import ");
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told[3], "import Error: The image must be 6.2 megapixels (3072 x 2048) or less to import on the device. "
                       "Try selecting a lower resolution on your camera.");
    EXPECT_FALSE(plat::file_exists("\\Storage Card\\ICONS\\H\\TZ\\HUGE.ZYN"));
}

TEST_F(IconImport, ImportListsParseBounded) {
    std::string names[3];
    int count = 0;
    ParseImportList("DOG1\tAnimals\r\n\r\nTOOLONGNAME\r\nCAT\r\nBIRD\r\nFISH\r\n", names, 3, &count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(names[0], "DOG1");
    EXPECT_EQ(names[1], "CAT");
    EXPECT_EQ(names[2], "BIRD");
}


class ImportMenu : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        root_.add_folder("USB Storage");
        iconImport.ImportDontAsk = false;
        iconImport.ImportRotation = IMG_ROTATE_0;
    }
    void TearDown() override {
        iconImport.ImportDontAsk = false;
        iconImport.ImportRotation = IMG_ROTATE_0;
        MenuFixture::TearDown();
    }
    // A 300 x 200 red picture made by ImageMagick, read whole.
    bool MakeBytes() {
        const std::string path = plat::host_path("\\USB Storage\\pic.png");
        const std::string cmd = "/usr/bin/convert -size 300x200 xc:red '" + path + "' 2>/dev/null";
        return std::filesystem::exists("/usr/bin/convert") && std::system(cmd.c_str()) == 0 &&
               plat::read_file("\\USB Storage\\pic.png", &bytes_);
    }
    // The letter-box around a fitted picture is transparent.
    static bool Clear(const PicMemImage& p, int x, int y) { return p.GetLine(y)[x * 4 + 3] == 0; }
    std::string bytes_;
};

TEST_F(ImportMenu, ItemsPreviewRotationAspectAndAnswers) {
    if (!MakeBytes()) GTEST_SKIP() << "ImageMagick is not installed";
    struct Case {
        int several, single, items;
    } counts[] = {{0, 1, 6}, {0, 0, 7}, {1, 0, 8}};
    for (const Case& c : counts) {
        int result = -1;
        char name[9] = "PIC";
        PicMemImage picture;
        StartLogic([&] { result = AskImportIcon(bytes_, "\\USB Storage\\pic.png", name, c.several, c.single, &picture); });
        EXPECT_EQ(ui::MenuItemCount(), c.items);
        Post(4);   // Cancel: the file is skipped
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(result, 0);
    }
    EXPECT_NE(Trace().find("import preview PIC 148x124\n"), std::string::npos);

    // Rotate Right: the preview is prepared again turned a quarter; OK imports it so.
    int result = -1;
    char name[9] = "PIC";
    PicMemImage picture;
    StartLogic([&] { result = AskImportIcon(bytes_, "\\USB Storage\\pic.png", name, 0, 0, &picture); });
    Post(1);
    Post(5);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "PIC");
    EXPECT_EQ(iconImport.ImportRotation, IMG_ROTATE_90);
    ASSERT_EQ(picture.GetWidth(), 148);
    ASSERT_EQ(picture.GetHeight(), 124);
    EXPECT_TRUE(Clear(picture, 32, 60));
    EXPECT_FALSE(Clear(picture, 33, 60));

    // Without the aspect ratio (the left cell) the picture fills the icon; Import all leaves
    // the menu with the don't-ask flag set.
    iconImport.ImportRotation = IMG_ROTATE_0;
    StartLogic([&] { result = AskImportIcon(bytes_, "\\USB Storage\\pic.png", name, 1, 0, &picture); });
    Post(3);
    Post(7);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(iconImport.ImportDontAsk);
    EXPECT_FALSE(Clear(picture, 0, 0));
    EXPECT_FALSE(Clear(picture, 147, 123));
}

// One file given by a caller: the six-item menu, then its category (Cancel: none).
TEST_F(ImportMenu, ASingleFileIsImportedAndMergedIntoTheImportList) {
    if (!MakeBytes()) GTEST_SKIP() << "ImageMagick is not installed";
    int result = -1;
    std::string made;
    StartLogic([&] { result = ImportIconFile("\\USB Storage\\pic.png", "\\USB Storage\\\xC9mile.png", &made); });
    EXPECT_EQ(ui::MenuItemCount(), 6);
    Post(5);   // OK
    Post(3);   // the category menu's Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(made, "EMILE");
    EXPECT_TRUE(plat::file_exists(IconFilePath("EMILE")));
    std::string list;
    ASSERT_TRUE(plat::read_file(kImportList, &list));
    EXPECT_EQ(list, "EMILE\t\r\n");
    EXPECT_FALSE(plat::file_exists(ImportListTmpPath()));

    // Cancel skips the file; a missing file is named.
    StartLogic([&] { result = ImportIconFile("\\USB Storage\\pic.png", nullptr, &made); });
    Post(4);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 0);
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);
    StartLogic([&] { result = ImportIconFile("\\USB Storage\\gone.png", nullptr, &made); });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 0);
    EXPECT_NE(Trace().find("Error opening file gone.png."), std::string::npos);
}

}  // namespace
