// The tools: gen_vocab refuses what the device cannot hold; mtitool checks, exports and imports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "vocabfiles/image_paths.h"

namespace {

namespace fs = std::filesystem;

// Binary mode writes the text byte for byte, so the tabs and line ends of a case reach the tool
// unchanged. The stream is a temporary that closes at the end of the statement, so the file is
// complete before a tool starts.
void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Builds the smallest sound data folder and runs the generator on it. The refusal test swaps one
// file for a bad one and leaves the others sound, so the problem reported comes from the swapped
// file.
struct GenVocab : ::testing::Test {
    test_support::TempFolder dir{"gen-vocab"};
    fs::path data() const { return dir.path() / "data"; }
    // Also called by hand from the refusal loop. copy_file without an overwrite option fails when
    // its target exists, so the data folder must be removed before a second call.
    void SetUp() override {
        fs::create_directories(data() / "vocab");
        fs::copy_file(fs::path(TOLVERN_DATA_DIR) / "icons.tsv", data() / "icons.tsv");
        fs::copy_file(fs::path(TOLVERN_DATA_DIR) / "functions.txt", data() / "functions.txt");
        // The files refer to each other and must change together: the messages and pages use icons
        // and words placed here, and the two pages link to each other by name.
        WriteText(data() / "vocab" / "keyboard.tsv", "1\t0\tPERSON\tI\n1\t1\tDOG\tpet\n1\t2\tHOUSE\thome\n");
        WriteText(data() / "vocab" / "messages.tsv", "social\tPERSON DOG\tI have a dog.\tmy dog\n");
        WriteText(data() / "vocab" / "pages.txt", "page 4 Core\nI\tyou\t@More\npage 5 More\nwant\t^Core\t!SPEAK-DISPLAY\n");
        WriteText(data() / "vocab" / "toolbox.tsv", "0\t0\tSETTINGS-MENU\tTSNM\n");
        WriteText(data() / "vocab" / "settings.ini", "[Settings]\nSpCom=2\n");
        WriteText(data() / "vocab" / "activities.txt", "activity\tTools\tTOOLBOX\toff\nCHECKMAR\tYes\tYes.\n");
    }
    test_support::ToolRun Run() {
        return test_support::RunTool(TOLVERN_GEN_VOCAB, data().string() + " " + (dir.path() / "out").string());
    }
};

TEST_F(GenVocab, WritesTheFilesOfASoundVocabulary) {
    const test_support::ToolRun r = Run();
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* f : {"Toolbox.mti", "Simple.mti", "NoSeqToolbox.mti", "NoSeqSimple.mti", "FirstWords.mti"})
        EXPECT_TRUE(fs::exists(dir.path() / "out" / "Storage Card" / "VOC" / "DEFAULT" / f)) << f;
    // The path is quoted because the folder name "Storage Card" holds a space.
    const test_support::ToolRun check =
        test_support::RunTool(TOLVERN_MTITOOL, "check '" + (dir.path() / "out" / "Storage Card" / "VOC" / "DEFAULT" / "FirstWords.mti").string() + "'");
    EXPECT_EQ(check.status, 0) << check.out;
}

