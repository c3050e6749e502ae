// Visual scenes: the definition record read and written byte by byte (damaged records held to
// the grid and the range), the keys a scene covers, the picture paths and files, fitting and
// turning source pictures, thumbnails, and the blended drawing over the key grid.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/PicDispatchDecoder.h"
#include "image/PicImage.h"
#include "image/PicImageEncoder.h"
#include "image/PicJPEGEncoder.h"
#include "image/PicOutput.h"
#include "platform/gdi.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/vscene.h"

using namespace vocabfiles;

namespace {

// The notice sink set in SetUp captures nothing, so the texts it receives are gathered here. SetUp
// empties the list for each test.
std::vector<std::string> g_scene_notices;

using Record = std::vector<uint8_t>;

// Writes four bytes, lowest first, whatever the byte order of the machine. The value is made
// unsigned before the shift, so a negative one is stored in two's complement: -4 becomes FC FF FF
// FF.
void PutWord(Record& r, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) r[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Lays out a definition record: the version in bytes 0 and 1, up to eight characters of name from
// 2, two zero bytes, then top, left, bottom, right and transparency as four-byte words from 12.
// Nothing is checked, so the tests can make damaged records with it.
Record SceneRecord(int version, const std::string& name, int top, int left, int bottom, int right, int t) {
    Record r(SCENE_DEF_SIZE, 0);
    r[0] = static_cast<uint8_t>(version);
    r[1] = static_cast<uint8_t>(version >> 8);
    // A longer name is cut to eight bytes. A name of exactly eight fills its field and is ended
    // only by the zero bytes behind it.
    std::memcpy(r.data() + 2, name.data(), std::min<size_t>(name.size(), 8));
    PutWord(r, 12, top);
    PutWord(r, 16, left);
    PutWord(r, 20, bottom);
    PutWord(r, 24, right);
    PutWord(r, 28, t);
    return r;
}

// A picture file of one colour (binary PPM, which the decoder reads like any other type).
std::string FlatPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    // The whole header is text: type, size and the highest value 255. After it come three raw
    // bytes for each pixel, so 300 x 200 needs 180000 bytes of data.
    std::string s = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i) s += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    return s;
}

// The same as a JPEG file.
std::string FlatJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    const std::string ppm = FlatPicture(width, height, r, g, b);
    PicDispatchDecoder decoder;
    PicMemImage image;
    decoder.DecodeMemory(ppm.data(), static_cast<uint32_t>(ppm.size()), image, PicPixelFormat());
    // The sink writes into this fixed buffer, so the space an encoded picture may take is reserved
    // first. Only the bytes really written are returned at the end.
    std::vector<uint8_t> buffer(PicImageEncoder::SinkCapacity(image));
    PicOutput sink;
    sink.Open("test", buffer.data(), static_cast<uint32_t>(buffer.size()));
    PicJPEGEncoder encoder;
    encoder.Encode(image, sink);
    return std::string(reinterpret_cast<const char*>(buffer.data()), sink.GetBytesWritten());
}

// A size of 0 x 0 means that the file could not be read.
struct SceneDecoded {
    int width = 0, height = 0;
    bool jpeg = false;
};
// Works from the bytes of the file, since the .ZYN and .THB names do not tell the type. The type
// found is known only after decoding, so it is asked for last.
SceneDecoded DecodeFile(const std::string& path) {
    std::string bytes;
    SceneDecoded d;
    if (!plat::read_file(path, &bytes)) return d;
    PicDispatchDecoder decoder;
    PicMemImage image;
    decoder.DecodeMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), image, PicPixelFormat());
    d.width = image.GetWidth();
    d.height = image.GetHeight();
    d.jpeg = decoder.GetDetectedType() == PicDispatchDecoder::TYPE_JPEG;
    return d;
}

// Each test gets an empty SCENES folder, the 5 x 9 layout and a fresh scene. The layout and the
// notice sink are global, so TearDown has to put both back.
struct Scenes : vtest::DbFixture {
    VisualScene scene;
    void SetUp() override {
        vtest::DbFixture::SetUp();
        root_.add_folder("Storage Card/SCENES");
        // Layout 1 is the 5 x 9 grid. It has to be set before a record is read, because the bounds
        // are held to the grid in force at that moment.
        vocab::pageState.page_locations = 1;
        g_scene_notices.clear();
        SetSceneNoticeSink([](const char* text) { g_scene_notices.emplace_back(text); });
        frame::GlobalSettingSet(frame::Globals.NoSequicon, 0, 0);
    }
    void TearDown() override {
        SetSceneNoticeSink(nullptr);
        SceneFree(scene);
        vocab::pageState.page_locations = 0;
        vtest::DbFixture::TearDown();
    }
    // Reads into the test's one scene. A second call overwrites what the first one read, so values
    // that a bad record does not supply have to be set to their defaults.
    void Read(const Record& r) { ReadSceneDefHeader(scene, r.data()); }
};

