// Scene import: the names picture files propose and the check of typed names, the list of
// scenes hidden without icon sequences (its file, language, bad lines and case-blind search),
// and the import's save without the menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/texts.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/vscene.h"

using namespace vocabfiles;

namespace {

// The sink that SetUp installs appends each notice here, so a test can count and read the
// messages. The sink is a lambda that captures nothing, so the list has to live outside the
// fixture.
std::vector<std::string> g_import_notices;

// The scene name list, the screen language, the page locations and the notice sink are globals
// that outlive a test. SetUp puts them in a known state after the base fixture is up, and TearDown
// resets them before the base fixture goes down.
struct SceneImport : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        root_.add_folder("Storage Card/SCENES");
        root_.add_folder("Storage Card/VOC/DEFAULT");
        vocab::pageState.page_locations = 1;
        g_import_notices.clear();
        SetSceneNoticeSink([](const char* text) { g_import_notices.emplace_back(text); });
        ui::CurrentScreenLanguage = 0;
        // With the list reset, the first lookup of a test reads the list file that this test
        // wrote, not names kept from an earlier test.
        SceneNameListInit(SceneNames);
    }
    void TearDown() override {
        SetSceneNoticeSink(nullptr);
        SceneNameListInit(SceneNames);
        ui::CurrentScreenLanguage = 0;
        vocab::pageState.page_locations = 0;
        vtest::DbFixture::TearDown();
    }
    // One byte is enough, because the name checks need the file to exist and not to be a readable
    // picture.
    static void Picture(const std::string& name) { Write(ScenePicturePath(name), "x"); }
};

// A binary PPM is a text header followed by three bytes per pixel, so 1000 by 500 gives 1500000
// bytes of one grey. The cast comes first so that the product is computed as size_t.
std::string PpmPicture(int width, int height) {
    std::string s = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    s.append(static_cast<size_t>(width) * height * 3, '\x60');
    return s;
}

