// The device's icon format: decoding within the buffer and the data, the encoder, icons as
// BMP files, and set icons held as PNG pictures drawn on a key.
#include "icon_test_util.h"
#include "platform/gdi.h"
#include "vocab/imprtico.h"

using itest::IconFixture;
using itest::Stride;

namespace {

std::vector<uint8_t> Header(uint32_t width, uint32_t height, std::vector<uint8_t> codes) {
    std::vector<uint8_t> out = {'Z', 'Y', 0, 0, 0, 0};
    for (uint32_t v : {width, height, static_cast<uint32_t>(codes.size())})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    out.insert(out.end(), codes.begin(), codes.end());
    return out;
}

int Decode(const std::vector<uint8_t>& data, int width, int height, std::vector<uint8_t>* pixels, size_t stride = 0) {
    if (!stride) stride = Stride(width);
    pixels->assign(stride * static_cast<size_t>(height), 0xEE);
    return vocab::DrawZyIcon(data.data(), data.size(), pixels->data(), width, height, stride);
}

TEST(ZyIcon, RowsRunBottomUpAndEndOfRowAlignsToTheStride) {
    // Width 53, stride 56: the bottom row is 53 pixels of 1, then the row above 53 of 2.
    std::vector<uint8_t> pixels;
    ASSERT_EQ(Decode(Header(53, 2, {53, 1, 0, 0, 53, 2, 0, 0, 0, 1}), 53, 2, &pixels), 1);
    EXPECT_EQ(pixels[0], 2);
    EXPECT_EQ(pixels[52], 2);
    EXPECT_EQ(pixels[53], 0xEE) << "the stride's padding is not written";
    EXPECT_EQ(pixels[56], 1);
    EXPECT_EQ(pixels[56 + 52], 1);
}

TEST(ZyIcon, LiteralsTakeAPadByteWhenOddAndCode02EndsThePicture) {
    // A 5-pixel literal takes 8 bytes: 0 5, five pixels and a pad; the next code is a run.
    std::vector<uint8_t> pixels;
    ASSERT_EQ(Decode(Header(8, 1, {0, 5, 1, 2, 3, 4, 5, 0xFF, 3, 9, 0, 2, 7, 7}), 8, 1, &pixels), 1);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 9, 9, 9}));
    // 0 2 ends the picture: the 7 7 after it is not drawn (and no delta move is made).
    ASSERT_EQ(Decode(Header(4, 1, {2, 6, 0, 2, 2, 7}), 4, 1, &pixels), 1);
    EXPECT_EQ(pixels[1], 6);
    EXPECT_EQ(pixels[2], 0xEE);
}

TEST(ZyIcon, TheEncoderRoundTripsAndUnalignedBuffersGetTheSamePixels) {
    for (int size = 0; size < 3; ++size) {
        const ui::IconDims& d = ui::IconSizes[size];
        std::vector<uint8_t> source(Stride(d.width) * static_cast<size_t>(d.height));
        for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>((i * 7 / 3) % 251);
        for (int y = 0; y < d.height; ++y)
            for (size_t x = static_cast<size_t>(d.width); x < Stride(d.width); ++x) source[Stride(d.width) * y + x] = 0xEE;
        const std::vector<uint8_t> zy = vocab::EncodeZyIcon(source.data(), d.width, d.height, Stride(d.width));
        std::vector<uint8_t> pixels;
        ASSERT_EQ(Decode(zy, d.width, d.height, &pixels), 1);
        EXPECT_EQ(pixels, source) << "size " << size;
        std::vector<uint8_t> packed;
        ASSERT_EQ(Decode(zy, d.width, d.height, &packed, static_cast<size_t>(d.width)), 1);
        for (int y = 0; y < d.height; ++y)
            EXPECT_EQ(0, memcmp(&packed[static_cast<size_t>(d.width * y)], &source[Stride(d.width) * y],
                                static_cast<size_t>(d.width)));
    }
}