// ---------------------------------------------------------------- the record

TEST_F(Scenes, RecordsReadIntoTheGridWithTheirDefaults) {
    // Bounds are first held to the grid and then put in order: 3, 6, 1, 2 becomes 1, 2, 3, 6, and
    // on the 2 x 4 grid a bottom and right of 5 become 1 and 3. A version other than 1 here
    // ignores the record's own values and leaves the scene undefined.
    struct Case {
        const char* what;
        int layout;
        Record record;
        const char* name;
        int top, left, bottom, right, t, defined;
    } cases[] = {
        {"a plain scene", 1, SceneRecord(1, "BEACH", 1, 1, 2, 3, 30), "BEACH", 1, 1, 2, 3, 30, 1},
        {"an 8-character name has no terminator", 1, SceneRecord(1, "ABCDEFGH", 0, 0, 0, 0, 0), "ABCDEFGH", 0, 0, 0, 0, 0, 1},
        {"version 2 is the default scene (layout 1)", 1, SceneRecord(2, "BEACH", 3, 3, 4, 4, 70), "", 1, 0, 1, 0, 30, 0},
        {"version 0 on the 7 x 12 grid", 5, SceneRecord(0, "BEACH", 3, 3, 4, 4, 70), "", 0, 0, 0, 0, 30, 0},
        {"negative bounds", 1, SceneRecord(1, "B", -4, -1, -2, -9, 10), "B", 0, 0, 0, 0, 10, 1},
        {"bounds past the 5 x 9 grid", 1, SceneRecord(1, "B", 2, 3, 70, 9, 10), "B", 2, 3, 4, 8, 10, 1},
        {"bounds past the 2 x 4 grid", 2, SceneRecord(1, "B", 0, 0, 5, 5, 10), "B", 0, 0, 1, 3, 10, 1},
        {"bottom above top, right before left", 1, SceneRecord(1, "B", 3, 6, 1, 2, 10), "B", 1, 2, 3, 6, 10, 1},
        {"a negative transparency", 1, SceneRecord(1, "B", 0, 0, 0, 0, -5), "B", 0, 0, 0, 0, 0, 1},
        {"a transparency over 100", 1, SceneRecord(1, "B", 0, 0, 0, 0, 250), "B", 0, 0, 0, 0, 100, 1},
        {"a name leaving the folder", 1, SceneRecord(1, "..\\VOC", 0, 0, 0, 0, 30), "", 0, 0, 0, 0, 30, 0},
        {"a name with a control byte", 1, SceneRecord(1, "A\x01", 0, 0, 0, 0, 30), "", 0, 0, 0, 0, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vocab::pageState.page_locations = c.layout;
        Read(c.record);
        EXPECT_STREQ(scene.name, c.name);
        EXPECT_EQ(scene.top, c.top);
        EXPECT_EQ(scene.left, c.left);
        EXPECT_EQ(scene.bottom, c.bottom);
        EXPECT_EQ(scene.right, c.right);
        EXPECT_EQ(scene.transparency, c.t);
        EXPECT_EQ(scene.defined, c.defined);
        // The blend is the opaque share of the scene: a transparency of 30 gives 0.7, and one held
        // to 100 gives 0.
        EXPECT_FLOAT_EQ(scene.blend, (100 - c.t) * 0.01f);
    }
    // Damaged records are data, not a mistake of the caller, so they are corrected without an
    // assert.
    EXPECT_TRUE(Asserts().empty());
}

TEST_F(Scenes, RecordIsWrittenByteByByte) {
    Read(SceneRecord(1, "SEA", 1, 2, 3, 4, 30));
    // Nine bytes, to take the terminator along with the eight characters.
    std::memcpy(scene.name, "ABCDEFGH", 9);
    scene.top = 1, scene.left = 2, scene.bottom = 3, scene.right = 4, scene.transparency = 0x41;
    uint8_t out[SCENE_DEF_SIZE];
    // Filled with a value that is not expected anywhere in the record, so a byte the writer skips
    // shows up in the comparison.
    std::memset(out, 0xEE, sizeof out);
    WriteSceneDefHeader(scene, out);
    const Record want = {1, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0, 0, 1, 0, 0, 0,
                         2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0x41, 0, 0, 0};
    EXPECT_EQ(Record(out, out + SCENE_DEF_SIZE), want);
    // A short name is padded with zeros up to the two zero bytes.
    std::memcpy(scene.name, "SEA", 4);
    WriteSceneDefHeader(scene, out);
    // The second write goes into the same buffer, which still held "DEFGH" behind the first three
    // letters. The zeros prove that the whole field is written and not just the name.
    EXPECT_EQ(Record(out + 2, out + 12), (Record{'S', 'E', 'A', 0, 0, 0, 0, 0, 0, 0}));
    // Read back, the record gives the same scene.
    VisualScene again;
    ReadSceneDefHeader(again, out);
    EXPECT_STREQ(again.name, "SEA");
    // 0x41 is 65, inside the range of 0 to 100, so reading it back does not change it.
    EXPECT_EQ(again.transparency, 0x41);
}

TEST_F(Scenes, NullRecordsAndBadValuesAreReported) {
    Read(SceneRecord(1, "SEA", 1, 2, 3, 4, 30));
    // A null record is reported and the scene keeps what it had, as the name checked below shows.
    ReadSceneDefHeader(scene, nullptr);
    EXPECT_TRUE(Asserted("pSceneDefHdr"));
    EXPECT_STREQ(scene.name, "SEA");
    WriteSceneDefHeader(scene, nullptr);
    EXPECT_TRUE(Asserted("pSceneDef"));
    // A value set by the program is held to the range like one from a record, but here it raises
    // an assert too: 101 is reported and becomes 100.
    SetSceneTransparency(scene, 101);
    EXPECT_TRUE(Asserted("iTransparency >= 0 && iTransparency <= 100"));
    EXPECT_EQ(scene.transparency, 100);
    EXPECT_FLOAT_EQ(scene.blend, 0.0f);
    SetSceneTransparency(scene, 40);
    EXPECT_EQ(scene.transparency, 40);
    EXPECT_FLOAT_EQ(scene.blend, 0.6f);
}

TEST_F(Scenes, CoveredKeysAndRotation) {
    Read(SceneRecord(1, "SEA", 1, 1, 2, 3, 30));
    // A key is its row in the high four bits and its column in the low four: 0x23 is row 2, column
    // 3, the last corner of this scene. Both bounds are inclusive, so 0x14 (column 4) and 0x31
    // (row 3) lie just outside, and -1 is no key.
    for (int key : {0x11, 0x13, 0x21, 0x23, 0x12}) EXPECT_TRUE(SceneCoversKey(scene, key)) << key;
    for (int key : {0x00, 0x10, 0x14, 0x31, 0x01, -1}) EXPECT_FALSE(SceneCoversKey(scene, key)) << key;
    // The bounds are still there, but a scene that is not defined covers nothing.
    scene.defined = 0;
    EXPECT_FALSE(SceneCoversKey(scene, 0x12));

    EXPECT_EQ(scene.rotation, SCENE_ROTATE_0);
    // The argument is a turn added to the present rotation: 0, 1 and 2 add 90, 180 and 270 degrees
    // and 3 adds none. The sum wraps at a full turn, so 90 + 270 comes back to 0.
    SceneRotate(scene, 0);
    EXPECT_EQ(scene.rotation, SCENE_ROTATE_90);
    SceneRotate(scene, 2);
    EXPECT_EQ(scene.rotation, SCENE_ROTATE_0);
    SceneRotate(scene, 1);
    EXPECT_EQ(scene.rotation, SCENE_ROTATE_180);
    EXPECT_TRUE(SceneIsRotated(scene));
    SceneRotate(scene, 3);
    EXPECT_EQ(scene.rotation, SCENE_ROTATE_180);
    // An argument past 3 is reported and the rotation stays as it was.
    SceneRotate(scene, 4);
    EXPECT_TRUE(Asserted("angleType >= IMG_ROTATE_90 && angleType <= IMG_ROTATE_0"));
    EXPECT_EQ(scene.rotation, SCENE_ROTATE_180);
}

// ---------------------------------------------------------------- files

TEST_F(Scenes, PathsExistenceAndDeletion) {
    EXPECT_EQ(ScenePicturePath("SEA"), "\\Storage Card\\SCENES\\SEA.ZYN");
    // Only a leading 0xF1 is replaced by "~"; the same byte later in a name is kept, as the next
    // line shows.
    EXPECT_EQ(SceneThumbnailPath("\xF1OL"), "\\Storage Card\\SCENES\\~OL.THB");
    EXPECT_EQ(ScenePicturePath("A\xF1"), "\\Storage Card\\SCENES\\A\xF1.ZYN");
    // The folder takes 21 characters and the extension 4, so a name of 235 gives a path of exactly
    // 260. One more character is refused with an assert and an empty path, not cut short.
    EXPECT_EQ(ScenePicturePath(std::string(235, 'A')).size(), 260u);
    EXPECT_TRUE(Asserts().empty());
    EXPECT_EQ(ScenePicturePath(std::string(236, 'A')), "");
    EXPECT_TRUE(Asserted("strlen(fname) < sizeof(fname)"));

    Write(ScenePicturePath("SEA"), "x");
    Write(SceneThumbnailPath("SEA"), "x");
    Write(ScenePicturePath("LOCKED"), "x");
    ASSERT_TRUE(plat::set_attributes(ScenePicturePath("LOCKED"), plat::kAttrReadOnly));
    plat::create_directory(ScenePicturePath("DIR"));
    EXPECT_TRUE(SceneFileExists("SEA"));
    // The name is found whatever its case.
    EXPECT_TRUE(SceneFileExists("locked"));   // read-only still counts: an import must not replace it
    // A folder of that name is no picture file.
    EXPECT_FALSE(SceneFileExists("DIR"));
    EXPECT_FALSE(SceneFileExists("NONE"));

    // The picture and its thumbnail go together, and the result says whether something was
    // deleted. The second call below finds nothing and gives 0.
    EXPECT_EQ(SceneDeleteFiles("SEA"), 1);
    EXPECT_FALSE(Exists(ScenePicturePath("SEA")));
    EXPECT_FALSE(Exists(SceneThumbnailPath("SEA")));
    EXPECT_EQ(SceneDeleteFiles("SEA"), 0);
    // A name that leads out of the folder is refused.
    EXPECT_EQ(SceneDeleteFiles("..\\VOC\\X"), 0);

    // The folder and the read-only mark are taken away first, so that LOCKED is an ordinary
    // picture for the "*" below and nothing but .KEEP is expected to remain.
    plat::remove_directory(ScenePicturePath("DIR"));
    plat::set_attributes(ScenePicturePath("LOCKED"), plat::kAttrNormal);
    Write("\\Storage Card\\SCENES\\.KEEP", "x");
    Write(ScenePicturePath("B"), "x");
    Write(SceneThumbnailPath("B"), "x");
    // "*" clears all pictures and thumbnails and still returns 1, not their number. A file that is
    // neither, such as .KEEP, is left alone.
    EXPECT_EQ(SceneDeleteFiles("*"), 1);
    EXPECT_EQ(Folder("\\Storage Card\\SCENES"), std::vector<std::string>{".KEEP"});
    plat::delete_file("\\Storage Card\\SCENES\\.KEEP");
    plat::remove_directory("\\Storage Card\\SCENES");
    // With the folder itself gone there is nothing to delete, which is no error.
    EXPECT_EQ(SceneDeleteFiles("*"), 0);
}

// ---------------------------------------------------------------- source pictures

TEST_F(Scenes, SourcePicturesFitTheBox) {
    struct Case {
        int w, h;
        bool keep;
        int rotation;
        int fw, fh;
    } cases[] = {
        {4000, 3000, true, SCENE_ROTATE_0, 605, 453},     // 454 / 3000 in double precision, truncated
        {4000, 3000, true, SCENE_ROTATE_90, 454, 340},    // the box turned: 454 x 800
        {4000, 3000, true, SCENE_ROTATE_180, 605, 453},
        {400, 227, true, SCENE_ROTATE_0, 800, 454},       // smaller in both: enlarged
        {800, 300, true, SCENE_ROTATE_0, 800, 300},       // fits, one side on the box: kept
        {1000, 100, true, SCENE_ROTATE_0, 800, 80},
        {4000, 3000, false, SCENE_ROTATE_0, 800, 454},
        {4000, 3000, false, SCENE_ROTATE_270, 454, 800},
        {100000, 1, true, SCENE_ROTATE_0, 800, 1},        // truncated to 0: one pixel
        {1, 100000, true, SCENE_ROTATE_0, 1, 454},
    };
    // The box is 800 x 454, or 454 x 800 for a quarter turn. With the proportions kept, the
    // tighter side sets the scale: 4000 x 3000 turned by 90 scales by 454 / 4000 = 0.1135, and
    // 3000 * 0.1135 = 340.5 is cut to 340. Without them each side simply takes the box.
    for (const Case& c : cases) {
        int w = 0, h = 0;
        SceneFitSize(c.w, c.h, c.keep, c.rotation, &w, &h);
        EXPECT_EQ(w, c.fw) << c.w << " x " << c.h << " rotation " << c.rotation;
        EXPECT_EQ(h, c.fh) << c.w << " x " << c.h << " rotation " << c.rotation;
    }
}

TEST_F(Scenes, SourceIsFittedTurnedAndSavedAsJpeg) {
    const std::string source = "\\Storage Card\\photo.ppm";
    Write(source, FlatPicture(400, 300, 200, 30, 30));
    ASSERT_EQ(SceneLoadSource(scene, source, true), 1);
    int fw = 0, fh = 0;
    // The expected size is worked out by the same function the loader is checked against, so this
    // test covers the use of the fit; the numbers themselves are checked in the test before.
    SceneFitSize(400, 300, true, SCENE_ROTATE_0, &fw, &fh);
    EXPECT_EQ(scene.width, fw);
    EXPECT_EQ(scene.height, fh);
    // Checked with an ASSERT because the next line reads through it.
    ASSERT_TRUE(scene.rendered);
    EXPECT_EQ(scene.rendered->GetWidth(), fw);

    // Turned a quarter: fitted into the turned box, then the sides exchanged; the held source is reused.
    SceneRotate(scene, 0);
    ASSERT_EQ(SceneLoadSource(scene, source, true), 1);
    // The fit is given before turning: 400 x 300 in the 454 x 800 box is 454 x 340. The rendered
    // picture is then 340 x 454, so width and height are compared crosswise.
    SceneFitSize(400, 300, true, SCENE_ROTATE_90, &fw, &fh);
    EXPECT_EQ(scene.width, fh);
    EXPECT_EQ(scene.height, fw);
    EXPECT_EQ(scene.rendered->GetWidth(), fh);
    EXPECT_EQ(scene.rendered->GetHeight(), fw);

    // A thumbnail of an earlier picture with the same name. Saving has to remove it, because
    // otherwise the old one would go on being shown for the new picture.
    Write(SceneThumbnailPath("PHOTO"), "stale");
    ASSERT_EQ(SceneSavePicture(scene, "PHOTO"), 1);
    // The large source is let go once the picture is saved.
    EXPECT_FALSE(scene.source);
    const SceneDecoded saved = DecodeFile(ScenePicturePath("PHOTO"));
    // The source was a PPM file; what is saved is JPEG whatever was loaded.
    EXPECT_TRUE(saved.jpeg);
    EXPECT_EQ(saved.width, fh);
    EXPECT_EQ(saved.height, fw);
    EXPECT_FALSE(Exists(SceneThumbnailPath("PHOTO")));
    EXPECT_TRUE(g_scene_notices.empty());
    // Nothing rendered: nothing written.
    VisualScene empty;
    // A scene without a rendered picture is refused before a file is created.
    EXPECT_EQ(SceneSavePicture(empty, "OTHER"), 0);
    EXPECT_FALSE(Exists(ScenePicturePath("OTHER")));
}

TEST_F(Scenes, LargeJpegSourceIsDecodedOnlyAsLargeAsTheFitNeeds) {
    // 1800 x 1200 fits the box at 681 x 454: half its size (900 x 600) is decoded, and the
    // fit still comes from the picture's own size.
    const std::string source = "\\Storage Card\\camera.jpg";
    Write(source, FlatJpeg(1800, 1200, 30, 200, 30));
    ASSERT_EQ(SceneLoadSource(scene, source, true), 1);
    ASSERT_TRUE(scene.source);
    EXPECT_EQ(scene.source->GetWidth(), 900);
    EXPECT_EQ(scene.source->GetHeight(), 600);
    int fw = 0, fh = 0;
    // The scale is 454 / 1200, and 1800 times that gives 681. It is taken from the full size, not
    // from the 900 x 600 that was decoded.
    SceneFitSize(1800, 1200, true, SCENE_ROTATE_0, &fw, &fh);
    EXPECT_EQ(scene.width, fw);
    EXPECT_EQ(scene.height, fh);

    // Stretched into the turned box (454 x 800 before turning) the half is too short: the
    // picture is decoded again at its own size.
    SceneRotate(scene, 0);
    // Not keeping the proportions makes the fit 454 x 800, and the 600 rows held are fewer than
    // 800. So the held source cannot be reused here, although it is the same file.
    ASSERT_EQ(SceneLoadSource(scene, source, false), 1);
    EXPECT_EQ(scene.source->GetWidth(), 1800);
    EXPECT_EQ(scene.source->GetHeight(), 1200);
    SceneFitSize(1800, 1200, false, SCENE_ROTATE_90, &fw, &fh);
    EXPECT_EQ(scene.width, fh);
    EXPECT_EQ(scene.height, fw);
    ASSERT_TRUE(scene.rendered);
    // The middle pixel, with four bytes to a pixel and green as the second. The small tolerance
    // allows for the loss of JPEG coding.
    const uint8_t* p = scene.rendered->GetLine(scene.height / 2) + 4 * (scene.width / 2);
    EXPECT_NEAR(p[1], 200, 4);   // green of the picture

    // The icons share the decoder: it decodes at full size again afterwards.
    const std::string icon = FlatJpeg(64, 48, 0, 0, 0);
    Write("\\Storage Card\\icon.jpg", icon);
    EXPECT_EQ(DecodeFile("\\Storage Card\\icon.jpg").width, 64);
}

TEST_F(Scenes, SourcesThatCannotBeTakenAreExplained) {
    const struct {
        const char* what;
        const char* file;
        std::string bytes;
    } cases[] = {
        {"missing", "gone.jpg", ""},
        {"not a picture", "text.jpg", "hello, this is no picture"},
        {"empty", "empty.jpg", "-"},
        {"over the megapixel limit", "huge.ppm", "P6\n4000 2000\n255\n" + std::string(64, 'x')},
    };
    // Empty bytes mean that no file is written at all; "-" stands for a file that exists but has
    // no content.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that exactly one notice can be asked for: a refusal must not
        // be silent and must not be told twice.
        g_scene_notices.clear();
        const std::string path = std::string("\\Storage Card\\") + c.file;
        if (!c.bytes.empty()) Write(path, c.bytes == "-" ? std::string() : c.bytes);
        EXPECT_EQ(SceneLoadSource(scene, path, true), 0);
        ASSERT_EQ(g_scene_notices.size(), 1u);
        // 4000 x 2000 is 8000000 pixels, over the 3072 x 2048 = 6291456 allowed. This notice names
        // the limit and the others name the file. The file has only 64 of its 24000000 data bytes,
        // so the size has to be judged from the header.
        if (std::string(c.what) == "over the megapixel limit")
            EXPECT_NE(g_scene_notices[0].find("3072 x 2048"), std::string::npos) << g_scene_notices[0];
        else
            EXPECT_NE(g_scene_notices[0].find(c.file), std::string::npos) << g_scene_notices[0];
        // A failed load leaves neither a source nor a rendered picture behind that a later save
        // could write.
        EXPECT_FALSE(scene.source);
        EXPECT_FALSE(scene.rendered);
    }
}