// Proposed names are upper-cased, cut to eight characters and begin with a letter, with S put
// before a digit. A taken name counts up from the number it ends in: BEACH201 becomes BEACH202,
// while PHOTO without a number becomes PHOTO2.
TEST_F(SceneImport, FileNamesProposeSceneNames) {
    const struct {
        const char* path;
        const char* existing;   // pictures present first, blank-separated
        const char* name;
    } cases[] = {
        {"\\Storage Card\\photo.jpg", "", "PHOTO"},
        {"\\Storage Card\\photo.jpg", "PHOTO", "PHOTO2"},
        {"\\Storage Card\\photo.jpg", "PHOTO PHOTO2 PHOTO3", "PHOTO4"},
        {"\\Storage Card\\Beach2012.jpg", "", "BEACH201"},
        {"\\Storage Card\\Beach2012.jpg", "BEACH201", "BEACH202"},
        {"\\Storage Card\\Beach1.jpg", "", "BEACH1"},
        {"\\Storage Card\\Beach1.jpg", "BEACH1", "BEACH2"},
        {"\\Storage Card\\2cats.bmp", "", "S2CATS"},
        {"\\Storage Card\\__my cat!.png", "", "MYCAT!"},
        {"\\Storage Card\\Verylongname.jpg", "VERYLONG", "VERYLON2"},
        {"\\Storage Card\\a.b.c.jpg", "", "A"},
        {"\\Storage Card\\...jpg", "", "S"},
        {"plain-file-name.jpg", "", "PLAIN-FI"},
        {"\\Storage Card\\sub/dir\\x\x01y.jpg", "", "XY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string list = c.existing;
        for (size_t at = 0; at < list.size();) {
            // After the last name find returns npos, which min turns into the list's length. The
            // next start is then past the end and the loop stops.
            const size_t end = std::min(list.find(' ', at), list.size());
            Picture(list.substr(at, end - at));
            at = end + 1;
        }
        EXPECT_EQ(SceneNameFromFile(c.path), c.name);
        // Pictures left from one case would make names taken in the next.
        SceneDeleteFiles("*");
    }
    // Numbers that no longer fit shorten the name.
    Picture("LONGNAME");
    // LONGNAME and LONGNAM2 to LONGNAM9 use up seven letters with one digit. Two digits leave room
    // for six letters, and as LONGNA10 is taken too, 11 is next.
    for (int n = 2; n <= 9; ++n) Picture("LONGNAM" + std::to_string(n));
    Picture("LONGNA10");
    EXPECT_EQ(SceneNameFromFile("\\x\\Longname.jpg"), "LONGNA11");
}

// In TOOLONGNAME the eight characters TOOLONGN pass and the ninth, A, is the one reported. The
// lower-case "taken" collides with TAKEN, so the search for an existing scene ignores case.
TEST_F(SceneImport, TypedNamesAreCheckedWithTheReason) {
    Picture("TAKEN");
    const struct {
        const char* name;
        bool ok;
        const char* says;   // a piece of the message
    } cases[] = {
        {"GARDEN", true, ""},
        {"A$^-_{}~", true, ""},
        {"B!#()\x91", true, ""},
        {"", false, "You must enter a scene name!"},
        {"2CATS", false, "must begin with an alphabetic"},
        {"_CATS", false, "must begin with an alphabetic"},
        {"MY CAT", false, "  is not a valid character.\nValid characters are $\x91^-_{}~!#()"},
        {"A.B", false, ". is not a valid character"},
        {"A\\B", false, "\\ is not a valid character"},
        {"TOOLONGNAME", false, "A is not a valid character"},
        {"taken", false, "A scene with the name taken already exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_import_notices.clear();
        EXPECT_EQ(ValidateSceneName(c.name), c.ok);
        if (c.ok) {
            EXPECT_TRUE(g_import_notices.empty());
        } else {
            // ASSERT ends the test here if no notice came, before element 0 is read.
            ASSERT_EQ(g_import_notices.size(), 1u);
            EXPECT_NE(g_import_notices[0].find(c.says), std::string::npos) << g_import_notices[0];
        }
    }
}

TEST_F(SceneImport, NameListOfTheScreenLanguage) {
    // The three lines differ in line end, case and surrounding blanks, and the lookups below must
    // find each name regardless.
    Write("\\Storage Card\\VOC\\DEFAULT\\seqscenes_en.TXT", "Farm\r\nreef\n  city  \n");
    Write("\\Storage Card\\VOC\\DEFAULT\\seqscenes_de.TXT", "BAUERNHO\n");
    EXPECT_TRUE(SceneOnNoSequenceList("FARM"));
    EXPECT_TRUE(SceneOnNoSequenceList("Reef"));
    EXPECT_TRUE(SceneOnNoSequenceList("CITY"));
    EXPECT_FALSE(SceneOnNoSequenceList("OCEAN"));
    EXPECT_FALSE(SceneOnNoSequenceList(""));
    // Another screen language reads its own file.
    ui::CurrentScreenLanguage = 1;
    // The names of language 0 are already in memory, so the new file is loaded explicitly. FARM is
    // gone afterwards, which shows that a load replaces the names and does not add to them.
    SceneNameListLoad(SceneNames);
    EXPECT_TRUE(SceneOnNoSequenceList("bauernho"));
    EXPECT_FALSE(SceneOnNoSequenceList("FARM"));
    // The codes of the list files.
    const char* codes[] = {"en", "de", "fr", "sp", "es", "nl", "en"};
    for (int l = 0; l < 7; ++l) EXPECT_STREQ(SceneListLanguageCode(l), codes[l]);
    EXPECT_EQ(SceneNameListPath(3), "\\Storage Card\\VOC\\DEFAULT\\seqscenes_sp.TXT");
}

TEST_F(SceneImport, BadListLinesAreSkipped) {
    // The literal is split before BIN because a hex escape takes every hex digit that follows, and
    // B is one.
    std::string text = "GOOD\nTOOLONGNAME\n\n\x01\x02" "BIN\nOK2\r\n";
    text += std::string(5000, 'X') + "\n";
    text += "LAST";   // no end of line
    SceneNameListParse(SceneNames, text);
    ASSERT_EQ(SceneNames.count, 3);
    EXPECT_TRUE(SceneNameListContains(SceneNames, "good"));
    EXPECT_TRUE(SceneNameListContains(SceneNames, "ok2"));
    EXPECT_TRUE(SceneNameListContains(SceneNames, "LAST"));
    // A line that is too long is dropped whole; its first eight characters must not turn up as a
    // name.
    EXPECT_FALSE(SceneNameListContains(SceneNames, "TOOLONGN"));
    EXPECT_FALSE(SceneNameListContains(SceneNames, "BIN"));
    EXPECT_FALSE(SceneNameListContains(SceneNames, ""));
}

TEST_F(SceneImport, MissingListIsTriedAgain) {
    EXPECT_FALSE(SceneOnNoSequenceList("FARM"));
    EXPECT_EQ(SceneNames.count, 0);
    Write("\\Storage Card\\VOC\\DEFAULT\\seqscenes_en.TXT", "FARM\n");
    // The failed lookup above left an empty list; the reset makes the next lookup read the file
    // that now exists.
    SceneNameListInit(SceneNames);
    EXPECT_TRUE(SceneOnNoSequenceList("FARM"));
    // A lookup on a list that needs loading loads it.
    SceneNames.needs_sort = 1;
    // The file changes while FARM is still in memory, so finding OCEAN proves that the flag caused
    // a fresh read.
    Write("\\Storage Card\\VOC\\DEFAULT\\seqscenes_en.TXT", "OCEAN\n");
    EXPECT_TRUE(SceneOnNoSequenceList("OCEAN"));
    EXPECT_FALSE(SceneOnNoSequenceList("FARM"));
}

TEST_F(SceneImport, ImportSavesUnderTheCheckedName) {
    const std::string source = "\\Storage Card\\Beach1.ppm";
    Write(source, PpmPicture(1000, 500));
    std::string made;
    int w = 0, h = 0;
    ASSERT_EQ(SceneImportFile(source.c_str(), nullptr, SCENE_ROTATE_0, true, &made, &w, &h), 1);
    EXPECT_EQ(made, "BEACH1");
    // The box is 800 by 454. Width is the tighter limit, 800/1000 = 0.8 against 454/500 = 0.908,
    // so the height becomes 500 * 0.8 = 400.
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 400);
    EXPECT_TRUE(SceneFileExists("BEACH1"));
    // The next import of the file gets the next name; without aspect it fills the box.
    ASSERT_EQ(SceneImportFile(source.c_str(), nullptr, SCENE_ROTATE_0, false, &made, &w, &h), 1);
    EXPECT_EQ(made, "BEACH2");
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 454);
    // A quarter turn fits the turned box.
    ASSERT_EQ(SceneImportFile(source.c_str(), "tall", SCENE_ROTATE_90, true, &made, &w, &h), 1);
    EXPECT_EQ(made, "TALL");
    // The turned picture is 500 by 1000, so height limits it: 454/1000 = 0.454, and 500 * 0.454 =
    // 227.
    EXPECT_EQ(w, 227);
    EXPECT_EQ(h, 454);
    // A taken or bad name is refused and the picture of that name stays.
    const std::string before = Read(ScenePicturePath("TALL"));
    g_import_notices.clear();
    EXPECT_EQ(SceneImportFile(source.c_str(), "TALL", SCENE_ROTATE_0, true, &made), 0);
    EXPECT_EQ(Read(ScenePicturePath("TALL")), before);
    EXPECT_EQ(SceneImportFile(source.c_str(), "..", SCENE_ROTATE_0, true, &made), 0);
    // Each of the two refusals, the taken name and the bad one, gives exactly one notice.
    EXPECT_EQ(g_import_notices.size(), 2u);
    // A path as long as the device allows no more is refused before anything is read.
    const std::string long_path = "\\Storage Card\\" + std::string(250, 'a') + ".ppm";
    EXPECT_EQ(SceneImportFile(long_path.c_str(), nullptr, SCENE_ROTATE_0, true, &made), 0);
    // Not a picture: told, nothing saved.
    Write("\\Storage Card\\notes.jpg", "not a picture");
    g_import_notices.clear();
    EXPECT_EQ(SceneImportFile("\\Storage Card\\notes.jpg", nullptr, SCENE_ROTATE_0, true, &made), 0);
    EXPECT_EQ(g_import_notices.size(), 1u);
    // NOTES is the name the file would have been given, so its absence shows that the failed
    // import left no picture behind.
    EXPECT_FALSE(SceneFileExists("NOTES"));
}

}  // namespace
