// icontool in a fresh process: packing sets from PNG files, listing, exporting, BMP files and
// the check of a device image.
#include <sys/wait.h>

#include "icon_test_util.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "vocab/icontool_path.h"

using itest::IconFixture;

namespace {

using test_support::ToolRun;

ToolRun RunTool(const std::string& args) { return test_support::RunTool(TOLVERN_ICONTOOL, args); }

std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

std::vector<uint8_t> ReadHost(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A picture of the size: its colour on the left half, the other colour on the right, and a
// transparent top row.
vocab::IconPicture Picture(int width, int height, uint32_t left, uint32_t right) {
    vocab::IconPicture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.argb.push_back(y == 0 ? 0 : (x < width / 2 ? left : right));
    return p;
}

void WritePng(const std::filesystem::path& p, const vocab::IconPicture& picture) {
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(vocab::EncodePng(picture, &png, &error)) << error;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

vocab::IconPicture DecodeHost(const std::filesystem::path& p) {
    const std::vector<uint8_t> bytes = ReadHost(p);
    vocab::IconPicture picture;
    std::string error;
    EXPECT_TRUE(vocab::DecodePicture(bytes.data(), bytes.size(), &picture, &error)) << p << ": " << error;
    return picture;
}

struct Icontool : IconFixture {
    test_support::TempFolder work_{"icontool"};
    std::string root() const { return "--root " + Q(root_.path()); }
    std::filesystem::path icons() const { return root_.path() / "Storage Card" / "ICONS"; }

    // A standard large set of two icons and a high-quality large set of PNG pictures.
    void MakeSets() {
        const auto zy = work_.path() / "zy", png = work_.path() / "png";
        std::filesystem::create_directories(zy);
        std::filesystem::create_directories(png);
        WritePng(zy / "Apple.png", Picture(148, 124, 0xFFFF0000u, 0xFF3366CCu));
        WritePng(zy / "ball.png", Picture(148, 124, 0xFF00FF00u, 0xFFFFFFFFu));
        WritePng(png / "Apple.png", Picture(148, 124, 0xFF102030u, 0x80FF0000u));
        ToolRun r = RunTool("pack " + Q(zy) + " " + Q(icons() / "ICONSML"));
        ASSERT_EQ(r.status, 0) << r.out;
        r = RunTool("pack --png " + Q(png) + " " + Q(icons() / "HQ_ICONSL"));
        ASSERT_EQ(r.status, 0) << r.out;
    }
};

TEST_F(Icontool, PacksListsAndExportsAsKeyDrawingFindsIcons) {
    MakeSets();
    ToolRun r = RunTool(root() + " list");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("0 2 Apple pic 0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 2 Apple zy 0 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 2 ball zy "), std::string::npos) << r.out;
    r = RunTool(root() + " list --set 1");
    EXPECT_EQ(r.out.find("0 2 Apple"), std::string::npos) << r.out;

    // High-quality icons are on by default: "apple" comes from set 0 (the PNG over white),
    // and asked small it is taken large.
    const auto out = work_.path() / "apple.png";
    r = RunTool(root() + " export apple " + Q(out) + " --size 0");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("set 0 size 2 148x124"), std::string::npos) << r.out;
    vocab::IconPicture picture = DecodeHost(out);
    ASSERT_EQ(picture.width, 148);
    EXPECT_EQ(picture.argb[static_cast<size_t>(148 * 5 + 3)], 0xFF102030u);
    EXPECT_EQ(picture.argb[static_cast<size_t>(148 * 5 + 100)] >> 24, 0x80u) << "alpha kept";
    EXPECT_EQ(RunTool(root() + " export apple " + Q(out) + " --size 0 --exact").status, 1);
    EXPECT_EQ(RunTool(root() + " export nosuch " + Q(out)).status, 1);

    // From the standard set: palette colours, the transparent row white.
    r = RunTool(root() + " export APPLE " + Q(out) + " --set 1");
    ASSERT_EQ(r.status, 0) << r.out;
    picture = DecodeHost(out);
    EXPECT_EQ(picture.argb[3], 0xFFFFFFFFu);
    EXPECT_EQ(picture.argb[static_cast<size_t>(148 * 5 + 3)], 0xFFFF0000u);
    EXPECT_EQ(picture.argb[static_cast<size_t>(148 * 5 + 100)], 0xFF3366CCu);

    // The BMP file of the icon shows the same pixels.
    const auto bmp = work_.path() / "apple.bmp";
    r = RunTool(root() + " bmp apple " + Q(bmp));
    ASSERT_EQ(r.status, 0) << r.out;
    const vocab::IconPicture from_bmp = DecodeHost(bmp);
    EXPECT_EQ(from_bmp.width, 148);
    EXPECT_EQ(from_bmp.height, 124);
    EXPECT_TRUE(from_bmp.argb == picture.argb);
    EXPECT_EQ(RunTool(root() + " bmp apple " + Q(bmp) + " --set 0").status, 1) << "a PNG entry has no BMP form";

    EXPECT_EQ(RunTool(root() + " bogus").status, 2);
    EXPECT_EQ(RunTool(root() + " list --set 7").status, 2);
}

TEST_F(Icontool, CheckPassesOnGoodSetsAndNamesEachFault) {
    MakeSets();
    root_.write("Storage Card/ICONS/CATS/en/Food.1", "APPLE apple\r\nball\r\n\r\n");
    ToolRun r = RunTool(root() + " check");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("3 entries, 2 category lines, 0 faults"), std::string::npos) << r.out;