// Each refusal must give exit status 1 and name its reason. Only a part of the output is compared,
// so the tool may print more around it.
TEST_F(GenVocab, RefusesWhatTheDeviceCannotHold) {
    struct Case {
        const char* file;
        std::string text;
        const char* says;
    };
    // Ten keys are one more than the 9 a frame holds, the smallest count that must be refused.
    std::string ten_keys;
    for (int i = 0; i < 10; ++i) ten_keys += "CHECKMAR\tYes\tYes.\n";
    // Several cases sit one past a limit: a word of 9 characters against 8, a message of 256
    // against 255, a label of 33 against 32. "Tools" and "tools" count as one name, so case does
    // not tell activities apart. PERSON DOG followed by PERSON DOG HOUSE is refused because the
    // shorter sequence is the start of the longer one. The toolbox letters TS and SM clash only in
    // file S.
    const Case cases[] = {
        {"keyboard.tsv", "1\t0\tNOSUCHIC\tI\n", "unknown icon NOSUCHIC"},
        {"keyboard.tsv", "1\t0\tPERSON\t" + std::string(9, 'x') + "\n", "word has 1 to 8 characters"},
        {"keyboard.tsv", "0\t0\tPERSON\tI\n", "no icon key at that place"},
        {"activities.txt", "activity\tTools\tTOOLBOX\toff\nCHECKMAR\tYes\t^Nowhere\n", "no page named Nowhere"},
        {"activities.txt", "activity\tTools\tNOSUCHIC\toff\nCHECKMAR\tYes\tYes.\n", "unknown icon NOSUCHIC"},
        {"activities.txt", "activity\tTools\tTOOLBOX\toff\nNOSUCHIC\tYes\tYes.\n", "unknown icon NOSUCHIC"},
        {"activities.txt", "activity\tTools\tTOOLBOX\toff\n" + ten_keys, "a frame has at most 9 keys"},
        {"activities.txt", "activity\tTools\tTOOLBOX\toff\n", "an activity without keys"},
        {"activities.txt", "activity\tTools\tTOOLBOX\toff\nCHECKMAR\tYes\tYes.\nactivity\ttools\tTOOLBOX\ton\nCHECKMAR\tNo\tNo.\n",
         "an activity of that name again"},
        {"messages.tsv", "social\tPERSON GRINNING\thi\thi\n", "icon GRINNING is not on the keyboard"},
        {"messages.tsv", "social\tPERSON DOG\thi\thi\nsocial\tPERSON DOG\tho\tho\n", "the sequence of \"hi\" again"},
        {"messages.tsv", "social\tPERSON DOG\thi\thi\nsocial\tPERSON DOG HOUSE\tho\tho\n", "begins the sequence"},
        {"messages.tsv", "social\tPERSON DOG\t" + std::string(256, 'm') + "\tm\n", "1 to 255 characters"},
        {"messages.tsv", "social\tPERSON DOG\thi\n", "4 columns expected"},
        {"messages.tsv", "social\tPERSON DOG\thi\t" + std::string(33, 'l') + "\n", "a label has 1 to 32 characters"},
        {"pages.txt", "page 4 Core\n@Nowhere\n", "no page named Nowhere"},
        {"pages.txt", "page 4 Core\n!NO-SUCH-FUNCTION\n", "unknown function"},
        {"pages.txt", "page 4 Core\nI{NOSUCHIC}\n", "unknown icon NOSUCHIC"},
        {"toolbox.tsv", "0\t0\tNOT-A-TOOL\tT\n", "unknown function NOT-A-TOOL"},
        {"toolbox.tsv", "5\t0\tHELP\tT\n", "no toolbox key at that place"},
        {"toolbox.tsv", "0\t9\tHELP\tT\n", "no toolbox key at that place"},
        {"toolbox.tsv", "0\t0\tHELP\tTX\n", "letters of T, S, N and M"},
        {"toolbox.tsv", "0\t0\tHELP\tTS\n0\t0\tGOTO-HOME\tSM\n", "a second key at that place in file S"},
    };
    // The folder is rebuilt for every case; otherwise the bad file of one case would remain and
    // could be the one reported in the next.
    for (const Case& c : cases) {
        fs::remove_all(data());
        SetUp();
        WriteText(data() / "vocab" / c.file, c.text);
        const test_support::ToolRun r = Run();
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// Checks a whole and a cut file, then sends the vocabulary through import, export and a second
// import. The two cards are compared with each other, since an exported file need not equal the
// generated one byte for byte.
TEST(MtiTool, ChecksExportsAndImports) {
    test_support::TempFolder dir{"mtitool"};
    const fs::path file = fs::path(TOLVERN_VOCAB_IMAGE) / "Storage Card" / "VOC" / "DEFAULT" / "FirstWords.mti";
    const test_support::ToolRun check = test_support::RunTool(TOLVERN_MTITOOL, "check '" + file.string() + "'");
    EXPECT_EQ(check.status, 0) << check.out;
    // A file cut inside a record fails the check. (One cut between two records cannot be told
    // from a whole file: a writer writes no end mark. The cut goes back to inside a line.)
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Steps back until the characters on both sides of the cut belong to one line. A cut just
    // after "\r\n" moves back three places and drops the last character of the record before it.
    // The bound of 1 keeps text[cut - 1] inside the string.
    size_t cut = text.size() / 2 + 1;
    while (cut > 1 && (text[cut] == '\r' || text[cut] == '\n' || text[cut - 1] == '\r' || text[cut - 1] == '\n')) --cut;
    WriteText(dir.path() / "cut.mti", text.substr(0, cut));
    EXPECT_EQ(test_support::RunTool(TOLVERN_MTITOOL, "check '" + (dir.path() / "cut.mti").string() + "'").status, 1);

    // Two separate roots, so card b can get its records only from the file that card a exports.
    fs::create_directories(dir.path() / "a");
    fs::create_directories(dir.path() / "b");
    const test_support::ToolRun in_a = test_support::RunTool(
        TOLVERN_MTITOOL, "import --root '" + (dir.path() / "a").string() + "' --area 1 '" + file.string() + "'");
    ASSERT_EQ(in_a.status, 0) << in_a.out;
    EXPECT_NE(in_a.out.find("Memory Transfer Complete."), std::string::npos);
    const test_support::ToolRun out_a = test_support::RunTool(
        TOLVERN_MTITOOL, "export --root '" + (dir.path() / "a").string() + "' --area 1 '" + (dir.path() / "a1.mti").string() + "'");
    ASSERT_EQ(out_a.status, 0) << out_a.out;
    const test_support::ToolRun in_b = test_support::RunTool(
        TOLVERN_MTITOOL, "import --root '" + (dir.path() / "b").string() + "' --area 1 '" + (dir.path() / "a1.mti").string() + "'");
    ASSERT_EQ(in_b.status, 0) << in_b.out;
    // Every area file of the two cards holds the same records.
    for (const char* f : {"SEQUICON.1", "PAGE.1", "SPELL.1", "ACT.1"}) {
        std::ifstream fa(dir.path() / "a" / "Storage Card" / "VOC" / f, std::ios::binary);
        std::ifstream fb(dir.path() / "b" / "Storage Card" / "VOC" / f, std::ios::binary);
        const std::string a((std::istreambuf_iterator<char>(fa)), {});
        const std::string b((std::istreambuf_iterator<char>(fb)), {});
        // A file that cannot be opened reads as an empty string, and two missing files would
        // compare equal. This check rules that out.
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_EQ(a, b) << f;
    }
}

}  // namespace