TEST_F(Scenes, ThumbnailIsMadeOnFirstUse) {
    Write(ScenePicturePath("SEA"), FlatPicture(300, 200, 0, 0, 255));
    plat::Bitmap target = plat::Bitmap::create(200, 100, plat::PixelFormat::Rgb565);
    plat::DC dc(target);
    // The result is 0 although the thumbnail is drawn, and it is 0 again below for a picture that
    // does not exist. A caller cannot tell the two apart by it.
    EXPECT_EQ(SceneLoadPicture(scene, 10, 20, "SEA", &dc), 0);
    const SceneDecoded thumb = DecodeFile(SceneThumbnailPath("SEA"));
    EXPECT_TRUE(thumb.jpeg);
    EXPECT_EQ(thumb.width, SCENE_THUMB_WIDTH);
    EXPECT_EQ(thumb.height, SCENE_THUMB_HEIGHT);
    // Drawing a thumbnail does not touch the bitmap held for the full scene.
    EXPECT_FALSE(scene.bitmap.valid());
    // Drawn at 10, 20 in 74 x 62 and nowhere else.
    EXPECT_GT(plat::blue_of(target.colour_at(10, 20)), 200);
    // The last pixel drawn: 10 + 74 - 1 = 83 and 20 + 62 - 1 = 81. Column 84 is already outside.
    EXPECT_GT(plat::blue_of(target.colour_at(83, 81)), 200);
    EXPECT_EQ(target.pixel(84, 81), 0u);
    EXPECT_EQ(target.pixel(9, 20), 0u);
    // A thumbnail cut short by a power failure is made again whole.
    std::string whole;
    ASSERT_TRUE(plat::read_file(SceneThumbnailPath("SEA"), &whole));
    // Half the file still exists and begins like a good one, so its presence alone must not be
    // enough for it to be used.
    Write(SceneThumbnailPath("SEA"), whole.substr(0, whole.size() / 2));
    EXPECT_EQ(SceneLoadPicture(scene, 10, 20, "SEA", &dc), 0);
    std::string again;
    ASSERT_TRUE(plat::read_file(SceneThumbnailPath("SEA"), &again));
    // The same picture gives the same bytes, so equality proves that the damaged file was
    // replaced.
    EXPECT_EQ(again, whole);
    // A picture without a file: nothing drawn, nothing made.
    EXPECT_EQ(SceneLoadPicture(scene, 100, 0, "NONE", &dc), 0);
    EXPECT_FALSE(Exists(SceneThumbnailPath("NONE")));
    EXPECT_EQ(target.pixel(120, 10), 0u);
}