// Pictures that would make the decoder read past its data or write outside its buffer.
TEST(ZyIcon, DamagedPicturesFailInsideTheirBuffers) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int width, height;
    } cases[] = {
        {"no magic", {'Z', 'X', 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4, 1},
        {"header cut short", {'Z', 'Y', 0, 0, 0, 0, 4, 0}, 4, 1},
        {"width not the buffer's", Header(8, 1, {0, 1}), 4, 1},
        {"height not the buffer's", Header(4, 9, {0, 1}), 4, 1},
        {"huge size", Header(0xFFFFFFFF, 0xFFFFFFFF, {0, 1}), 4, 1},
        {"run past its row into the row below", Header(4, 2, {4, 1, 0, 0, 6, 1, 0, 1}), 4, 2},
        {"run past the last row", Header(4, 2, {6, 1, 0, 1}), 4, 2},
        {"run past the buffer's end", Header(4, 1, {4, 1, 3, 1, 0, 1}), 4, 1},
        {"run above the top row", Header(4, 1, {4, 1, 0, 0, 4, 1, 0, 1}), 4, 1},
        {"repeated ends of row above the top", Header(4, 1, {4, 1, 0, 0, 0, 0, 0, 0, 4, 1, 0, 1}), 4, 1},
        {"literal past the data", Header(8, 1, {0, 5, 1, 2}), 8, 1},
        {"literal without its pad byte at the end", Header(8, 1, {0, 5, 1, 2, 3, 4, 5}), 8, 1},
        {"literal past its row", Header(4, 2, {4, 1, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1}), 4, 2},
        {"no end code", Header(4, 1, {4, 1, 0, 0}), 4, 1},
        {"run code cut in half", Header(4, 1, {4}), 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The picture sits at the end of an exact-size allocation so that ASan sees overreads.
        std::unique_ptr<uint8_t[]> data(new uint8_t[c.data.size()]);
        memcpy(data.get(), c.data.data(), c.data.size());
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[Stride(c.width) * static_cast<size_t>(c.height)]);
        EXPECT_EQ(vocab::DrawZyIcon(data.get(), c.data.size(), pixels.get(), c.width, c.height, Stride(c.width)), 0);
    }
    EXPECT_EQ(vocab::DecodeZyPicture(nullptr, 0, 4, 1, nullptr, 4), 0);
}

TEST(ZyIcon, AnIconBecomesAnRle8BmpWithTheDisplayPaletteInBgrOrder) {
    const std::vector<uint8_t> zy = Header(3, 2, {3, 245, 0, 0, 0, 3, 1, 0, 255, 0, 0, 1});
    std::vector<uint8_t> bmp;
    ASSERT_EQ(vocab::ZyIconToBmp(zy.data(), zy.size(), &bmp), 1);
    ASSERT_EQ(bmp.size(), 1078u + 12u);
    auto le32 = [&](size_t at) { return vocab::ReadLE32(bmp.data() + at); };
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(le32(2), 1078u + 12u) << "file size";
    EXPECT_EQ(le32(10), 1078u) << "pixel data offset";
    EXPECT_EQ(le32(14), 40u);
    EXPECT_EQ(le32(18), 3u);
    EXPECT_EQ(le32(22), 2u);
    EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
    EXPECT_EQ(bmp[28] | bmp[29] << 8, 8);
    EXPECT_EQ(le32(30), 1u) << "RLE8";
    EXPECT_EQ(le32(34), 12u) << "image size";
    EXPECT_EQ(le32(46), 256u);
    struct Entry {
        int index;
        uint8_t b, g, r;
    } entries[] = {{0, 0, 0, 0},          {1, 0xCC, 0xFF, 0xFF}, {35, 0x00, 0x00, 0xFF}, {214, 0x33, 0, 0},
                   {215, 0, 0, 0xEE},     {225, 0, 0xEE, 0},     {235, 0xEE, 0, 0},       {245, 0xFF, 0xFF, 0xF0},
                   {246, 0xDD, 0xDD, 0xDD}, {254, 0x11, 0x11, 0x11}, {255, 0xFF, 0xFF, 0xFF}};
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.index);
        const size_t at = 54 + 4 * static_cast<size_t>(e.index);
        EXPECT_EQ(bmp[at], e.b);
        EXPECT_EQ(bmp[at + 1], e.g);
        EXPECT_EQ(bmp[at + 2], e.r);
        EXPECT_EQ(bmp[at + 3], 0);
    }
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 1078, bmp.end()), std::vector<uint8_t>(zy.begin() + 18, zy.end()));

    // The header must agree with the file.
    std::vector<uint8_t> longer = zy;
    longer[14] = 13;   // one byte more than the file holds
    EXPECT_EQ(vocab::ZyIconToBmp(longer.data(), longer.size(), &bmp), 0);
    std::vector<uint8_t> zero = zy;
    zero[6] = 0;
    EXPECT_EQ(vocab::ZyIconToBmp(zero.data(), zero.size(), &bmp), 0);
    EXPECT_EQ(vocab::ZyIconToBmp(zy.data(), 17, &bmp), 0);
}