    root_.write("Storage Card/ICONS/CATS/en/Toys.2", "kite a kite\r\n");
    std::string tbl = root_.read("Storage Card/ICONS/ICONSML.tbl");
    std::string zyn = root_.read("Storage Card/ICONS/ICONSML.zyn");
    std::swap_ranges(tbl.begin(), tbl.begin() + 18, tbl.begin() + 18);   // unsorted
    root_.write("Storage Card/ICONS/ICONSML.tbl", tbl + "xy");
    root_.write("Storage Card/ICONS/HQ_ICONSL.zyn", root_.read("Storage Card/ICONS/HQ_ICONSL.zyn").substr(0, 100));
    r = RunTool(root() + " check");
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char* fault : {"ICONSML.tbl: partial record", "ICONSML.tbl: record 1", "HQ_ICONSL: Apple",
                              "Toys.2:1: no icon \"kite\""})
        EXPECT_NE(r.out.find(fault), std::string::npos) << fault << "\n" << r.out;
}

TEST_F(Icontool, PackRefusesNamesTheIndexCannotHold) {
    struct Case {
        std::vector<std::string> files;
        const char* error;
    } cases[] = {
        {{"abc.png", "ABC.png"}, "duplicate"},
        {{"toolongname.png"}, "bad icon name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const auto dir = work_.path() / c.error;
        std::filesystem::create_directories(dir);
        for (const std::string& f : c.files) WritePng(dir / f, Picture(53, 44, 0xFF000000u, 0xFFFFFFFFu));
        const ToolRun r = RunTool("pack " + Q(dir) + " " + Q(work_.path() / "out"));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find(c.error), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(work_.path() / "out.tbl"));
    }
}

}  // namespace

namespace {

// A host picture imported as the import menu's OK does it: named from the file (DOG1, then
// DOG2 for the same name, I12CATS for a name that begins with a digit), fitted into 148 x 124
// with its aspect kept (letter-boxed in white), and listed in the import list.
TEST_F(Icontool, ImportFitsNamesAndListsHostPictures) {
    const auto dog = work_.path() / "dog1.png";
    WritePng(dog, Picture(300, 200, 0xFF884422u, 0xFF884422u));
    ToolRun r = RunTool(root() + " import " + Q(dog));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "DOG1\n");
    r = RunTool(root() + " import " + Q(dog));
    EXPECT_EQ(r.out, "DOG2\n");
    const auto cats = work_.path() / "12cats.png";
    WritePng(cats, Picture(300, 200, 0xFF884422u, 0xFF884422u));
    EXPECT_EQ(RunTool(root() + " import " + Q(cats)).out, "I12CATS\n");
    EXPECT_EQ(RunTool(root() + " import " + Q(cats) + " --name Kitty").out, "KITTY\n");

    const vocab::IconPicture icon = DecodeHost(icons() / "D" / "OS" / "DOG1.ZYN");
    ASSERT_EQ(icon.width, 148);
    ASSERT_EQ(icon.height, 124);
    // 300 x 200 fitted to 148 wide is 98 rows high: 13 transparent rows above and below. The
    // picture's own transparent first row leaves the first fitted row half transparent, in the
    // picture's colour.
    EXPECT_EQ(icon.argb[static_cast<size_t>(148 * 12 + 74)] >> 24, 0u);
    EXPECT_NE(icon.argb[static_cast<size_t>(148 * 13 + 74)] >> 24, 0u);
    EXPECT_NE(icon.argb[static_cast<size_t>(148 * 13 + 74)] >> 24, 255u);
    EXPECT_NEAR(static_cast<int>(icon.argb[static_cast<size_t>(148 * 13 + 74)] >> 8 & 255), 0x44, 2);
    EXPECT_EQ(icon.argb[static_cast<size_t>(148 * 20 + 74)], 0xFF884422u);
    EXPECT_EQ(icon.argb[static_cast<size_t>(148 * 110 + 74)], 0xFF884422u);
    EXPECT_EQ(icon.argb[static_cast<size_t>(148 * 111 + 74)] >> 24, 0u);

    const std::vector<uint8_t> list = ReadHost(icons() / "CATS" / "IMPORTS.tmp");
    EXPECT_EQ(std::string(list.begin(), list.end()), "DOG1\r\nDOG2\r\nI12CATS\r\nKITTY\r\n");
    EXPECT_EQ(RunTool(root() + " import " + Q(work_.path() / "missing.png")).status, 1);
    EXPECT_EQ(RunTool(root() + " import " + Q(dog) + " --rotate 4").status, 2);
}

}  // namespace