// ---------------------------------------------------------------- drawing

struct SceneDrawing : Scenes {
    // The bitmap has to be declared before the DC: members are initialised in this order, and the
    // DC is made from the bitmap.
    plat::Bitmap screen = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
    plat::DC dc{screen};
    static constexpr uint16_t kUnder = 0x4A69;   // a grey-blue of the key grid
    // The base comes first because it makes the folder into which the picture is written.
    void SetUp() override {
        Scenes::SetUp();
        screen.clear(kUnder);
        Write(ScenePicturePath("RED"), FlatPicture(160, 120, 255, 0, 0));
    }
    // The pixel expected with the scene's red laid over the grid's colour at the alpha.
    static void ExpectBlend(plat::Colour got, int alpha) {
        // 0x4A69 holds 9, 19 and 9 in five, six and five bits. Repeating the top bits below widens
        // them to 0x4A, 0x4D and 0x4A.
        const plat::Colour under = plat::rgb(0x4A, 0x4D, 0x4A);   // kUnder widened
        // Each channel is the mean of scene and grid weighted by alpha, and the red scene adds
        // nothing to green and blue. At alpha 179 red is (179 * 255 + 76 * 74) / 255 = 201. The
        // tolerance of 10 covers the rounding to the five or six bits of the screen.
        const int want[3] = {(alpha * 255 + (255 - alpha) * plat::red_of(under)) / 255,
                             ((255 - alpha) * plat::green_of(under)) / 255, ((255 - alpha) * plat::blue_of(under)) / 255};
        EXPECT_NEAR(plat::red_of(got), want[0], 10);
        EXPECT_NEAR(plat::green_of(got), want[1], 10);
        EXPECT_NEAR(plat::blue_of(got), want[2], 10);
    }
};