TEST(ZyIcon, PicturesMapToTheNearestPaletteColourAndWhiteStaysWhite) {
    EXPECT_EQ(vocab::NearestPaletteIndex(0xFFFFFF), 255);
    EXPECT_EQ(vocab::NearestPaletteIndex(0x000000), 0);
    EXPECT_EQ(vocab::NearestPaletteIndex(0xF0FFFF), 245);
    EXPECT_EQ(vocab::NearestPaletteIndex(0xFF0101), 35);
    EXPECT_EQ(vocab::PaletteRgb(1), 0xFFFFCCu);
    EXPECT_EQ(vocab::BlendOverWhite(0x00000000u), 0xFFFFFFu);
    EXPECT_EQ(vocab::BlendOverWhite(0xFF102030u), 0x102030u);
}

// A set icon held as a PNG picture: drawn over the key's colour where it is transparent.
TEST_F(IconFixture, APngSetIconDrawsOverTheKeyColour) {
    vocab::IconPicture picture;
    picture.width = 74;
    picture.height = 62;
    picture.argb.assign(74 * 62, 0xFF0000FFu);   // opaque blue
    for (int x = 0; x < 74; ++x) picture.argb[static_cast<size_t>(x)] = 0;   // a transparent top row
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(vocab::EncodePng(picture, &png, &error)) << error;
    WriteSet("HQ_ICONSM", {{"RED", 0, png}});
    frame::IntSettingSet(frame::status.UseHQIcons, 1);
    int size = 1;
    vocab::IconRef ref{};
    ASSERT_EQ(vocab::GetIconBitsForDraw("red", &size, &ref, 1), 1);
    EXPECT_EQ(ref.record[9], 0);
    plat::Bitmap target = plat::Bitmap::create(200, 200, plat::PixelFormat::Rgb565);
    plat::DC dc(target);
    const int keytype = 1;
    ASSERT_EQ(ui::IconSizeForKey(keytype), 1) << "a key type with medium icons";
    // The key colour is a colour word, red in its low byte.
    EXPECT_EQ(vocab::DrawSetIconImage(ref, size, 10, 20, keytype, 1, 0x0000FF, -1, &dc), 1);
    EXPECT_EQ(target.pixel(10 + 5, 20 + 30), 0x001Fu) << "blue";
    EXPECT_EQ(target.pixel(10 + 5, 20), 0xF800u) << "the key's red through the transparent row";
    EXPECT_EQ(target.pixel(5, 5), 0u) << "nothing outside the icon";

    // A picture the library refuses draws nothing and says why.
    vocab::IconSetsCloseAll();
    WriteSet("HQ_ICONSM", {{"RED", 0, std::vector<uint8_t>(png.begin(), png.begin() + 40)}});
    ASSERT_EQ(vocab::GetIconBitsForDraw("red", &size, &ref, 1), 1);
    EXPECT_EQ(vocab::DrawSetIconImage(ref, size, 10, 20, keytype, 1, 0x00FF00, -1, &dc), 0);
    EXPECT_NE(Trace().find("picture refused"), std::string::npos);
}

// A picture icon stored in the icon cache comes back exactly as it was drawn on the key: a
// set icon held as a PNG and an imported icon file, each over a coloured key.
TEST_F(IconFixture, PictureIconsComeBackFromTheCacheAsDrawn) {
    vocab::IconPicture picture;
    picture.width = 74;
    picture.height = 62;
    picture.argb.assign(74 * 62, 0xFF0000FFu);   // opaque blue
    for (int x = 0; x < 74; ++x) picture.argb[static_cast<size_t>(x)] = 0;   // a transparent top row
    for (int y = 0; y < 62; ++y) picture.argb[static_cast<size_t>(y) * 74 + 40] = 0xFF00FF00u;   // a green column
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(vocab::EncodePng(picture, &png, &error)) << error;
    WriteSet("HQ_ICONSM", {{"SETPIC", 0, png}});
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\ICONS\\F"));
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\ICONS\\F\\IN"));
    ASSERT_TRUE(plat::write_file_atomic(vocab::IconFilePath("FILEPIC"), std::string(png.begin(), png.end())));
    frame::IntSettingSet(frame::status.UseHQIcons, 1);
    plat::Bitmap target = plat::Bitmap::create(300, 100, plat::PixelFormat::Rgb565);
    plat::DC dc(target);
    const uint32_t key_colour = 0x800000FFu;   // red, filling the key
    for (const char* name : {"setpic", "filepic"}) {
        ui::IconCellsClearAll();
        ui::DrawKeyIcon(10, 20, name, 1, 1, 5, &dc, key_colour);
        ASSERT_EQ(target.pixel(10 + 5, 20 + 30), 0x001Fu) << name << ": drawn blue";
        ASSERT_EQ(target.pixel(10 + 5, 20), 0xF800u) << name << ": the key's red through the transparent row";
        ui::DrawCachedIcon(150, 20, 5, 0, &dc);
        for (int y = 0; y < 62; ++y)
            for (int x = 0; x < 74; ++x)
                ASSERT_EQ(target.pixel(150 + x, 20 + y), target.pixel(10 + x, 20 + y)) << name << " at " << x << "," << y;
    }
}