TEST_F(SceneDrawing, TransparencyBlendsTheRectangleOfCoveredKeys) {
    ASSERT_EQ(screen.pixel(0, 0), kUnder);
    ASSERT_EQ(screen.colour_at(0, 0), plat::rgb(0x4A, 0x4D, 0x4A));
    for (int t : {0, 30, 100}) {
        SCOPED_TRACE(t);
        screen.clear(kUnder);
        Read(SceneRecord(1, "RED", 1, 1, 2, 3, t));
        // Works out the rectangle from the covered keys and draws the scene as well, so the pixels
        // can be checked right after it.
        ASSERT_EQ(SceneComputeRect(scene, &dc), 1);
        // Rows 1 to 2 and columns 1 to 3 of the 5 x 9 grid (pitch 88 x 91).
        const int x0 = 93, y0 = 237, x1 = 355, y1 = 417;
        // The grid begins at 5, 146. Column 1 starts at 5 + 88 = 93 and row 1 at 146 + 91 = 237;
        // the far edges lie two pixels before the next key, 5 + 4 * 88 - 2 = 355 and 146 + 3 * 91
        // - 2 = 417. That makes 263 x 181 pixels.
        EXPECT_EQ(scene.bitmap.width(), x1 - x0 + 1);
        EXPECT_EQ(scene.bitmap.height(), y1 - y0 + 1);
        // In whole numbers, 30 percent gives 255 - 7650 / 100 = 255 - 76 = 179. At 0 the scene is
        // opaque and at 100 the grid shows unchanged.
        const int alpha = 255 - t * 255 / 100;
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y1}, {200, 300}, {x0, y1}})
            ExpectBlend(screen.colour_at(x, y), alpha);
        // One pixel beyond each side has to keep the grid's exact colour, without a tolerance.
        for (auto [x, y] : {std::pair{x0 - 1, y0}, {x1 + 1, y1}, {200, y0 - 1}, {200, y1 + 1}, {0, 0}})
            EXPECT_EQ(screen.pixel(x, y), kUnder) << x << "," << y;
    }
}

TEST_F(SceneDrawing, BoundsOutsideTheGridAreHeldInIt) {
    Read(SceneRecord(1, "RED", 0, 0, 0, 0, 0));
    // Set after reading, since the reader would already have held them to the grid. Drawing has to
    // check again: left 12 becomes 8 and right -2 becomes 0, and the two are then exchanged. The
    // corrected bounds stay in the scene.
    scene.top = -3, scene.left = 12, scene.bottom = 40, scene.right = -2;
    ASSERT_EQ(SceneComputeRect(scene, &dc), 1);
    EXPECT_EQ(scene.top, 0);
    EXPECT_EQ(scene.bottom, 4);
    EXPECT_EQ(scene.left, 0);
    EXPECT_EQ(scene.right, 8);
    // From (5, 146) to (795, 599): the grid's last pixel row and column are its edge.
    EXPECT_EQ(scene.bitmap.width(), 791);
    EXPECT_EQ(scene.bitmap.height(), 454);
    EXPECT_EQ(screen.pixel(4, 200), kUnder);
    EXPECT_EQ(screen.pixel(796, 200), kUnder);
    ExpectBlend(screen.colour_at(5, 146), 255);
    ExpectBlend(screen.colour_at(795, 599), 255);
}

TEST_F(SceneDrawing, NothingToDrawLeavesTheScreen) {
    // No picture file; no layout; a name that is not usable.
    Read(SceneRecord(1, "NONE", 1, 1, 2, 3, 30));
    EXPECT_EQ(SceneComputeRect(scene, &dc), 0);
    vocab::pageState.page_locations = 0;
    Read(SceneRecord(1, "RED", 1, 1, 2, 3, 30));
    EXPECT_EQ(SceneComputeRect(scene, &dc), 0);
    EXPECT_TRUE(Asserted("page_locations"));
    // The layout is put back so that the last refusal is due to the name alone.
    vocab::pageState.page_locations = 1;
    EXPECT_EQ(SceneDrawEx(scene, 0, 0, 50, 50, "..\\RED", &dc), 0);
    // A coarse sample over the whole screen, taken after all three attempts. The ASSERT stops at
    // the first changed pixel, which would otherwise be reported many times over.
    for (int y = 0; y < 600; y += 37)
        for (int x = 0; x < 800; x += 41) ASSERT_EQ(screen.pixel(x, y), kUnder) << x << "," << y;
}