// A key place that shows another icon than the one its cache cell holds (the key of the next
// page, the icon-sequence keyboard after a page, a key given a new icon) shows that icon, not
// the cached picture; the icon drawn again at the place comes from the cache.
TEST_F(IconFixture, AKeyPlaceShowsItsOwnIconNotTheOneCachedThere) {
    const ui::IconDims& d = ui::IconSizes[1];
    auto icon = [&](uint8_t colour) {
        std::vector<uint8_t> pixels(Stride(d.width) * static_cast<size_t>(d.height), colour);
        return vocab::EncodeZyIcon(pixels.data(), d.width, d.height, Stride(d.width));
    };
    WriteSet("ICONSM", {{"REDONE", 1, icon(35)}, {"GREENONE", 1, icon(225)}});
    frame::IntSettingSet(frame::status.UseHQIcons, 0);
    frame::IntSettingSet(frame::status.SpCom, 0);
    plat::Bitmap target = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
    plat::DC dc(target);
    auto draw = [&](const char* name) {
        ui::KeyDef k;
        ui::KeyDefInit(&k);
        k.defined = 1;
        k.keytype = 1;
        k.row = 0;
        k.column = 4;
        k.color = 0xFFFFFF;
        snprintf(k.icon, sizeof k.icon, "%s", name);
        const uint64_t before = ui::keyDraw.IconDecodeCount.load();
        ui::DrawKey(&k, 0, &dc);
        return ui::keyDraw.IconDecodeCount.load() - before;
    };
    // The middle of the icon of the key at row 0, column 4.
    const int x = 5 + 4 * 88 + 44, y = 146 + 45;
    ui::IconCellsClearAll();
    EXPECT_EQ(draw("RedOne"), 1u);
    EXPECT_EQ(target.pixel(x, y), 0xF800u) << "red";
    EXPECT_EQ(draw("GreenOne"), 1u);
    EXPECT_EQ(target.pixel(x, y), 0x0760u) << "green, not the red of the cache";
    EXPECT_EQ(draw("GreenOne"), 0u);
    EXPECT_EQ(target.pixel(x, y), 0x0760u) << "green from the cache";
    EXPECT_EQ(draw("RedOne"), 1u);
    EXPECT_EQ(target.pixel(x, y), 0xF800u);
}

}  // namespace

namespace {

// Key drawing finds a set icon in the device's format and shows its palette colours; a
// damaged icon shows the empty 0xFFFFF0 field instead.
TEST_F(IconFixture, KeyDrawingShowsASetIconAndAnEmptyFieldForADamagedOne) {
    const ui::IconDims& d = ui::IconSizes[1];
    std::vector<uint8_t> pixels(Stride(d.width) * static_cast<size_t>(d.height), 35);   // red
    for (int x = 0; x < d.width; ++x) pixels[Stride(d.width) * static_cast<size_t>(d.height - 1) + x] = 225;   // green
    std::vector<uint8_t> broken = vocab::EncodeZyIcon(pixels.data(), d.width, d.height, Stride(d.width));
    broken.resize(broken.size() - 2);   // no end code
    WriteSet("ICONSM", {{"GOOD", 1, vocab::EncodeZyIcon(pixels.data(), d.width, d.height, Stride(d.width))},
                        {"BROKEN", 1, broken}});
    frame::IntSettingSet(frame::status.UseHQIcons, 0);
    plat::Bitmap target = plat::Bitmap::create(200, 200, plat::PixelFormat::Rgb565);
    plat::DC dc(target);
    ui::DrawKeyIcon(10, 20, "good", 0, 1, -1, &dc, 0xFFFFFF);
    EXPECT_EQ(target.pixel(10, 20), 0xF800u) << "top row red";
    EXPECT_EQ(target.pixel(10 + 73, 20 + 60), 0xF800u);
    EXPECT_EQ(target.pixel(10 + 30, 20 + 61), 0x0760u) << "bottom row: the palette's green EE (bottom row first in the data)";
    ui::DrawKeyIcon(100, 100, "broken", 0, 1, -1, &dc, 0xFFFFFF);
    EXPECT_EQ(target.pixel(100 + 5, 100 + 5), 0xF7FFu) << "red F0, green and blue FF in 16 bits";
}

}  // namespace