TEST_F(SceneDrawing, AnOpaqueSceneIsStretchedFromTheHeldBitmap) {
    Read(SceneRecord(1, "RED", 0, 0, 0, 0, 0));
    // With no name given, the scene's own picture is drawn.
    ASSERT_EQ(SceneDrawEx(scene, 0, 0, 40, 30, nullptr, &dc), 1);
    ASSERT_EQ(scene.bitmap.width(), 40);
    // Opaque at another size: the bitmap held is stretched, not loaded again.
    Write(ScenePicturePath("RED"), FlatPicture(10, 10, 0, 255, 0));
    // The file is green by now, so the red found at the far corner, 100 + 80 - 1 and 100 + 60 - 1,
    // can only come from the bitmap held.
    ASSERT_EQ(SceneDrawEx(scene, 100, 100, 80, 60, nullptr, &dc), 1);
    EXPECT_EQ(scene.bitmap.width(), 40);
    ExpectBlend(screen.colour_at(179, 159), 255);
    // Blended at another size: loaded again at that size.
    SetSceneTransparency(scene, 50);
    // Now the green file is read. At alpha 128 over the grid's colour, green is about 166 and red
    // about 36, well clear of both limits below.
    ASSERT_EQ(SceneDrawEx(scene, 300, 300, 20, 20, nullptr, &dc), 1);
    EXPECT_EQ(scene.bitmap.width(), 20);
    EXPECT_LT(plat::red_of(screen.colour_at(310, 310)), 100);
    EXPECT_GT(plat::green_of(screen.colour_at(310, 310)), 120);
}

}  // namespace
